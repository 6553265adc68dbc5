#pragma once
// The maker's host-facing processor. It opens the preferences, joins the
// shared logger and the shared preset change manager, creates the engine's
// effect wrapper and the effect for a processing context, publishes one host
// parameter per engine parameter record, re-creates the effect when the host
// changes sample rate or channel layout (carrying the parameter values over
// through the state chunk), and runs the effect in place on every block.
//
// Threads: construction, init, destruction, prepareToPlay and
// releaseResources run on the host's set-up thread; processBlock and VST3
// automation on the audio thread. effectLock (re-entrant) guards the effect
// and the engine parameter records against a re-creation; processBlock takes
// no lock.

#include "engine/fx/KafxC.h"
#include "engine/platform/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

class KaBypassParameter;
class KaPrefsSession;
class KaParameter;
class KaPresetChangeMgr;
class KaProcessorConfig;
class ParamEditIFace;
struct KaSharedLogger;

class KaProcessor : public juce::AudioProcessor, public juce::ChangeBroadcaster
{
public:
    /** Takes ownership of config. Nothing else happens before init. */
    KaProcessor(const BusesProperties& buses, KaProcessorConfig* config);
    ~KaProcessor() override;

    /** The second stage of construction: preferences, shared services, the
        effect wrapper and effect, the parameters and their factory values. A
        failure leaves the processor without effect (and parameters). */
    void init();

    //==========================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    //==========================================================================
    // Operations added by the processor, in slot order. i is a host parameter
    // index, 0 <= i < number of parameters.
    /** Empty hook: the last step of init. */
    virtual void initCompleted();
    /** One KaParameter per engine record, added to the parameter list. */
    virtual void createParameters();
    /** Empty hook: after the effect is created or re-created. */
    virtual void effectCreated();
    /** The context's channel counts from the layout (the rate is left alone). */
    virtual void initContextFromLayout(const BusesLayout& layout, KafxContext* ctx);
    virtual int32_t getNumParams();
    /** Plain value of engine record i. */
    virtual float getParamValue(int32_t i);
    /** Writes record i without the effect lock, then tells the listeners. */
    virtual void setParamValueDirect(int32_t i, float plain);
    virtual void setParamValue(int32_t i, float plain);
    virtual void setParamNormalized(int32_t i, float norm);
    virtual float getParamNormalized(int32_t i);
    /** Sets the value; neither the host nor the preset manager is told. */
    virtual void setParamNormalizedSilently(int32_t i, float norm);
    virtual void onParamChanged(KaParameter* p);
    virtual void reportParamToPresetMgr(KaParameter* p);
    virtual juce::String getParamName(int32_t i);
    virtual juce::String getParamText(int32_t i);
    virtual void logContext(const KafxContext* ctx);
    /** Engine record i, null outside the records. */
    virtual FxUIParam* getParamInfo(int32_t i);
    virtual void UpdateLatency();
    /** The offered interface scales in percent. */
    virtual juce::Array<int> getInterfaceScales();
    /** Opens the preferences dialog (interface scale, knob drag mode, meter
        update time, and the log level when offerLogLevel) and returns at
        once, true when it is shown. After OK the values are written to the
        preferences and onClosed(true) runs; after Cancel, Escape or the
        close button nothing is written and onClosed(false) runs. A dialog
        still open when the processor goes, or when another is opened, is
        closed without either. */
    virtual bool showPreferences(bool offerLogLevel, std::function<void(bool)> onClosed = {});
    /** Closes an open preferences dialog as Cancel would, without its
        callback. */
    void closePreferences();

    //==========================================================================
    KafxC* getKafx() const { return kafx; }
    KaCriticalSection& getEffectLock() { return effectLock; }
    KaProcessorConfig* getConfig() const { return config; }
    KaPresetChangeMgr* getPresetChangeMgr() const { return presetChangeMgr; }
    void setPresetMgr(ParamEditIFace* mgr) { presetMgr = mgr; }
    /** Parameter i of the list, null when i is not below its size. */
    KaParameter* getParameterAt(int i) const;
    /** Values of factory preset 0 into the engine records. */
    void setValuesFromFactoryPreset();
    /** Values of factory preset 0 as the records' defaults. */
    void setDefaultsFromFactoryPreset();

    //==========================================================================
    // Preferences: each getter applies the key's default and clamp; each
    // setter stores its argument unclamped (saved 3000 ms later, or when the
    // processor goes).
    int getInterfaceScalePref() const;
    int getKnobDragModePref() const;
    int getMeterUpdateMsecPref() const;
    int getLogLevelPref() const;
    void setInterfaceScalePref(int percent);
    void setKnobDragModePref(int mode);
    void setMeterUpdateMsecPref(int msec);
    void setLogLevelPref(int level);
    void setShowValuePopupsPref(bool show);

    // Choice lists for the preferences dialog, built anew on every call.
    static juce::Array<juce::var> getMeterUpdateMsecValues();
    static juce::StringArray getMeterUpdateMsecNames();
    static juce::Array<juce::var> getLogLevelValues();
    static juce::StringArray getLogLevelNames();
    juce::Array<juce::var> getInterfaceScaleValues();
    juce::StringArray getInterfaceScaleNames();
    static juce::Array<juce::var> getKnobDragModeValues();
    static juce::StringArray getKnobDragModeNames();

    //==========================================================================
    // The editor and the preset manager read and write these directly.
    KaProcessorConfig* config;          // the product's configuration; owned
    KafxC* kafx;                        // the effect wrapper; owned; null when creation failed
    KaCriticalSection effectLock;       // guards the effect and the engine records
    juce::PropertiesFile* prefs;        // the preferences; owned
    juce::InterProcessLock* prefsLock;  // the preferences file's lock; owned
    KaBypassParameter* bypassParam;     // the host bypass; owned; not in the parameter list
    KaSharedLogger* logger;             // the reference taken in init
    KaPresetChangeMgr* presetChangeMgr; // the process-wide preset change manager
    ParamEditIFace* presetMgr;          // the open editor's preset manager, or null
    int32_t numParams;                  // host parameters created by createParameters

protected:
    /** The dialog of showPreferences, with the product's "Show knob value
        popups:" row when withValuePopups. */
    bool openPreferences(bool offerLogLevel, bool withValuePopups, std::function<void(bool)> onClosed);

private:
    std::unique_ptr<KaPrefsSession> prefsSession;  // the open preferences dialog, or null

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaProcessor)
};
