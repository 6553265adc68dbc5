/*
 * Owns the effect wrapper, the bypass parameter and the preferences, and drives the effect from
 * JUCE's processor callbacks. init builds everything in an order where later steps use earlier
 * ones: preferences, log, wrapper, effect, parameters, preset values, notifier. When the context
 * changes, prepareToPlay replaces the effect under the effect lock and carries the values across
 * as a state block; processBlock hands the host's buffer to the wrapper in place. The parameter
 * setters end at the same engine records and differ in whether they take the lock and in whom they
 * tell: listeners or the preset manager.
 */
#include "plugin/framework/KaProcessor.h"

#include "editor/dialogs/KaPrefsDialog.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaBypassParameter.h"
#include "plugin/framework/KaParamNotifier.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/framework/KaProcessorConfig.h"
#include "plugin/framework/ParamEditIFace.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"
#include "plugin/product/ProductTexts.h"
#include "plugin/framework/RecordValue.h"

static const char* const tag = "KaProcessor";

namespace
{
/** The preferences file's inter-process lock: a name of its own. JUCE keeps
    a POSIX lock in a file named after the lock (in /var/tmp on Linux): named
    by the preferences file's path, that file was the preferences file
    itself, and JUCE's own read of it under the lock (closing it ends every
    POSIX lock of the process on it), or its save (which replaces the file),
    let another process in. */
juce::String prefsLockName(const juce::String& productName)
{
    return getUserLockName(productName + " Prefs lock");
}
} // namespace

// Takes ownership of the configuration. The other pointers stay null until init, so the destructor
// can run on an object that init never reached or left early.
KaProcessor::KaProcessor(const BusesProperties& buses, KaProcessorConfig* configToOwn)
    : juce::AudioProcessor(buses),
      juce::ChangeBroadcaster(),
      config(configToOwn),
      kafx(nullptr),
      effectLock(),
      prefs(nullptr),
      prefsLock(nullptr),
      bypassParam(nullptr),
      logger(nullptr),
      presetChangeMgr(nullptr),
      presetMgr(nullptr),
      numParams(0),
      paramNotifier(nullptr)
{
}

// Must run once per processor, since each call allocates its objects anew. An early return leaves
// the parameter list empty, which prepareToPlay later takes as the sign of a failed start.
void KaProcessor::init()
{
    // Preferences. Creating the file also creates the folder that the log
    // file goes into.
    const juce::String productName(productDescriptor.name);
    const juce::File prefsFile = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                     .getChildFile("Kavoro")
                                     .getChildFile(productName)
                                     .getChildFile(productName + " Prefs.xml");
    prefsFile.create();
    prefsLock = new juce::InterProcessLock(prefsLockName(productName));
    juce::PropertiesFile::Options options;
    // The PropertiesFile below is given its file directly, so the name and folder options, which
    // JUCE uses to work out a default path, play no part.
    options.applicationName = juce::String();
    options.filenameSuffix = juce::String();
    options.folderName = juce::String();
    options.osxLibrarySubFolder = juce::String();
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A changed preference is saved after three seconds without a further change, or at the latest
    // when prefs is deleted.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // prefs keeps this pointer and may still save under the lock while it is being deleted, so the
    // lock must outlive it; the destructor deletes them in that order.
    options.processLock = prefsLock;
    prefs = new juce::PropertiesFile(prefsFile, options);

    // Paired with releaseLog in the destructor, which gives the reference back only when a logger
    // was obtained.
    logger = config->acquireLog(*prefs);

    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "product: %s, platform %s, host %s", getProductDescription(*this).toRawUTF8(),
                  getPlatformName().toRawUTF8(), juce::PluginHostType().getHostDescription());
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "build date: %s, config: %s", getBuildDate().toRawUTF8(), getBuildConfigName().toRawUTF8());

    presetChangeMgr = config->acquirePresetChangeMgr();

    kafx = config->createKafx();
    if (kafx == nullptr)
    {
        if (KaLogOn(kaLogCritical))
            KaLogCritical(tag, "error creating kafx!");
        return;
    }

    KafxContext* ctx = kafx->NewContext();
    logContext(ctx);
    // On failure ctx still belongs to this method and is deleted after its values are logged.
    // After a success it is left to the wrapper and must not be deleted here.
    if (!kafx->CreateEffect(ctx))
    {
        if (KaLogOn(kaLogCritical))
            KaLogCritical(tag, "CreateEffect failed: numIn %d numOut %d, sampRate %f", (int) ctx->numIn,
                          (int) ctx->numOut, (double) ctx->sampRate);
        delete ctx;
        return;
    }

    // The parameters point into the wrapper's records, so they can be made only once the effect
    // exists.
    createParameters();

    const int32_t bypassIndex = productDescriptor.bypassParamIndex;
    // A negative index means the product has no bypass parameter, and getBypassParameter then
    // returns null. Otherwise the bypass shares its record with the ordinary parameter of the same
    // index.
    if (bypassIndex >= 0)
    {
        if (FxUIParam* rec = kafx->GetParamInfo(bypassIndex))
            bypassParam = new KaBypassParameter(bypassIndex, rec, this);
    }

    effectCreated();
    UpdateLatency();
    setValuesFromFactoryPreset();
    setDefaultsFromFactoryPreset();
    // Comes after the preset values are in the records, because the notifier takes the values it
    // finds as already heard by the listeners. Created earlier, it would start from values that
    // are about to be replaced.
    paramNotifier = new KaParamNotifier(*this, bypassParam);
    initCompleted();
}

