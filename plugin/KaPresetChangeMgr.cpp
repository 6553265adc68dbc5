/*
 * Defines the destructor out of line, so it is compiled once here.
 */
#include "plugin/KaPresetChangeMgr.h"

KaPresetChangeMgr::~KaPresetChangeMgr() = default;
