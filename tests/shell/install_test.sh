#!/bin/sh
# The package as it installs: cmake --install of the built tree into a new prefix (no
# rebuild), then the installed programs started from another directory: vesk --report
# on an installed example scheme, and a headless vesk that must find its vesk.res in the
# package's data directory and make DATA/ and RESULTS/ where it is started.
# Usage: sh install_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesk_install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
prefix=$scratch/prefix

fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
lib=$(cd "$prefix" && ls -d lib*/vesk | head -n 1)
for f in bin/vesk bin/lobu "$lib/vesk-sdl.so" "$lib/vesk-chart.so" share/vesk/vesk.res share/man/man1/vesk.1 share/man/man1/lobu.1 \
         share/applications/vesk.desktop share/mime/packages/vesk.xml \
         share/icons/hicolor/48x48/apps/vesk.png share/icons/hicolor/128x128/apps/vesk.png \
         share/icons/hicolor/256x256/apps/vesk.png share/doc/vesk/copyright share/doc/vesk/examples/simpson3.json \
         share/doc/vesk/examples/ravigneaux4.json share/doc/vesk/examples/lepelletier6.json; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/vesk" ] && [ -x "$prefix/bin/lobu" ] || fail "the programs are not executable"
[ ! -e "$prefix/bin/vesk.res" ] || fail "vesk.res beside the installed program hides the data directory"

mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
"$prefix/bin/vesk" --report "$prefix/share/doc/vesk/examples/simpson3.json" --format csv > report.csv ||
  fail "the installed vesk --report failed"
head -n 1 report.csv | grep -q '^mode,engaged.1,engaged.2,ratio,' || fail "no CSV header: $(head -n 1 report.csv)"
[ "$(wc -l < report.csv)" -gt 1 ] || fail "no CSV rows"

"$prefix/bin/vesk" --chart "$prefix/share/doc/vesk/examples/simpson3.json" --out chart.svg ||
  fail "the installed vesk --chart did not find its drawing module"
[ -s chart.svg ] || fail "no chart drawn"

printf 'wait 1\n' > script.txt
"$prefix/bin/vesk" --script script.txt || fail "the installed vesk did not run headless (vesk.res not found?)"
[ -d DATA ] && [ -d RESULTS ] && [ -f DATA/vesk.dat ] || fail "DATA/ and RESULTS/ were not made in the current directory"
echo "install test: installed into $prefix and ran from $scratch/elsewhere"