KaProcessor::~KaProcessor()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "~KaProcessor");
    // An open preferences dialog goes first: it works on prefs.
    prefsSession.reset();

    // Before anything its rounds read: the parameters and the records.
    delete paramNotifier;
    paramNotifier = nullptr;

    // The records go with the wrapper. The parameters that point to them belong to the JUCE base
    // class and are destroyed after this body; their destructor does not touch the record.
    if (kafx != nullptr)
    {
        kafx->DeleteEffect();
        delete kafx;
        kafx = nullptr;
    }

    delete prefs;
    prefs = nullptr;
    delete prefsLock;
    prefsLock = nullptr;

    // The bypass was never added to JUCE's parameter list, so the base class does not delete it.
    delete bypassParam;
    bypassParam = nullptr;

    // A processor that never ran init holds no references to give back.
    if (presetChangeMgr != nullptr)
    {
        config->releasePresetChangeMgr();
        presetChangeMgr = nullptr;
    }
    if (logger != nullptr)
    {
        config->releaseLog();
        logger = nullptr;
    }

    // Goes last because the release calls above are made through it.
    delete config;
    config = nullptr;
}

//==============================================================================
const juce::String KaProcessor::getName() const
{
    return productDescriptor.name;
}

void KaProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "prepareToPlay: samplesPerBlock %d, sampRate %f", samplesPerBlock, sampleRate);

    if (kafx == nullptr)
    {
        if (KaLogOn(kaLogCritical))
            KaLogCritical(tag, "kafx is NULL!");
        return;
    }
    if (sampleRate == 0.0 || samplesPerBlock == 0)
    {
        if (KaLogOn(kaLogCritical))
            KaLogCritical(tag, "bad play parameters: samplesPerBlock %d, sampRate %f", samplesPerBlock, sampleRate);
        return;
    }
    // The effect could not be created at start-up, so no parameters were
    // published, and hosts fix their parameter lists when they load a
    // plug-in: an effect created now would process with nothing to control
    // or bypass it. The audio passes through instead, for the processor's
    // whole life.
    if (getParameters().isEmpty())
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "no parameters (the effect failed at start-up): passing audio through");
        return;
    }

    // ctx belongs to this method until CreateEffect succeeds, so the ways out before that each
    // delete it.
    KafxContext* ctx = kafx->NewContext();
    logContext(ctx);
    initContextFromLayout(getBusesLayout(), ctx);
    ctx->sampRate = (float) sampleRate;

    if (!kafx->IsContextSupported(ctx))
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "context not supported after InitContext!");
        delete ctx;
        return;
    }

    // With an unchanged context the present effect stays in place, and no state is saved or
    // restored.
    if (!kafx->IsContextChanged(ctx))
    {
        delete ctx;
    }
    else
    {
        // Keeps KaParameter::setValue out from the save to the restore. A host write landing in
        // between would be overwritten by the older value in the saved block.
        KaScopedLock lock(effectLock);
        if (KaLogOn(kaLogInfo))
            KaLogInfo(tag, "re-creating effect: numIn %d numSc %d numOut %d, sampRate %f", (int) ctx->numIn,
                      (int) ctx->numSc, (int) ctx->numOut, (double) ctx->sampRate);
        juce::MemoryBlock saved;
        // The values must be taken before DeleteEffect, while the old effect is still in place.
        getStateInformation(saved);
        // DeleteEffect detaches the records from the deleted effect's cells,
        // so writes after a failed re-creation change the records only.
        kafx->DeleteEffect();
        if (!kafx->CreateEffect(ctx))
        {
            if (KaLogOn(kaLogCritical))
                KaLogCritical(tag, "CreateEffect failed: numIn %d numSc %d numOut %d, sampRate %f", (int) ctx->numIn,
                              (int) ctx->numSc, (int) ctx->numOut, (double) ctx->sampRate);
            delete ctx;
            return;
        }
        effectCreated();
        // Only the defaults come from the preset here, unlike in init: the current values come
        // from the saved state on the next line.
        setDefaultsFromFactoryPreset();
        setStateInformation(saved.getData(), (int) saved.getSize());
    }

    UpdateLatency();
    // Sent whether the effect was replaced or kept, so listeners hear of each prepare that gets
    // this far.
    sendChangeMessage();
}

