// The preset list: its index space, the shown name and its "*" mark (within
// 0.001 of the normalised range, the current preset winning over an earlier
// equal one, long names), applying presets with the undo snapshot, and
// records shorter than the list.

#include "tests/editor/presets/PresetRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using presettest::Rig;

namespace
{
struct PresetListTest : testing::Test
{
    void SetUp() override { presettest::clearUserFiles(); }
    void TearDown() override { presettest::clearUserFiles(); }
};

Preset* userRecord(const char* name, const std::vector<float>& values)
{
    Preset* p = NewPreset(name, productDescriptor.name, productDescriptor.version, (int32_t) values.size());
    SetPresetValues(values.data(), p);
    return p;
}
} // namespace

TEST_F(PresetListTest, IndexSpaceIsFactoryThenUserPresets)
{
    Rig rig;
    KaPresetMgr& list = rig.list;
    for (const char* name : { "U0", "U1", "U2" })
        list.addUserPreset(userRecord(name, presettest::factoryValues(2)), false);

    ASSERT_EQ(list.getNumFactoryPresets(), 10);
    ASSERT_EQ(list.getNumUserPresets(), 3);
    struct Case
    {
        int32_t index, clamped;
        const char* name;
    };
    const Case cases[] = {
        { -5, 0, "Default" }, { 0, 0, "Default" }, { 9, 9, "Tube Crunch" }, { 10, 10, "U0" },
        { 12, 12, "U2" },     { 13, 12, "U2" },    { 20, 12, "U2" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(list.clampIndex(c.index), c.clamped) << c.index;
        EXPECT_STREQ(list.getPreset(c.index)->name, c.name) << c.index;
    }

    // Without user presets the last index is F - 1.
    list.clearUserPresets();
    EXPECT_EQ(list.clampIndex(20), 9);
    list.current = 9;
    list.nextPreset();
    EXPECT_EQ(list.current, 0);
    list.previousPreset();
    EXPECT_EQ(list.current, 9);
}

TEST_F(PresetListTest, TheMarkFollowsTheLiveValuesWithinAThousandthOfTheRange)
{
    Rig rig;
    ASSERT_EQ(rig.shownName(), "Default");
    EXPECT_FALSE(rig.list.edited);

    // Drive runs from 0 to 10, so a thousandth of its range is 0.01.
    struct Step
    {
        float drive;
        const char* shown;
        bool edited;
    };
    const Step steps[] = {
        { 7.0f, "Default*", true },   // turned away
        { 5.0f, "Default", false },   // back exactly
        { 5.02f, "Default*", true },  // beyond 0.001
        { 5.008f, "Default", false }, // within 0.001
    };
    for (const Step& s : steps)
    {
        rig.turn(1, s.drive);
        EXPECT_TRUE(rig.list.modified);
        rig.list.updateName();
        EXPECT_EQ(rig.shownName(), s.shown) << s.drive;
        EXPECT_STREQ(rig.list.name, s.shown);
        EXPECT_EQ(rig.list.edited, s.edited) << s.drive;
        EXPECT_FALSE(rig.list.modified);
        EXPECT_EQ(rig.list.current, 0);
    }

    // Edited again: a name that already ends with "*" gets no second one.
    rig.turn(1, 8.0f);
    rig.list.updateName();
    rig.turn(1, 8.5f);
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Default*");

    // The knobs set to another stored preset make that one current.
    const std::vector<float> crunch = presettest::factoryValues(9);
    for (int32_t i = 0; i < 8; ++i)
        rig.editor.setParameterPlainValue(i, crunch[(size_t) i]);
    rig.tick();
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Tube Crunch");
    EXPECT_EQ(rig.list.current, 9);
}

TEST_F(PresetListTest, TheCurrentUserPresetWinsOverAnEarlierEqualFactoryPreset)
{
    Rig rig;
    rig.list.addUserPreset(userRecord("Same as Default", presettest::factoryValues(0)), true);
    ASSERT_EQ(rig.list.current, 10);
    rig.list.PutCurPreset();

    rig.turn(1, 9.0f);
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Same as Default*");
    rig.turn(1, 5.0f);
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Same as Default");
    EXPECT_EQ(rig.list.current, 10);

    // From the factory preset the search finds the factory preset first.
    rig.list.current = 0;
    rig.list.modified = true;
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Default");
}

TEST_F(PresetListTest, NamesOfAnyLengthAreMarkedInsideTheNameBuffer)
{
    // ASCII lengths around the 256-character buffer, and a name of two-byte
    // characters whose cut would otherwise fall inside one.
    std::vector<std::string> names = { std::string(253, 'a'), std::string(254, 'b'), std::string(255, 'c'),
                                       std::string(256, 'd'), std::string(1000, 'e') };
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "\xc3\xa4";
    names.push_back(umlauts);

    for (const std::string& name : names)
    {
        Rig rig;
        rig.list.addUserPreset(userRecord(name.c_str(), presettest::factoryValues(3)), true);
        rig.list.PutCurPreset();
        rig.turn(1, 9.0f);
        rig.list.updateName();

        const std::string shown = rig.shownName();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), '*') << name.size();
        EXPECT_LE(shown.size(), 255u) << name.size();
        const std::string kept = shown.substr(0, shown.size() - 1);
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << name.size();
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(shown.c_str(), (int) shown.size()));
        if (name.size() <= 254)
            EXPECT_EQ(kept, name);

        // Marked once only.
        rig.turn(1, 9.5f);
        rig.list.updateName();
        EXPECT_EQ(rig.shownName(), shown);
    }
}

