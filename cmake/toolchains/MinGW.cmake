# The part of the MinGW-w64 toolchain files that both architectures share.
# The including file sets orvessa_mingw_triplet (x86_64-w64-mingw32 or
# i686-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR first.
#
# Libraries and packages are looked up only in the triplet's sysroot
# (/usr/<triplet>, where Debian's MinGW packages put them) and in
# ORVESSA_MINGW_PREFIX, the build tree's folder of libraries built from
# Debian's source packages (tools/windows/build.sh fills it); programs are
# the build machine's. JUCE's CMake package is the build machine's own as
# well: its helper juceaide runs here while building.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${orvessa_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${orvessa_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${orvessa_mingw_triplet}-windres)

set(ORVESSA_MINGW_PREFIX "" CACHE PATH "Prefix of the MinGW libraries built from Debian's source packages")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVESSA_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${orvessa_mingw_triplet})
if(ORVESSA_MINGW_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${ORVESSA_MINGW_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT JUCE_DIR)
    file(GLOB orvessa_juce_dirs LIST_DIRECTORIES true /usr/lib/*-linux-gnu/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(orvessa_juce_dirs)
        list(GET orvessa_juce_dirs 0 orvessa_juce_dir)
        set(JUCE_DIR ${orvessa_juce_dir} CACHE PATH "JUCE's CMake package (the build machine's)")
    endif()
endif()

# No MinGW runtime DLL next to the libraries: the C++ runtime, libgcc and
# winpthreads are linked in.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
