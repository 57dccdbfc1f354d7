#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
#   deps.sh         build and test tools
#   deps.sh --bench also the benchmark's peer libraries
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev binutils)
if [ "${1:-}" = "--bench" ]; then
  pkgs+=(libyuv-dev libopencv-dev libswscale-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
