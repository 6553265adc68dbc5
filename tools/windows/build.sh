#!/usr/bin/env bash
# Sets up and builds the Windows deliverables, cross-built with MinGW-w64:
# "Orvessa.vst3" (one VST3 bundle holding the x86-64 and the i386 module)
# and "Orvessa.dll" (the VST2 library) for each architecture, laid out in
# build-windows/deliverables/:
#
#   VST3/Orvessa.vst3/Contents/x86_64-win/Orvessa.vst3
#   VST3/Orvessa.vst3/Contents/x86-win/Orvessa.vst3
#   VST2/x86_64-win/Orvessa.dll
#   VST2/x86-win/Orvessa.dll
#
#     tools/windows/build.sh [--tests]
#
# Steps, each skipped when already done: the Debian packages
# (tools/windows/packages.sh; tools/setup.sh installs them together with
# the Linux ones); Debian's source packages of libpng and libjpeg-turbo,
# fetched through a deb-src list of the build tree's own and built, with
# googletest from /usr/src/googletest, as static MinGW libraries for each
# architecture into build-windows/deps/<architecture>; then the CMake build
# of each architecture in build-windows/x86_64 and build-windows/i686 (the
# toolchain files in cmake/toolchains/), the same sources as the Linux
# build. Two programs of the Linux build in build/ take part, so that is
# built first (tools/setup.sh does both): orvessa-artwork draws the editor's
# images for the Windows builds too, and the tests compare with
# orvessa-render. With --tests the script also sets up the Wine prefix the
# tests start from (build-windows/wine) and builds the test programs; CTest
# runs them: ctest --test-dir build-windows/x86_64 (and i686).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$root/build-windows
jobs=$(nproc)
((jobs > 8)) && jobs=8

tests=0
case "${1:-}" in
    "") ;;
    --tests) tests=1 ;;
    *)
        echo "usage: tools/windows/build.sh [--tests]" >&2
        exit 2
        ;;
esac

source "$root/tools/packages.sh"
source "$root/tools/windows/packages.sh"
ensure_packages cmake ninja-build juce-modules-source fst-dev sox "${windows_packages[@]}"

mkdir -p "$out"

#==============================================================================
# Debian's source packages of the image libraries. The deb-src list is the
# machine's own Debian entries for its release and the release's updates
# (not the security archive, which may lack the source files), in a private
# apt state folder, so that the system's apt configuration stays untouched
# and no root is needed.
sources=$out/sources
source_packages=(libpng1.6 libjpeg-turbo)

deb_src_entries() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            function flush() {
                if (n > 0 && isdeb && suites != "")
                {
                    for (i = 1; i <= n; i++)
                        print lines[i]
                    print ""
                }
                n = 0; isdeb = 0; suites = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]*#/ { next }
            {
                key = tolower($1)
                line = $0
                if (key == "types:")
                {
                    for (i = 2; i <= NF; i++)
                        if ($i == "deb") isdeb = 1
                    line = "Types: deb-src"
                }
                else if (key == "suites:")
                {
                    for (i = 2; i <= NF; i++)
                        if ($i == codename || $i == codename "-updates") suites = suites " " $i
                    line = "Suites:" suites
                }
                else if (key == "enabled:" && tolower($2) == "no")
                    isdeb = 0
                lines[++n] = line
            }
            END { flush() }' "$f" >>"$sources/apt/sources.list.d/deb-src.sources"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            $1 == "deb" {
                s = 2
                if ($2 ~ /^\[/) { while ($s !~ /\]$/) s++; s++ }
                suite = $(s + 1)
                if (suite == codename || suite == codename "-updates")
                {
                    sub(/^deb/, "deb-src")
                    print
                }
            }' "$f" >>"$sources/apt/sources.list.d/deb-src.list"
    done
    if [ ! -s "$sources/apt/sources.list.d/deb-src.sources" ] && [ ! -s "$sources/apt/sources.list.d/deb-src.list" ]; then
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$codename" >"$sources/apt/sources.list.d/deb-src.sources"
    fi
}

fetch_sources() {
    local p missing=0
    for p in "${source_packages[@]}"; do
        [ -d "$sources/$p" ] || missing=1
    done
    ((missing)) || return 0
    echo "windows: fetching the source packages ${source_packages[*]}"
    rm -rf "$sources"
    mkdir -p "$sources/apt/lists/partial" "$sources/apt/cache/archives/partial" "$sources/apt/sources.list.d" \
        "$sources/download"
    deb_src_entries
    local apt=(apt-get -qq
        -o Dir::Etc::SourceList=/dev/null
        -o Dir::Etc::SourceParts="$sources/apt/sources.list.d"
        -o Dir::State::Lists="$sources/apt/lists"
        -o Dir::Cache="$sources/apt/cache"
        -o APT::Sandbox::User="$(id -un)")
    "${apt[@]}" update
    (cd "$sources/download" && "${apt[@]}" source --download-only "${source_packages[@]}")
    for p in "${source_packages[@]}"; do
        dpkg-source -x "$sources/download/${p}_"*.dsc "$sources/$p.tmp" >/dev/null
        mv "$sources/$p.tmp" "$sources/$p"
    done
}