void KaProcessor::releaseResources()
{
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "releaseResources");
    // The effect itself is kept, so a later prepareToPlay with the same context goes on using it.
    if (kafx != nullptr)
        kafx->Reset();
}

void KaProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Without a wrapper the buffer is left alone, so the input passes through.
    if (kafx == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // Output channels that have no input may hold stale data from the host, so they are cleared:
    // with 1 input and 2 outputs, channel 1 is. The minimum keeps the loop inside a buffer that
    // has fewer channels than the layout names.
    const int numOut = juce::jmin(getTotalNumOutputChannels(), numChannels);
    for (int ch = getTotalNumInputChannels(); ch < numOut; ++ch)
        buffer.clear(ch, 0, numSamples);

    // The effect reads as many channel pointers as its context names; a
    // buffer with fewer channels than that is left as it came.
    if (const KafxContext* ctx = kafx->context)
        if (numChannels < ctx->numIn + ctx->numSc || numChannels < ctx->numOut)
            return;

    // In place: input and output are the same channel arrays.
    kafx->Process(const_cast<const float**>(buffer.getArrayOfReadPointers()),
                  const_cast<float**>(buffer.getArrayOfWritePointers()), (uint64_t) numSamples);
}

void KaProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypassing is the engine's: the bypass parameter switches Enable, which
    // cross-fades to the dry signal.
    processBlock(buffer, midi);
}

double KaProcessor::getTailLengthSeconds() const { return 0.0; }
bool KaProcessor::acceptsMidi() const { return false; }
bool KaProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* KaProcessor::getBypassParameter() const
{
    return bypassParam;
}

// JUCE expects at least one program, so a single fixed one is reported; the factory presets are
// not offered to the host this way.
int KaProcessor::getNumPrograms() { return 1; }
int KaProcessor::getCurrentProgram() { return 0; }
void KaProcessor::setCurrentProgram(int) {}
const juce::String KaProcessor::getProgramName(int) { return "Default"; }
void KaProcessor::changeProgramName(int, const juce::String&) {}

bool KaProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    const juce::AudioChannelSet in = layout.getMainInputChannelSet();
    const juce::AudioChannelSet out = layout.getMainOutputChannelSet();
    // Mono to mono and stereo to stereo pass, while mono to stereo fails on in == out. A
    // side-chain bus has no influence on the answer, and a refused layout leaves no log line.
    const bool supported =
        (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo()) && in == out;
    if (supported && KaLogOn(kaLogInfo))
        KaLogInfo(tag, "isBusesLayoutSupported: numIn %d (%s) numOut %d (%s), returning %d", in.size(),
                  in.getDescription().toRawUTF8(), out.size(), out.getDescription().toRawUTF8(), 1);
    return supported;
}

//==============================================================================
void KaProcessor::initCompleted() {}

