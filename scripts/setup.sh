#!/usr/bin/env bash
# Installs the Debian packages the build and the checks need, when any is missing;
# quiet and quick when everything is there already. Runs unattended: as root it calls
# apt-get itself, otherwise through sudo, which must not need to ask for a password
# (sudo -n fails at once instead of waiting for one).
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev console-data dpkg-dev groff-base
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libcairo2-dev fonts-dejavu-core xvfb libeigen3-dev
          libx11-dev libxtst-dev
          clang-16 libfuzzer-16-dev libclang-rt-16-dev
          debhelper lintian desktop-file-utils shared-mime-info libglib2.0-bin
          libopenmpi-dev openmpi-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: not root and no sudo; install these as root: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo -n)
fi
# env passes the setting through sudo, which would otherwise drop it.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
