#include "plugin/presets/Preset.h"

#include "engine/base/Alloc.h"
#include "engine/base/TokenBuffer.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const headerFormat = "preset name = \"%s\", plug = %s, version = %d, numparam = %d\n";
constexpr int32_t valuesPerLine = 6;
const char* const byteOrderMark = "\xEF\xBB\xBF";
constexpr size_t longestLine = kaPresetLineSize - 1;

// The character sets the reader spans with TokenBuffer::SpanChars: every
// character except the ones that end a word, a quoted value or a plain value.
struct CharSet
{
    char chars[256];
};

constexpr CharSet AllBut(const char* stops)
{
    CharSet set {};
    int32_t n = 0;
    for (int32_t c = 1; c < 256; ++c)
    {
        bool stop = false;
        for (const char* s = stops; *s != '\0'; ++s)
            stop = stop || (unsigned char) *s == c;
        if (!stop)
            set.chars[n++] = (char) c;
    }
    set.chars[n] = '\0';
    return set;
}

constexpr CharSet wordChars = AllBut(" \t\r\n");
constexpr CharSet quotedChars = AllBut("\"");
constexpr CharSet plainValueChars = AllBut(",\r\n");

void Skip(const char*& p, const char* set)
{
    while (*p != '\0' && strchr(set, *p) != nullptr)
        ++p;
}

void Message(char* message, const char* format, ...)
{
    if (message == nullptr)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(message, kaPresetMessageSize, format, args);
    va_end(args);
}

// atoi's reading (white space, sign, digits; 0 when no number), but defined
// for every text: a number beyond the 32-bit range gives its nearest end.
int32_t ParseInt(const char* text)
{
    const long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t) value;
}

// A value read from a file, narrowed to float. Magnitudes beyond the float
// range (which a plain conversion leaves undefined) take the largest float.
float NarrowValue(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return (float) value;
}

// Every value is written as a number the reader takes back: the reader skips
// the rest of a line at "nan" or "inf", which would shift every later value of
// the file into the wrong preset.
double WritableValue(float value)
{
    if (std::isnan(value))
        return 0.0;
    if (std::isinf(value))
        return value > 0 ? FLT_MAX : -FLT_MAX;
    return value;
}

// The name as the header carries it. An ordinary name is returned unchanged. A
// double quote would end the quoted name early and a line feed the line, so
// they become an apostrophe and a blank; a name longer than room is cut, at a
// UTF-8 character boundary, so the header fits the reader's line.
const char* WrittenName(const char* name, int32_t room, char* mended)
{
    const size_t length = strlen(name);
    if (room >= 0 && length <= (size_t) room && strpbrk(name, "\"\n") == nullptr)
        return name;
    size_t keep = room < 0 ? 0 : (size_t) room;
    if (keep >= length)
        keep = length;
    else
        while (keep > 0 && ((unsigned char) name[keep] & 0xC0) == 0x80)
            --keep;
    for (size_t i = 0; i < keep; ++i)
        mended[i] = name[i] == '"' ? '\'' : name[i] == '\n' ? ' ' : name[i];
    mended[keep] = '\0';
    return mended;
}

enum class Key
{
    name,
    plug,
    version,
    numparam,
    other
};

Key KeyOf(const char* word)
{
    if (strcmp(word, "name") == 0)
        return Key::name;
    if (strcmp(word, "plug") == 0)
        return Key::plug;
    if (strcmp(word, "version") == 0)
        return Key::version;
    if (strcmp(word, "numparam") == 0)
        return Key::numparam;
    return Key::other;
}

struct Header
{
    char name[kaPresetLineSize];
    char plug[kaPresetLineSize];
    int32_t version;
    int32_t count;
};