void KaProcessor::createParameters()
{
    const int32_t count = kafx->GetNumParams();
    // The list must be in record order, because the setters below use one index for both
    // getParameterAt and getParamInfo. addParameter hands ownership to the JUCE base class.
    for (int32_t i = 0; i < count; ++i)
        addParameter(new KaParameter(i, kafx->GetParamInfo(i), this));
    numParams = count;
}

void KaProcessor::effectCreated() {}

void KaProcessor::initContextFromLayout(const BusesLayout& layout, KafxContext* ctx)
{
    const juce::AudioChannelSet in = layout.getMainInputChannelSet();
    // A second input bus is taken as the side chain. Without one the empty channel set has size 0,
    // so numSc becomes 0.
    const juce::AudioChannelSet sc = layout.inputBuses.size() > 1 ? layout.getChannelSet(true, 1)
                                                                    : juce::AudioChannelSet();
    const juce::AudioChannelSet out = layout.getMainOutputChannelSet();
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "initContextFromLayout: numIn %d (%s) numSc %d (%s) numOut %d (%s)", in.size(),
                  in.getDescription().toRawUTF8(), sc.size(), sc.getDescription().toRawUTF8(), out.size(),
                  out.getDescription().toRawUTF8());
    ctx->numIn = in.size();
    ctx->numSc = sc.size();
    ctx->numOut = out.size();
}

int32_t KaProcessor::getNumParams()
{
    // Counts the published parameters, so it is 0 after a failed start even if a wrapper exists.
    return getParameters().size();
}

float KaProcessor::getParamValue(int32_t i)
{
    const FxUIParam* rec = getParamInfo(i);
    // The value is in engine units; 0 also stands for a missing effect or record.
    return rec != nullptr ? LoadRecordValue(*rec) : 0.0f;
}

void KaProcessor::setParamValueDirect(int32_t i, float plain)
{
    FxUIParam* rec = getParamInfo(i);
    KaParameter* p = getParameterAt(i);
    if (rec == nullptr || p == nullptr)
        return;
    // Writes the record without the effect lock, for callers that hold it or run alone. The
    // notifier comes after the write, as it requires, and the preset manager is not told.
    rec->SetValue(plain);
    if (paramNotifier != nullptr)
        paramNotifier->recordWritten(*p);
    p->sendValueChangedMessageToListeners(rec->ValueToNorm(LoadRecordValue(*rec)));
    onParamChanged(p);
}

void KaProcessor::setParamValue(int32_t i, float plain)
{
    FxUIParam* rec = getParamInfo(i);
    KaParameter* p = getParameterAt(i);
    if (rec == nullptr || p == nullptr)
        return;
    // Goes through the normalised scale so that setValue's NaN check and lock apply. setValue does
    // not tell the parameter's own listeners, so that is done here, and the preset manager hears
    // last, when the latency is already up to date.
    const float norm = rec->ValueToNorm(plain);
    p->setValue(norm);
    p->sendValueChangedMessageToListeners(norm);
    onParamChanged(p);
    reportParamToPresetMgr(p);
}

void KaProcessor::setParamNormalized(int32_t i, float norm)
{
    KaParameter* p = getParameterAt(i);
    if (p == nullptr)
        return;
    p->setValue(norm);
    p->sendValueChangedMessageToListeners(norm);
    onParamChanged(p);
    reportParamToPresetMgr(p);
}

float KaProcessor::getParamNormalized(int32_t i)
{
    KaParameter* p = getParameterAt(i);
    return p != nullptr ? p->getValue() : 0.0f;
}

void KaProcessor::setParamNormalizedSilently(int32_t i, float norm)
{
    KaParameter* p = getParameterAt(i);
    if (p == nullptr)
        return;
    // Neither the parameter's listeners nor the preset manager are told. setValue still leaves
    // word for the record's other host view, and the latency still follows.
    p->setValue(norm);
    onParamChanged(p);
}

void KaProcessor::onParamChanged(KaParameter* p)
{
    if (p != nullptr && p->affectsLatency())
        UpdateLatency();
}

