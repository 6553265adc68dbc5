/*
 * Gives the derived manager's defaulted destructor its single definition here.
 */
#include "plugin/OrvPresetChangeMgr.h"

OrvPresetChangeMgr::~OrvPresetChangeMgr() = default;
