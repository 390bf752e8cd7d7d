#!/usr/bin/env bash
# Installs every package the program needs to build, run and be tested on
# Debian 12. Safe to run twice: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-multimedia-dev libqt6svg6
  qt6-qpa-plugins qt6-translations-l10n libqt6opengl6-dev libxkbcommon-dev libgl-dev libvulkan-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libcurl4-openssl-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  zlib1g-dev libicu-dev libjpeg-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core fontconfig libfontconfig-dev
  poppler-utils xvfb xauth openbox
  python3 python3-aiosmtpd openssl ca-certificates tzdata
  dpkg-dev file desktop-file-utils appstream lintian xdg-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # env passes the setting through sudo, which drops the caller's environment.
  # A freshly booted machine may still be running its own package updates;
  # wait for their lock instead of failing at once.
  apt=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -q
  "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
