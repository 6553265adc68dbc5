#pragma once
// The process-wide log: one per loaded library, shared by every plug-in
// instance. Each message carries a level (0..5) and a source tag; a line is
// decorated by the bits of logDecor, limited to 1024 characters and handed to
// the sink (the log file) with one call, so lines from several threads do not
// interleave. Call sites test the level before they prepare arguments:
//
//     if (KaLogOn(3)) KaLogInfo("KaProcessor", "prepareToPlay: %d", n);

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

enum KaLogLevel : int32_t
{
    kaLogNone = 0,
    kaLogCritical = 1,
    kaLogError = 2,
    kaLogInfo = 3,
    kaLogDebug = 4,
    kaLogDetailed = 5
};

/** Decoration bits of logDecor, in the order their pieces appear. */
enum KaLogDecor : uint32_t
{
    kaDecorDate = 0x01,          // "%02d-%02d-%04d " month, day, year
    kaDecorTime = 0x02,          // "%02d:%02d:%02d.%03d "
    kaDecorTag = 0x04,           // the source tag and a blank
    kaDecorNewline = 0x08,       // a newline when the format does not end with one
    kaDecorLeadingNewline = 0x10,
    kaDecorLeadingBlank = 0x20,
    kaDecorThreadId = 0x40,      // "%08x "
    kaDecorThreadChange = 0x80,  // blank when the same thread wrote the previous line, else "!"
    kaDecorStripCR = 0x100       // every carriage return removed from the line
};

using KaLogSinkFn = void (*)(void* context, int32_t level, const char* line);

// Process-wide log state. Single words read without a lock: a stale value only
// affects decoration and filtering.
extern std::atomic<int32_t> logLevel;
extern std::atomic<uint32_t> logDecor;
extern std::atomic<int32_t> logFlushLevel;
extern std::atomic<KaLogSinkFn> logSink;
extern std::atomic<void*> logSinkContext;
extern std::atomic<FILE*> logFile;
extern std::atomic<bool> logToDebugger;
extern std::atomic<uint32_t> logLastThreadId;

/** A finished line is at most this many characters. */
constexpr int kaLogMaxLine = 1024;

inline bool KaLogOn(int32_t level)
{
    return logLevel.load(std::memory_order_relaxed) >= level;
}

#if defined(__GNUC__)
#define KA_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define KA_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

void KaLogAlways(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);
void KaLogCritical(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);
void KaLogError(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);
void KaLogInfo(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);
void KaLogDebug(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);
void KaLogDetailed(const char* tag, const char* format, ...) KA_PRINTF_FORMAT(2, 3);

/** Builds one decorated line and hands it to KaLogOutput. */
void KaLogFormat(const char* tag, int32_t level, const char* format, va_list args);

/** Hands a finished line to the destinations and flushes it to disk when
    level is at most logFlushLevel. */
void KaLogOutput(int32_t level, const char* line);

/** Writes the line with fputs to the stream given as context. */
void KaLogFileSink(void* context, int32_t level, const char* line);

/** Installs an open stream as the log's destination (KaLogFileSink). */
void KaLogOpenStream(FILE* stream);

/** Closes the log file (unless it is stdout) and removes the sink; returns 0.
    Waits for lines that other threads are writing at that moment, so no line
    ever reaches a closed stream. */
int KaLogClose();

/** Writes the start banner at level 0, decorated with newlines, date, time and
    tag whatever logDecor says. */
void KaLogBanner();
