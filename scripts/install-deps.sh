#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run need.
# Quick when everything is present: it only asks dpkg and stops there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev
  # The reports viewer's charts; their CMake package needs the OpenGL files, not pulled in.
  qt6-charts-dev libqt6charts6 libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libgl-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql openssl
  gstreamer1.0-plugins-good
  xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev binutils
  libxlsxwriter-dev python3-openpyxl python3-xlrd libreoffice-calc-nogui
  locales qt6-translations-l10n
  libsystemd-dev prometheus
  dpkg-dev fakeroot file lintian librsvg2-bin desktop-file-utils udev umockdev
)

# The users' locale: the tests run the programs under it (number and date formatting).
LOCALES=(cs_CZ.UTF-8)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    # A fresh machine may have no package lists yet.
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

for l in "${LOCALES[@]}"; do
  # locale -a spells UTF-8 as "utf8".
  normalised="${l%%.*}.utf8"
  if ! locale -a 2>/dev/null | grep -qx "$normalised"; then
    if ! grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen
  fi
done
