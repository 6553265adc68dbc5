// ReadPresets over arbitrary bytes as a file. Besides the sanitizers' checks:
// every record read is well formed, the result and the message agree, and the
// records read write a file that reads back to the same records and writes
// the same text again (names may come back shortened and with apostrophes
// for double quotes, never otherwise changed), and PresetText gives each
// record's text as WritePreset writes it.

#include "plugin/presets/Preset.h"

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
        fprintf(stderr, "fuzz_read_presets: %s\n", what);
        abort();
    }
}

struct Chain
{
    Preset* first = nullptr;
    Preset* last = nullptr;
    int32_t result = 0;
    char message[kaPresetMessageSize];
};

void Read(const void* data, size_t size, Chain* chain)
{
    static char empty[1];
    FILE* file = fmemopen(size > 0 ? const_cast<void*>(data) : empty, size, "r");
    Check(file != nullptr, "fmemopen failed");
    chain->result = ReadPresets(file, &chain->first, &chain->last, chain->message);
    fclose(file);
}

std::string Write(const Chain& chain)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    Check(file != nullptr, "open_memstream failed");
    for (const Preset* p = chain.first; p != nullptr; p = p->next)
        Check(WritePreset(file, p) == 1, "WritePreset failed");
    fclose(file);
    std::string result(text, size);
    free(text);
    return result;
}

void Release(Chain* chain)
{
    for (Preset* p = chain->first; p != nullptr;)
    {
        Preset* next = p->next;
        FreePreset(p);
        p = next;
    }
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

void CheckChain(const Chain& chain)
{
    const Preset* previous = nullptr;
    for (const Preset* p = chain.first; p != nullptr; p = p->next)
    {
        Check(p->name != nullptr && p->plug != nullptr, "null name or plug");
        Check(strlen(p->name) < kaPresetLineSize && strlen(p->plug) < kaPresetLineSize, "text beyond 127 characters");
        Check(strchr(p->name, '\n') == nullptr, "line feed in a name");
        Check(p->numparam >= 0 && p->numparam <= kaPresetMaxValues, "count outside the record's range");
        Check((p->values == nullptr) == (p->numparam == 0), "values do not match the count");
        for (int32_t i = 0; i < p->numparam; ++i)
            Check(std::isfinite(p->values[i]), "value that is no finite number");
        previous = p;
    }
    Check(previous == chain.last, "last is not the chain's last record");
    if (chain.result == 1)
    {
        Check(chain.message[0] == '\0', "message after a complete read");
    }
    else
    {
        Check(chain.result == 0, "result neither 0 nor 1");
        const char* m = chain.message;
        Check(strlen(m) < kaPresetMessageSize, "message too long");
        Check(StartsWith(m, "unknown command '") || StartsWith(m, "expected '=', line ")
                  || StartsWith(m, "unterminated string, line ") || StartsWith(m, "unexpected EOF, line ")
                  || StartsWith(m, "out of memory, line "),
              "unknown message");
    }
}

// The writer writes the plug name unquoted and unchanged, as the format has it;
// the product's plug names read back. Plug names that only a quoted value can
// carry are left out of the write-and-read check.
bool PlugReadsBack(const Preset* p)
{
    const char* plug = p->plug;
    return strpbrk(plug, ",\r\n") == nullptr && plug[0] != ' ' && plug[0] != '\t' && plug[0] != '"'
        && PresetNameRoom(plug, p->version, p->numparam) >= 0;
}

void CheckWriteAndRead(const Chain& first)
{
    for (const Preset* p = first.first; p != nullptr; p = p->next)
        if (!PlugReadsBack(p))
            return;

    const std::string text = Write(first);
    std::string texts;
    for (const Preset* p = first.first; p != nullptr; p = p->next)
        texts += PresetText(p);
    Check(texts == text, "PresetText is not what WritePreset writes");
    Chain second;
    Read(text.data(), text.size(), &second);
    CheckChain(second);
    Check(second.result == 1, "a written file does not read back");

    const Preset* b = second.first;
    for (const Preset* a = first.first; a != nullptr; a = a->next, b = b->next)
    {
        Check(b != nullptr, "a written file reads back fewer records");
        // A plain (unquoted) name may hold double quotes; they come back as apostrophes.
        const size_t length = strlen(b->name);
        Check(length <= strlen(a->name), "name grew");
        for (size_t i = 0; i < length; ++i)
            Check(b->name[i] == (a->name[i] == '"' ? '\'' : a->name[i]), "name changed");
        Check(strcmp(a->plug, b->plug) == 0, "plug changed");
        Check(a->version == b->version, "version changed");
        Check(a->numparam == b->numparam, "count changed");
        for (int32_t i = 0; i < a->numparam; ++i)
        {
            const double va = a->values[i];
            const double vb = b->values[i];
            Check(std::fabs(va - vb) <= 5e-6 * std::fabs(va) + 1e-44, "value beyond \"%g\" precision");
        }
    }
    Check(b == nullptr, "a written file reads back more records");
    Check(Write(second) == text, "the records read back write another text");
    Release(&second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Chain chain;
    Read(data, size, &chain);
    CheckChain(chain);
    CheckWriteAndRead(chain);
    Release(&chain);
    return 0;
}
