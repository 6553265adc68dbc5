# Cross-building for 32-bit Windows (i386) with Debian's MinGW-w64 -posix
# compilers: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
set(orvessa_mingw_triplet i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR X86)

# Every floating-point operation in SSE2 registers, as in the 64-bit build:
# the x87 unit's extended precision would round differently and change the
# samples. (GCC realigns the stack where SSE needs it, as hosts built with
# other compilers call in with 4-byte alignment.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
