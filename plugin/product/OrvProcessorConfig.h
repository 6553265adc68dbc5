#pragma once
// The product's configuration: its effect wrapper, the shared logger and the
// shared preset change manager, and the user manual. It has no data; the
// shared services are process-wide, each under its own lock.

#include "plugin/framework/KaProcessorConfig.h"

#include <cstdint>

class OrvProcessorConfig : public KaProcessorConfig
{
public:
    OrvProcessorConfig() = default;
    ~OrvProcessorConfig() override;

    KafxC* createKafx() override;
    KaSharedLogger* acquireLog(juce::PropertiesFile& prefs) override;
    void releaseLog() override;
    KaPresetChangeMgr* acquirePresetChangeMgr() override;
    void releasePresetChangeMgr() override;
    juce::File getManualFile() override;

    /** References currently held on the shared preset change manager (for
        diagnostics and tests). */
    static uint32_t getPresetChangeMgrRefs();
};
