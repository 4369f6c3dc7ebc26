#!/bin/sh
# The layer check: every `#include "folder/..."` in src/ must name the file's own folder
# or one the table below allows it to use, and every vesk_<folder> library that a
# folder's CMakeLists.txt links must be one of those too (vesk_fonts is screen's). The
# table lists each folder's allowed folders from the ground floor up, so the folder
# graph cannot have a cycle; a folder missing from the table fails too, until it is
# given its place.
#
# Usage: sh scripts/check-layers.sh [SRC_DIR]   (default: the src/ beside this script)
# Exit status: 0 every include points down; 1 a violation (each is listed); 2 bad usage.
src=${1:-$(dirname "$0")/../src}
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }

allowed='
common:
platform: common
screen: platform common
files: screen platform common
scheme: files screen platform common
analysis: scheme screen platform common
planarity: analysis scheme screen platform common
synthesis: analysis scheme screen platform common
topology: planarity analysis scheme platform common
modes: planarity analysis scheme files screen platform common
batch: topology planarity analysis scheme platform common
cluster: batch topology planarity analysis scheme platform common
shell: batch modes synthesis topology planarity analysis scheme files screen platform common
lobu: common
'

find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name CMakeLists.txt \) | sort | while read -r file; do
  folder=${file#"$src"/}
  folder=${folder%%/*}
  awk -v folder="$folder" -v file="$file" -v table="$allowed" '
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        split(rows[i], parts, ":")
        known[parts[1]] = 1
        m = split(parts[2], uses, " ")
        for (j = 1; j <= m; j++) may[parts[1], uses[j]] = 1
        folders = folders " " parts[1]
      }
      if (!(folder in known)) {
        printf "%s: folder %s has no place in the layer table\n", file, folder
        bad = 1
        exit
      }
    }
    /^[ \t]*#[ \t]*include[ \t]*"[^"\/]+\// {
      target = $0
      sub(/^[^"]*"/, "", target)
      sub(/\/.*/, "", target)
      if (target == folder || !(target in known)) next
      if (!((folder, target) in may)) {
        printf "%s:%d: %s may not include %s (%s)\n", file, FNR, folder, target, $0
        bad = 1
      }
    }
    FILENAME ~ /CMakeLists\.txt$/ && /target_link_libraries/ {
      for (k = 1; k <= NF; k++) {
        if ($k !~ /^vesk_[a-z]+\)?$/) continue
        target = $k
        sub(/^vesk_/, "", target); sub(/\)$/, "", target)
        if (target == "fonts") target = "screen"
        if (target == folder || !(target in known)) continue
        if (!((folder, target) in may)) {
          printf "%s:%d: %s may not link vesk_%s\n", file, FNR, folder, target
          bad = 1
        }
      }
    }
    END { exit bad }
  ' "$file" || echo fail
done | awk '$0 == "fail" { bad = 1; next } { print } END { exit bad }'
