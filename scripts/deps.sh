#!/usr/bin/env bash
# Installs the Debian packages the game builds against, and the tools that make and check its
# Debian package; a no-op when they are all present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git python3
  libbullet-dev libsdl2-dev libcurl4-openssl-dev libsqlite3-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev fonts-dejavu-core xvfb xauth libfreetype-dev zlib1g-dev libpng-dev libicu-dev
  python3-matplotlib
  dpkg-dev file desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
