/*
 * Defines the defaulted destructor out of line, in this one source file.
 */
#include "plugin/product/OrvPresetChangeMgr.h"

OrvPresetChangeMgr::~OrvPresetChangeMgr() = default;