#==============================================================================
# The static MinGW libraries of one architecture: libpng, libjpeg (with
# jpegint.h, which Debian's libjpeg-dev installs as well and JUCE includes)
# and GoogleTest, in deps/<architecture>. The stamp names what they were
# built from.
build_deps() {
    local arch=$1
    local toolchain=$root/cmake/toolchains/$arch-w64-mingw32.cmake
    local prefix=$out/deps/$arch
    local stamp
    stamp="$(ls -d "$sources"/download/*.dsc | xargs -n1 basename) googletest-$(dpkg-query -W -f='${Version}' googletest) $(cat "$toolchain" "$root/cmake/toolchains/MinGW.cmake" | md5sum | cut -c1-32)"
    if [ -f "$prefix/built-from" ] && [ "$(cat "$prefix/built-from")" = "$stamp" ]; then
        return 0
    fi
    echo "windows: building libpng, libjpeg and GoogleTest for $arch"
    rm -rf "$prefix"
    local work=$out/deps/build-$arch
    rm -rf "$work"
    local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DORVESSA_MINGW_PREFIX="$prefix")
    cmake -S "$sources/libpng1.6" -B "$work/png" "${common[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -Dld-version-script=OFF >/dev/null
    cmake --build "$work/png" --parallel "$jobs" >/dev/null
    cmake --install "$work/png" >/dev/null
    cmake -S "$sources/libjpeg-turbo" -B "$work/jpeg" "${common[@]}" \
        -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
    cmake --build "$work/jpeg" --parallel "$jobs" >/dev/null
    cmake --install "$work/jpeg" >/dev/null
    cp "$sources/libjpeg-turbo/jpegint.h" "$prefix/include/"
    cmake -S /usr/src/googletest -B "$work/gtest" "${common[@]}" >/dev/null
    cmake --build "$work/gtest" --parallel "$jobs" >/dev/null
    cmake --install "$work/gtest" >/dev/null
    rm -rf "$work"
    echo "$stamp" >"$prefix/built-from"
}

#==============================================================================
# The Wine prefix the tests start from; every test run works in a copy of it
# (tools/windows/wine-run.sh). No Mono or Gecko: nothing here needs them.
setup_wine() {
    export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "windows: setting up the Wine prefix $WINEPREFIX"
    fi
    # A crashing program must fail its test at once: with a display, Wine's
    # debugger would otherwise open its crash dialog and wait for a click.
    (unset DISPLAY WAYLAND_DISPLAY && wineboot --init >/dev/null 2>&1 \
        && wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 \
        && wineserver --wait)
    unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
}

#==============================================================================
host_artwork=$root/build/tools/artwork/orvessa-artwork
host_render=$root/build/tools/orvessa-render
host_xcapture=$root/build/tools/orvessa-xcapture
for program in "$host_artwork" "$host_render" "$host_xcapture"; do
    if [ ! -x "$program" ]; then
        echo "windows: $program is missing: build the Linux build first (tools/setup.sh)" >&2
        exit 1
    fi
done

fetch_sources
for arch in x86_64 i686; do
    build_deps "$arch"
done
if ((tests)); then
    setup_wine
fi
# Both architectures build at the same time, half the jobs each: most of
# each build's time is one long translation unit of JUCE's (juce_gui_basics).
targets=(--target orvessa_windows_deliverables)
((tests)) && targets=()
arch_jobs=$(((jobs + 1) / 2))
pids=()
for arch in x86_64 i686; do
    cmake -S "$root" -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" \
        -DORVESSA_MINGW_PREFIX="$out/deps/$arch" -DORVESSA_BENCH=OFF \
        -DORVESSA_HOST_ARTWORK="$host_artwork" -DORVESSA_LINUX_RENDER="$host_render" \
        -DORVESSA_LINUX_XCAPTURE="$host_xcapture" >/dev/null
    cmake --build "$out/$arch" --parallel "$arch_jobs" "${targets[@]}" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
if ((failed)); then
    echo "windows: the build failed" >&2
    exit 1
fi
if ((tests)); then
    # What an installer puts into the machine-wide application-data folder,
    # into the Wine prefix the tests start from: the editor's images and the
    # manual, where the plug-ins look for them.
    rm -rf "$out/wine/drive_c/ProgramData/Kavoro"
    mkdir -p "$out/wine/drive_c/ProgramData"
    cp -r "$out/deliverables/ProgramData/Kavoro" "$out/wine/drive_c/ProgramData/"
fi
echo "windows: the deliverables are in build-windows/deliverables"
