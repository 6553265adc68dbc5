#pragma once
// The product's preset change manager; it adds nothing to the maker's one.

#include "plugin/framework/KaPresetChangeMgr.h"

class OrvPresetChangeMgr : public KaPresetChangeMgr
{
public:
    OrvPresetChangeMgr() = default;
    ~OrvPresetChangeMgr() override;
};
