// The user presets file is never lost, and a write that failed is never taken
// for a saved one: a file that exists but cannot be read is never
// overwritten; a save that cannot be written keeps the old file and says so
// in a message window (which closes with the editor); the backup of a damaged
// file is written like the file itself, and a full disk keeps the previous
// one; a file that is a symbolic link is written through it; the temporary
// files that killed saves left are removed; and a write starts from the file
// as it is now, so that what another process saved meanwhile stays.
//
// Faults that a test cannot make for real without root go through the
// test program's file-system fault shim (tests/support/FileFaults.h).

#include "editor/dialogs/PresetMgrWindow.h"
#include "editor/dialogs/RenameDialog.h"
#include "engine/base/KaLog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/presets/PresetRig.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PresetsOnDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

using filefaults::Fault;
using filefaults::ScopedFault;
using presettest::readFile;
using presettest::record;
using presettest::Rig;
using presettest::userFile;

namespace
{
// Values of a preset of its own (Drive k + 0.5), which no factory preset
// holds.
std::vector<float> own(int k)
{
    std::vector<float> v = presettest::factoryValues(0);
    v[1] = (float) (k % 10) + 0.5f;
    v[3] = (float) (k / 10 % 24) - 12.0f;
    return v;
}

/** The presets of the given names, each with values of its own. */
std::string presets(const std::vector<std::string>& names)
{
    std::string text;
    int k = 0;
    for (const std::string& name : names)
        text += record(name, own(++k));
    return text;
}

/** n presets "User 1".."User n". */
std::string manyPresets(int n)
{
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back("User " + std::to_string(i));
    return presets(names);
}

std::vector<std::string> namesOnDisk()
{
    return presetsOnDisk(userFile()).names;
}

bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string userPath()
{
    return userFile().getFullPathName().toStdString();
}

/** The message window, once it is open (null when none opens). */
juce::AlertWindow* messageWindow()
{
    guitest::pumpUntil([] { return dialogtest::findWindow<juce::AlertWindow>() != nullptr; }, 2000);
    return dialogtest::findWindow<juce::AlertWindow>();
}

std::string messageText()
{
    juce::AlertWindow* w = messageWindow();
    return w != nullptr ? dialogtest::messageOf(*w).toStdString() : std::string("<no message window>");
}

/** Closes the message window with its button. */
void closeMessage()
{
    if (juce::AlertWindow* w = dialogtest::findWindow<juce::AlertWindow>())
        dialogtest::click(dialogtest::firstButtonOf(*w));
    guitest::pumpUntil([] { return dialogtest::findWindow<juce::AlertWindow>() == nullptr; });
}

/** The temporary files beside the user presets file. */
juce::StringArray temporaryFiles()
{
    juce::StringArray found;
    for (const juce::File& f :
         userFile().getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false, "*_temp*"))
        found.add(f.getFileName());
    return found;
}

/** Save over the second user preset, with another Out Gain. */
void saveOverTheSecond(Rig& rig)
{
    rig.list.current = 11;
    rig.list.PutCurPreset();
    rig.turn(2, 5.0f);
    rig.list.updateName();
    rig.list.saveCurrentUserPreset();
}

/** Opens the user preset manager, does edit in it and chooses OK. */
void inPresetManager(Rig& rig, const std::function<void(PresetListEditor&, PresetMgrComponent&)>& edit)
{
    bool closed = false;
    rig.list.runPresetManager([&closed](bool) { closed = true; });
    PresetMgrWindow* window = rig.list.getPresetManagerWindow();
    ASSERT_NE(window, nullptr);
    edit(*window->content.listEditor, window->content);
    dialogtest::click(*window->content.okButton);
    ASSERT_TRUE(guitest::pumpUntil([&closed] { return closed; }));
}

/** Renames the selected row of the user preset manager through its Rename
    window. */
void renameSelectedTo(PresetMgrComponent& content, const juce::String& name)
{
    dialogtest::click(*content.renameButton);
    auto* rename = dynamic_cast<RenameDialog*>(dialogtest::topModal());
    ASSERT_NE(rename, nullptr);
    rename->content->presetName->setText(name);
    dialogtest::click(*rename->content->okButton);
    ASSERT_TRUE(guitest::pumpUntil([] { return dialogtest::findWindow<RenameDialog>() == nullptr; }));
}

