/*
 * Loads preset files into record chains and replaces files on disk without ever writing into the
 * old one directly. A read ends as complete, damaged or unreadable, with a text for the user when
 * something went wrong. A write goes to a temporary file beside the target, which takes the
 * target's place only after writing, flushing and closing have all succeeded; copying a file runs
 * through the same path. errno is cleared before a system call and saved right after it, so a
 * later call cannot blur the reason reported.
 */
#include "plugin/presets/PresetFileIO.h"

#include "engine/platform/Platform.h"

#include <cerrno>
#include <cstring>

namespace
{
// Deeper than this a chain of links is taken for a loop, as the system does.
constexpr int32_t maxLinks = 40;

// An empty text has to be refused separately, because containsOnly holds for it.
bool isHexDigits(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789abcdefABCDEF");
}
} // namespace

// With errno still 0 the system has no reason to give, so the caller's own wording is used.
juce::String SystemErrorText(int error, const char* otherwise)
{
    return error != 0 ? juce::String::fromUTF8(strerror(error)) : juce::String(otherwise);
}

juce::String QuotedPath(const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

void FreePresetChain(Preset* first)
{
    while (first != nullptr)
    {
        // The link is read first, since FreePreset releases the record that holds it.
        Preset* next = first->next;
        FreePreset(first);
        first = next;
    }
}

PresetFileRead ReadPresetFile(const juce::File& file)
{
    PresetFileRead read;
    errno = 0;
    FILE* in = KaOpenFile(file.getFullPathName().toRawUTF8(), "r");
    if (in == nullptr)
    {
        // Saved before file.exists(), which may change errno.
        const int error = errno;
        // Not there (nor anything a link of that name leads to): no presets yet.
        if (error == ENOENT && !file.exists())
            return read;
        read.status = PresetFileRead::Status::unreadable;
        read.problem = SystemErrorText(error, "it could not be opened");
        return read;
    }
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    errno = 0;
    const int32_t complete = ReadPresets(in, &read.first, &last, message);
    // The reader takes a failing read for the end of the file: what it read
    // before is not the whole file.
    const bool failed = ferror(in) != 0;
    const int error = errno;
    fclose(in);
    if (failed)
    {
        FreePresetChain(read.first);
        read.first = nullptr;
        read.status = PresetFileRead::Status::unreadable;
        read.problem = SystemErrorText(error, "it could not be read");
        return read;
    }
    for (const Preset* p = read.first; p != nullptr; p = p->next)
        ++read.count;
    // A damaged file still hands over the records completed before the error: when the third
    // header lacks its '=', count is 2 and problem names the line.
    read.status = complete != 0 ? PresetFileRead::Status::complete : PresetFileRead::Status::damaged;
    if (complete == 0)
        read.problem = juce::String::fromUTF8(message);
    return read;
}

juce::File FileBehindLinks(const juce::File& file)
{
    juce::File target = file;
    for (int32_t i = 0; i < maxLinks && target.isSymbolicLink(); ++i)
        target = target.getLinkedTarget();
    return target;
}

bool ReplaceFileSafely(const juce::File& file, bool binary, const std::function<bool(FILE* out)>& write,
                       juce::String& why)
{
    // Renaming over a link would replace the link itself and leave the file it leads to unchanged.
    const juce::File target = FileBehindLinks(file);
    // Hidden, beside the target, so that the rename stays on one file system
    // and replaces the old file in one step. Whatever is left of it on a
    // failure is removed when temp goes.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    const juce::String tempPath = temp.getFile().getFullPathName();
    errno = 0;
    FILE* out = KaOpenFile(tempPath.toRawUTF8(), binary ? "wb" : "w");
    if (out == nullptr)
    {
        why = SystemErrorText(errno, "no file could be made beside it");
        return false;
    }
    errno = 0;
    // ferror also catches a failed write whose result the callback did not check.
    bool ok = write(out) && ferror(out) == 0;
    int error = errno;
    if (ok)
    {
        errno = 0;
        ok = KaFlushToDisk(out) == 0;
        error = errno;
    }
    errno = 0;
    // fclose stands first in the condition so that the stream is closed after a failure too;
    // testing ok second keeps the earlier error.
    if (fclose(out) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        why = SystemErrorText(error, "it could not be written");
        return false;
    }
    errno = 0;
    if (!temp.getFile().replaceFileIn(target))
    {
        why = SystemErrorText(errno, "the new file could not take the old one's place");
        return false;
    }
    return true;
}

bool CopyFileSafely(const juce::File& from, const juce::File& to, juce::String& why)
{
    errno = 0;
    FILE* in = KaOpenFile(from.getFullPathName().toRawUTF8(), "rb");
    if (in == nullptr)
    {
        why = SystemErrorText(errno, "it could not be opened");
        return false;
    }
    bool readFailed = false;
    int readError = 0;
    // A short read without an error is the end of the file: 40000 bytes arrive as 16384, 16384 and
    // 7232, and the last one ends the loop. After exactly 16384 bytes the next read gives 0 and
    // nothing more is written.
    const bool ok = ReplaceFileSafely(to, true, [&](FILE* out) {
        char buffer[16384];
        for (;;)
        {
            errno = 0;
            const size_t n = fread(buffer, 1, sizeof buffer, in);
            if (n < sizeof buffer && ferror(in) != 0)
            {
                readFailed = true;
                readError = errno;
                return false;
            }
            if (n > 0 && fwrite(buffer, 1, n, out) != n)
                return false;
            if (n < sizeof buffer)
                return true;
        }
    }, why);
    fclose(in);
    // ReplaceFileSafely sees only a failed callback and blames the writing, so a read error
    // replaces its text.
    if (readFailed)
        why = SystemErrorText(readError, "it could not be read");
    return ok;
}

int32_t RemoveStaleTemporaryFiles(const juce::File& file)
{
    const juce::String stem = "." + file.getFileNameWithoutExtension() + "_temp";
    const juce::String extension = file.getFileExtension();
    int32_t removed = 0;
    for (const juce::File& f :
         file.getParentDirectory().findChildFiles(juce::File::findFiles, false, stem + "*" + extension))
    {
        const juce::String name = f.getFileName();
        // Too short a name could match stem and extension with the same characters. For
        // "presets.txt" they take 13 and 4, so names under 17 are passed over.
        if (name.length() < stem.length() + extension.length() || !name.endsWith(extension))
            continue;
        const juce::String middle = name.substring(stem.length(), name.length() - extension.length());
        // The wildcard search is only a first sieve; a file goes only when the part between stem
        // and extension is purely hexadecimal, as in ".presets_temp1a2b.txt".
        if (name.startsWith(stem) && isHexDigits(middle) && f.deleteFile())
            ++removed;
    }
    return removed;
}
