#pragma once
// A host-visible parameter over one engine parameter record. Host values are
// normalised to 0..1; the record holds the plain value in engine units, maps
// between the two and publishes changes to the audio thread. Writes take the
// processor's effect lock, which serialises them with a re-creation of the
// effect; reads take no lock.

#include "engine/fx/FxUIParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class KaProcessor;

class KaParameter : public juce::AudioProcessorParameter
{
public:
    KaParameter(int index, FxUIParam* info, KaProcessor* processor);
    ~KaParameter() override;

    float getValue() const override;
    /** Clamps, stores and publishes the value under the effect lock. Does not
        notify its own listeners; those of the record's other host view (the
        bypass of Enable, and the other way round) hear of it from the
        message thread (KaParamNotifier). A NaN is ignored and counted. */
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override;

    /** The value's whole text: number, blank and units ("5.0 dB"). */
    juce::String getTextWithUnits(float normalisedValue) const;

    FxUIParam* getInfo() const { return info; }
    int32_t getIndex() const { return index; }
    float getPlainValue() const;
    float getMin() const;
    float getMax() const;
    bool affectsLatency() const;
    /** setValue of the plain value's normalised form, then tells the listeners. */
    void setPlainValue(float plain);
    /** Writes the record without the effect lock (for callers that hold it or
        run alone), then tells the listeners. */
    void setPlainValueDirect(float plain);

protected:
    /** The text's plain value, unclamped; false (and 0) when it holds none. */
    bool readPlainValue(const char* text, float& plain) const;

    int32_t index;           // the parameter's index
    FxUIParam* info;         // the engine record; owned by the effect wrapper
    KaProcessor* processor;  // the owning processor
};
