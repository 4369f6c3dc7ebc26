#!/bin/sh
# Speed-up of vesk-synthesize-mpi on this machine: the same target on 1, 2, 4, 8 and 15
# processes (or those given), the wall time of each, the speed-up over one process and
# the efficiency per process; every output is checked against the one-process run's.
#
#   sh bench/cluster/mpi_speedup.sh BUILD_DIR TARGET.json [P...]
#
# One process searches on one thread (--threads 1); with P > 1 every rank searches on one
# thread, rank 0 too (a second thread of it hands out the chunks), so P is the best
# speed-up. Loopback only, so it runs in a container as root too.
set -eu
build=${1:?usage: mpi_speedup.sh BUILD_DIR TARGET.json [P...]}
target=${2:?usage: mpi_speedup.sh BUILD_DIR TARGET.json [P...]}
shift 2
[ $# -gt 0 ] || set -- 1 2 4 8 15
program=$build/src/cluster/vesk-synthesize-mpi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=lo OMPI_MCA_oob_tcp_if_include=lo
now() { date +%s.%N; }
printf '%10s %10s %10s %10s %s\n' processes seconds speedup efficiency output
base=
for p in "$@"; do
  start=$(now)
  mpirun --oversubscribe --allow-run-as-root -n "$p" "$program" "$target" --threads 1 --format json \
    >"$scratch/$p.json"
  seconds=$(echo "$(now) - $start" | bc -l)
  [ -n "$base" ] || { base=$seconds; cp "$scratch/$p.json" "$scratch/one.json"; }
  same=$(cmp -s "$scratch/$p.json" "$scratch/one.json" && echo same || echo DIFFERS)
  printf '%10d %10.2f %10.2f %9.1f%% %s\n' "$p" "$seconds" "$(echo "$base / $seconds" | bc -l)" \
    "$(echo "100 * $base / $seconds / $p" | bc -l)" "$same"
done
