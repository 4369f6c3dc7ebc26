#!/bin/sh
# The layer check. In src/, every `#include "folder/..."` must name the file's own folder
# or one the table below allows it to use, and every vesk_<folder> library that a
# folder's CMakeLists.txt links must be one of those too (vesk_fonts is screen's); a
# target_link_libraries call is read whole, whatever its line breaks. The computation
# folders include and link no screen, no command-line parser and no JSON library. In
# tests/, a test folder may include and link its own folder and those its folder may use,
# and tests/support/ serves them all. The table lists each folder's allowed folders from
# the ground floor up, so the folder graph cannot have a cycle; a folder missing from the
# table fails too, until it is given its place.
#
# Usage: sh scripts/check-layers.sh [SRC_DIR]   (default: the src/ beside this script;
#        the tests/ beside SRC_DIR are checked when they are there)
# Exit status: 0 every include points down; 1 a violation (each is listed); 2 bad usage.
src=${1:-$(dirname "$0")/../src}
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }
tests=$(dirname "$src")/tests

allowed='
common:
platform: common
scheme: platform common
analysis: scheme platform common
planarity: analysis scheme platform common
synthesis: platform common
topology: analysis scheme planarity platform common
formats: scheme platform common
screen: platform common
dialogs: formats screen platform common
entry: dialogs formats scheme screen platform common
study: entry planarity analysis scheme dialogs screen platform common
service: synthesis screen platform common
batch: formats topology synthesis planarity analysis scheme screen platform common
cluster: batch formats topology synthesis planarity analysis scheme screen platform common
shell: batch study service entry dialogs topology synthesis planarity analysis scheme formats screen platform common
lobu: common
window: shell batch study service entry dialogs topology synthesis planarity analysis scheme formats screen platform common
'
computation='scheme analysis planarity synthesis topology'

check() {  # $1 root folder, $2 "src" or "tests"
  find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name CMakeLists.txt \) | sort | while read -r file; do
    folder=${file#"$1"/}
    case $folder in */*) folder=${folder%%/*} ;; *) continue ;; esac
    awk -v folder="$folder" -v file="$file" -v kind="$2" -v table="$allowed" -v computation="$computation" '
      function allowedUse(target) {
        if (target == folder || !(target in known)) return 1
        return (folder, target) in may
      }
      function checkLinks(call, line,    n, words, k, target) {
        gsub(/[()]/, " ", call)
        n = split(call, words, /[ \t\n]+/)
        for (k = 1; k <= n; k++) {
          if (compute && words[k] ~ /^(CLI11|nlohmann_json|PkgConfig::SDL2|PkgConfig::CAIRO)/) {
            printf "%s:%d: %s computes and may not link %s\n", file, line, folder, words[k]
            bad = 1
          }
          if (words[k] !~ /^vesk_[a-z]+$/) continue
          target = words[k]
          sub(/^vesk_/, "", target)
          if (target == "fonts") target = "screen"
          if (!allowedUse(target)) {
            printf "%s:%d: %s may not link vesk_%s\n", file, line, folder, target
            bad = 1
          }
        }
      }
      BEGIN {
        n = split(table, rows, "\n")
        for (i = 1; i <= n; i++) {
          if (rows[i] == "") continue
          split(rows[i], parts, ":")
          known[parts[1]] = 1
          m = split(parts[2], uses, " ")
          for (j = 1; j <= m; j++) may[parts[1], uses[j]] = 1
        }
        m = split(computation, uses, " ")
        for (j = 1; j <= m; j++) computes[uses[j]] = 1
        compute = kind == "src" && (folder in computes)
        if (kind == "tests" && folder == "support") {
          # the helpers every test folder may use: a scheme, a headless screen, files,
          # and the synthesis targets (a header of plain values for the topology tests)
          known[folder] = 1
          m = split("topology analysis planarity scheme screen platform common", uses, " ")
          for (j = 1; j <= m; j++) may[folder, uses[j]] = 1
        } else if (!(folder in known)) {
          printf "%s: folder %s has no place in the layer table\n", file, folder
          bad = 1
          exit
        }
      }
      /^[ \t]*#[ \t]*include[ \t]*"[^"\/]+\// {
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/\/.*/, "", target)
        if (kind == "tests" && target == "support") next
        if (!allowedUse(target)) {
          printf "%s:%d: %s may not include %s (%s)\n", file, FNR, folder, target, $0
          bad = 1
        }
      }
      compute && /^[ \t]*#[ \t]*include[ \t]*<(CLI|nlohmann|SDL|cairo)/ {
        printf "%s:%d: %s computes and may not include %s\n", file, FNR, folder, $0
        bad = 1
      }
      FILENAME ~ /CMakeLists\.txt$/ {
        line = $0
        sub(/#.*/, "", line)
        if (!calling && line ~ /target_link_libraries[ \t]*\(/) {
          calling = 1
          callLine = FNR
          call = ""
          depth = 0
          sub(/.*target_link_libraries[ \t]*/, "", line)
        }
        if (calling) {
          call = call " " line
          depth += gsub(/\(/, "(", line) - gsub(/\)/, ")", line)
          if (depth <= 0) {
            calling = 0
            checkLinks(call, callLine)
          }
        }
        # a test folder may borrow the helpers of the folders below it, never above
        while (kind == "tests" && match(line, /\/tests\/[a-z_]+/)) {
          target = substr(line, RSTART + 7, RLENGTH - 7)
          line = substr(line, RSTART + RLENGTH)
          if (target != "support" && !allowedUse(target)) {
            printf "%s:%d: %s may not use the test helpers of %s\n", file, FNR, folder, target
            bad = 1
          }
        }
      }
      END { exit bad }
    ' "$file" || echo fail
  done
}

{
  check "$src" src
  [ -d "$tests" ] && check "$tests" tests
} | awk '$0 == "fail" { bad = 1; next } { print } END { exit bad }'
