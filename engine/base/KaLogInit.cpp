#include "engine/base/KaLogInit.h"

#include "engine/base/KaLog.h"
#include "engine/platform/Platform.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

static KaSharedLogger* sharedLogger = nullptr;
static uint32_t sharedLoggerRefs = 0;
// Guards sharedLogger and sharedLoggerRefs, and nothing else. Created when the
// library loads, destroyed when it unloads.
static KaCriticalSection logLock;

static int32_t Clamp05(int value)
{
    return value < 0 ? 0 : value > 5 ? 5 : value;
}

void KaLogInit(juce::PropertiesFile& prefs, const char* productName)
{
    const int level = prefs.getIntValue("LogLevel", 0);
    logLevel.store(Clamp05(level));
    if (level <= 0)
        return;

    logDecor.store((uint32_t) prefs.getIntValue("LogDecor", (int) logDecor.load()));
    logFlushLevel.store(Clamp05(prefs.getIntValue("LogFlushLevel", logFlushLevel.load())));

    const juce::String name(productName);
    const juce::File file = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                .getChildFile("Kavoro")
                                .getChildFile(name)
                                .getChildFile(name + " log.txt");
    juce::FileLogger::trimFileSize(file, 1048576);

    FILE* stream = KaOpenFile(file.getFullPathName().toRawUTF8(), "a");
    if (stream == nullptr)
        return;
    KaLogOpenStream(stream);
    KaLogBanner();
}

KaSharedLogger* KaLogAcquireShared(juce::PropertiesFile& prefs, const char* productName)
{
    KaScopedLock lock(logLock);
    if (sharedLogger == nullptr)
    {
        sharedLogger = new KaSharedLogger;
        KaLogInit(prefs, productName);
    }
    ++sharedLoggerRefs;
    return sharedLogger;
}

void KaLogReleaseShared()
{
    KaScopedLock lock(logLock);
    // A surplus release is ignored, since the unsigned count would otherwise wrap from 0 to
    // 4294967295.
    if (sharedLoggerRefs == 0)
        return;
    if (--sharedLoggerRefs == 0 && sharedLogger != nullptr)
    {
        KaLogClose();
        delete sharedLogger;
        sharedLogger = nullptr;
    }
}

uint32_t KaLogSharedRefs()
{
    KaScopedLock lock(logLock);
    return sharedLoggerRefs;
}
