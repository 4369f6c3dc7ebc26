#!/bin/sh
# The topology search of one target in N slices with GNU parallel, on this machine or
# on the machines of a parallel --sshloginfile (each with vesk installed and the same
# folder mounted), then the shard files merged into the answer of the whole space.
#
#   sh synthesize-parallel.sh TARGET.json [N] [-- more options of GNU parallel]
#
# A slice that fails leaves no shard file, and the merge then names the missing chunks;
# run the script again and --resume-failed reruns only the failed slices.
set -eu
target=${1:?usage: sh synthesize-parallel.sh TARGET.json [N] [-- parallel options]}
slices=${2:-8}
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift
name=$(basename "$target" .json)
seq 1 "$slices" | parallel --joblog "$name.joblog" --resume-failed "$@" \
  vesk --synthesize "$target" --threads 2 --shard {}/"$slices" \
    --checkpoint "$name.shard-{}.checkpoint" --out-shard "$name.shard-{}.json"
vesk --synthesize --merge "$name".shard-*.json --top 20 --out "$name.candidates"
