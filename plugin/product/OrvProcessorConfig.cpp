#include "plugin/product/OrvProcessorConfig.h"

#include "engine/base/KaLogInit.h"
#include "engine/tubepre/KaTubePreC.h"
#include "engine/platform/Platform.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/OrvPresetChangeMgr.h"
#include "plugin/product/ProductDescriptor.h"

namespace
{
// The library's one preset change manager and the processors holding it.
// Processors may be created and destroyed on different threads at once, so
// both are touched only under presetChangeMgrLock, which lives from load to
// unload of the library.
OrvPresetChangeMgr* sharedPresetChangeMgr = nullptr;
uint32_t presetChangeMgrRefs = 0;
KaCriticalSection presetChangeMgrLock;
} // namespace

OrvProcessorConfig::~OrvProcessorConfig() = default;

KafxC* OrvProcessorConfig::createKafx()
{
    return new KaTubePreC;
}

KaSharedLogger* OrvProcessorConfig::acquireLog(juce::PropertiesFile& prefs)
{
    return KaLogAcquireShared(prefs, productDescriptor.name);
}

void OrvProcessorConfig::releaseLog()
{
    KaLogReleaseShared();
}

KaPresetChangeMgr* OrvProcessorConfig::acquirePresetChangeMgr()
{
    KaScopedLock lock(presetChangeMgrLock);
    if (sharedPresetChangeMgr == nullptr)
        sharedPresetChangeMgr = new OrvPresetChangeMgr;
    ++presetChangeMgrRefs;
    return sharedPresetChangeMgr;
}

void OrvProcessorConfig::releasePresetChangeMgr()
{
    OrvPresetChangeMgr* last = nullptr;
    {
        KaScopedLock lock(presetChangeMgrLock);
        if (presetChangeMgrRefs == 0)
            return;
        if (--presetChangeMgrRefs == 0 && sharedPresetChangeMgr != nullptr)
        {
            last = sharedPresetChangeMgr;
            sharedPresetChangeMgr = nullptr;
        }
    }
    delete last;
}

juce::File OrvProcessorConfig::getManualFile()
{
    return getCommonAppDataFile("Kavoro").getChildFile(productDescriptor.name).getChildFile("Orvessa Manual.pdf");
}

uint32_t OrvProcessorConfig::getPresetChangeMgrRefs()
{
    KaScopedLock lock(presetChangeMgrLock);
    return presetChangeMgrRefs;
}
