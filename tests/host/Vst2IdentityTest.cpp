// The VST2 library as a VST2 host meets it: the AEffect record its entry
// point returns and the dispatcher's answers that carry the product's
// constants, called directly through the VST2 interface.

#include "tests/host/HostFixture.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstring>

namespace
{
// The opcodes of the product's dispatcher table, by the interface's numbers
// (not by the header's names, which is what the header is checked against).
enum Opcode : int
{
    opGetPlugCategory = 35,
    opSetBypass = 44,
    opGetEffectName = 45,
    opGetVendorString = 47,
    opGetProductString = 48,
    opGetVendorVersion = 49,
    opCanDo = 51,
    opGetTailSize = 52,
    opGetVstVersion = 58,
};
// Checked at compile time, so a header with other numbers stops the build instead of sending wrong
// opcodes at run time. The enum is unscoped, so its values pass to call() as plain ints.
static_assert(effGetPlugCategory == opGetPlugCategory && effSetBypass == opSetBypass
                  && effGetEffectName == opGetEffectName && effGetVendorString == opGetVendorString
                  && effGetProductString == opGetProductString && effGetVendorVersion == opGetVendorVersion
                  && effCanDo == opCanDo && effGetTailSize == opGetTailSize && effGetVstVersion == opGetVstVersion,
              "the VST2 headers carry the interface's opcode numbers");

using EntryProc = AEffect*(VSTCALLBACK*) (audioMasterCallback);

// The entry point is exported a second time as "main" by the Linux library
// (JUCE's Linux wrapper) and by the 32-bit Windows one, not by the 64-bit
// Windows one.
#if defined(_WIN64)
constexpr bool exportsMain = false;
#else
constexpr bool exportsMain = true;
#endif

// The smallest host that will do: it answers the version question with 2400, for VST 2.4, and
// everything else with 0. The version answer must stay non-zero, since an entry point may refuse a
// host that gives none.
t_fstPtrInt VSTCALLBACK hostCallback(AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

int32_t fourCC(const char* c)
{
    // The first character lands in the top byte: "VstP" gives 0x56737450. Going through uint8_t
    // stops a char above 0x7f from sign-extending over the other bytes, and shifting unsigned
    // values avoids signed overflow. The string must hold at least four characters.
    return (int32_t) (((uint32_t) (uint8_t) c[0] << 24) | ((uint32_t) (uint8_t) c[1] << 16)
                      | ((uint32_t) (uint8_t) c[2] << 8) | (uint32_t) (uint8_t) c[3]);
}

// Both pointers stay null when the library does not open or lacks the symbol, so each test asserts
// on them before calling. They point into the loaded library, as does the dispatcher of an effect
// made through them, so none may be used once this object is gone.
class Vst2Library
{
public:
    Vst2Library()
    {
        if (library.open(host::vst2Library()))
        {
            pluginMain = reinterpret_cast<EntryProc>(library.getFunction("VSTPluginMain"));
            main = reinterpret_cast<EntryProc>(library.getFunction("main"));
        }
    }
    juce::DynamicLibrary library;
    EntryProc pluginMain = nullptr;
    EntryProc main = nullptr;
};

// The dispatcher is a plain C function pointer, so the effect has to be passed to it again as the
// first argument. The value argument is pointer-sized because some opcodes carry an address in it
// and others a number or a byte count.
t_fstPtrInt call(AEffect* e, int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

/** The record's fields that carry the product's identity. */
void expectIdentity(AEffect* e)
{
    EXPECT_EQ(e->magic, fourCC("VstP"));
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 8);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->uniqueID, fourCC("KORV"));
    // Major version 1 in the third byte and 6 in the second: 65536 + 6 * 256 = 67072.
    EXPECT_EQ(e->version, 0x10600);
}
} // namespace

// GoogleTest builds a new fixture for each test, so the library is opened anew each time. Members
// are built in order and destroyed in reverse: home exists before the library loads and until
// after it is released.
class Vst2Identity : public testing::Test
{
protected:
    TestHome home;
    Vst2Library library;
};

