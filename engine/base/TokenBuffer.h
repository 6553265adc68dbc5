#pragma once
// A bounded text buffer filled by two scanners: a character-class span and the
// decimal number grammar that every value parser of the product shares. The
// scanners read from a caller-owned text cursor and advance it.

#include <cstddef>
#include <cstdint>

struct TokenBuffer
{
    size_t capacity; // takes at most capacity - 1 characters and a terminator
    uint32_t flags;  // TokenBuffer::strict: a number must end at white space or the end
    char* buffer;    // capacity + 1 bytes, owned
    char* cursor;    // write position inside buffer

    static constexpr uint32_t strict = 1;
    /** The capacity every parser of the product uses. */
    static constexpr size_t defaultCapacity = 128;

    /** Allocates a fresh buffer of capacity + 1 bytes through the allocation
        hooks. False (and an unusable buffer) when memory runs out. */
    static bool Init(TokenBuffer* tb, size_t capacity, uint32_t flags);

    /** Passes over the characters of the text that occur in set, keeping at
        most capacity - 1 of them; returns buffer. */
    static char* SpanChars(TokenBuffer* tb, const char*& text, const char* set);

    /** Scans one number (white space, minus signs, digits, points, digits,
        optional exponent). On success buffer holds its text and, when token is
        given, receives buffer. */
    static bool ScanNumber(TokenBuffer* tb, const char*& text, char** token);

    /** The number reading the value parsers share: ScanNumber, the strict
        test, then atof; 0 when there is no number. */
    static double ReadNumber(TokenBuffer* tb, const char*& text);

    static void Free(TokenBuffer* tb);
};
