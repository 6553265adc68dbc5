#pragma once
// What is particular to a product reaches the maker's processor through this
// interface: the product's effect wrapper, the two process-wide shared
// services (the logger and the preset change manager) and the user manual.
// The processor owns its configuration and deletes it last.

#include <juce_core/juce_core.h>

class KafxC;
class KaPresetChangeMgr;
struct KaSharedLogger;
namespace juce { class PropertiesFile; }

class KaProcessorConfig
{
public:
    virtual ~KaProcessorConfig() = default;

    /** A new effect wrapper with its parameter records; the caller owns it.
        Null when it cannot be created. */
    virtual KafxC* createKafx() = 0;
    /** The shared logger; the first acquire in the process opens the log with
        the settings read from prefs. */
    virtual KaSharedLogger* acquireLog(juce::PropertiesFile& prefs) = 0;
    /** Drops one reference to the shared logger; the last closes the log. */
    virtual void releaseLog() = 0;
    /** The process-wide preset change manager, created on first use. */
    virtual KaPresetChangeMgr* acquirePresetChangeMgr() = 0;
    /** Drops one reference; the last deletes the manager. */
    virtual void releasePresetChangeMgr() = 0;
    /** The user manual (a document the product only opens). */
    virtual juce::File getManualFile() = 0;
};
