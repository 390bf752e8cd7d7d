#!/usr/bin/env bash
# Installs every package the program needs to build, run and be tested on
# Debian 12. Safe to run twice: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-multimedia-dev libqt6svg6
  qt6-qpa-plugins libqt6opengl6-dev libxkbcommon-dev libgl-dev libvulkan-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  zlib1g-dev libicu-dev libjpeg-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core fontconfig
  poppler-utils xvfb xauth
  python3 python3-aiosmtpd openssl ca-certificates tzdata
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
