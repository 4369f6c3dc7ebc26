#!/usr/bin/env bash
# Sets up and runs every check of the tree:
#   1. a build with AddressSanitizer, UndefinedBehaviorSanitizer and warnings as errors,
#      and every test on it (build/check);
#   2. a Release build with warnings as errors of the programs and the benchmarks, built
#      only (build/release-werror); the tests are compiled once, in step 1;
#   3. the fuzz targets of the scheme-file reader and of the JSON scheme reader, built
#      with clang (and the sanitizers) and each run for a fixed short time from its seeds
#      in the tests (build/fuzz);
#   4. the Debian source and binary packages built from a copy of the tree (build/deb)
#      and checked with lintian, which must find no error and no warning.
# Exit status: 0 when all of it passes; the first failure ends the run with its status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

check="$root/build/check"
cmake -S "$root" -B "$check" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON -DVESK_WERROR=ON \
  -DVESK_BENCH=OFF >/dev/null
cmake --build "$check" -j"$jobs"
(
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
  cd "$check"
  ctest --output-on-failure -j"$jobs"
)

release="$root/build/release-werror"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DVESK_WERROR=ON -DVESK_TESTS=OFF >/dev/null
cmake --build "$release" -j"$jobs"

fuzz="$root/build/fuzz"
# Every library is built with the fuzzer's coverage counters, so the run is led by what
# the reader does, not only by the target's own lines.
cmake -S "$root" -B "$fuzz" -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON -DVESK_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j"$jobs" --target scheme_file_fuzz scheme_json_fuzz
# New inputs go to a scratch corpus; the seeds in the source tree are only read.
fuzz_run() {  # TESTS-FOLDER NAME SEEDS [OPTIONS...]
  local folder=$1 name=$2 seeds=$3
  shift 3
  rm -rf "$fuzz/corpus-$name" && mkdir -p "$fuzz/corpus-$name" "$fuzz/artifacts"
  "$fuzz/tests/$folder/$name" -max_total_time=20 -timeout=10 -print_final_stats=1 "$@" \
    -artifact_prefix="$fuzz/artifacts/$name-" "$fuzz/corpus-$name" "$root/tests/$folder/$seeds"
}
fuzz_run scheme scheme_file_fuzz fuzz_seeds
fuzz_run formats scheme_json_fuzz json_fuzz_seeds -dict="$root/tests/formats/json_fuzz.dict"

# dpkg-buildpackage builds in the source folder and writes the packages beside it, so it
# is given a copy of the tree's files (tracked and new, not the build trees).
deb="$root/build/deb"
rm -rf "$deb" && mkdir -p "$deb/src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  copied=()
  while IFS= read -r -d '' f; do
    [ -e "$root/$f" ] && copied+=("$f")
  done < <(git -C "$root" ls-files -z -co --exclude-standard)
  (cd "$root" && cp -P --parents -t "$deb/src" "${copied[@]}")
else
  tar -C "$root" --exclude=./build --exclude='./build-*' --exclude=./DATA --exclude=./RESULTS -cf - . |
    tar -C "$deb/src" -xf -
fi
# The package's version is the project's, and its maintainer that of debian/control.
version=$(sed -n 's/^project(vesk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "debian/changelog is at $changelog_version, the project at $version" >&2
  exit 1
fi
maintainer=$(sed -n 's/^Maintainer: //p' "$root/debian/control")
if [ "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Maintainer)" != "$maintainer" ]; then
  echo "the top entry of debian/changelog is not signed by $maintainer" >&2
  exit 1
fi
(cd "$deb/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc >"$deb/build.log" 2>&1) ||
  { tail -n 40 "$deb/build.log" >&2; exit 1; }
lintian --pedantic --display-info --fail-on error,warning "$deb/vesk_${version}_$(dpkg --print-architecture).changes"
