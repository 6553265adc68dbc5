#pragma once
// The processing context an effect is created for.

#include <cstdint>

class KafxContext
{
public:
    KafxContext(float rate, int32_t inputs, int32_t sidechains, int32_t outputs)
        : sampRate(rate), numIn(inputs), numSc(sidechains), numOut(outputs)
    {
    }
    virtual ~KafxContext();

    /** False for null; otherwise true when all four fields agree (the sample
        rates compared as floats). */
    virtual bool Equals(const KafxContext* other) const;

    float sampRate; // Hz
    int32_t numIn;  // main input channels
    int32_t numSc;  // side-chain input channels
    int32_t numOut; // output channels
};
