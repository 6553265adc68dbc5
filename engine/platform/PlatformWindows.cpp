// Windows implementation of the platform layer.

#include "engine/platform/Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <new>

#if defined(_M_X64) || defined(_M_IX86) || defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KA_HAVE_MXCSR 1
#endif

static_assert(sizeof(CRITICAL_SECTION) <= 64, "KaCriticalSection storage too small");

static CRITICAL_SECTION* SectionOf(unsigned char* storage)
{
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

// A critical section is re-entrant for its owning thread by nature, so no attribute is needed to
// allow a second Enter.
KaCriticalSection::KaCriticalSection() { InitializeCriticalSection(SectionOf(storage)); }
KaCriticalSection::~KaCriticalSection() { DeleteCriticalSection(SectionOf(storage)); }
void KaCriticalSection::Enter() { EnterCriticalSection(SectionOf(storage)); }
void KaCriticalSection::Leave() { LeaveCriticalSection(SectionOf(storage)); }

void KaGetLocalTime(KaLocalTime* out)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    out->year = st.wYear;
    out->month = st.wMonth;
    out->day = st.wDay;
    out->hour = st.wHour;
    out->minute = st.wMinute;
    out->second = st.wSecond;
    out->millisecond = st.wMilliseconds;
}

uint32_t KaCurrentThreadId() { return (uint32_t) GetCurrentThreadId(); }

int64_t KaPerformanceCounter()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (int64_t) t.QuadPart;
}

int64_t KaPerformanceFrequency()
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (int64_t) f.QuadPart;
}

void KaDebugOutput(const char* text) { OutputDebugStringA(text); }

FILE* KaOpenFile(const char* utf8Path, const char* mode)
{
    if (utf8Path == nullptr || mode == nullptr)
    {
        errno = EINVAL;
        return nullptr;
    }
    // fopen's modes are ASCII ("r", "w+", "ab", "rt, ccs=UTF-8"): widened
    // character by character.
    wchar_t wideMode[32];
    size_t m = 0;
    for (; mode[m] != '\0'; ++m)
    {
        // The last slot is kept for the terminator: 31 characters fit and a 32nd is refused. The
        // cast matters where char is signed, since a byte such as 0xC3 would be negative there and
        // slip under the 0x7f limit.
        if (m + 1 == sizeof wideMode / sizeof wideMode[0] || (unsigned char) mode[m] > 0x7f)
        {
            errno = EINVAL;
            return nullptr;
        }
        wideMode[m] = (wchar_t) mode[m];
    }
    wideMode[m] = L'\0';

    // The wide name in a buffer of its own length (the terminator included):
    // Windows, not this function, limits how long a path may be.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
    // A source length of -1 makes the count include the terminator, so even an empty path yields
    // 1, and 0 can only mean a failed conversion.
    if (length <= 0)
    {
        // The error code is read straight after the failed call, before another system call can
        // replace it.
        errno = GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? EILSEQ : EINVAL;
        return nullptr;
    }
    // The nothrow form returns null when memory runs out, which lets the function report ENOMEM
    // through errno instead of throwing.
    wchar_t* widePath = new (std::nothrow) wchar_t[(size_t) length];
    if (widePath == nullptr)
    {
        errno = ENOMEM;
        return nullptr;
    }
    FILE* stream = nullptr;
    // The second conversion must fill exactly the measured length; otherwise the buffer is not
    // used as a path.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, widePath, length) == length)
        stream = _wfopen(widePath, wideMode); // sets errno when it fails
    else
        errno = EINVAL;
    delete[] widePath;
    return stream;
}

int KaFlushToDisk(FILE* stream)
{
    if (fflush(stream) != 0)
        return -1;
    // FlushFileBuffers works on the operating system's handle, so the stream is followed through
    // its descriptor down to that handle, after its own buffer has been emptied.
    HANDLE h = (HANDLE) _get_osfhandle(_fileno(stream));
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // FlushFileBuffers returns nonzero on success, the reverse of this function's convention.
    return FlushFileBuffers(h) ? 0 : -1;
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
    _mm_setcsr(saved | kaDenormalControlBits);
#endif
}

KaScopedNoDenormals::~KaScopedNoDenormals()
{
#ifdef KA_HAVE_MXCSR
    _mm_setcsr(saved);
#endif
}
