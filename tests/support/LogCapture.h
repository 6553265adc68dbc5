/*
 * Installs the object as the global log sink, so each line handed to Sink is stored with its level
 * at the same index of two vectors, under one mutex that the readers and Clear also take.
 */
#pragma once
// Test fixture helper: routes finished log lines into a vector for the
// duration of a test and restores every log setting afterwards.

#include "engine/base/KaLog.h"

#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
    explicit LogCapture(int32_t level = 5, uint32_t decor = kaDecorTag | kaDecorNewline)
        : savedLevel(logLevel.load()), savedDecor(logDecor.load()), savedFlush(logFlushLevel.load())
    {
        logLevel.store(level);
        logDecor.store(decor);
        // The context goes in before the sink, so a line logged in between cannot reach Sink with
        // a context that is not this object.
        logSinkContext.store(this);
        logSink.store(&Sink);
    }
    ~LogCapture()
    {
        // Detached in the reverse order: the sink goes first, so no new call picks up Sink with a
        // null context.
        logSink.store(nullptr);
        logSinkContext.store(nullptr);
        logLevel.store(savedLevel);
        logDecor.store(savedDecor);
        logFlushLevel.store(savedFlush);
    }

    // Returns a copy made under the lock, so a test can walk it while other threads log.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
    std::vector<int> Levels()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return levels;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.clear();
        levels.clear();
    }

private:
    static void Sink(void* context, int32_t level, const char* line)
    {
        auto* self = static_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> guard(self->mutex);
        self->lines.emplace_back(line);
        self->levels.push_back(level);
    }

    int32_t savedLevel;
    uint32_t savedDecor;
    int32_t savedFlush;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<int> levels;
};