struct UserPresetsFileTest : testing::Test
{
    void SetUp() override { presettest::clearUserFiles(); }
    void TearDown() override
    {
        closeMessage();
        dialogtest::allClosed();
        guitest::pump(20);
        for (const juce::String& name : temporaryFiles())
            userFile().getSiblingFile(name).deleteRecursively();
        presettest::clearUserFiles();
    }
};
} // namespace

TEST_F(UserPresetsFileTest, AFileThatExistsButCannotBeReadIsNeverOverwritten)
{
    const std::string original = manyPresets(5000);
    struct Case
    {
        const char* what;
        Fault fault;
        int value;
    };
    const Case cases[] = {
        { "no permission to read it", Fault::cannotOpen, EACCES },
        { "held by another program", Fault::cannotOpen, EBUSY },
        { "a read error part-way", Fault::readFails, 4000 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        presettest::writeFile(userFile(), original);
        const int error = c.fault == Fault::readFails ? EIO : c.value;
        const std::string reason = strerror(error);
        std::unique_ptr<Rig> rig;
        {
            ScopedFault fault(c.fault, "*/Orvessa Presets.txt", c.value);
            rig = std::make_unique<Rig>();
            // Once more with the log captured (the processor set the log
            // level from its preferences).
            LogCapture log(2);
            rig->mgr.reloadUserPresets();
            EXPECT_TRUE(rig->userNames().empty());
            EXPECT_TRUE(contains(log.Lines(), "preset file " + userPath() + " cannot be read (" + reason + ")"));
            EXPECT_EQ(log.Levels(), std::vector<int> { 2 });
            log.Clear();

            rig->mgr.saveAsUserPreset("New");
            EXPECT_EQ(readFile(userFile()), original);
            EXPECT_TRUE(contains(log.Lines(), "preset file " + userPath() + " is not rewritten"));
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(namesOnDisk().size(), 5000u);
        EXPECT_FALSE(presettest::backupFile().exists());
        const std::string message = messageText();
        EXPECT_NE(message.find(userPath()), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        closeMessage();

        // Readable again: the next save starts from the file, so nothing of
        // it is lost and the preset that could not be saved comes along.
        rig->mgr.saveAsUserPreset("Later");
        const PresetsOnDisk disk = presetsOnDisk(userFile());
        EXPECT_TRUE(disk.complete);
        EXPECT_EQ(disk.names.size(), 5002u);
        if (disk.names.size() == 5002u)
        {
            EXPECT_EQ(disk.names[4999], "User 5000");
            EXPECT_EQ(disk.names[5000], "New");
            EXPECT_EQ(disk.names[5001], "Later");
        }
        EXPECT_EQ(rig->userNames().size(), 5002u);
    }
}

TEST_F(UserPresetsFileTest, AChangeThatCannotBeWrittenIsToldAndTheOldFileStays)
{
    const std::string original = presets({ "First", "Second", "Third" });
    const juce::File importFile = userFile().getSiblingFile("import.txt");
    struct Case
    {
        const char* what;
        std::function<void(Rig&)> change;
    };
    const Case cases[] = {
        { "Save As", [](Rig& r) { r.mgr.saveAsUserPreset("New"); } },
        { "Save",
          saveOverTheSecond },
        { "a rename in the user preset manager",
          [](Rig& r) {
              inPresetManager(r, [](PresetListEditor& list, PresetMgrComponent& content) {
                  list.listBox.selectRow(1);
                  renameSelectedTo(content, "Renamed");
              });
          } },
        { "a deletion in the user preset manager",
          [](Rig& r) {
              inPresetManager(r, [](PresetListEditor& list, PresetMgrComponent&) {
                  list.listBox.selectRow(0);
                  list.deleteSelected();
              });
          } },
        { "an import",
          [&importFile](Rig& r) {
              r.mgr.readPresetFile(importFile.getFullPathName());
              r.mgr.saveUserPresets();
          } },
    };
    presettest::writeFile(importFile, presets({ "Imported" }));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        presettest::writeFile(userFile(), original);
        Rig rig;
        {
            // The disk fills up while the new file is written.
            ScopedFault full(Fault::diskFull, "*/.Orvessa Presets_temp*.txt", 64);
            LogCapture log(2);
            c.change(rig);
            EXPECT_EQ(full.hits(), 1);
            EXPECT_TRUE(contains(log.Lines(), "error writing preset file " + userPath() + ": No space left on device"));
            EXPECT_EQ(log.Levels(), std::vector<int> { 2 });
        }
        EXPECT_EQ(readFile(userFile()), original);
        EXPECT_EQ(temporaryFiles().joinIntoString(", "), "");
        const std::string message = messageText();
        EXPECT_NE(message.find(userPath()), std::string::npos) << message;
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        closeMessage();
    }
    importFile.deleteFile();
}

TEST_F(UserPresetsFileTest, TheMessageWindowOpensWithoutANestedLoopAndClosesWithTheEditor)
{
    presettest::writeFile(userFile(), presets({ "First" }));
    auto rig = std::make_unique<Rig>();
    {
        ScopedFault full(Fault::diskFull, "*/.Orvessa Presets_temp*.txt", 0);
        rig->mgr.saveAsUserPreset("New");
    }
    // The save has returned with the window open: it runs no loop of its own.
    juce::AlertWindow* window = messageWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialogtest::topModal(), window);
    juce::Component::SafePointer<juce::Component> watch(window);
    rig.reset();
    EXPECT_EQ(watch.getComponent(), nullptr);
    EXPECT_TRUE(dialogtest::allClosed());
    guitest::pump(50);
    EXPECT_EQ(dialogtest::findWindow<juce::AlertWindow>(), nullptr);
}

TEST_F(UserPresetsFileTest, TheBackupIsWrittenLikeTheFileAndAFullDiskKeepsThePreviousOne)
{
    // About 15 KiB that the reader stops on near the end.
    const std::string damaged = manyPresets(175) + "preset name = \"Cut\", plug = Orvessa, version = 106, numparam = 8\n1 2\n";
    ASSERT_GT(damaged.size(), 15000u);
    presettest::writeFile(userFile(), damaged);
    const std::string previous = "the backup of an earlier damaged file\n";
    presettest::writeFile(presettest::backupFile(), previous);

    Rig rig;
    ASSERT_EQ(rig.userNames().size(), 175u);
    {
        // Room for 8 KiB of the new backup.
        ScopedFault full(Fault::diskFull, "*/.Orvessa Presets.txt_temp*.bak", 8192);
        LogCapture log(2);
        rig.mgr.saveAsUserPreset("New");
        EXPECT_EQ(full.hits(), 1);
        EXPECT_TRUE(contains(log.Lines(), "preset file " + userPath() + " is not rewritten"));
        EXPECT_TRUE(contains(log.Lines(), "No space left on device"));
        EXPECT_FALSE(contains(log.Lines(), "the old file is kept as"));
    }
    EXPECT_EQ(readFile(presettest::backupFile()), previous);
    EXPECT_EQ(readFile(userFile()), damaged);
    EXPECT_EQ(temporaryFiles().joinIntoString(", "), "");
    const std::string message = messageText();
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    closeMessage();

    // With room again the backup takes the damaged file whole, and the file
    // is rewritten.
    LogCapture log(2);
    rig.mgr.saveAsUserPreset("Later");
    EXPECT_EQ(readFile(presettest::backupFile()), damaged);
    EXPECT_TRUE(contains(log.Lines(), "the old file is kept as " + presettest::backupFile().getFullPathName().toStdString()));
    EXPECT_EQ(namesOnDisk().size(), 177u);
    EXPECT_EQ(temporaryFiles().joinIntoString(", "), "");
}

TEST_F(UserPresetsFileTest, AFileThatIsASymbolicLinkIsWrittenThroughIt)
{
    const juce::File elsewhere = userFile().getSiblingFile("elsewhere");
    const juce::File target = elsewhere.getChildFile("my presets.txt");
    presettest::writeFile(target, presets({ "Linked" }));
    // A relative link, as "ln -s elsewhere/..." makes it.
    ASSERT_TRUE(juce::File::createSymbolicLink(userFile(), "elsewhere/my presets.txt", true));
    ASSERT_TRUE(userFile().isSymbolicLink());

    Rig rig;
    ASSERT_EQ(rig.userNames(), std::vector<std::string> { "Linked" });
    rig.mgr.saveAsUserPreset("New");
    EXPECT_TRUE(userFile().isSymbolicLink());
    EXPECT_EQ(userFile().getLinkedTarget(), target);
    EXPECT_EQ(readFile(target), presets({ "Linked" }) + record("New", presettest::factoryValues(0)));
    EXPECT_TRUE(elsewhere.findChildFiles(juce::File::findFiles, false, "*_temp*").isEmpty());
    userFile().deleteFile();
    elsewhere.deleteRecursively();
}

TEST_F(UserPresetsFileTest, OnlyThisProductsStaleTemporaryFilesAreRemovedBeforeAWrite)
{
    presettest::writeFile(userFile(), presets({ "First" }));
    // What killed saves of the file and of its backup leave.
    const char* stale[] = { ".Orvessa Presets_temp1a2b3c4d.txt", ".Orvessa Presets_tempffffffff2.txt",
                            ".Orvessa Presets.txt_temp5e6f.bak" };
    // Files that only look like them.
    const char* others[] = { ".Orvessa Presets_temp.txt", ".Orvessa Presets_tempnothex.txt",
                             "Orvessa Presets_temp1a2b.txt", ".Other Presets_temp1a2b.txt",
                             ".Orvessa Presets_temp1a2b.txt.keep" };
    for (const char* name : stale)
        presettest::writeFile(userFile().getSiblingFile(name), "preset name = \"Half");
    for (const char* name : others)
        presettest::writeFile(userFile().getSiblingFile(name), "mine\n");

    Rig rig;
    rig.mgr.saveAsUserPreset("New");
    juce::StringArray left = temporaryFiles();
    left.sort(false);
    juce::StringArray want(others, 5);
    want.sort(false);
    EXPECT_EQ(left.joinIntoString(", "), want.joinIntoString(", "));
    EXPECT_EQ(namesOnDisk(), (std::vector<std::string> { "First", "New" }));
}

TEST_F(UserPresetsFileTest, AWriteStartsFromTheFileAsItIsNow)
{
    // "Another process" rewrites the file while this editor is open; each
    // change of this editor is then applied to what the file holds.
    const juce::File importFile = userFile().getSiblingFile("import.txt");
    presettest::writeFile(importFile, presets({ "Imported 1", "Imported 2" }));
    struct Case
    {
        const char* what;
        std::vector<std::string> before;     // the file when the editor opens
        std::vector<std::string> elsewhere;  // the file after the other process saved
        std::function<void(Rig&)> change;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        { "Save As while another process added a preset", { "A", "B" }, { "A", "B", "Theirs" },
          [](Rig& r) { r.mgr.saveAsUserPreset("Mine"); }, { "A", "B", "Mine", "Theirs" } },
        { "Save while another process renamed one and added one", { "A", "B" }, { "A2", "B", "Theirs" },
          saveOverTheSecond,
          { "A2", "B", "Theirs" } },
        { "the user preset manager while another process deleted one and added one",
          { "A", "B", "C", "D" }, { "B", "C", "D", "Theirs" },
          [](Rig& r) {
              inPresetManager(r, [](PresetListEditor& list, PresetMgrComponent& content) {
                  list.listBox.selectRow(2);
                  list.deleteSelected();  // C
                  list.listBox.selectRow(2);
                  list.moveSelectedUp();  // D above B
                  list.listBox.selectRow(2);
                  renameSelectedTo(content, "B renamed");
              });
          },
          { "D", "B renamed", "Theirs" } },
        { "an import while another process added a preset", { "A" }, { "A", "Theirs" },
          [&importFile](Rig& r) {
              r.mgr.readPresetFile(importFile.getFullPathName());
              r.mgr.saveUserPresets();
          },
          { "A", "Imported 1", "Imported 2", "Theirs" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        presettest::writeFile(userFile(), presets(c.before));
        Rig rig, otherEditor;
        // The other process keeps each preset's values; "A2" is "A" renamed.
        std::string elsewhere;
        for (const std::string& name : c.elsewhere)
        {
            const auto at = std::find(c.before.begin(), c.before.end(), name == "A2" ? "A" : name);
            const int k = at != c.before.end() ? (int) (at - c.before.begin()) + 1 : 50;
            elsewhere += record(name, own(k));
        }
        presettest::writeFile(userFile(), elsewhere);

        c.change(rig);
        EXPECT_EQ(namesOnDisk(), c.after);
        EXPECT_EQ(rig.userNames(), c.after);
        // The other editor of this process reads the merged file.
        EXPECT_TRUE(guitest::pumpUntil([&] { return otherEditor.userNames() == c.after; }));
        EXPECT_EQ(otherEditor.userNames(), c.after);
    }
    importFile.deleteFile();
}
