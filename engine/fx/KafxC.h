#pragma once
// The call surface through which the plug-in processor drives the engine: the
// processing context, creating and deleting the effect for it, processing
// block by block with denormals flushed, timing every block and counting
// overruns, resetting, commands, and one engine parameter record per
// parameter. Abstract: a product's wrapper creates its effect and binds the
// records to the effect's cells.

#include "engine/fx/Fx.h"
#include "engine/fx/FxUIParam.h"
#include "engine/fx/KafxContext.h"
#include "engine/base/RunningStats.h"

#include <cstdint>

class KafxC
{
public:
    explicit KafxC(int32_t numParams);
    virtual ~KafxC();
    KafxC(const KafxC&) = delete;
    KafxC& operator=(const KafxC&) = delete;

    //==========================================================================
    // Virtual operations, in slot order.
    /** A new context of 48000 Hz, 2 inputs, 0 side-chain inputs, 2 outputs;
        the caller owns it. */
    virtual KafxContext* NewContext();
    /** True when there is no current context or ctx differs from it. */
    virtual bool IsContextChanged(KafxContext* ctx);
    /** Up to 2 inputs, 2 outputs and 192000 Hz. */
    virtual bool IsContextSupported(KafxContext* ctx);
    /** On success the wrapper owns ctx as context and has an effect. */
    virtual bool CreateEffect(KafxContext* ctx) = 0;
    /** Deletes the effect and the context; the records stay with their values
        and ranges, detached from the deleted effect's cells. */
    virtual void DeleteEffect();
    /** Runs one host block (audio thread). Without an effect the buffers stay
        untouched. */
    virtual void Process(const float** in, float** out, uint64_t n);
    virtual void Reset();
    virtual int32_t GetNumParams();
    /** Returns -1; nothing calls it. */
    virtual int32_t SpareInt();
    virtual int32_t Command(int32_t code, int32_t a, int32_t b, void* data, int64_t c, float d);
    /** Latency in samples. */
    virtual int32_t GetLatency();
    /** Returns true; nothing calls it. */
    virtual bool SpareBool();
    /** Sets the side-chain count of the context and the effect; n must keep
        the effect's inputs within 4. Nothing in the product calls it. */
    virtual void SetNumSidechain(int32_t n);

    /** Engine record i, or null outside 0..numParams-1. */
    FxUIParam* GetParamInfo(int32_t i);

    //==========================================================================
    KafxContext* context;      // the context of the current effect; owned; null without effect
    Fx* effect;                // owned; null when there is none
    int32_t numParams;         // number of parameter records
    FxUIParam* params;         // numParams records, owned
    RunningStats blockTimes;   // processing time of each block, seconds
    RunningStats blockLengths; // length of each block, samples
    int32_t numOver;           // blocks that took longer than their own duration
};
