// The product's static data, file locations and descriptive texts.

#include "engine/base/KaLog.h"
#include "engine/base/KaLogInit.h"
#include "plugin/product/FileLocations.h"
#include "plugin/framework/KaPresetChangeMgr.h"
#include "plugin/product/OrvProcessorConfig.h"
#include "plugin/product/ProductDescriptor.h"
#include "plugin/product/ProductTexts.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/TargetTexts.h"

#include <regex>
#include <thread>

// Checks the product's fixed data first and the services shared between processors second. The
// early tests compare the descriptor, the preset table, the file paths and the format names with
// literal copies, so a deliberate change to the product has to be made here too. The later tests
// build processors through the fixture and follow two usage counts, one for the preset change
// manager and one for the log. Those counts belong to the process and not to a processor, so each
// test has to destroy what it made before the next one starts from 0.
TEST(ProductData, Descriptor)
{
    EXPECT_STREQ(productDescriptor.name, "Orvessa");
    EXPECT_EQ(productDescriptor.numFactoryPresets, 10);
    EXPECT_EQ(productDescriptor.numParams, 8);
    EXPECT_EQ(productDescriptor.bypassParamIndex, 0);
    // The version is an integer in hundredths: 106 appears as "v1.06" in the description checked
    // in the Texts test.
    EXPECT_EQ(productDescriptor.version, 106);
}

TEST(ProductData, FactoryPresets)
{
    // Rows and columns are matched by index, so the order of the presets and of the eight
    // parameters is checked along with the values.
    struct Row
    {
        const char* name;
        float values[8];
    } table[10] = {
        { "Default", { 1, 5, 0, 0, 0, 0, 1, 0 } },
        { "Warm-a-mix", { 1, 2.5f, 0, 6, -2, 3, 1, 0 } },
        { "Clean Bass", { 1, 0, 0, 6, 0, 0, 1, 0 } },
        { "Clean Mid", { 1, 0, 0, 0, 6, 0, 1, 0 } },
        { "Clean Treble", { 1, 0, 0, 0, 0, 6, 1, 0 } },
        { "Channel Bass Boost", { 1, 5, 0, 5, 0, 0, 1, 1 } },
        { "Channel Mid Boost", { 1, 5, 0, 0, 5, 0, 1, 1 } },
        { "Channel Treble Boost", { 1, 5, 0, 0, 0, 5, 1, 1 } },
        { "Subtle Tube Warmth", { 1, 4, 0, 0, 0, 0, 1, 0 } },
        { "Tube Crunch", { 1, 6.6f, -2.8f, 0.24f, 0, 0, 1, 1 } },
    };
    for (int p = 0; p < 10; ++p)
    {
        const FactoryPreset& preset = productDescriptor.factoryPresets[p];
        EXPECT_STREQ(preset.name, table[p].name);
        // The comparison is exact. It works because both sides are floats: 6.6f equals 6.6f, but
        // would not equal the double 6.6.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(preset.values[i], table[p].values[i]) << table[p].name << " " << i;
    }
    // Single-precision values that read back with one decimal as written.
    char text[32];
    // As a double, 6.6f is about 6.5999999 and -2.8f about -2.79999995; rounding to one decimal
    // brings back 6.6 and -2.8.
    snprintf(text, sizeof text, "%.1f %.1f", (double) productDescriptor.factoryPresets[9].values[1],
             (double) productDescriptor.factoryPresets[9].values[2]);
    EXPECT_STREQ(text, "6.6 -2.8");
}

TEST(ProductData, FileLocations)
{
    TestHome home;
    // The user's application-data folder: $HOME/.config, %APPDATA% on Windows.
    const juce::String user = home.userAppData;
    // Every path expected below starts with this folder, so the test stops here if it is empty.
    ASSERT_TRUE(user.isNotEmpty());
    const juce::String sep = TestHome::separator;
    EXPECT_EQ(getUserPresetsPath("Orvessa").getFullPathName(),
              user + sep + "Kavoro" + sep + "Orvessa" + sep + "Orvessa Presets.txt");
    EXPECT_EQ(getUserAppDataFile("a.txt").getFullPathName(), user + sep + "a.txt");
    EXPECT_EQ(getUserAppDataFile("Kavoro", "b.txt").getFullPathName(), user + sep + "Kavoro" + sep + "b.txt");
    // The machine-wide files: tests/plugin/product/FileLocationsTest.cpp.
}

TEST(ProductData, WrapperFormatNames)
{
    using P = juce::AudioProcessor;
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_VST), "VST");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_VST3), "VST3");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_AudioUnit), "AU");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_AAX), "AAX");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_Standalone), "Standalone");
    // Only the five formats above have a name; the remaining wrapper types tried here share one
    // fallback, and AUv3 is not reported as AU.
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_AudioUnitv3), "unknown");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_Undefined), "unknown");
    EXPECT_EQ(getWrapperFormatName(P::wrapperType_LV2), "unknown");
}

