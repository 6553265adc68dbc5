/*
 * Turns a tagged printf-style message into one decorated line and passes it to a replaceable sink,
 * and optionally to the debugger. The level functions lead to KaLogFormat, which builds the line
 * on the stack, and then to KaLogOutput, which delivers and flushes it. All state is in
 * process-wide atomics, so no lock is taken. KaLogOpenStream and KaLogClose switch the destination
 * while other threads may be writing.
 */
#include "engine/base/KaLog.h"

#include "engine/platform/Platform.h"

#include <cstring>
#include <thread>

std::atomic<int32_t> logLevel { 3 };
// 14 is 2 + 4 + 8: time, tag and closing newline.
std::atomic<uint32_t> logDecor { 14 };
// At 2, critical and error lines are flushed to disk, as are lines of level 0.
std::atomic<int32_t> logFlushLevel { 2 };
std::atomic<KaLogSinkFn> logSink { nullptr };
std::atomic<void*> logSinkContext { nullptr };
std::atomic<FILE*> logFile { nullptr };
std::atomic<bool> logToDebugger { false };
std::atomic<uint32_t> logLastThreadId { 0 };

// Threads inside KaLogOutput at this moment. KaLogClose removes the sink first
// and then waits for this to drop to zero before it closes the stream: a
// writer either sees the sink gone or is counted here (both sequentially
// consistent), so no line reaches a closed stream. Writers never wait.
static std::atomic<int32_t> logActiveWriters { 0 };

static const char* const tooLargeText = "*log message too large*\n";

namespace
{
/** Appends text to the line, cut to the room left. */
void AppendCut(char* line, size_t& pos, int& room, const char* text)
{
    size_t length = strlen(text);
    // Once room is 0, nothing more is added, so later pieces drop out without an error.
    if (length > (size_t) room)
        length = (size_t) room;
    memcpy(line + pos, text, length);
    pos += length;
    room -= (int) length;
}
} // namespace

void KaLogFormat(const char* tag, int32_t level, const char* format, va_list args)
{
    // Without a destination the cost of formatting is saved.
    if (logSink.load() == nullptr && !logToDebugger.load(std::memory_order_relaxed))
        return;

    const uint32_t decor = logDecor.load(std::memory_order_relaxed);
    const uint32_t threadId = KaCurrentThreadId();
    char line[kaLogMaxLine + 1];
    size_t pos = 0;
    int room = kaLogMaxLine;

    if (decor & kaDecorLeadingNewline)
    {
        line[pos++] = '\n';
        room = kaLogMaxLine - 1;
    }
    if (decor & kaDecorLeadingBlank)
    {
        line[pos++] = ' ';
        room -= 1;
    }
    if (decor & (kaDecorDate | kaDecorTime))
    {
        KaLocalTime t;
        KaGetLocalTime(&t);
        char text[64];
        if (decor & kaDecorDate)
        {
            snprintf(text, sizeof text, "%02d-%02d-%04d ", t.month, t.day, t.year);
            AppendCut(line, pos, room, text);
        }
        if (decor & kaDecorTime)
        {
            snprintf(text, sizeof text, "%02d:%02d:%02d.%03d ", t.hour, t.minute, t.second, t.millisecond);
            AppendCut(line, pos, room, text);
        }
    }
    if (decor & kaDecorThreadId)
    {
        char text[16];
        snprintf(text, sizeof text, "%08x ", threadId);
        AppendCut(line, pos, room, text);
    }
    if ((decor & kaDecorThreadChange) && room != 0)
    {
        // Compared before the current thread's id is stored below, otherwise the mark could never
        // show a change.
        line[pos++] = threadId == logLastThreadId.load(std::memory_order_relaxed) ? ' ' : '!';
        room -= 1;
    }
    if (decor & kaDecorTag)
    {
        AppendCut(line, pos, room, tag != nullptr ? tag : "");
        if (room != 0)
        {
            line[pos++] = ' ';
            room -= 1;
        }
    }
    logLastThreadId.store(threadId, std::memory_order_relaxed);

    const int written = vsnprintf(line + pos, (size_t) room, format, args);
    if (written < 0 || written >= room)
    {
        const int length = (int) strlen(tooLargeText);
        // The notice has 24 characters and is added only when at least 25 places are left. With
        // less room the line ends after its decoration.
        if (length > 0 && length < room)
        {
            memcpy(line + pos, tooLargeText, (size_t) length);
            pos += (size_t) length;
        }
    }
    else
    {
        pos += (size_t) written;
        const size_t formatLength = strlen(format);
        // written is below room here, so one place is free for the newline and the terminator
        // still fits in the extra byte of the array. The test looks at the format, not at the
        // expanded text.
        if ((decor & kaDecorNewline) && (formatLength == 0 || format[formatLength - 1] != '\n'))
            line[pos++] = '\n';
    }
    line[pos] = '\0';

    if (decor & kaDecorStripCR)
    {
        // The line is compacted in place, which works because out never gets ahead of in.
        char* out = line;
        for (const char* in = line; *in != '\0'; ++in)
            if (*in != '\r')
                *out++ = *in;
        *out = '\0';
    }

    KaLogOutput(level, line);
}

