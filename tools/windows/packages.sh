# The Debian packages the Windows builds and their tests need, beyond the
# Linux build's (sourced by tools/setup.sh and tools/windows/build.sh).
windows_packages=(
    # the MinGW-w64 cross compilers (the -posix threading model), their
    # tools and zlib
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
    # Wine, for 64-bit and 32-bit programs
    wine wine64 wine32:i386
    # dpkg-source, which unpacks the source packages of libpng and libjpeg;
    # googletest's sources (/usr/src/googletest)
    dpkg-dev googletest
)
