#!/usr/bin/env bash
# Sets up, builds the release configuration and starts vesk in the current directory
# (its DATA and RESULTS folders are made there). Arguments go to vesk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target vesk lobu -j"$(nproc)"
exec "$root/build/release/src/shell/vesk" "$@"
