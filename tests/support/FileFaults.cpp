/*
 * Replaces fopen for the test program and lets the live ScopedFault decide what a matching path
 * gets: no stream, or one that fails after a number of bytes. The constructor publishes the fault
 * in a global guarded by the mutex; fopen counts the hit and copies the fault under that lock,
 * then works on the copy. A failing stream carries its own Faulty record until it is closed, so it
 * keeps failing even after the ScopedFault has gone.
 */
#include "tests/support/FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fnmatch.h>
#include <mutex>

namespace
{
struct Active
{
    filefaults::Fault fault;
    std::string pattern;
    int value;
    int hits;
};

std::mutex mutex;
Active* active = nullptr; // guarded by mutex

using FopenFn = FILE* (*) (const char*, const char*);

// RTLD_NEXT finds the C library's function behind this one; calling fopen by name here would
// recurse.
FopenFn realFopen()
{
    static const FopenFn real = reinterpret_cast<FopenFn>(dlsym(RTLD_NEXT, "fopen"));
    return real;
}

// A faulty stream over the real one: it passes `budget` bytes and then fails.
struct Faulty
{
    FILE* real;
    long budget;
    int error;
};

ssize_t faultyRead(void* cookie, char* buffer, size_t size)
{
    auto* f = static_cast<Faulty*>(cookie);
    if (f->budget <= 0)
    {
        errno = f->error;
        return -1;
    }
    // With a budget of 10, a request for 4096 bytes yields at most 10 and the next one fails. A
    // file shorter than the budget ends normally, with a read of 0.
    const size_t n = fread(buffer, 1, size < (size_t) f->budget ? size : (size_t) f->budget, f->real);
    f->budget -= (long) n;
    return (ssize_t) n;
}

// What fits goes to the file; a write that does not fit then fails, as the
// C library reports a full disk (it takes a short count for an error without
// a reason).
ssize_t faultyWrite(void* cookie, const char* buffer, size_t size)
{
    auto* f = static_cast<Faulty*>(cookie);
    const size_t fits = size < (size_t) f->budget ? size : (size_t) f->budget;
    const size_t n = fits > 0 ? fwrite(buffer, 1, fits, f->real) : 0;
    f->budget -= (long) n;
    if (n < size)
    {
        // The part that fits reaches the file before the failure is reported. errno is set after
        // the flush, which could change it.
        fflush(f->real);
        errno = f->error;
        return -1;
    }
    return (ssize_t) n;
}

int faultyClose(void* cookie)
{
    auto* f = static_cast<Faulty*>(cookie);
    const int result = fclose(f->real);
    delete f;
    return result;
}
} // namespace

extern "C" FILE* fopen(const char* path, const char* mode)
{
    Active fault;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (active == nullptr || path == nullptr || fnmatch(active->pattern.c_str(), path, 0) != 0)
            return realFopen()(path, mode);
        ++active->hits;
        fault = *active;
    }
    if (fault.fault == filefaults::Fault::cannotOpen)
    {
        // The real file is never opened, so a write mode does not truncate it.
        errno = fault.value;
        return nullptr;
    }
    FILE* real = realFopen()(path, mode);
    if (real == nullptr)
        return nullptr;
    const bool reading = fault.fault == filefaults::Fault::readFails;
    auto* cookie = new Faulty { real, fault.value, reading ? EIO : ENOSPC };
    cookie_io_functions_t io {};
    io.read = reading ? faultyRead : nullptr;
    io.write = reading ? nullptr : faultyWrite;
    io.close = faultyClose;
    FILE* stream = fopencookie(cookie, mode, io);
    // Without a stream nothing will call faultyClose, so the file and the record are released
    // here.
    if (stream == nullptr)
    {
        fclose(real);
        delete cookie;
    }
    return stream;
}

namespace filefaults
{
ScopedFault::ScopedFault(Fault fault, std::string pathPattern, int value)
{
    std::lock_guard<std::mutex> guard(mutex);
    active = new Active { fault, std::move(pathPattern), value, 0 };
}

ScopedFault::~ScopedFault()
{
    std::lock_guard<std::mutex> guard(mutex);
    delete active;
    active = nullptr;
}

int ScopedFault::hits() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return active != nullptr ? active->hits : 0;
}
} // namespace filefaults
