// POSIX implementation of the platform layer (Linux and other Unix systems).

#include "engine/platform/Platform.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KA_HAVE_MXCSR 1
#endif

static_assert(sizeof(pthread_mutex_t) <= 64, "KaCriticalSection storage too small");

static pthread_mutex_t* MutexOf(unsigned char* storage)
{
    return reinterpret_cast<pthread_mutex_t*>(storage);
}

KaCriticalSection::KaCriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The default mutex type does not promise re-entry: a thread locking it twice may block on
    // itself. The recursive type counts the entries, so the lock becomes free after as many
    // unlocks as locks.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(MutexOf(storage), &attr);
    pthread_mutexattr_destroy(&attr);
}

KaCriticalSection::~KaCriticalSection() { pthread_mutex_destroy(MutexOf(storage)); }
void KaCriticalSection::Enter() { pthread_mutex_lock(MutexOf(storage)); }
void KaCriticalSection::Leave() { pthread_mutex_unlock(MutexOf(storage)); }

void KaGetLocalTime(KaLocalTime* out)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, so a tm_year of 99 becomes 1999 and a tm_mon of
    // 11 becomes 12.
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    out->millisecond = (int) (now.tv_nsec / 1000000);
}

uint32_t KaCurrentThreadId()
{
#ifdef SYS_gettid
    return (uint32_t) syscall(SYS_gettid);
#else
    return (uint32_t) (uintptr_t) pthread_self();
#endif
}

int64_t KaPerformanceCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication so that the product is 64 bits wide even where
    // time_t is narrower: 5 s and 20 ns give 5000000020, beyond 32 bits.
    return (int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
}

int64_t KaPerformanceFrequency() { return 1000000000; }

void KaDebugOutput(const char* text)
{
    fputs(text, stderr);
}

// Paths are bytes here; UTF-8 text is opened as it stands.
FILE* KaOpenFile(const char* utf8Path, const char* mode)
{
    if (utf8Path == nullptr || mode == nullptr)
    {
        errno = EINVAL;
        return nullptr;
    }
    return fopen(utf8Path, mode);
}

int KaFlushToDisk(FILE* stream)
{
    // fsync reaches only what the kernel already holds, so the stream's own buffer has to be
    // written out first.
    if (fflush(stream) != 0)
        return -1;
    return fsync(fileno(stream));
}

unsigned int KaGetFpControl()
{
#ifdef KA_HAVE_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

KaScopedNoDenormals::KaScopedNoDenormals() : saved(KaGetFpControl())
{
#ifdef KA_HAVE_MXCSR
    // The bits are added to the saved word, which leaves the rounding mode and the exception masks
    // as they were.
    _mm_setcsr(saved | kaDenormalControlBits);
#endif
}

KaScopedNoDenormals::~KaScopedNoDenormals()
{
#ifdef KA_HAVE_MXCSR
    _mm_setcsr(saved);
#endif
}
