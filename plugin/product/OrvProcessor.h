#pragma once
// The product's processor: its configuration, its buses (stereo in and out;
// mono also accepted), the editor and the state chunk.

#include "plugin/framework/KaProcessor.h"

class OrvProcessor : public KaProcessor
{
public:
    OrvProcessor();
    ~OrvProcessor() override;

    /** One main input bus "Input" and one main output bus "Output", both
        stereo and enabled. */
    static BusesProperties makeBusesProperties();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** One normalised value per parameter, in index order, each a
        little-endian 32-bit float; no header. */
    void getStateInformation(juce::MemoryBlock& destData) override;
    /** Ignored entirely when shorter than 4 bytes per parameter; bytes beyond
        are ignored. The host is not notified. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** The preferences dialog with the product's "Show knob value popups:"
        row after the meter update time. */
    bool showPreferences(bool offerLogLevel, std::function<void(bool)> onClosed = {}) override;

protected:
    /** With another configuration (takes ownership): for processors that
        drive a different effect wrapper, such as test fixtures. */
    explicit OrvProcessor(KaProcessorConfig* config);
};
