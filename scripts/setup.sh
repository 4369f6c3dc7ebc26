#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Quiet and quick
# when everything is there already.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev console-data dpkg-dev groff-base
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libcairo2-dev fonts-dejavu-core xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
