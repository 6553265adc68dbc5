#pragma once
// A needle meter drawn as one frame of an image strip, with a peak LED
// beside it. Every 50 ms it takes the effect's meter reading (which also
// clears the effect's peaks), follows the louder channel with an instant
// rise and a fall of at most fallPerTick dB per tick, maps the level
// through a fixed scale table to a frame of the face, and lights the LED at
// 0 dB and above.
//
// Message thread only. The strips are borrowed from the editor, which
// destroys the meter first.

#include "editor/framework/KaImageStrip.h"
#include "engine/tubepre/KaTubePreC.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class KaProcessor;

class KaImageMeter : public juce::Component, public juce::Timer
{
public:
    /** One mark of the scale: a fraction of the face's frames and its level. */
    struct ScalePoint
    {
        float position;
        float db;
    };

    /** Starts at the floor and polls every 50 ms from now on. */
    KaImageMeter(KaProcessor& processor, float floorDb, float ceilingDb, float fallPerTick);
    ~KaImageMeter() override;

    /** The meter face: numFrames frames from the lowest to the highest
        level. */
    void setStrip(KaImageStrip* newStrip);
    /** The peak LED (two frames: off, on), placed at (147, -4): its top rows
        lie above the meter and are clipped. */
    void setLedStrip(KaImageStrip* newStrip);

    /** Fills reading with the effect's meter levels; leaves it as it is when
        there is no effect. */
    virtual void getMeterReading(MeterReading& reading) = 0;

    /** One tick: reads the meter, moves the level, repaints when it moved. */
    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    float getLevel() const { return level; }
    /** The fraction of the face's frames that a level stands at. */
    float getScalePosition(float db) const;
    /** The face frame paint draws for the current level. */
    int32_t getFaceFrame() const;
    /** Whether paint shows the LED lit (level at 0 dB or above). */
    bool isLedOn() const { return level >= 0.0f; }

protected:
    KaProcessor* processor;         // where the effect wrapper is found; not owned
    KaImageStrip* strip;            // the face; not owned; null until set
    KaImageStrip* ledStrip;         // the peak LED; not owned; null until set
    int32_t ledX, ledY;             // the LED's top-left corner in the meter
    float floorDb;                  // lowest level shown, in dB
    float ceilingDb;                // highest level kept, in dB
    float fallPerTick;              // most the level falls per tick, in dB
    float level;                    // the level shown, in dB
    const ScalePoint* scaleTable;   // the scale, dB ascending
    int32_t scaleCount;             // points in scaleTable

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaImageMeter)
};
