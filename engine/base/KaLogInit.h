#pragma once
// Opening the log from the preferences, and the shared logger that every
// plug-in instance of the library holds a reference to. The first acquire in
// the process opens the log; the last release closes it. Built with JUCE.

#include <cstdint>

namespace juce { class PropertiesFile; }

/** The shared logger. It carries no state: it marks that the log has been
    initialised for the instances that hold it. */
struct KaSharedLogger
{
};

/** Reads LogLevel, LogDecor and LogFlushLevel from the preferences, trims the
    log file "<productName> log.txt" (in Kavoro/<productName> under the user's
    application-data folder) to its last 1 MiB at a line start, opens it for
    appending and writes the start banner. Opens nothing when LogLevel is 0 or
    below. */
void KaLogInit(juce::PropertiesFile& prefs, const char* productName);

/** Returns the shared logger, creating it (and running KaLogInit) on first
    use; counts one reference. */
KaSharedLogger* KaLogAcquireShared(juce::PropertiesFile& prefs, const char* productName);

/** Drops one reference; the last one closes the log file and frees the shared
    logger. */
void KaLogReleaseShared();

/** References currently held (for diagnostics and tests). */
uint32_t KaLogSharedRefs();
