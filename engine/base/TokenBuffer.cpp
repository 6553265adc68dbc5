/*
 * Scans characters and decimal numbers from a caller's text into one reusable buffer. Each scan
 * overwrites the previous token, so a returned pointer is good only until the next scan or Free.
 * The caller's text position advances past what was scanned, even when the token had to be cut to
 * fit.
 */
#include "engine/base/TokenBuffer.h"

#include "engine/base/Alloc.h"

#include <cstdlib>
#include <cstring>

static bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static const char* SkipRun(const char* p, bool (*inClass)(char))
{
    while (*p != '\0' && inClass(*p))
        ++p;
    return p;
}

bool TokenBuffer::Init(TokenBuffer* tb, size_t capacity, uint32_t flags)
{
    tb->capacity = capacity;
    tb->flags = flags;
    // The extra byte leaves room for the terminator even when capacity is 0.
    tb->buffer = static_cast<char*>(KaMalloc(capacity + 1));
    tb->cursor = tb->buffer;
    if (tb->buffer == nullptr)
        return false;
    tb->buffer[0] = '\0';
    return true;
}

char* TokenBuffer::SpanChars(TokenBuffer* tb, const char*& text, const char* set)
{
    tb->cursor = tb->buffer;
    const size_t limit = tb->capacity > 0 ? tb->capacity - 1 : 0;
    size_t stored = 0;
    // strchr also finds the terminator of set, so the end of the text needs its own test.
    while (*text != '\0' && strchr(set, *text) != nullptr)
    {
        if (stored < limit)
        {
            *tb->cursor++ = *text;
            ++stored;
        }
        ++text;
    }
    *tb->cursor = '\0';
    return tb->buffer;
}

bool TokenBuffer::ScanNumber(TokenBuffer* tb, const char*& text, char** token)
{
    const char* p = SkipRun(text, IsWhite);
    const char* start = p;
    // Runs of minus signs and of points are taken whole, so "1..5" is a single token.
    while (*p == '-')
        ++p;
    const char* intStart = p;
    p = SkipRun(p, IsDigit);
    const bool haveInt = p != intStart;
    while (*p == '.')
        ++p;
    const char* fracStart = p;
    p = SkipRun(p, IsDigit);
    const bool haveFrac = p != fracStart;
    // The position moves on even when no digits were found, past any white space, signs and
    // points.
    text = p;
    if (!haveInt && !haveFrac)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const char* expStart = p;
        p = SkipRun(p, IsDigit);
        text = p;
        // An exponent needs digits: "2e" fails as a whole, with the position already after the
        // "e".
        if (p == expStart)
            return false;
    }

    size_t length = (size_t) (p - start);
    const size_t limit = tb->capacity > 0 ? tb->capacity - 1 : 0;
    if (length > limit)
        length = limit;
    memcpy(tb->buffer, start, length);
    tb->buffer[length] = '\0';
    tb->cursor = tb->buffer + length;
    if (token != nullptr)
        *token = tb->buffer;
    return true;
}

double TokenBuffer::ReadNumber(TokenBuffer* tb, const char*& text)
{
    if (!ScanNumber(tb, text, nullptr))
        return 0.0;
    // With strict set "5k" reads as 0, without it as 5.
    if ((tb->flags & strict) != 0 && *text != '\0' && !IsWhite(*text))
        return 0.0;
    return atof(tb->buffer);
}

void TokenBuffer::Free(TokenBuffer* tb)
{
    KaFree(tb->buffer);
    tb->buffer = nullptr;
    tb->cursor = nullptr;
}
