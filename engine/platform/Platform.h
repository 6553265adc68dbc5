#pragma once
// The few operating-system services the engine and the processor need beyond
// the C and C++ runtimes: a re-entrant lock, the local time, thread ids, the
// high-resolution counter, debugger output, opening a file by a UTF-8 path,
// flushing a stream to disk and the floating-point denormal mode. One
// implementation per platform (PlatformWindows.cpp, PlatformPosix.cpp);
// nothing else includes system headers for these.

#include <cstdint>
#include <cstdio>

//==============================================================================
/** A re-entrant lock: the thread holding it may enter it again, and must leave
    it as often as it entered. Not copyable; lives at a fixed address. */
class KaCriticalSection
{
public:
    KaCriticalSection();
    ~KaCriticalSection();
    KaCriticalSection(const KaCriticalSection&) = delete;
    KaCriticalSection& operator=(const KaCriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    // Room for a CRITICAL_SECTION or a pthread_mutex_t; checked in the .cpp.
    alignas(8) unsigned char storage[64];
};

/** Holds a KaCriticalSection for the lifetime of the object. */
class KaScopedLock
{
public:
    explicit KaScopedLock(KaCriticalSection& cs) : lock(cs) { lock.Enter(); }
    ~KaScopedLock() { lock.Leave(); }
    KaScopedLock(const KaScopedLock&) = delete;
    KaScopedLock& operator=(const KaScopedLock&) = delete;

private:
    KaCriticalSection& lock;
};

//==============================================================================
/** Local wall-clock time, as the log prints it. */
struct KaLocalTime
{
    int year;        // four digits
    int month;       // 1..12
    int day;         // 1..31
    int hour;        // 0..23
    int minute;      // 0..59
    int second;      // 0..59
    int millisecond; // 0..999
};

void KaGetLocalTime(KaLocalTime* out);

/** A number that identifies the calling thread among the live threads of the
    process (the kernel thread id where there is one). */
uint32_t KaCurrentThreadId();

/** High-resolution monotonic counter and its ticks per second. */
int64_t KaPerformanceCounter();
int64_t KaPerformanceFrequency();

/** Hands a text to an attached debugger (stderr where there is no such
    channel). */
void KaDebugOutput(const char* text);

/** fopen for a path held as UTF-8 text (as juce::String::toRawUTF8 gives
    it). Windows' C runtime reads the path of fopen in the local code page,
    so a folder such as C:\Users\Zoë would not open there; this one opens
    it by its wide-character name. The mode is fopen's. Returns null on
    failure, with errno set: EINVAL for a null argument or a mode that is not
    ASCII, EILSEQ for a path that is not UTF-8, otherwise the open's own. */
FILE* KaOpenFile(const char* utf8Path, const char* mode);

/** Flushes the stream's buffer and asks the operating system to put the file
    on disk before returning. Returns 0 on success. */
int KaFlushToDisk(FILE* stream);

//==============================================================================
/** Sets flush-to-zero and denormals-are-zero (MXCSR bits 0x8040 on x86) for
    its lifetime and restores the previous control word on every way out.
    Does nothing on processors without these modes. */
class KaScopedNoDenormals
{
public:
    KaScopedNoDenormals();
    ~KaScopedNoDenormals();
    KaScopedNoDenormals(const KaScopedNoDenormals&) = delete;
    KaScopedNoDenormals& operator=(const KaScopedNoDenormals&) = delete;

private:
    unsigned int saved;
};

/** The bits KaScopedNoDenormals sets: FTZ (0x8000) and DAZ (0x0040). */
constexpr unsigned int kaDenormalControlBits = 0x8040;

/** The current floating-point control word (MXCSR on x86, 0 elsewhere). */
unsigned int KaGetFpControl();
