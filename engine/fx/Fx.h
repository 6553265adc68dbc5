#pragma once
// The base of every engine effect: its parameter cells, channel counts and
// sample rate, and the per-block entry Process, which first takes the values
// other threads have published into the cells and then runs the effect on the
// whole block or on a fixed grid of sub-blocks that continues from one host
// block to the next.

#include "engine/fx/FxParam.h"

#include <cstdint>

class Fx
{
public:
    /** Most input (main + side-chain) and output channels an effect handles. */
    static constexpr int32_t maxChannels = 4;

    Fx(const char* name, float sampleRate, int32_t numIn, int32_t numOut);
    virtual ~Fx() = 0;

    //==========================================================================
    // Virtual operations, in slot order.
    virtual void Reset();
    virtual void DoProcess(const float** in, float** out, uint64_t n) = 0;
    virtual void PostProcess(const float** in, float** out, uint64_t n);
    /** Called at the start of every fixed sub-block. */
    virtual void BlockStart();
    /** True before the first block, false on reset. */
    virtual void Activate(bool on);
    virtual void ClearState();
    virtual void OnClearState();
    /** Told when numSc changes. */
    virtual void SidechainChanged();
    virtual bool IsReady();
    virtual void SpareHook();

    //==========================================================================
    /** Registers a cell (the cell stays the caller's). False when the pointer
        array could not grow for lack of memory; the cell is then not added. */
    bool AddParam(FxParam* cell);
    /** The cell pointer, or null outside 0..numParams-1. */
    FxParam* GetParam(int32_t i) const;
    /** The per-block entry. in holds numIn main inputs followed by numSc
        side-chain inputs, out holds numOut outputs; they may be the same
        buffers (in-place processing). */
    void Process(const float** in, float** out, uint64_t n);

    //==========================================================================
    const char* name;     // static name of the effect
    int32_t paramCapacity;// capacity of params (doubles when full)
    int32_t numParams;    // cells registered
    FxParam** params;     // cell pointers, owned; the cells are not
    float sampleRate;     // Hz
    int32_t numIn;        // main input channels, at most 4
    int32_t numOut;       // output channels, at most 4
    int32_t numSc;        // side-chain input channels
    uint64_t blockSize;   // sub-block length in fixed-block mode
    uint64_t blockPos;    // samples already processed in the current sub-block
    bool running;         // set by the first Process, cleared by Reset
    bool fixedBlockMode;  // process in sub-blocks of blockSize
    bool chunkOnly;       // fixed-block mode without a grid: cut each call from its own start
    bool hasPostProcess;  // call PostProcess after every DoProcess
    bool queueCommands;   // command-style changes made while running are queued

private:
    void TakeParameterChanges();
};