TEST_F(PresetListTest, APresetIsAppliedWithAnUndoSnapshotAndUndoTwiceComesBack)
{
    Rig rig;
    rig.turn(3, 4.0f); // Bass away from Default
    rig.list.updateName();
    const std::vector<float> before = rig.plainValues();
    ASSERT_EQ(rig.shownName(), "Default*");

    editortest::ParameterEar driveEar(rig.processor->getParameterAt(1));
    rig.list.current = 9;
    rig.list.PutCurPreset();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), presettest::factoryValues(9)));
    EXPECT_EQ(rig.shownName(), "Tube Crunch");
    EXPECT_FALSE(rig.list.modified);
    EXPECT_TRUE(rig.list.edited); // kept until the next name refresh finds a match
    EXPECT_FALSE(driveEar.values.empty()); // the host heard of it

    rig.mgr.Undo();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), before));
    EXPECT_EQ(rig.shownName(), "Default*");
    rig.mgr.Undo();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), presettest::factoryValues(9)));
    EXPECT_EQ(rig.shownName(), "Tube Crunch");
}

TEST_F(PresetListTest, ARecordShorterThanTheListTakesItsMissingValuesFromDefault)
{
    // Three values in the file: Enable, Drive and Out Gain; the other five
    // come from factory preset 0.
    presettest::writeFile(presettest::userFile(), presettest::record("Short", { 1.0f, 9.0f, -6.0f }) +
                                                      presettest::record("Empty", {}));
    Rig rig;
    ASSERT_EQ(rig.userNames(), (std::vector<std::string> { "Short", "Empty" }));
    std::vector<float> wantShort = presettest::factoryValues(0);
    wantShort[1] = 9.0f;
    wantShort[2] = -6.0f;
    for (Preset* p : rig.list.getUserList())
        ASSERT_EQ(p->numparam, 8) << p->name;

    // Applied and matched over all eight values.
    rig.turn(3, 6.0f);
    rig.list.current = 10;
    rig.list.PutCurPreset();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), wantShort));
    rig.tick();
    rig.list.modified = true;
    rig.list.updateName();
    EXPECT_EQ(rig.shownName(), "Short");
    EXPECT_FALSE(rig.list.edited);

    // Saved over: all eight live values are stored and written.
    rig.turn(4, 3.0f);
    rig.list.updateName();
    rig.list.saveCurrentUserPreset();
    wantShort[4] = 3.0f;
    const Preset* saved = rig.list.getPreset(10);
    EXPECT_EQ(std::vector<float>(saved->values, saved->values + saved->numparam), wantShort);
    EXPECT_NE(presettest::readFile(presettest::userFile()).find(presettest::record("Short", wantShort)),
              std::string::npos);

    // The empty one is Default throughout.
    rig.list.current = 11;
    rig.list.PutCurPreset();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), presettest::factoryValues(0)));
}

TEST_F(PresetListTest, SavingOverARecordLongerThanTheListStoresOnlyTheCoveredValues)
{
    // Ten values where the list covers eight: Save copies the eight live
    // values and keeps the two beyond them, reading nothing past the bank.
    std::vector<float> ten = presettest::factoryValues(5);
    ten.push_back(11.0f);
    ten.push_back(12.0f);
    presettest::writeFile(presettest::userFile(), presettest::record("Long", ten));
    Rig rig;
    rig.list.current = 10;
    rig.list.PutCurPreset();
    rig.turn(1, 2.0f);
    rig.list.updateName();
    ASSERT_EQ(rig.shownName(), "Long*");
    rig.list.saveCurrentUserPreset();

    std::vector<float> want = ten;
    want[1] = 2.0f;
    const Preset* saved = rig.list.getPreset(10);
    EXPECT_TRUE(presettest::sameValues(std::vector<float>(saved->values, saved->values + saved->numparam), want));
    EXPECT_EQ(rig.shownName(), "Long");
}

TEST_F(PresetListTest, TheListWithoutOwnerOnlyKeepsRecordsAndNames)
{
    KaPresetMgr list(productDescriptor);
    EXPECT_FALSE(list.isMainList());
    list.setName("Alone");
    EXPECT_STREQ(list.getName(), "Alone");
    int32_t found = -1;
    EXPECT_FALSE(list.findMatchingPreset(0, found));
    list.modified = true;
    list.updateName(); // nothing matches without live values
    EXPECT_STREQ(list.getName(), "Alone*");
    list.current = 9;
    list.PutCurPreset();
    EXPECT_STREQ(list.getName(), "Tube Crunch");

    juce::StringArray factory;
    list.getFactoryPresetNames(factory);
    EXPECT_EQ(factory.size(), 10);
    EXPECT_EQ(factory[9], "Tube Crunch");
    juce::Array<Preset*> replacement { userRecord("A", presettest::factoryValues(1)),
                                       userRecord("B", presettest::factoryValues(2)) };
    list.current = 15;
    list.setUserPresets(replacement);
    EXPECT_TRUE(replacement.isEmpty());
    EXPECT_EQ(list.current, 11);
    juce::StringArray users;
    list.getUserPresetNames(users);
    EXPECT_EQ(users, juce::StringArray({ "A", "B" }));
}

TEST_F(PresetListTest, ApplyingAPresetIsLogged)
{
    Rig rig;
    LogCapture log(3);
    rig.list.current = 2;
    rig.list.PutCurPreset();
    rig.mgr.Undo();
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "KaPresetMgr PutCurPreset 2 (Clean Bass)\n"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "KaPresetMgr Undo\n"), lines.end());
}
