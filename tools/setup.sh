#!/usr/bin/env bash
# Installs every system package the builds and the tests need (the Linux
# ones and those of the Windows builds, tools/windows/packages.sh), then
# configures and builds the project in build/ (Release) and the Windows
# deliverables in build-windows/ (tools/windows/build.sh). Safe to run again:
# packages that are already installed are not touched and the builds are
# incremental.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
((jobs > 8)) && jobs=8

packages=(
    # compilers and build tools
    g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
    # JUCE 7 (modules, CMake package, juceaide) and the VST2 interface
    juce-modules-source fst-dev
    # libraries JUCE's plug-in and GUI modules compile against
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    # tests and benchmarks; valgrind's memcheck runs the engine tests; a
    # virtual X display (Xvfb) for the editor tests and the plug-in
    # validators; xdotool acts on the hosted editor's windows
    libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind xvfb xauth xdotool
    # the libraries the prebuilt validators (outside the repository) link
    libasound2 libflac12 libogg0 libvorbis0a libvorbisenc2 libvorbisfile3
    # the demo input sound; the user manual (typeset with groff, its
    # picture converted with img2pdf, checked with poppler's tools)
    sox groff img2pdf poppler-utils
    # the outline fonts the generated artwork is lettered with
    fonts-dejavu-core
)

source "$root/tools/packages.sh"
source "$root/tools/windows/packages.sh"
ensure_packages "${packages[@]}" "${windows_packages[@]}"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel "$jobs"
"$root/tools/windows/build.sh"
