#pragma once
// A small file-system fault shim, for the faults a test cannot make for real
// without root (a permission bit does not stop root) or without filling a
// disk. The test program that links FileFaults.cpp has its own fopen, in
// front of the C library's: the product opens every file it reads or writes
// through it (KaOpenFile), and while a ScopedFault lives, fopen of a path
// that matches the fault's pattern (fnmatch, so "*/name" is a file of that
// name in any folder) gives:
//
//   cannotOpen  no stream, with errno set to the fault's value (EACCES for a
//               file the user may not read, EBUSY for one that another
//               program holds);
//   readFails   a stream that reads the first `value` bytes of the file and
//               then fails every read with EIO;
//   diskFull    a stream that writes the first `value` bytes and then fails
//               every write with ENOSPC. It has no file descriptor: a write
//               through it must reach the full disk before it asks for one.
//
// Every other path, and every path while no fault lives, goes to the C
// library's fopen unchanged. One fault at a time; POSIX (glibc) only.

#include <string>

namespace filefaults
{
enum class Fault
{
    cannotOpen,
    readFails,
    diskFull
};

class ScopedFault
{
public:
    ScopedFault(Fault fault, std::string pathPattern, int value);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

    /** How many opens the fault has met so far. */
    int hits() const;
};
} // namespace filefaults