// The key and value pairs of a preset line, from just behind the word
// "preset" to the end of the line. 0 with the message on a malformed pair.
int32_t ReadHeader(TokenBuffer* tb, const char* p, int32_t line, Header* header, char* message)
{
    header->name[0] = '\0';
    header->plug[0] = '\0';
    header->version = 0;
    header->count = 0;
    for (;;)
    {
        Skip(p, " \t\r\n");
        if (*p == '\0')
            return 1;
        const Key key = KeyOf(TokenBuffer::SpanChars(tb, p, wordChars.chars));
        Skip(p, " \t\r\n");
        if (*p != '=')
        {
            Message(message, "expected '=', line %d", line);
            return 0;
        }
        ++p;
        Skip(p, " \t\r\n");
        const char* value;
        if (*p == '"')
        {
            ++p;
            value = TokenBuffer::SpanChars(tb, p, quotedChars.chars);
            if (*p != '"')
            {
                Message(message, "unterminated string, line %d", line);
                return 0;
            }
            ++p;
        }
        else
        {
            value = TokenBuffer::SpanChars(tb, p, plainValueChars.chars);
        }
        if (*p == ',')
            ++p;

        // Values are at most the token buffer's 127 characters.
        switch (key)
        {
            case Key::name: strcpy(header->name, value); break;
            case Key::plug: strcpy(header->plug, value); break;
            case Key::version: header->version = ParseInt(value); break;
            case Key::numparam: header->count = ParseInt(value); break;
            case Key::other: break;
        }
    }
}

// Fills the record's values from the following lines. False when the file
// ends first; *lineNumber is then the number of the last line read.
bool ReadValues(FILE* file, char* line, TokenBuffer* tb, Preset* preset, int32_t* lineNumber)
{
    int32_t stored = 0;
    while (stored < preset->numparam)
    {
        if (fgets(line, kaPresetLineSize, file) == nullptr)
            return false;
        ++*lineNumber;
        const char* p = line;
        while (stored < preset->numparam && TokenBuffer::ScanNumber(tb, p, nullptr))
            preset->values[stored++] = NarrowValue(atof(tb->buffer));
    }
    return true;
}
} // namespace

Preset* NewPreset(const char* name, const char* plug, int32_t version, int32_t numparam)
{
    if (numparam < 0 || numparam > kaPresetMaxValues)
        return nullptr;
    Preset* preset = KaCallocArray<Preset>(1);
    if (preset == nullptr)
        return nullptr;
    preset->name = KaStrDup(name != nullptr ? name : "");
    preset->plug = KaStrDup(plug != nullptr ? plug : "");
    preset->version = version;
    preset->numparam = numparam;
    if (numparam > 0)
        preset->values = KaCallocArray<float>((size_t) numparam);
    if (preset->name == nullptr || preset->plug == nullptr || (numparam > 0 && preset->values == nullptr))
    {
        FreePreset(preset);
        return nullptr;
    }
    return preset;
}

int32_t CopyPreset(const Preset* source, Preset** destination)
{
    if (source == nullptr)
        return 0;
    Preset* copy = NewPreset(source->name, source->plug, source->version, source->numparam);
    if (copy == nullptr)
        return 0;
    SetPresetValues(source->values, copy);
    // Copied before the old record goes, so copying a record onto itself works.
    FreePreset(*destination);
    *destination = copy;
    return 1;
}

void SetPresetValues(const float* values, Preset* preset)
{
    if (values != nullptr && preset->values != nullptr && preset->numparam > 0)
        memcpy(preset->values, values, (size_t) preset->numparam * sizeof(float));
}

void FreePreset(Preset* preset)
{
    if (preset == nullptr)
        return;
    KaFree(preset->name);
    KaFree(preset->plug);
    KaFree(preset->values);
    KaFree(preset);
}

int32_t PresetNameRoom(const char* plug, int32_t version, int32_t numparam)
{
    // The header without its line end must fit the reader's line.
    const int32_t fixed = snprintf(nullptr, 0, headerFormat, "", plug != nullptr ? plug : "", version, numparam) - 1;
    return (int32_t) longestLine - fixed;
}

