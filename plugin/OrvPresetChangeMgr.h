#pragma once
// The product's preset change manager; it adds nothing to the maker's one.

#include "plugin/KaPresetChangeMgr.h"

class OrvPresetChangeMgr : public KaPresetChangeMgr
{
public:
    OrvPresetChangeMgr() = default;
    ~OrvPresetChangeMgr() override;
};