TEST_F(Vst2Identity, RecordFromTheEntryPoint)
{
    ASSERT_NE(library.pluginMain, nullptr) << "cannot load " << host::vst2Library();
    AEffect* e = library.pluginMain(hostCallback);
    ASSERT_NE(e, nullptr);
    expectIdentity(e);
    // effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks |
    // effFlagsNoSoundInStop, before and after the host opens the plug-in
    // (JUCE's wrapper would clear the editor bit on open for a processor
    // without editor).
    EXPECT_EQ(e->flags, 0x231);
    EXPECT_EQ(e->flags & 0x1000, 0); // no double precision
    call(e, effOpen);
    // 0x1 + 0x10 + 0x20 + 0x200, the four flags in the order named above. Comparing the whole word
    // also catches an extra bit.
    EXPECT_EQ(e->flags, 0x231);
    // effClose ends the effect's life, so it comes last and e is not used after it.
    call(e, effClose);
}

TEST_F(Vst2Identity, MainGivesTheSameAsVSTPluginMain)
{
    ASSERT_NE(library.pluginMain, nullptr);
    if (!exportsMain)
    {
        EXPECT_EQ(library.main, nullptr);
        return;
    }
    ASSERT_NE(library.main, nullptr);
    AEffect* e = library.main(hostCallback);
    ASSERT_NE(e, nullptr);
    expectIdentity(e);
    call(e, effOpen);
    EXPECT_EQ(e->flags, 0x231);
    char text[65] = {};
    EXPECT_EQ(call(e, opGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Orvessa");
    call(e, effClose);
}

TEST_F(Vst2Identity, DispatcherAnswers)
{
    ASSERT_NE(library.pluginMain, nullptr);
    AEffect* e = library.pluginMain(hostCallback);
    ASSERT_NE(e, nullptr);
    call(e, effOpen);

    struct NameCase
    {
        int opcode;
        const char* text;
    } names[] = { { opGetEffectName, "Orvessa" }, { opGetProductString, "Orvessa" }, { opGetVendorString, "Kavoro" } };
    for (const auto& c : names)
    {
        char text[80];
        // A zeroed buffer would supply the end of the string by itself. Filled with 'x', the text
        // matches only if the plug-in writes its own terminating zero.
        memset(text, 'x', sizeof text);
        EXPECT_EQ(call(e, c.opcode, 0, 0, text), 1) << c.opcode;
        EXPECT_STREQ(text, c.text) << c.opcode;
    }
    EXPECT_EQ(call(e, opGetVendorVersion), 0x10600);
    EXPECT_EQ(call(e, opGetVendorVersion), 67072); // the code itself, not 160
    EXPECT_EQ(call(e, opGetPlugCategory), 1);      // kPlugCategEffect
    EXPECT_EQ(call(e, opGetVstVersion), 2400);
    EXPECT_EQ(call(e, opGetTailSize), 0);          // no tail
    // In the VST2 interface -1 is a definite no, while 0 means "don't know", so the exact value
    // matters.
    for (const char* midi : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
                              "sendVstMidiEvent", "sendVstMidiEvents" })
        EXPECT_EQ(call(e, opCanDo, 0, 0, const_cast<char*>(midi)), -1) << midi;

    // The host's bypass switch reaches the bypass parameter, the inverse of Enable.
    EXPECT_EQ(e->getParameter(e, 0), 1.0f);
    call(e, opSetBypass, 0, 1);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    call(e, opSetBypass, 0, 0);
    EXPECT_EQ(e->getParameter(e, 0), 1.0f);

    call(e, effClose);
}

TEST_F(Vst2Identity, SpeakerArrangementsFitTheirRecords)
{
    // Two 4-byte fields, then eight speaker records. Host and plug-in exchange these structs by
    // raw address, so both must agree on the layout.
    static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties));
    ASSERT_NE(library.pluginMain, nullptr);
    AEffect* e = library.pluginMain(hostCallback);
    ASSERT_NE(e, nullptr);
    call(e, effOpen);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // The plug-in writes the addresses of its own records into in and out, the first by way of the
    // integer argument. The records remain its property and are not freed here.
    call(e, effGetSpeakerArrangement, 0, (t_fstPtrInt) &in, &out);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(out->numChannels, 2);
    EXPECT_EQ(out->type, kSpeakerArrStereo);

    VstSpeakerArrangement mono {};
    mono.type = kSpeakerArrMono;
    mono.numChannels = 1;
    EXPECT_EQ(call(e, effSetSpeakerArrangement, 0, (t_fstPtrInt) &mono, &mono), 1);
    // Asked again after the change, as the plug-in may have replaced the records behind the old
    // pointers.
    call(e, effGetSpeakerArrangement, 0, (t_fstPtrInt) &in, &out);
    EXPECT_EQ(in->numChannels, 1);
    EXPECT_EQ(out->numChannels, 1);
    call(e, effClose);
}

