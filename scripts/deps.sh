#!/usr/bin/env bash
# Installs what Dremolin needs from Debian's packages.
#   deps.sh build   what building the bundle and rendering a sample needs
#   deps.sh test    all of that, plus the tools the tests use (Xvfb, a real host, a third-party bundle)
set -euo pipefail
profile=${1:-build}

build_pkgs=(cmake g++ make pkg-config
            libpng-dev zlib1g-dev libsndfile1-dev libx11-dev
            espeak-ng)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev
           xvfb xauth x11-utils clang-format
           zam-plugins ardour)

pkgs=("${build_pkgs[@]}")
[ "$profile" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Nothing missing: no package step (and no network).
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}"
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
