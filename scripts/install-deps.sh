#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing QuorinMet need, only those missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  xvfb xauth fonts-liberation
  locales
  clang-14 libclang-rt-14-dev
  clang-format
  libqcustomplot-dev qt6-svg-dev qt6-serialport-dev libudev-dev libcli11-dev
  libgsl-dev nlohmann-json3-dev
  libsqlite3-dev
  dpkg-dev librsvg2-bin appstream lintian help2man
  libspdlog-dev
  libmosquitto-dev mosquitto mosquitto-clients
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then run_as_root=(sudo); fi
  "${run_as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
