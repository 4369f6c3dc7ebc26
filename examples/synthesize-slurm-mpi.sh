#!/bin/sh
# The topology search of one target over an MPI job under Slurm: every task is one rank
# of vesk-synthesize-mpi; rank 0 hands out the chunks and writes the answer. The
# checkpoint lets a job that ran out of time (or lost a node) continue: submit the same
# script again and it goes on from the chunks the file holds.
#
#   sbatch synthesize-slurm-mpi.sh TARGET.json
#
#SBATCH --job-name=vesk-synthesize
#SBATCH --nodes=16
#SBATCH --ntasks-per-node=15
#SBATCH --time=02:00:00
#SBATCH --output=synthesize-%j.log
set -eu
target=${1:?usage: sbatch synthesize-slurm-mpi.sh TARGET.json}
name=$(basename "$target" .json)
# srun starts the ranks where Slurm placed them (mpirun -n "$SLURM_NTASKS" works too
# with an OpenMPI built with Slurm support, as Debian's is).
srun vesk-synthesize-mpi "$target" --checkpoint "$name.checkpoint.json" --progress \
  --top 20 --out "$name.candidates" --format json >"$name.result.json"
