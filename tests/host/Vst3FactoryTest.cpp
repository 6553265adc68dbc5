// The VST3 library as a VST3 host first meets it: the exported entry points,
// the factory's vendor data, the two registered classes and the class
// identifiers, read directly through the VST3 interfaces.

#include "tests/host/HostFixture.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <cstring>

using namespace Steinberg;

namespace
{
using GetFactoryProc = IPluginFactory*(PLUGIN_API*) ();
// Linux modules export ModuleEntry (taking the library's handle) and
// ModuleExit; Windows modules export InitDll and ExitDll instead.
#if defined(_WIN32)
using ModuleEntryProc = bool (*)();
const char* const moduleEntryName = "InitDll";
const char* const moduleExitName = "ExitDll";
#else
using ModuleEntryProc = bool (*)(void*);
const char* const moduleEntryName = "ModuleEntry";
const char* const moduleExitName = "ModuleExit";
#endif
using ModuleExitProc = bool (*)();

// Interface identifiers, as the SDK declares them.
const TUID iidFUnknown = INLINE_UID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
const TUID iidFactory2 = INLINE_UID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

// The product's identifiers: JUCE's fixed first two words, then the
// manufacturer code 'Kavo' and the plug-in code 'KORV', each with its first
// character in the most significant byte.
const uint32 kavo = ((uint32) 'K' << 24) | ((uint32) 'a' << 16) | ((uint32) 'v' << 8) | (uint32) 'o';
const uint32 korv = ((uint32) 'K' << 24) | ((uint32) 'O' << 16) | ((uint32) 'R' << 8) | (uint32) 'V';
const TUID componentId = INLINE_UID(0xABCDEF01, 0x9182FAEB, kavo, korv);
const TUID controllerId = INLINE_UID(0xABCDEF01, 0x1234ABCD, kavo, korv);
const TUID audioProcessorId = INLINE_UID(0x0101ABAB, 0xABCDEF01, kavo, korv);

class Vst3Module
{
public:
    Vst3Module()
    {
        if (!library.open(host::vst3Module()))
            return;
        handle = library.getNativeHandle();
        getFactory = reinterpret_cast<GetFactoryProc>(library.getFunction("GetPluginFactory"));
        entry = reinterpret_cast<ModuleEntryProc>(library.getFunction(moduleEntryName));
        exit = reinterpret_cast<ModuleExitProc>(library.getFunction(moduleExitName));
        if (entry != nullptr)
        {
#if defined(_WIN32)
            entry();
#else
            entry(handle);
#endif
        }
    }
    ~Vst3Module()
    {
        if (exit != nullptr)
            exit();
    }
    juce::DynamicLibrary library;
    void* handle = nullptr;
    GetFactoryProc getFactory = nullptr;
    ModuleEntryProc entry = nullptr;
    ModuleExitProc exit = nullptr;
};

bool sameId(const TUID a, const TUID b)
{
    return memcmp(a, b, sizeof(TUID)) == 0;
}
} // namespace

TEST(Vst3Factory, EntryPoints)
{
    Vst3Module module;
    ASSERT_NE(module.handle, nullptr) << "cannot load " << host::vst3Module();
    // Under their plain names: a 32-bit Windows build exports the __stdcall
    // GetPluginFactory undecorated (not as "GetPluginFactory@0").
    EXPECT_NE(module.getFactory, nullptr);
    EXPECT_NE(module.entry, nullptr) << moduleEntryName;
    EXPECT_NE(module.exit, nullptr) << moduleExitName;
}

TEST(Vst3Factory, FactoryInfoAndClasses)
{
    TestHome home;
    Vst3Module module;
    ASSERT_NE(module.getFactory, nullptr);
    IPluginFactory* factory = module.getFactory();
    ASSERT_NE(factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kavoro");
    EXPECT_STREQ(info.url, ORVESSA_VENDOR_URL);
    EXPECT_STREQ(info.email, ORVESSA_VENDOR_EMAIL);
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(info.flags, 16);

    ASSERT_EQ(factory->countClasses(), 2);
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(iidFactory2, reinterpret_cast<void**>(&factory2)), kResultOk);
    ASSERT_NE(factory2, nullptr);

    struct Expected
    {
        const uint8* cid;
        const char* category;
    } expected[2] = {
        { reinterpret_cast<const uint8*>(componentId), "Audio Module Class" },
        { reinterpret_cast<const uint8*>(controllerId), "Component Controller Class" },
    };
    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 c;
        ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
        EXPECT_TRUE(sameId(c.cid, reinterpret_cast<const char*>(expected[i].cid))) << i;
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(c.cardinality, 0x7fffffff);
        EXPECT_STREQ(c.category, expected[i].category);
        EXPECT_STREQ(c.name, "Orvessa");
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_STREQ(c.subCategories, "Fx");
        EXPECT_STREQ(c.vendor, "Kavoro");
        EXPECT_STREQ(c.version, "1.06");
        // The SDK's own version string: the installed SDK is 3.7.2.
        EXPECT_STREQ(c.sdkVersion, "VST 3.7.2");

        PClassInfo plain;
        ASSERT_EQ(factory->getClassInfo(i, &plain), kResultOk);
        EXPECT_TRUE(sameId(plain.cid, c.cid));
    }
    factory2->release();

    // The identifiers' bytes: on Linux the SDK lays each word out with its
    // most significant byte first; on Windows in the layout of a COM GUID
    // (the first word and the two halves of the second least significant
    // byte first), which hosts there show as {ABCDEF01-9182-FAEB-4B61-766F4B4F5256}.
#if defined(_WIN32)
    const uint8 componentBytes[16] = { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA,
                                       'K',  'a',  'v',  'o',  'K',  'O',  'R',  'V' };
#else
    const uint8 componentBytes[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                       'K',  'a',  'v',  'o',  'K',  'O',  'R',  'V' };
#endif
    EXPECT_EQ(memcmp(componentId, componentBytes, 16), 0);

    // The component answers JUCE's private processor interface, whose
    // identifier carries the same codes.
    FUnknown* component = nullptr;
    ASSERT_EQ(factory->createInstance(componentId, iidFUnknown, reinterpret_cast<void**>(&component)), kResultOk);
    ASSERT_NE(component, nullptr);
    FUnknown* juceProcessor = nullptr;
    EXPECT_EQ(component->queryInterface(audioProcessorId, reinterpret_cast<void**>(&juceProcessor)), kResultOk);
    if (juceProcessor != nullptr)
        juceProcessor->release();
    component->release();

    factory->release();
}

TEST(Vst3Factory, SecondCallReturnsTheSameFactoryWithAnotherReference)
{
    Vst3Module module;
    ASSERT_NE(module.getFactory, nullptr);
    IPluginFactory* first = module.getFactory();
    IPluginFactory* second = module.getFactory();
    EXPECT_EQ(first, second);
    // Two references are held: one more added and dropped leaves the count
    // at two above what the first call made.
    const uint32 afterAdd = first->addRef();
    EXPECT_EQ(first->release(), afterAdd - 1);
    EXPECT_GE(afterAdd, 3u);
    second->release();
    first->release();
}
