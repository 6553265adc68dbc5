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

// UTF-8 to a wide-character string in a buffer of the caller's; false when
// the text is not valid UTF-8 or does not fit.
static bool WidenUtf8(const char* text, wchar_t* out, int capacity)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, capacity) > 0;
}

FILE* KaOpenFile(const char* utf8Path, const char* mode)
{
    // Long enough for any path the wide-character API takes (32767
    // characters) without allocating more than once per call.
    constexpr int pathCapacity = 32768;
    wchar_t wideMode[16];
    if (!WidenUtf8(mode, wideMode, 16))
    {
        errno = EINVAL;
        return nullptr;
    }
    wchar_t* widePath = new (std::nothrow) wchar_t[pathCapacity];
    if (widePath == nullptr)
    {
        errno = ENOMEM;
        return nullptr;
    }
    FILE* stream = nullptr;
    if (WidenUtf8(utf8Path, widePath, pathCapacity))
        stream = _wfopen(widePath, wideMode);
    else
        errno = ENOENT;
    delete[] widePath;
    return stream;
}

int KaFlushToDisk(FILE* stream)
{
    if (fflush(stream) != 0)
        return -1;
    HANDLE h = (HANDLE) _get_osfhandle(_fileno(stream));
    if (h == INVALID_HANDLE_VALUE)
        return -1;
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