using ProductTextsTest = ProcessorTest;

TEST_F(ProductTextsTest, Texts)
{
    // JUCE's AudioProcessor constructor takes its wrapper type from this setting, so it has to be
    // set before each processor is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
    auto vst3 = makeProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST);
    auto vst = makeProcessor();
    // Put back to undefined so that processors made later on this thread do not count as VST.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ(getProductDescription(*vst3), juce::String("Orvessa v1.06 VST3 ") + target::bits + " x86");
    EXPECT_EQ(getProductDescription(*vst), juce::String("Orvessa v1.06 VST ") + target::bits + " x86");

    // "Mmm dd yyyy hh:mm:ss", the day padded with a blank.
    const std::string date = getBuildDate().toStdString();
    // A one-digit day gives two blanks after the month, one as separator and one as padding; a
    // leading zero, as in 07, does not match.
    EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << date;
    EXPECT_EQ(getPlatformName(), target::platform);
#ifdef NDEBUG
    EXPECT_EQ(getBuildConfigName(), juce::String("Release ") + target::bits);
#else
    EXPECT_EQ(getBuildConfigName(), juce::String("Debug ") + target::bits);
#endif
}

using SharedServicesTest = ProcessorTest;

TEST_F(SharedServicesTest, PresetChangeManagerIsSharedAndCounted)
{
    // A processor left over from an earlier test would show up here and not as a wrong count
    // further down.
    ASSERT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 0u);
    auto first = makeProcessor();
    auto second = makeProcessor();
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 2u);
    ASSERT_NE(first->getPresetChangeMgr(), nullptr);
    EXPECT_EQ(first->getPresetChangeMgr(), second->getPresetChangeMgr());

    // A listener on the shared manager hears a change sent through either processor.
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++heard; }
        int heard = 0;
    } listener;
    KaPresetChangeMgr* shared = first->getPresetChangeMgr();
    shared->addChangeListener(&listener);
    // The synchronous call runs the listeners before it returns, so the count can be checked
    // without a message loop.
    second->getPresetChangeMgr()->sendSynchronousChangeMessage();
    EXPECT_EQ(listener.heard, 1);
    // The listener lives on the stack and the manager goes with its last user, so they are
    // separated while both still exist.
    shared->removeChangeListener(&listener);

    first.reset();
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 1u);
    // Releasing one of two users must leave the survivor with the same manager, not a new one.
    EXPECT_EQ(second->getPresetChangeMgr(), shared);
    second.reset();
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 0u);

    // Reaching 0 is not final: the next processor gets a manager again and the count restarts at
    // 1.
    auto third = makeProcessor();
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 1u);
    EXPECT_NE(third->getPresetChangeMgr(), nullptr);
}

TEST_F(SharedServicesTest, LoggerIsSharedAndTheLastReleaseClosesIt)
{
    // Written before the first processor is made, because the log file is expected to be open
    // right after construction.
    writePrefs({ { "LogLevel", "3" } });
    ASSERT_EQ(KaLogSharedRefs(), 0u);
    auto first = makeProcessor();
    auto second = makeProcessor();
    EXPECT_EQ(KaLogSharedRefs(), 2u);
    EXPECT_EQ(first->logger, second->logger);
    EXPECT_NE(::logFile.load(), nullptr);
    first.reset();
    EXPECT_NE(::logFile.load(), nullptr);
    second.reset();
    EXPECT_EQ(KaLogSharedRefs(), 0u);
    EXPECT_EQ(::logFile.load(), nullptr);
    // One banner: only the first processor opened the log.
    const juce::String log = logText();
    // Equal first and last positions mean that the text does not occur twice.
    EXPECT_EQ(log.indexOf("Log started"), log.lastIndexOf("Log started"));
}

TEST_F(SharedServicesTest, ConstructedButNeverInitialisedHoldsNoReferences)
{
    // Holds both counts at 1, so a destructor releasing references it never took would show as 0
    // below.
    auto keep = makeProcessor();
    {
        TestProcessor idle(new TestConfig([] { return new testfx::TestKafx; }));
    }
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 1u);
    EXPECT_EQ(KaLogSharedRefs(), 1u);
}

TEST_F(SharedServicesTest, ProcessorsOnManyThreads)
{
    // Processors of one library may be created and destroyed on different
    // threads at once; the shared services stay counted right.
    std::vector<std::thread> threads;
    // Four threads make and destroy ten processors each, 40 in all, so first use and last release
    // can happen repeatedly and at the same time.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 10; ++i)
                makeProcessor().reset();
        });
    // The counts are final only after every thread has ended.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(OrvProcessorConfig::getPresetChangeMgrRefs(), 0u);
    EXPECT_EQ(KaLogSharedRefs(), 0u);
}