TEST_F(Vst2Identity, PinPropertiesFitTheirRecords)
{
    static_assert(sizeof(VstPinProperties) == 128);
    ASSERT_NE(library.pluginMain, nullptr);
    AEffect* e = library.pluginMain(hostCallback);
    ASSERT_NE(e, nullptr);
    call(e, effOpen);
    for (int opcode : { effGetInputProperties, effGetOutputProperties })
        for (int pin = 0; pin < 2; ++pin)
        {
            VstPinProperties props;
            // Zeroed so that any flag bit found below was set by the plug-in.
            memset(&props, 0, sizeof props);
            ASSERT_EQ(call(e, opcode, pin, 0, &props), 1);
            const juce::String label(props.label);
            EXPECT_EQ(label, juce::String(opcode == effGetInputProperties ? "Input " : "Output ") + juce::String(pin));
            EXPECT_EQ(props.flags & 1, 1) << "active";
            EXPECT_EQ(props.flags & 4, 4) << "uses the speaker arrangement";
            // Pin 0 opens the pair and has the bit; pin 1 completes it and must not.
            EXPECT_EQ(props.flags & 2, pin == 0 ? 2 : 0) << "first of a stereo pair";
        }
    VstPinProperties beyond {};
    EXPECT_EQ(call(e, effGetOutputProperties, 2, 0, &beyond), 0);
    call(e, effClose);
}

TEST_F(Vst2Identity, ChunkRoundTripAndShortChunk)
{
    ASSERT_NE(library.pluginMain, nullptr);
    AEffect* e = library.pluginMain(hostCallback);
    ASSERT_NE(e, nullptr);
    call(e, effOpen);
    // 0.25 and 0.75 are exact in binary, so they can be compared without tolerance, and both
    // differ from the default 0.5.
    e->setParameter(e, 1, 0.25f);
    e->setParameter(e, 2, 0.75f);
    void* data = nullptr;
    const t_fstPtrInt size = call(e, effGetChunk, 0, 0, &data);
    ASSERT_EQ(size, 32);
    ASSERT_NE(data, nullptr);
    float drive;
    // Eight floats of 4 bytes make the 32, in parameter order, so parameter 1 starts at byte 4.
    memcpy(&drive, static_cast<const uint8_t*>(data) + 4, 4); // little-endian on this machine
    EXPECT_EQ(drive, 0.25f);
    // Copied because the chunk's memory belongs to the first effect.
    std::vector<uint8_t> saved(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + 32);

    AEffect* f = library.pluginMain(hostCallback);
    call(f, effOpen);
    call(f, effSetChunk, 0, 31, saved.data()); // ignored
    EXPECT_EQ(f->getParameter(f, 1), 0.5f);
    // The same bytes at full length are taken, which shows that the size alone made the plug-in
    // ignore the call before.
    call(f, effSetChunk, 0, 32, saved.data());
    EXPECT_EQ(f->getParameter(f, 1), 0.25f);
    EXPECT_EQ(f->getParameter(f, 2), 0.75f);
    call(f, effClose);
    call(e, effClose);
}
