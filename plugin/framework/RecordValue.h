#pragma once
// Reading an engine record's plain value without the effect lock. Writers
// (FxUIParam::SetValue, under the lock) store it atomically; the host-side
// getters load it the same way, so a host reading a value on one thread while
// automation writes it on another reads a whole float, never a torn or racy
// one.

#include "engine/fx/FxUIParam.h"

inline float LoadRecordValue(const FxUIParam& rec)
{
    float v;
    __atomic_load(&rec.value, &v, __ATOMIC_RELAXED);
    return v;
}