void KaProcessor::reportParamToPresetMgr(KaParameter* p)
{
    if (presetMgr == nullptr || p == nullptr)
        return;
    // Changes reach the preset manager inside an edit. When one is already open, the change joins
    // it and the edit stays open for whoever began it; otherwise this single change gets an edit
    // of its own.
    if (!presetMgr->isEditing())
    {
        presetMgr->beginEdit();
        presetMgr->paramChanged(p->getIndex(), p->getPlainValue(), true);
        presetMgr->endEdit();
    }
    else
    {
        presetMgr->paramChanged(p->getIndex(), p->getPlainValue(), true);
    }
}

juce::String KaProcessor::getParamName(int32_t i)
{
    KaParameter* p = getParameterAt(i);
    return p != nullptr ? p->getName(128) : juce::String();
}

juce::String KaProcessor::getParamText(int32_t i)
{
    KaParameter* p = getParameterAt(i);
    return p != nullptr ? p->getText(p->getValue(), 128) : juce::String();
}

void KaProcessor::logContext(const KafxContext* ctx)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "KafxContext: numIn %d numSc %d numOut %d sampRate %f", (int) ctx->numIn, (int) ctx->numSc,
                  (int) ctx->numOut, (double) ctx->sampRate);
}

FxUIParam* KaProcessor::getParamInfo(int32_t i)
{
    return kafx != nullptr ? kafx->GetParamInfo(i) : nullptr;
}

void KaProcessor::UpdateLatency()
{
    if (kafx == nullptr)
        return;
    const int latency = kafx->GetLatency();
    // Comparing first keeps the log line and the call to actual changes, as this runs after each
    // prepare and each write to a parameter flagged as affecting latency.
    if (latency != getLatencySamples())
    {
        if (KaLogOn(kaLogDebug))
            KaLogDebug(tag, "UpdateLatency: %d samples", latency);
        setLatencySamples(latency);
    }
}

juce::Array<int> KaProcessor::getInterfaceScales()
{
    return { 100, 125, 150, 200 };
}

bool KaProcessor::showPreferences(bool offerLogLevel, std::function<void(bool)> onClosed)
{
    return openPreferences(offerLogLevel, false, std::move(onClosed));
}

bool KaProcessor::openPreferences(bool offerLogLevel, bool withValuePopups, std::function<void(bool)> onClosed)
{
    // Never more than one: a new request replaces the open dialog.
    prefsSession.reset();
    prefsSession = std::make_unique<KaPrefsSession>(*this, offerLogLevel, withValuePopups);
    // The session, and with it this callback's claim on the processor, ends
    // with the processor.
    prefsSession->show([this, onClosed](int result) {
        const bool ok = result != 0;
        // A result of 0 closes the dialog without writing anything back. writeBack works on the
        // session, so it has to come before the reset.
        if (ok)
            prefsSession->writeBack();
        prefsSession.reset();
        if (onClosed)
            onClosed(ok);
    });
    return true;
}

void KaProcessor::closePreferences()
{
    prefsSession.reset();
}

//==============================================================================
KaParameter* KaProcessor::getParameterAt(int i) const
{
    // JUCE's array returns null for an index out of range, which is what the callers test for. The
    // cast relies on the list holding nothing but KaParameter objects, so the bypass parameter
    // must stay out of it.
    return static_cast<KaParameter*>(getParameters()[i]);
}

void KaProcessor::setValuesFromFactoryPreset()
{
    // values is indexed like the effect's records, so the preset table must list its plain values
    // in the same order. An empty parameter list means that no effect was created, and there is
    // nothing to set.
    const ProductDescriptor& d = productDescriptor;
    if (d.factoryPresets == nullptr || d.numFactoryPresets < 1 || getParameters().size() < 1)
        return;
    // Nothing else runs yet: no lock. Each value reaches the effect's cell and
    // is applied at the first block.
    for (int32_t i = 0; i < d.numParams; ++i)
        if (FxUIParam* rec = getParamInfo(i))
            rec->SetValue(d.factoryPresets[0].values[i]);
}

void KaProcessor::setDefaultsFromFactoryPreset()
{
    const ProductDescriptor& d = productDescriptor;
    if (d.factoryPresets == nullptr || d.numFactoryPresets < 1 || getParameters().size() < 1)
        return;
    // Changes only def, which getDefaultValue reports to the host; the current values stay as they
    // are.
    for (int32_t i = 0; i < d.numParams; ++i)
        if (FxUIParam* rec = getParamInfo(i))
            rec->def = d.factoryPresets[0].values[i];
}
