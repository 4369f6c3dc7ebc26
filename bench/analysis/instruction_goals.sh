#!/bin/bash
# The instruction budgets of whole vesk batch runs, counted by callgrind:
#   vesk --report of an 8-mechanism, 13-element study     < 3.0 M instructions
#   the same with --format json or --format csv           < 6.0 M
#   vesk --sequences of the same schemes (every element)  < 6.0 M
# on two schemes: a four-set ten-speed with six shift elements (two brakes, four
# clutches; 14 modes) and a four-set, four-clutch scheme whose seven listed elements
# give 25 modes, the most one report takes.
#
#   bench/analysis/instruction_goals.sh [path/to/vesk]     (default build/release/...)
#
# Build vesk in Release first (cmake -DCMAKE_BUILD_TYPE=Release). Exit status: 0 every
# goal met, 1 a goal missed, 2 bad use, 77 callgrind is not installed (nothing counted;
# the in-process figures are in analysis_bench, BM_TenSpeed*).
set -u
vesk=${1:-build/release/src/shell/vesk}
if [ ! -x "$vesk" ]; then
  echo "instruction_goals: no vesk executable at '$vesk'" >&2
  exit 2
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "instruction_goals: valgrind is not installed; nothing measured" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-goals.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

cat >"$work/ten-speed.json" <<'EOF'
{"title": "ten speeds", "entry": "k", "slots": [
 {"slot": 1, "firstLink": "a", "secondLink": "b", "carrier": "c", "k": -2.0, "efficiency": 0.97},
 {"slot": 2, "firstLink": "a", "secondLink": "d", "carrier": "O", "k": -1.6, "efficiency": 0.97},
 {"slot": 3, "firstLink": "d", "secondLink": "e", "carrier": "f", "k": -3.7, "efficiency": 0.97},
 {"slot": 4, "firstLink": "g", "secondLink": "c", "carrier": "X", "k": -2.0, "efficiency": 0.97},
 {"slot": 5, "firstLink": "O", "secondLink": "e", "clutch": "1"},
 {"slot": 6, "firstLink": "f", "secondLink": "X", "clutch": "2"},
 {"slot": 7, "firstLink": "d", "secondLink": "g", "clutch": "3"},
 {"slot": 8, "firstLink": "c", "secondLink": "e", "clutch": "4"}]}
EOF
cat >"$work/twenty-five.json" <<'EOF'
{"title": "twenty-five modes", "entry": "k", "slots": [
 {"slot": 1, "firstLink": "a", "secondLink": "O", "carrier": "b", "k": -2.0, "efficiency": 0.97},
 {"slot": 2, "firstLink": "c", "secondLink": "b", "carrier": "X", "k": -1.8, "efficiency": 0.97},
 {"slot": 3, "firstLink": "d", "secondLink": "e", "carrier": "X", "k": -2.2, "efficiency": 0.97},
 {"slot": 4, "firstLink": "f", "secondLink": "g", "carrier": "e", "k": -1.9, "efficiency": 0.96},
 {"slot": 5, "firstLink": "c", "secondLink": "O", "clutch": "1"},
 {"slot": 6, "firstLink": "d", "secondLink": "a", "clutch": "2"},
 {"slot": 7, "firstLink": "f", "secondLink": "X", "clutch": "3"},
 {"slot": 8, "firstLink": "g", "secondLink": "b", "clutch": "4"}]}
EOF

# Instructions of one run (callgrind's total), or nothing when the run failed.
count() {
  local log="$work/callgrind.log"
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null "$vesk" "$@" >/dev/null 2>"$log"; then
    return 1
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log" | head -n 1
}

missed=0
goal() {  # budget label arguments...
  local budget=$1 label=$2
  shift 2
  local n
  if ! n=$(count "$@") || [ -z "$n" ]; then
    printf '%-44s failed to run\n' "$label"
    missed=1
    return
  fi
  local verdict=ok
  [ "$n" -lt "$budget" ] || { verdict=MISSED; missed=1; }
  printf '%-44s %10d  (goal < %d)  %s\n' "$label" "$n" "$budget" "$verdict"
}

for scheme in ten-speed twenty-five; do
  file="$work/$scheme.json"
  if [ "$scheme" = ten-speed ]; then elements="a b C1 C2 C3 C4"; else elements="a b d C1 C2 C3 C4"; fi
  goal 3000000 "$scheme --report" --report "$file" --elements "$elements"
  goal 6000000 "$scheme --report --format json" --report "$file" --elements "$elements" --format json
  goal 6000000 "$scheme --report --format csv" --report "$file" --elements "$elements" --format csv
  goal 6000000 "$scheme --sequences (every element)" --sequences "$file"
done
exit $missed
