/*
 * Renders the generated text fully in memory, then either writes it to the given path or, with
 * --check, compares it with the file there. Exit status is 0 when written or identical, 1 on
 * failure or difference, 2 on wrong usage.
 */
#include "tools/generators/GeneratedSource.h"

#include <cstdio>
#include <cstring>

namespace
{
bool ReadFile(const char* path, std::string& text)
{
    // Binary mode, as in the write below, avoids newline translation, so the comparison is byte
    // for byte.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return true;
}
} // namespace

int RunGenerator(const char* tool, const char* what, int argc, char** argv, bool (*render)(std::string& text))
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!(argc == 2 || check))
    {
        std::fprintf(stderr, "usage: %s <output.cpp> | --check <file.cpp>\n", tool);
        return 2;
    }
    std::string text;
    // Rendering precedes opening the output, so a failed render leaves an existing file untouched.
    if (!render(text))
        return 1;
    const char* path = argv[argc - 1];
    if (check)
    {
        std::string committed;
        if (!ReadFile(path, committed))
        {
            std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
            return 1;
        }
        if (committed == text)
            return 0;
        size_t line = 1;
        for (size_t i = 0; i < committed.size() && i < text.size() && committed[i] == text[i]; ++i)
            if (text[i] == '\n')
                ++line;
        std::fprintf(stderr, "%s: %s differs from %s at line %zu\n", tool, path, what, line);
        return 1;
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size())
    {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
        if (file != nullptr)
            std::fclose(file);
        return 1;
    }
    // Closing flushes buffered bytes, so a write error may surface only here.
    return std::fclose(file) == 0 ? 0 : 1;
}
