#!/bin/sh
# The layer check on a small tree of its own: clean, it passes; each planted fault (a
# link on a continuation line, a JSON include in a computation folder, a test that
# includes a floor above its own, a test borrowing the helpers of a floor above) fails
# it with its own line.
# Usage: sh layer_check_test.sh CHECK_LAYERS_SCRIPT
check=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesk_layers.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/scheme" "$scratch/src/screen" "$scratch/src/batch" "$scratch/tests/scheme" "$scratch/tests/batch"
printf 'add_library(vesk_scheme STATIC a.cpp)\ntarget_link_libraries(vesk_scheme PUBLIC vesk_platform\n                      vesk_common)\n' \
  >"$scratch/src/scheme/CMakeLists.txt"
printf '#include "scheme/a.h"\n#include "platform/files.h"\n' >"$scratch/src/scheme/a.cpp"
printf '#include "scheme/a.h"\n#include "batch/b.h"\n' >"$scratch/src/batch/b.cpp"
printf '#include "scheme/a.h"\n#include "support/command_run.h"\n' >"$scratch/tests/scheme/a_test.cpp"
printf 'target_include_directories(t PRIVATE ${CMAKE_SOURCE_DIR}/tests/scheme)\n' >"$scratch/tests/batch/CMakeLists.txt"

failed=0
expect() {  # $1 wanted status, $2 wanted text in the output ("" for none)
  out=$(sh "$check" "$scratch/src" 2>&1)
  status=$?
  if [ "$status" -ne "$1" ] || { [ -n "$2" ] && ! printf '%s' "$out" | grep -qF "$2"; }; then
    echo "expected status $1 and '$2', got $status:"
    echo "$out"
    failed=1
  fi
}

expect 0 ""
printf 'target_link_libraries(vesk_scheme PUBLIC vesk_platform\n  vesk_common vesk_screen)\n' >>"$scratch/src/scheme/CMakeLists.txt"
expect 1 "CMakeLists.txt:4: scheme may not link vesk_screen"
sed -i '4,5d' "$scratch/src/scheme/CMakeLists.txt"
printf '#include <nlohmann/json.hpp>\n' >>"$scratch/src/scheme/a.cpp"
expect 1 "a.cpp:3: scheme computes and may not include"
sed -i '3d' "$scratch/src/scheme/a.cpp"
printf '#include "batch/b.h"\n' >>"$scratch/tests/scheme/a_test.cpp"
expect 1 "a_test.cpp:3: scheme may not include batch"
sed -i '3d' "$scratch/tests/scheme/a_test.cpp"
printf 'target_include_directories(u PRIVATE ${CMAKE_SOURCE_DIR}/tests/scheme ${CMAKE_SOURCE_DIR}/tests/batch)\n' \
  >"$scratch/tests/scheme/CMakeLists.txt"
expect 1 "CMakeLists.txt:1: scheme may not use the test helpers of batch"
rm "$scratch/tests/scheme/CMakeLists.txt"
expect 0 ""
exit $failed
