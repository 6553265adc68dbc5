#pragma once
// The product's VU meter: from -30 dB up, levels above +3 dB held at +3 dB,
// the needle falling at most 0.5 dB per 50 ms tick (10 dB per second).

#include "editor/framework/KaImageMeter.h"

class OrvImageMeter : public KaImageMeter
{
public:
    explicit OrvImageMeter(KaProcessor& processor);
    ~OrvImageMeter() override;

    /** The effect's reading through its meter command, which also clears
        its peaks. Taken under the processor's effect lock, so a re-creation
        of the effect on the host's thread never deletes the effect under the
        reading. */
    void getMeterReading(MeterReading& reading) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvImageMeter)
};