void KaLogOutput(int32_t level, const char* line)
{
    logActiveWriters.fetch_add(1);
    const KaLogSinkFn sink = logSink.load();
    void* const context = logSinkContext.load();
    if (sink != nullptr)
        sink(context, level, line);
    if (logToDebugger.load(std::memory_order_relaxed))
        KaDebugOutput(line);
    // Only for the file sink is the context known to be a FILE, so another sink gets no flush.
    if (sink == KaLogFileSink && context != nullptr
        && level <= logFlushLevel.load(std::memory_order_relaxed))
        KaFlushToDisk(static_cast<FILE*>(context));
    // Counted down after the flush, because the flush still uses the stream.
    logActiveWriters.fetch_sub(1);
}

void KaLogFileSink(void* context, int32_t, const char* line)
{
    fputs(line, static_cast<FILE*>(context));
}

void KaLogOpenStream(FILE* stream)
{
    logFile.store(stream);
    // The context is stored before the sink, so a writer that sees the file sink also finds its
    // stream.
    logSinkContext.store(stream);
    logSink.store(KaLogFileSink);
}

// Must not be called from inside a sink: that thread is itself counted as a writer and would wait
// for itself forever.
int KaLogClose()
{
    logSink.store(nullptr);
    // A writer that still saw the sink is counted; it may yet read the
    // context, so the context goes only once every such writer is done.
    while (logActiveWriters.load() != 0)
        std::this_thread::yield();
    logSinkContext.store(nullptr);
    // The exchange leaves null behind, so a second close finds no stream to close again.
    FILE* const stream = logFile.exchange(nullptr);
    if (stream != nullptr && stream != stdout)
        fclose(stream);
    return 0;
}

// These wrappers do not filter. The level is only passed on to the sink and to the flush decision,
// so the KaLogOn test is up to the caller.
#define KA_LOG_ENTRY(function, level)                       \
    void function(const char* tag, const char* format, ...) \
    {                                                       \
        va_list args;                                       \
        va_start(args, format);                             \
        KaLogFormat(tag, level, format, args);              \
        va_end(args);                                       \
    }

KA_LOG_ENTRY(KaLogAlways, kaLogNone)
KA_LOG_ENTRY(KaLogCritical, kaLogCritical)
KA_LOG_ENTRY(KaLogError, kaLogError)
KA_LOG_ENTRY(KaLogInfo, kaLogInfo)
KA_LOG_ENTRY(KaLogDebug, kaLogDebug)
KA_LOG_ENTRY(KaLogDetailed, kaLogDetailed)

void KaLogBanner()
{
    const uint32_t saved = logDecor.exchange(kaDecorLeadingNewline | kaDecorDate | kaDecorTime | kaDecorTag
                                             | kaDecorNewline);
    KaLogAlways("KaLog", "============================== Log started at level %d",
                logLevel.load(std::memory_order_relaxed));
    logDecor.store(saved);
}
