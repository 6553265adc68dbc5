#!/usr/bin/env bash
# Installs every system package the build and the tests need, then configures
# and builds the project in build/ (Release). Safe to run again: packages that
# are already installed are not touched and the build is incremental.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    # compilers and build tools
    g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
    # JUCE 7 (modules, CMake package, juceaide) and the VST2 interface
    juce-modules-source fst-dev
    # libraries JUCE's plug-in and GUI modules compile against
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    # tests and benchmarks; a virtual X display for the editor tests
    libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth xdotool
    # the demo input sound; the user manual (typeset with groff, its
    # picture converted with img2pdf, checked with poppler's tools)
    sox groff img2pdf poppler-utils
    # the outline fonts the generated artwork is lettered with
    fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} > 0)); then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${packages[@]}" >/dev/null
fi

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel "$(nproc)"
