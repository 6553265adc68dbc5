#pragma once
// Replaceable allocation hooks of the engine and of the preset records. Every
// C-style block is obtained through KaMalloc and released through KaFree, so a
// host application can route all of it through its own allocator by setting
// the hooks before the first allocation. The product sets none.

#include <cstddef>

using KaMallocFn = void* (*)(size_t size);
using KaFreeFn = void (*)(void* block);

/** Used instead of malloc when set. */
extern KaMallocFn KaMallocHook;
/** Called with the same size when the first allocation gave null. */
extern KaMallocFn KaMallocFallbackHook;
/** Used instead of free when set. */
extern KaFreeFn KaFreeHook;

/** size bytes through the hooks (not cleared), or null. */
void* KaMalloc(size_t size);
/** Releases a block obtained through KaMalloc, KaCalloc or KaStrDup; null is
    ignored. */
void KaFree(void* block);
/** size zeroed bytes through the hooks, or null. */
void* KaCalloc(size_t size);
/** A copy of a zero-terminated text (strlen + 1 bytes), or null. */
char* KaStrDup(const char* text);

/** count zeroed elements of a trivially constructible record type. */
template <typename T>
T* KaCallocArray(size_t count)
{
    return static_cast<T*>(KaCalloc(count * sizeof(T)));
}
