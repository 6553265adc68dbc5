// The token scanners over arbitrary text, at every capacity from 0 to 255.
// Input: byte 0 the capacity, byte 1 the flags (bit 0: strict), then the text
// up to the first zero byte and, behind it, the character set for SpanChars
// (a default set when there is none). Besides the sanitizers' checks (the
// buffer is exactly capacity + 1 bytes, so every overrun is caught): each
// token is the text passed over, cut to capacity - 1 characters, and a number
// token that fits scans again to itself.

#include "engine/base/TokenBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        fprintf(stderr, "fuzz_token_buffer: %s\n", what);
        abort();
    }
}

size_t Limit(const TokenBuffer& tb)
{
    return tb.capacity > 0 ? tb.capacity - 1 : 0;
}

size_t Min(size_t a, size_t b)
{
    return a < b ? a : b;
}

void ScanAll(TokenBuffer* tb, const char* text)
{
    const char* const end = text + strlen(text);
    for (const char* p = text; *p != '\0';)
    {
        const char* before = p;
        char sentinel = 0;
        char* token = &sentinel;
        const bool found = TokenBuffer::ScanNumber(tb, p, &token);
        Check(p >= before && p <= end, "cursor outside the text");
        if (found)
        {
            Check(token == tb->buffer, "token is not the buffer");
            const char* start = before + strspn(before, " \t\n\r");
            const size_t consumed = (size_t) (p - start);
            const size_t length = strlen(token);
            Check(length == Min(consumed, Limit(*tb)), "token length");
            Check(memcmp(token, start, length) == 0, "token is not the text passed over");
            Check(tb->cursor == tb->buffer + length, "cursor not behind the token");
            Check(strpbrk(std::string(start, consumed).c_str(), "0123456789") != nullptr, "number without a digit");
            if (length == consumed)
            {
                const std::string copy(token);
                const char* q = copy.c_str();
                Check(TokenBuffer::ScanNumber(tb, q, nullptr), "a number token does not scan again");
                Check(*q == '\0' && copy == tb->buffer, "a number token scans to another token");
            }
        }
        else
        {
            Check(token == &sentinel, "token set without a number");
        }
        if (p == before)
            ++p; // step over a character that starts no number
    }
}

void ReadAll(TokenBuffer* tb, const char* text)
{
    const char* const end = text + strlen(text);
    for (const char* p = text; *p != '\0';)
    {
        const char* before = p;
        const double value = TokenBuffer::ReadNumber(tb, p);
        Check(!std::isnan(value), "ReadNumber gave NaN");
        Check(p >= before && p <= end, "cursor outside the text");
        if (p == before)
            ++p;
    }
}

void SpanAll(TokenBuffer* tb, const char* text, const char* set)
{
    for (const char* p = text; *p != '\0';)
    {
        const char* before = p;
        const char* span = TokenBuffer::SpanChars(tb, p, set);
        Check(span == tb->buffer, "span is not the buffer");
        const size_t length = strlen(span);
        Check(length == Min((size_t) (p - before), Limit(*tb)), "span length");
        Check(memcmp(span, before, length) == 0, "span is not the text passed over");
        for (const char* c = before; c < p; ++c)
            Check(strchr(set, *c) != nullptr, "passed over a character outside the set");
        Check(*p == '\0' || strchr(set, *p) == nullptr, "stopped at a character of the set");
        if (*p != '\0')
            ++p;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = data[0];
    const uint32_t flags = data[1] & TokenBuffer::strict;
    // Text, then the set behind the first zero byte; both zero-terminated.
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string text = rest.c_str();
    const std::string set = text.size() < rest.size() ? std::string(rest.c_str() + text.size() + 1)
                                                      : std::string(" \t-.0123456789eE");

    TokenBuffer tb;
    if (!TokenBuffer::Init(&tb, capacity, flags))
        return 0;
    ScanAll(&tb, text.c_str());
    ReadAll(&tb, text.c_str());
    SpanAll(&tb, text.c_str(), set.c_str());
    TokenBuffer::Free(&tb);
    return 0;
}
