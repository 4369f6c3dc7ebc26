#!/bin/sh
# The topology search of one target as a Slurm job array, without MPI: array task I runs
# slice I of N of the space and writes its shard file; a last job, started when every
# task has ended well, merges them into the answer of the whole space.
#
#   jobid=$(sbatch --parsable synthesize-slurm-array.sh TARGET.json)
#   sbatch --dependency=afterok:$jobid --wrap \
#     "vesk --synthesize --merge TARGET.shard-*.json --top 20 --out TARGET.candidates > TARGET.result.txt"
#
# Each task keeps a checkpoint of its own slice too, so a task ended by its time limit
# continues where it stopped when it is run again (scontrol requeue, or sbatch --array=I).
#
#SBATCH --job-name=vesk-shard
#SBATCH --array=1-64
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=15
#SBATCH --time=04:00:00
#SBATCH --output=shard-%A_%a.log
set -eu
target=${1:?usage: sbatch synthesize-slurm-array.sh TARGET.json}
name=$(basename "$target" .json)
slice="$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT"
vesk --synthesize "$target" --threads "$SLURM_CPUS_PER_TASK" --progress \
  --shard "$slice" --checkpoint "$name.shard-$SLURM_ARRAY_TASK_ID.checkpoint" \
  --out-shard "$name.shard-$SLURM_ARRAY_TASK_ID.json"
