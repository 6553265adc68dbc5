#pragma once
// The size rule of every bounded text of the engine: at most size - 1
// characters of text and a terminator into out; nothing at all for a size
// below 1.

#include <cstddef>
#include <cstring>

inline void CopyTextCut(char* out, const char* text, size_t size)
{
    if (size < 1)
        return;
    size_t length = strlen(text);
    if (length > size - 1)
        length = size - 1;
    memcpy(out, text, length);
    out[length] = '\0';
}
