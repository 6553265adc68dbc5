// The preferences store: the file, its keys' defaults and clamps, the
// setters' delayed save, and the choice lists.

#include "tests/plugin/ProcessorFixture.h"

using PreferencesTest = ProcessorTest;

TEST_F(PreferencesTest, FirstProcessorCreatesTheFileWithDefaults)
{
    ASSERT_FALSE(productFolder().exists());
    auto p = makeProcessor();
    EXPECT_TRUE(prefsFile().existsAsFile());
    EXPECT_EQ(p->prefs->getFile(), prefsFile());
    EXPECT_EQ(p->getInterfaceScalePref(), 100);
    EXPECT_EQ(p->getKnobDragModePref(), 2);
    EXPECT_EQ(p->getMeterUpdateMsecPref(), 50);
    EXPECT_EQ(p->getLogLevelPref(), 0);
    EXPECT_TRUE(p->prefs->getBoolValue("ShowValuePopups", true));
    // Log level 0: no log file.
    p.reset();
    EXPECT_FALSE(logFile().exists());
}

TEST_F(PreferencesTest, ReadersClamp)
{
    struct Case
    {
        const char *scale, *drag, *meter, *level;
        int wantScale, wantDrag, wantMeter, wantLevel;
    } cases[] = {
        { "0", "7", "5", "9", 100, 3, 20, 5 },
        { "-5", "-1", "1000", "-2", 100, 0, 500, 0 },
        { "300", "1", "250", "3", 300, 1, 250, 3 },
        { "garbage", "x", "", "", 100, 0, 20, 0 },
    };
    for (const auto& c : cases)
    {
        writePrefs({ { "InterfaceScale", c.scale },
                     { "KnobDragMode", c.drag },
                     { "MeterUpdateMsec", c.meter },
                     { "LogLevel", c.level } });
        auto p = makeProcessor();
        EXPECT_EQ(p->getInterfaceScalePref(), c.wantScale) << c.scale;
        EXPECT_EQ(p->getKnobDragModePref(), c.wantDrag) << c.drag;
        EXPECT_EQ(p->getMeterUpdateMsecPref(), c.wantMeter) << c.meter;
        EXPECT_EQ(p->getLogLevelPref(), c.wantLevel) << c.level;
    }
}

TEST_F(PreferencesTest, SettersSaveWhenTheProcessorGoesWithin3000ms)
{
    {
        auto p = makeProcessor();
        p->setInterfaceScalePref(150);
        p->setKnobDragModePref(9); // stored unclamped
        p->setMeterUpdateMsecPref(100);
        p->setLogLevelPref(4);
        p->setShowValuePopupsPref(false);
        EXPECT_EQ(p->getKnobDragModePref(), 3);
    }
    auto xml = juce::XmlDocument::parse(prefsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PROPERTIES");
    auto value = [&](const char* key) {
        for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
            if (e->getStringAttribute("name") == key)
                return e->getStringAttribute("val");
        return juce::String("<missing>");
    };
    EXPECT_EQ(value("InterfaceScale"), "150");
    EXPECT_EQ(value("KnobDragMode"), "9");
    EXPECT_EQ(value("MeterUpdateMsec"), "100");
    EXPECT_EQ(value("LogLevel"), "4");
    EXPECT_EQ(value("ShowValuePopups"), "0");

    // The next processor reads them; key names are case-sensitive.
    auto q = makeProcessor();
    EXPECT_EQ(q->getInterfaceScalePref(), 150);
    EXPECT_EQ(q->getLogLevelPref(), 4);
    EXPECT_FALSE(q->prefs->getBoolValue("ShowValuePopups", true));
    EXPECT_EQ(q->prefs->getIntValue("loglevel", -1), -1);
}

TEST_F(PreferencesTest, SaveIsDelayedBy3000ms)
{
    auto p = makeProcessor();
    p->setMeterUpdateMsecPref(250);
    // Not written yet: the file still holds what it held at the start.
    EXPECT_FALSE(prefsFile().loadFileAsString().contains("MeterUpdateMsec"));
    EXPECT_TRUE(p->prefs->needsToBeSaved());
}

#if !JUCE_WINDOWS
// Two processes save at once: the other one holds the preferences' lock (and
// reads and saves the file under it, as JUCE does around every read and
// save) while this one saves a different value. JUCE's lock on POSIX systems
// is a record lock on a file, which belongs to a process, not to a lock
// object: two holders in one process would not exclude each other. Hence two
// processes. (On Windows the lock is a named mutex, and never was a file.)
TEST_F(PreferencesTest, TwoProcessesSavingAreSerialised)
{
    // Reads the file before the other process takes the lock.
    auto p = makeProcessor();
    const juce::File ready = juce::File(juce::String(home.path)).getChildFile("holding");
    juce::ChildProcess holder;
    juce::StringArray command;
    command.addArray({ juce::String(ORVESSA_PREFS_LOCK_HOLDER), ready.getFullPathName(), "125", "600" });
    ASSERT_TRUE(holder.start(command));
    for (int waited = 0; !ready.exists() && waited < 30000; waited += 5)
        juce::Thread::sleep(5);
    ASSERT_TRUE(ready.exists());

    p->setInterfaceScalePref(150);
    EXPECT_TRUE(p->prefs->save()); // waits until the other process lets the lock go
    // Until then the file held the other process's value.
    // Its report is its last line: a Debug build's JUCE greets with its
    // version first, and would report a failed assertion of its own.
    const juce::String output = holder.readAllProcessOutput().trim();
    EXPECT_EQ(output.fromLastOccurrenceOf("\n", false, false).trim(), "saved 1 found 125") << output;
    EXPECT_FALSE(output.contains("JUCE Assertion failure")) << output;
    EXPECT_TRUE(holder.waitForProcessToFinish(30000));
    EXPECT_EQ(holder.getExitCode(), 0u);
    // The later save is the one the file keeps.
    EXPECT_EQ(makeProcessor()->getInterfaceScalePref(), 150);
}
#endif

TEST_F(PreferencesTest, ChoiceLists)
{
    auto p = makeProcessor();
    EXPECT_EQ(KaProcessor::getMeterUpdateMsecValues(),
              juce::Array<juce::var>({ 25, 50, 100, 250, 500 }));
    EXPECT_EQ(KaProcessor::getMeterUpdateMsecNames(),
              juce::StringArray({ "25 msec", "50 msec", "100 msec", "250 msec", "500 msec" }));
    EXPECT_EQ(KaProcessor::getLogLevelValues(), juce::Array<juce::var>({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(KaProcessor::getLogLevelNames(),
              juce::StringArray({ "None", "Critical", "Error", "Info", "Debug", "Detailed" }));
    EXPECT_EQ(p->getInterfaceScales(), juce::Array<int>({ 100, 125, 150, 200 }));
    EXPECT_EQ(p->getInterfaceScaleValues(), juce::Array<juce::var>({ 100, 125, 150, 200 }));
    EXPECT_EQ(p->getInterfaceScaleNames(), juce::StringArray({ "100%", "125%", "150%", "200%" }));
    EXPECT_EQ(KaProcessor::getKnobDragModeValues(), juce::Array<juce::var>({ 0, 1, 2, 3 }));
    EXPECT_EQ(KaProcessor::getKnobDragModeNames(),
              juce::StringArray({ "Circular", "Horizontal", "Vertical", "Horizontal & Vertical" }));
}
