/*
 * Compares contexts field by field, which is how KafxC detects a changed one.
 */
#include "engine/fx/KafxContext.h"

KafxContext::~KafxContext() = default;

bool KafxContext::Equals(const KafxContext* other) const
{
    return other != nullptr && other->sampRate == sampRate && other->numIn == numIn && other->numSc == numSc
           && other->numOut == numOut;
}