namespace
{
// The record in the text format, handed piece by piece to print (a printf of
// the caller's); false when a piece could not be printed.
template <typename Print>
bool EmitPreset(const Preset* preset, Print print)
{
    const char* plug = preset->plug != nullptr ? preset->plug : "";
    const char* name = preset->name != nullptr ? preset->name : "";
    const int32_t count = preset->values != nullptr ? preset->numparam : 0;
    char mended[kaPresetLineSize];
    const char* written = WrittenName(name, PresetNameRoom(plug, preset->version, count), mended);

    bool ok = print(headerFormat, written, plug, preset->version, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const bool lineEnds = i % valuesPerLine == valuesPerLine - 1 || i == count - 1;
        ok = print("%g%c", WritableValue(preset->values[i]), lineEnds ? '\n' : ' ') && ok;
    }
    return ok;
}
} // namespace

int32_t WritePreset(FILE* file, const Preset* preset)
{
    return EmitPreset(preset, [file](const char* format, auto... args) { return fprintf(file, format, args...) >= 0; })
               ? 1
               : 0;
}

std::string PresetText(const Preset* preset)
{
    std::string text;
    EmitPreset(preset, [&text](const char* format, auto... args) {
        const int length = snprintf(nullptr, 0, format, args...);
        if (length < 0)
            return false;
        const size_t at = text.size();
        text.resize(at + (size_t) length + 1);
        snprintf(&text[at], (size_t) length + 1, format, args...);
        text.resize(at + (size_t) length);
        return true;
    });
    return text;
}

int32_t ReadPresets(FILE* file, Preset** first, Preset** last, char* message)
{
    if (message != nullptr)
        message[0] = '\0';
    TokenBuffer tb;
    if (!TokenBuffer::Init(&tb, TokenBuffer::defaultCapacity, 0))
    {
        TokenBuffer::Free(&tb);
        Message(message, "out of memory, line %d", 0);
        return 0;
    }

    if (*last == nullptr && *first != nullptr)
        for (*last = *first; (*last)->next != nullptr; *last = (*last)->next)
            ;

    char line[kaPresetLineSize];
    int32_t lineNumber = 0;
    int32_t result = 1;
    while (fgets(line, sizeof line, file) != nullptr)
    {
        ++lineNumber;
        // The first column is the one after the byte-order mark that some
        // text editors put before the first line of a UTF-8 file.
        const char* start = line;
        if (lineNumber == 1 && strncmp(line, byteOrderMark, strlen(byteOrderMark)) == 0)
            start += strlen(byteOrderMark);
        if (start[0] == ';')
            continue; // a comment, in the first column only
        const char* p = start;
        Skip(p, " \t");
        const char* word = TokenBuffer::SpanChars(&tb, p, wordChars.chars);
        if (word[0] == '\0')
            continue;
        if (strcmp(word, "preset") != 0)
        {
            Message(message, "unknown command '%s', line %d", word, lineNumber);
            result = 0;
            break;
        }

        Header header;
        if (ReadHeader(&tb, p, lineNumber, &header, message) == 0)
        {
            result = 0;
            break;
        }
        // A count that cannot be held (negative, or beyond any preset) reads
        // as a count that is no number: the record comes without values.
        if (header.count < 0 || header.count > kaPresetMaxValues)
            header.count = 0;
        Preset* preset = NewPreset(header.name, header.plug, header.version, header.count);
        if (preset == nullptr)
        {
            Message(message, "out of memory, line %d", lineNumber);
            result = 0;
            break;
        }
        if (!ReadValues(file, line, &tb, preset, &lineNumber))
        {
            FreePreset(preset);
            Message(message, "unexpected EOF, line %d", lineNumber);
            result = 0;
            break;
        }

        if (*last != nullptr)
            (*last)->next = preset;
        else
            *first = preset;
        *last = preset;
    }
    TokenBuffer::Free(&tb);
    return result;
}
