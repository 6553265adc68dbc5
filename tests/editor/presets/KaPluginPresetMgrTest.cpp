// The plug-in preset manager: banks and undo, the user presets file kept in
// step between two editors of the library, import, and the user presets file
// never lost: written through a temporary file and renamed, an unwritable
// folder keeping the old file (and the user told), a file read only part-way
// kept as a backup. (UserPresetsFileTest.cpp has the faults that need the
// fault shim, and the changes of other processes.)

#include "plugin/framework/KaPresetChangeMgr.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/presets/PresetRig.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using presettest::Rig;

namespace
{
struct PluginPresetMgrTest : testing::Test
{
    void SetUp() override { presettest::clearUserFiles(); }
    void TearDown() override
    {
        // Change messages still on their way belong to this test.
        guitest::pump(20);
        presettest::clearUserFiles();
    }
};

struct ChangeEar : juce::ChangeListener
{
    explicit ChangeEar(juce::ChangeBroadcaster* b) : broadcaster(b) { broadcaster->addChangeListener(this); }
    ~ChangeEar() override { broadcaster->removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
    juce::ChangeBroadcaster* broadcaster;
    int messages = 0;
};

bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

/** What a write of the user presets file may have left beside it: its
    temporary files (hidden, named after the file). */
juce::StringArray strayFiles()
{
    juce::StringArray stray;
    for (const juce::File& f : presettest::userFile().getParentDirectory().findChildFiles(
             juce::File::findFilesAndDirectories, false, ".Orvessa Presets*"))
        stray.add(f.getFileName());
    return stray;
}
} // namespace

TEST_F(PluginPresetMgrTest, BanksStartAsDefaultAndSwitchingAppliesTheBank)
{
    Rig rig;
    // The plug-in holds other values than Default when the editor opens.
    const std::vector<float> crunch = presettest::factoryValues(9);
    for (int32_t i = 0; i < 8; ++i)
        rig.editor.setParameterPlainValue(i, crunch[(size_t) i]);
    rig.tick();

    // Bank B of a new editor applies Default, whatever the plug-in held.
    rig.mgr.activeBank = 1;
    rig.mgr.applyBank();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), presettest::factoryValues(0)));
    EXPECT_STREQ(rig.mgr.getActiveBankName(), "Default");

    // Back to bank A: the values it followed come back and the name is
    // worked out from them.
    rig.mgr.activeBank = 0;
    rig.mgr.applyBank();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), crunch));
    EXPECT_EQ(rig.shownName(), "Tube Crunch");
}

TEST_F(PluginPresetMgrTest, UndoInANewEditorAppliesDefaultAndASecondUndoSwapsBack)
{
    Rig rig;
    rig.turn(1, 8.0f);
    const std::vector<float> turned = rig.plainValues();
    rig.mgr.Undo();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), presettest::factoryValues(0)));
    rig.mgr.Undo();
    EXPECT_TRUE(presettest::sameValues(rig.plainValues(), turned));
}

TEST_F(PluginPresetMgrTest, ParamChangedIgnoresIndicesOutsideTheProduct)
{
    Rig rig;
    const std::vector<float> before(rig.mgr.bankA->values, rig.mgr.bankA->values + 8);
    for (int32_t index : { -1, 8, 1000 })
        rig.mgr.paramChanged(index, 3.0f, false);
    EXPECT_EQ(std::vector<float>(rig.mgr.bankA->values, rig.mgr.bankA->values + 8), before);
    EXPECT_FALSE(rig.list.modified);
}

TEST_F(PluginPresetMgrTest, SavingInOneEditorMakesTheOtherReloadAndNotTheWriter)
{
    Rig writer, reader;
    ASSERT_EQ(writer.processor->presetChangeMgr, reader.processor->presetChangeMgr);

    writer.turn(1, 7.5f);
    writer.mgr.saveAsUserPreset("Shared");
    const Preset* written = writer.list.getUserList()[0];
    EXPECT_EQ(writer.shownName(), "Shared");
    EXPECT_TRUE(writer.mgr.ignoreNextChange);
    EXPECT_TRUE(reader.userNames().empty()); // not before the message arrives

    ASSERT_TRUE(guitest::pumpUntil([&] { return !reader.userNames().empty(); }));
    EXPECT_EQ(reader.userNames(), std::vector<std::string> { "Shared" });
    EXPECT_EQ(reader.list.getPreset(10)->values[1], 7.5f);
    // The writer only cleared its flag: its record is the one it made.
    ASSERT_TRUE(guitest::pumpUntil([&] { return !writer.mgr.ignoreNextChange; }));
    EXPECT_EQ(writer.list.getUserList()[0], written);
    EXPECT_FALSE(reader.mgr.ignoreNextChange);
}

