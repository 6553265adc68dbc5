/*
 * Routes C-style allocation through optional function pointers, with malloc and free as the
 * defaults. The zeroing and text-copying helpers build on KaMalloc, so they follow the same hooks
 * and pass its null on to their caller.
 */
#include "engine/base/Alloc.h"

#include <cstdlib>
#include <cstring>

KaMallocFn KaMallocHook = nullptr;
KaMallocFn KaMallocFallbackHook = nullptr;
KaFreeFn KaFreeHook = nullptr;

void* KaMalloc(size_t size)
{
    void* block = KaMallocHook != nullptr ? KaMallocHook(size) : malloc(size);
    if (block == nullptr && KaMallocFallbackHook != nullptr)
        block = KaMallocFallbackHook(size);
    return block;
}

void KaFree(void* block)
{
    if (block == nullptr)
        return;
    // A custom free hook is never handed null.
    if (KaFreeHook != nullptr)
        KaFreeHook(block);
    else
        free(block);
}

void* KaCalloc(size_t size)
{
    void* block = KaMalloc(size);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

char* KaStrDup(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(KaMalloc(length));
    if (copy != nullptr)
        memcpy(copy, text, length);
    return copy;
}
