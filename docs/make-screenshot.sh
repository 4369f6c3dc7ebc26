#!/usr/bin/env bash
# Draws docs/study.png again: the Simpson-type example becomes the current scheme of a
# scratch directory, and docs/screenshot.script drives the program there, headless, to
# the study's report viewer. The program is build/release/src/shell/vesk unless given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vesk=$(realpath "${1:-$root/build/release/src/shell/vesk}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/DATA" "$work/snaps"
"$vesk" --convert "$root/examples/simpson3.json" "$work/DATA/vesk.dat"
(cd "$work" && "$vesk" --script "$root/docs/screenshot.script" --snap-dir snaps)
cp "$work/snaps/study.png" "$root/docs/study.png"
echo "docs/study.png written"