TEST_F(PluginPresetMgrTest, ImportOfAnotherProductsPresetsAddsNoneAndStillRewritesTheFile)
{
    // The comment line is not something the writer produces: it goes when
    // the file is rewritten.
    presettest::writeFile(presettest::userFile(), "; kept by hand\n" + presettest::record("Mine", presettest::factoryValues(4)));
    const juce::File other = presettest::userFile().getSiblingFile("other.txt");
    presettest::writeFile(other, presettest::record("Theirs", presettest::factoryValues(1), "Other") +
                                     presettest::record("Also theirs", presettest::factoryValues(2), "orvessa"));
    Rig rig;
    ASSERT_EQ(rig.userNames(), std::vector<std::string> { "Mine" });

    rig.mgr.readPresetFile(other.getFullPathName());
    rig.mgr.saveUserPresets();
    EXPECT_EQ(rig.userNames(), std::vector<std::string> { "Mine" });
    EXPECT_EQ(presettest::readFile(presettest::userFile()), presettest::record("Mine", presettest::factoryValues(4)));
    other.deleteFile();
}

TEST_F(PluginPresetMgrTest, TheFileIsReplacedByARenameAndNothingIsLeftBeside)
{
    presettest::writeFile(presettest::userFile(), presettest::record("Old", presettest::factoryValues(5)));
    // A second name for the old file: a rewrite in place would change what it
    // reads, a new file renamed over the old name does not.
    const juce::File link = presettest::userFile().getSiblingFile("old link");
    ASSERT_EQ(::link(presettest::userFile().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    Rig rig;
    rig.mgr.saveAsUserPreset("New");
    EXPECT_EQ(presettest::readFile(link), presettest::record("Old", presettest::factoryValues(5)));
    EXPECT_EQ(presettest::readFile(presettest::userFile()),
              presettest::record("Old", presettest::factoryValues(5)) + presettest::record("New", presettest::factoryValues(0)));
    link.deleteFile();
    EXPECT_EQ(strayFiles().joinIntoString(", "), "");

    // Export goes the same way to any path.
    const juce::File exported = presettest::userFile().getSiblingFile("export.txt");
    EXPECT_TRUE(rig.mgr.writeUserPresets(exported.getFullPathName()));
    EXPECT_EQ(presettest::readFile(exported), presettest::readFile(presettest::userFile()));
    exported.deleteFile();
}

TEST_F(PluginPresetMgrTest, AFailedWriteKeepsTheOldFileLogsAndStillTellsTheOtherEditors)
{
    const std::string old = presettest::record("Precious", presettest::factoryValues(6));
    presettest::writeFile(presettest::userFile(), old);
    Rig rig;
    ASSERT_EQ(rig.userNames(), std::vector<std::string> { "Precious" });
    ChangeEar ear(rig.processor->presetChangeMgr);

    // The folder made unwritable. Root passes any permission, so as root the
    // test thread's file-system user is an ordinary one meanwhile (its group
    // stays root's), who may pass through the folders above (as a user
    // passes through their own home folder) and read the file, but not
    // write into its folder.
    const juce::File folder = presettest::userFile().getParentDirectory();
    const std::string folderPath = folder.getFullPathName().toStdString();
    ASSERT_EQ(chmod(folderPath.c_str(), 0555), 0);
    const bool root = geteuid() == 0;
    std::vector<std::pair<std::string, mode_t>> passable;
    if (root)
    {
        const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        for (juce::File f = folder.getParentDirectory(); f.isAChildOf(home) || f == home; f = f.getParentDirectory())
        {
            struct stat st;
            const std::string p = f.getFullPathName().toStdString();
            if (stat(p.c_str(), &st) == 0 && chmod(p.c_str(), st.st_mode | 0011) == 0)
                passable.emplace_back(p, st.st_mode & 07777);
        }
        setfsuid(65534);
    }
    const bool unwritable = fopen((folderPath + "/probe").c_str(), "w") == nullptr;
    FILE* probe = fopen(presettest::userFile().getFullPathName().toRawUTF8(), "r");
    const bool readable = probe != nullptr;
    if (probe != nullptr)
        fclose(probe);

    LogCapture log(2);
    if (unwritable && readable)
        rig.mgr.saveAsUserPreset("Lost?");

    if (root)
        setfsuid(0);
    chmod(folderPath.c_str(), 0755);
    for (const auto& [p, mode] : passable)
        chmod(p.c_str(), mode);
    if (!unwritable || !readable)
        GTEST_SKIP() << "the folder could not be made unwritable with the file readable here";

    const std::string path = presettest::userFile().getFullPathName().toStdString();
    EXPECT_EQ(presettest::readFile(presettest::userFile()), old);
    EXPECT_TRUE(contains(log.Lines(), "error writing preset file " + path + ": Permission denied"));
    EXPECT_EQ(log.Levels(), std::vector<int> { 2 });
    ASSERT_TRUE(guitest::pumpUntil([&] { return ear.messages == 1; }));
    EXPECT_EQ(strayFiles().joinIntoString(", "), "");
    // The user is told, with the file and the reason.
    ASSERT_TRUE(guitest::pumpUntil([] { return dialogtest::findWindow<juce::AlertWindow>() != nullptr; }, 2000));
    auto* message = dialogtest::findWindow<juce::AlertWindow>();
    EXPECT_TRUE(dialogtest::messageOf(*message).contains(path)) << dialogtest::messageOf(*message);
    EXPECT_TRUE(dialogtest::messageOf(*message).contains("Permission denied")) << dialogtest::messageOf(*message);
    dialogtest::click(dialogtest::firstButtonOf(*message));
    EXPECT_TRUE(dialogtest::allClosed());
}

TEST_F(PluginPresetMgrTest, AFileReadOnlyPartWayIsKeptAsABackupBeforeItIsRewritten)
{
    // The third preset ends inside its values: the reader stops there.
    const std::string original = presettest::record("One", presettest::factoryValues(1)) +
                                 presettest::record("Two", presettest::factoryValues(2)) +
                                 "preset name = \"Three\", plug = Orvessa, version = 106, numparam = 8\n1 2 3\n";
    presettest::writeFile(presettest::userFile(), original);

    auto rig = std::make_unique<Rig>();
    // Once more with the log captured (opening the processor set the log
    // level from its preferences).
    LogCapture log(2);
    rig->mgr.reloadUserPresets();
    ASSERT_EQ(rig->userNames(), (std::vector<std::string> { "One", "Two" }));
    EXPECT_TRUE(contains(log.Lines(), "error reading preset file " + presettest::userFile().getFullPathName().toStdString() +
                                          ":\nunexpected EOF, line 8"));
    log.Clear();

    rig->mgr.saveAsUserPreset("Four");
    EXPECT_EQ(presettest::readFile(presettest::backupFile()), original);
    EXPECT_TRUE(contains(log.Lines(), presettest::backupFile().getFullPathName().toStdString()));
    EXPECT_EQ(presettest::readFile(presettest::userFile()),
              presettest::record("One", presettest::factoryValues(1)) + presettest::record("Two", presettest::factoryValues(2)) +
                  presettest::record("Four", presettest::factoryValues(0)));

    // The rewritten file reads to its end: a later save keeps the backup of
    // the damaged one as it is.
    log.Clear();
    rig->mgr.saveAsUserPreset("Five");
    EXPECT_EQ(presettest::readFile(presettest::backupFile()), original);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PluginPresetMgrTest, ADamagedFileThatCannotBeKeptIsNotRewritten)
{
    const std::string original = presettest::record("One", presettest::factoryValues(1)) + "preset name = \"Two\n";
    presettest::writeFile(presettest::userFile(), original);
    // A folder where the backup would go: the copy cannot replace it.
    ASSERT_TRUE(presettest::backupFile().getChildFile("occupied").create());

    Rig rig;
    ASSERT_EQ(rig.userNames(), std::vector<std::string> { "One" });
    LogCapture log(2);
    rig.mgr.saveAsUserPreset("New");
    EXPECT_EQ(presettest::readFile(presettest::userFile()), original);
    EXPECT_TRUE(contains(log.Lines(), "is not rewritten"));
    EXPECT_EQ(rig.userNames(), (std::vector<std::string> { "One", "New" })); // still there to save later
    presettest::backupFile().deleteRecursively();
}
