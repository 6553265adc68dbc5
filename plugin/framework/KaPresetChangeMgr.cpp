/*
 * Gives the class's virtual destructor its one out-of-line definition; registering listeners and
 * sending messages come from the JUCE base.
 */
#include "plugin/framework/KaPresetChangeMgr.h"

KaPresetChangeMgr::~KaPresetChangeMgr() = default;
