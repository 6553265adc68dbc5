// What the menu bar opens: the Save As window, the file choosers of Import
// and Export (driven through a stand-in for the desktop's file dialog
// program) and the folder they open in, the About window, the user manual
// (through a stand-in for xdg-open), the preferences dialog and its way
// through the preferences file, the bar going while any of them is open, the
// message windows of a damaged or unreadable import and of a failed export,
// and the name fields of Save As and Rename, which hold no more than the file
// keeps.

#include "editor/dialogs/AboutDialog.h"
#include "editor/dialogs/KaPrefsDialog.h"
#include "editor/dialogs/PresetMgrWindow.h"
#include "editor/dialogs/RenameDialog.h"
#include "editor/dialogs/SaveAsDialog.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaProcessorConfig.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/framework/MenuBarRig.h"
#include "tests/support/FileFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

using menubartest::FakeDesktop;
using menubartest::Rig;
using menubartest::ScratchFolder;
using presettest::readFile;
using presettest::record;
using presettest::userFile;

namespace
{
std::vector<float> withDrive(float drive)
{
    std::vector<float> v = presettest::factoryValues(0);
    v[1] = drive;
    return v;
}

// The row counts from 0 and is bounds-checked by at(). A row without a combo box among its direct
// children gives null, which the caller here dereferences unchecked, so the index has to name a
// row that has one.
juce::ComboBox* comboOf(KaPrefsDialog& dialog, size_t row)
{
    for (auto* child : dialogtest::rowsOf(dialog).at(row)->getChildren())
        if (auto* combo = dynamic_cast<juce::ComboBox*>(child))
            return combo;
    return nullptr;
}

/** The keys of a preferences file as it stands on disk. */
std::map<juce::String, juce::String> keysOnDisk(const juce::File& file)
{
    std::map<juce::String, juce::String> keys;
    // A missing or malformed file parses to null and leaves the map empty, so a comparison with
    // the wanted keys fails instead of crashing.
    if (auto xml = juce::XmlDocument::parse(file))
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            keys[value->getStringAttribute("name")] = value->getStringAttribute("val");
    return keys;
}

/** JUCE's record of the held modifier keys, as its windows keep it from the
    key events they receive. */
struct HeldKeys
{
    explicit HeldKeys(juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
    // The record is global to the process. It is reset to no keys at all, not to what was held
    // before, so these guards must not be nested.
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// Takes no arguments and captures nothing, so an instantiation can stand directly as the isOpen
// entry of a case table.
template <typename W>
bool windowOpen()
{
    return dialogtest::findWindow<W>() != nullptr;
}

struct MenuBarWindowsTest : testing::Test
{
    // Cleared before as well as after, so that a file left behind by a run that broke off cannot
    // leak into this test.
    void SetUp() override { presettest::clearUserFiles(); }
    void TearDown() override
    {
        // Menus and windows go first and the files last, so that anything written while they close
        // is removed too.
        juce::PopupMenu::dismissAllActiveMenus();
        dialogtest::allClosed();
        presettest::clearUserFiles();
    }

    /** The menu's press: its button lit, as a click leaves it. */
    static void press(juce::Button& b) { b.setToggleState(true, juce::dontSendNotification); }
    // Runs the message loop until the button goes dark. False means the wait ended with the button
    // still lit, so callers assert on it before they look at results.
    static bool released(juce::Button& b)
    {
        return guitest::pumpUntil([&] { return !b.getToggleState(); });
    }
};
} // namespace

TEST_F(MenuBarWindowsTest, SaveAsStoresANewUserPresetOnceTheWindowHasClosed)
{
    struct Case
    {
        const char* what;
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        { "OK", "Crunchy", true },
        { "OK with no name", "", true },
        { "Cancel", "Never", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The clearing comes before the Rig because its preset list takes in the user file. The
        // other way round, the preset of the previous case would still be listed.
        presettest::clearUserFiles();
        Rig rig;
        // Parameter 1 is the value that withDrive() sets, so the state to be stored equals
        // withDrive(8.5f).
        rig.turn(1, 8.5f);
        press(rig.bar->presetButton);
        rig.bar->presetMenuCallback(KaPluginMenuBar::saveAsId);
        guitest::pump(10);
        // The cast gives null both when nothing is modal and when some other window is, so the
        // assertion covers both before the window is used.
        auto* window = dynamic_cast<SaveAsDialog*>(dialogtest::topModal());
        ASSERT_NE(window, nullptr);
        window->content->presetName->setText(c.name);
        // Nothing is stored while the window is open, and the button stays lit.
        EXPECT_TRUE(rig.userNames().empty());
        EXPECT_TRUE(rig.bar->presetButton.getToggleState());
        dialogtest::click(c.ok ? *window->content->okButton : *window->content->cancelButton);
        ASSERT_TRUE(released(rig.bar->presetButton));
        EXPECT_EQ(dialogtest::findWindow<SaveAsDialog>(), nullptr);
        if (!c.ok)
        {
            EXPECT_TRUE(rig.userNames().empty());
            EXPECT_FALSE(userFile().existsAsFile());
            continue;
        }
        EXPECT_EQ(rig.userNames(), (std::vector<std::string>{ c.name }));
        // The stored preset has become the current one. Index 10 means that ten entries, 0 to 9,
        // stand before it in the list.
        EXPECT_EQ(rig.list.current, 10);
        EXPECT_FALSE(rig.list.edited);
        EXPECT_EQ(readFile(userFile()), record(c.name, rig.plainValues()));
        // Called by hand so that the check of the shown name does not depend on when the timer
        // next fires.
        rig.bar->timerCallback();
        EXPECT_EQ(rig.shownName(), c.name);
        // A later Save stores the edits, unless the preset has no name.
        rig.turn(2, 3.0f);
        rig.bar->presetMenuCallback(KaPluginMenuBar::saveId);
        // With the name "Crunchy" the file now holds both turns, 8.5 for parameter 1 and 3.0 for
        // parameter 2. With the empty name the second save leaves the file alone, so it still
        // holds only the 8.5.
        EXPECT_EQ(readFile(userFile()), record(c.name, *c.name != '\0' ? rig.plainValues() : withDrive(8.5f)))
            << "after Save";
    }
}

TEST_F(MenuBarWindowsTest, ImportTakesTheChosenFilesPresetsAndRewritesTheUserFile)
{
    FakeDesktop desktop;
    ASSERT_TRUE(juce::FileChooser::isPlatformDialogAvailable());
    ScratchFolder scratch;
    const juce::File presets = scratch / "some presets.txt";
    // The foreign record stands between the two own ones, so an import that stopped at the first
    // foreign record would return only "Imported 1" and fail.
    presettest::writeFile(presets, record("Imported 1", withDrive(1.0f)) +
                                       record("Elsewhere", withDrive(2.0f), "Other") +
                                       record("Imported 2", withDrive(3.0f)));
    const juce::File nothing = scratch / "no presets.txt";
    presettest::writeFile(nothing, record("Elsewhere", withDrive(2.0f), "Other"));
    struct Case
    {
        const char* what;
        const juce::File* chosen;  // null: cancelled
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "cancelled", nullptr, {} },
        { "a file of other products' presets", &nothing, {} },
        { "a file with two of this product's presets", &presets, { "Imported 1", "Imported 2" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        Rig rig;
        press(rig.bar->presetButton);
        rig.bar->presetMenuCallback(KaPluginMenuBar::importId);
        // The whole argument list is compared, so a stray --save, which would turn this into a
        // save dialog, fails as well.
        EXPECT_EQ(desktop.dialogArgs(),
                  (std::vector<std::string>{ "--file-selection", "--title=Select file to open" }));
        EXPECT_TRUE(rig.bar->presetButton.getToggleState());
        if (c.chosen != nullptr)
            desktop.answer(*c.chosen);
        else
            desktop.cancel();
        ASSERT_TRUE(released(rig.bar->presetButton));
        EXPECT_EQ(rig.userNames(), c.names);
        // Rewritten whatever the file held; untouched on Cancel.
        EXPECT_EQ(userFile().existsAsFile(), c.chosen != nullptr);
        // The expected text is rebuilt from the list in its own order. Two imported presets give
        // two records one after the other; the file with none of this product's presets gives an
        // empty string, so the user file must then exist and be empty.
        std::string want;
        for (Preset* p : rig.list.getUserList())
            want += record(p->name, std::vector<float>(p->values, p->values + p->numparam));
        if (c.chosen != nullptr)
            EXPECT_EQ(readFile(userFile()), want);
    }
}

TEST_F(MenuBarWindowsTest, ExportWritesTheUserPresetsToTheChosenFile)
{
    FakeDesktop desktop;
    ASSERT_TRUE(juce::FileChooser::isPlatformDialogAvailable());
    ScratchFolder scratch;
    // Written once for both passes, since neither cancelling nor exporting changes the user file.
    menubartest::writeUserPresets(3);
    // Both passes share one target file, so the cancelled one has to come first: after an export
    // the file would exist and the check for its absence would fail.
    for (bool chosen : { false, true })
    {
        SCOPED_TRACE(chosen ? "chosen" : "cancelled");
        Rig rig;
        // The name has no extension, and the export must use it exactly as given.
        const juce::File target = scratch / "backup";
        press(rig.bar->presetButton);
        rig.bar->presetMenuCallback(KaPluginMenuBar::exportId);
        // Saving, with the dialog's own warning before an existing file is
        // replaced.
        EXPECT_EQ(desktop.dialogArgs(), (std::vector<std::string>{ "--file-selection", "--confirm-overwrite",
                                                                   "--title=Save file as", "--save" }));
        if (chosen)
            desktop.answer(target);
        else
            desktop.cancel();
        ASSERT_TRUE(released(rig.bar->presetButton));
        EXPECT_EQ(target.existsAsFile(), chosen);
        if (chosen)
            EXPECT_EQ(readFile(target), readFile(userFile()));
    }
}

TEST_F(MenuBarWindowsTest, TheFileChoosersOpenInTheDocumentsFolderThenWhereAFileWasLastChosen)
{
    FakeDesktop desktop;
    ASSERT_TRUE(juce::FileChooser::isPlatformDialogAvailable());
    const juce::String documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                       .getFullPathName();
    ASSERT_TRUE(juce::File(documents).createDirectory());

    // Opens the command's chooser, answers it (null: Cancel) and returns the
    // folder it opened in.
    auto choose = [&](Rig& rig, int command, const juce::File* answer) -> juce::String {
        press(rig.bar->presetButton);
        rig.bar->presetMenuCallback(command);
        EXPECT_FALSE(desktop.dialogArgs().empty());
        const juce::String folder = desktop.dialogFolder().getFullPathName();
        if (answer != nullptr)
            desktop.answer(*answer);
        else
            desktop.cancel();
        EXPECT_TRUE(released(rig.bar->presetButton));
        return folder;
    };
    auto rig = std::make_unique<Rig>();
    // The first time (after other tests of the run: once the folder they
    // chose from has gone) in the user's documents folder, not in the host's
    // working folder.
    EXPECT_EQ(choose(*rig, KaPluginMenuBar::importId, nullptr), documents);

    // Then where the last file was chosen, in either chooser.
    ScratchFolder first, second;
    const juce::File imported = first / "import.txt";
    presettest::writeFile(imported, record("Imported", withDrive(1.0f)));
    const juce::File exported = second / "export.txt";
    choose(*rig, KaPluginMenuBar::importId, &imported);
    EXPECT_EQ(choose(*rig, KaPluginMenuBar::exportId, &exported), first.folder.getFullPathName());
    EXPECT_TRUE(exported.existsAsFile());
    EXPECT_EQ(choose(*rig, KaPluginMenuBar::importId, nullptr), second.folder.getFullPathName());

    // Cancel leaves the folder, and it holds for every editor of the process.
    rig = std::make_unique<Rig>();
    EXPECT_EQ(choose(*rig, KaPluginMenuBar::exportId, nullptr), second.folder.getFullPathName());
    // A folder that has gone gives the documents folder again.
    ASSERT_TRUE(second.folder.deleteRecursively());
    EXPECT_EQ(choose(*rig, KaPluginMenuBar::importId, nullptr), documents);
}

TEST_F(MenuBarWindowsTest, TheToolsMenuReleasesItsButtonWhenItsCommandIsDone)
{
    Rig rig;
    // Dismissed, or an id the menu does not have.
    for (int id : { 0, 2, 3 })
    {
        press(rig.bar->toolsButton);
        rig.bar->toolsMenuCallback(id);
        // Checked without running the message loop, so the release has to happen inside the
        // callback itself.
        EXPECT_FALSE(rig.bar->toolsButton.getToggleState()) << id;
        EXPECT_EQ(dialogtest::topModal(), nullptr) << id;
    }
    // About: lit while the window is open.
    press(rig.bar->toolsButton);
    rig.bar->toolsMenuCallback(KaPluginMenuBar::aboutId);
    auto* about = dynamic_cast<AboutDialog*>(dialogtest::topModal());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->content->productLabel->getText().startsWith("Orvessa v1.06"));
    // Gives a premature release time to show before the button is checked.
    guitest::pump(20);
    EXPECT_TRUE(rig.bar->toolsButton.getToggleState());
    dialogtest::click(*about->content->okButton);
    EXPECT_TRUE(released(rig.bar->toolsButton));
    EXPECT_EQ(dialogtest::findWindow<AboutDialog>(), nullptr);

}

TEST_F(MenuBarWindowsTest, OpenUserManualStartsTheDesktopsViewerOnlyForAnExistingManual)
{
    ScratchFolder data;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", data.folder.getFullPathName().toStdString());
    // Points at a folder this test does not create, so a manual installed on the machine cannot be
    // found instead. Both variables are set before the Rig creates the processor whose config
    // looks up the path.
    env.set("XDG_DATA_DIRS", (data / "elsewhere").getFullPathName().toStdString());
    const juce::File productFolder = data.folder.getChildFile("Kavoro/Orvessa");
    ASSERT_TRUE(productFolder.createDirectory());
    FakeDesktop desktop;
    Rig rig;
    const juce::File manual = rig.processor->config->getManualFile();
    ASSERT_EQ(manual, productFolder.getChildFile("Orvessa Manual.pdf"));

    // Missing, then a folder of that name: nothing is started.
    press(rig.bar->toolsButton);
    rig.bar->toolsMenuCallback(KaPluginMenuBar::openManualId);
    EXPECT_FALSE(rig.bar->toolsButton.getToggleState());
    ASSERT_TRUE(manual.createDirectory());
    // Called directly, without the menu and its button, since only the start of the viewer matters
    // from here on.
    rig.bar->doOpenManual();
    ASSERT_TRUE(manual.deleteRecursively());
    // The manual: the viewer gets its path, and it is the only one started.
    ASSERT_TRUE(manual.replaceWithText("%PDF-1.4\n"));
    rig.bar->doOpenManual();
    ASSERT_TRUE(guitest::pumpUntil([&] { return !desktop.opened().empty(); }));
    // The extra time lets a viewer started late by either of the two earlier attempts show up,
    // which would make the list longer than one entry.
    guitest::pump(100);
    EXPECT_EQ(desktop.opened(), (std::vector<std::string>{ manual.getFullPathName().toStdString() }));
}

TEST_F(MenuBarWindowsTest, PreferencesShowTheLoggingRowOnlyWhileAltIsHeldAndOkAppliesThem)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys held;
        int rows;
        bool ok;
    };
    const Case cases[] = {
        { "OK", {}, 4, true },
        { "OK with Alt held", juce::ModifierKeys(juce::ModifierKeys::altModifier), 5, true },
        { "Cancel", {}, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.processor->prefs->setValue("KnobDragMode", 1);
        // Taken after the drag mode is set, so that Cancel is compared with the state the dialog
        // opened on.
        const auto keysBefore = rig.processor->prefs->getAllProperties();
        press(rig.bar->toolsButton);
        {
            // Alt is held only during the callback. The rows are counted after the guard has gone,
            // so the logging row has to be decided when the dialog opens.
            HeldKeys keys(c.held);
            rig.bar->toolsMenuCallback(KaPluginMenuBar::preferencesId);
        }
        auto* dialog = dynamic_cast<KaPrefsDialog*>(dialogtest::topModal());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogtest::rowsOf(*dialog).size(), (size_t) c.rows);
        EXPECT_EQ(dialogtest::rowsOf(*dialog).back()->getName(), c.rows == 5 ? "Logging:" : "Show knob value popups:");
        guitest::pump(20);
        EXPECT_TRUE(rig.bar->toolsButton.getToggleState());
        EXPECT_TRUE(rig.editor.dragModes.empty());
        dialogtest::click(c.ok ? *dialog->content->okButton : *dialog->content->cancelButton);
        ASSERT_TRUE(released(rig.bar->toolsButton));
        EXPECT_EQ(dialogtest::findWindow<KaPrefsDialog>(), nullptr);
        if (c.ok)
        {
            // A list of exactly one entry also shows that OK applies the preferences once, not
            // twice.
            EXPECT_EQ(rig.editor.dragModes, (std::vector<int32_t>{ 1 }));
            EXPECT_EQ(rig.editor.scales, (std::vector<int32_t>{ 100 }));
        }
        else
        {
            EXPECT_TRUE(rig.editor.dragModes.empty());
            EXPECT_EQ(rig.processor->prefs->getAllProperties(), keysBefore);
        }
    }
}

TEST_F(MenuBarWindowsTest, PreferencesGoThroughTheFileInTheirLimitedForm)
{
    // The log level is shared by the whole process, so it is put back after each step that may
    // change it; otherwise later tests would run at another level.
    const int32_t savedLevel = logLevel.load();
    const juce::File file = editortest::prefsFile();
    {
        Rig rig;
        // Three values lie outside their limits: 7 is cut to 3, the meter interval of 10 is raised
        // to 20 and the log level of 9 is cut to 5. The false for the popups is valid and must
        // pass unchanged.
        rig.processor->prefs->setValue("KnobDragMode", 7);
        rig.processor->prefs->setValue("MeterUpdateMsec", 10);
        rig.processor->prefs->setValue("LogLevel", 9);
        rig.processor->prefs->setValue("ShowValuePopups", false);
        rig.bar->doPrefs();
        auto* dialog = dynamic_cast<KaPrefsDialog*>(dialogtest::topModal());
        ASSERT_NE(dialog, nullptr);
        dialogtest::click(*dialog->content->okButton);
        // No button was lit here, so the wait is for the editor to receive the values instead.
        ASSERT_TRUE(guitest::pumpUntil([&] { return !rig.editor.dragModes.empty(); }));
        // What the editor was handed: the stored values, limited.
        EXPECT_EQ(rig.editor.dragModes, (std::vector<int32_t>{ 3 }));
        EXPECT_EQ(rig.editor.popups, (std::vector<bool>{ false }));
        EXPECT_EQ(rig.editor.scales, (std::vector<int32_t>{ 100 }));
        EXPECT_EQ(rig.editor.meterMsecs, (std::vector<int32_t>{ 20 }));
        EXPECT_EQ(logLevel.load(), 5);
        // Put back while the processor still lives. The file must nevertheless get 5, so what is
        // saved comes from the preferences and not from this variable.
        logLevel.store(savedLevel);
        // The processor saves its preferences when it goes.
    }
    // The whole map is compared, so an extra key fails too. The scale is listed although this test
    // never sets it, and false is stored as "0".
    const std::map<juce::String, juce::String> want{
        { "InterfaceScale", "100" }, { "KnobDragMode", "3" }, { "MeterUpdateMsec", "20" },
        { "LogLevel", "5" },         { "ShowValuePopups", "0" },
    };
    EXPECT_EQ(keysOnDisk(file), want);

    // A processor started on that file shows them and, after OK, keeps them.
    auto processor = std::make_unique<OrvProcessor>();
    processor->init();
    EXPECT_EQ(processor->getKnobDragModePref(), 3);
    EXPECT_EQ(processor->getMeterUpdateMsecPref(), 20);
    logLevel.store(savedLevel);
}

TEST_F(MenuBarWindowsTest, WhatTheBarOpenedClosesWithItWithoutItsEffect)
{
    ScratchFolder scratch;
    const juce::File importFile = scratch / "import.txt";
    presettest::writeFile(importFile, record("Imported", withDrive(1.0f)));
    const juce::File exportFile = scratch / "export.txt";
    FakeDesktop desktop;
    struct Case
    {
        const char* what;
        std::function<void(Rig&)> open;     // opens it and does what a user would do in it
        std::function<bool()> isOpen;
        const juce::File* answer;           // for a file chooser: the file it would give back
    };
    const Case cases[] = {
        { "the preset menu", [](Rig& r) { r.bar->doPresetButton(); },
          [] { return dialogtest::topModal() != nullptr; }, nullptr },
        { "the tools menu", [](Rig& r) { r.bar->doToolsButton(); },
          [] { return dialogtest::topModal() != nullptr; }, nullptr },
        { "Save As",
          [](Rig& r) {
              r.bar->presetMenuCallback(KaPluginMenuBar::saveAsId);
              // A cast to a reference throws if another kind of window is on top, so the case
              // cannot go on with the wrong one.
              dynamic_cast<SaveAsDialog&>(*dialogtest::topModal()).content->presetName->setText("Lost");
          },
          windowOpen<SaveAsDialog>, nullptr },
        { "About", [](Rig& r) { r.bar->toolsMenuCallback(KaPluginMenuBar::aboutId); },
          windowOpen<AboutDialog>, nullptr },
        { "the user preset manager",
          [](Rig& r) {
              r.bar->presetMenuCallback(KaPluginMenuBar::presetManagerId);
              PresetListEditor& list = *r.list.getPresetManagerWindow()->content.listEditor;
              // Row 0 is "User 1" of the three presets written for the case. Its deletion must
              // reach neither the list nor the file once the bar goes.
              list.listBox.selectRow(0);
              list.deleteSelected();
          },
          windowOpen<PresetMgrWindow>, nullptr },
        { "the preferences",
          [](Rig& r) {
              r.bar->toolsMenuCallback(KaPluginMenuBar::preferencesId);
              auto& dialog = dynamic_cast<KaPrefsDialog&>(*dialogtest::topModal());
              // A choice made but not confirmed with OK, which must show up neither in the
              // editor's records nor in the preferences.
              comboOf(dialog, 1)->setText("Circular");
          },
          windowOpen<KaPrefsDialog>, nullptr },
        { "the import chooser", [](Rig& r) { r.bar->presetMenuCallback(KaPluginMenuBar::importId); },
          [&desktop] { return desktop.dialogProcessAlive(); }, &importFile },
        { "the export chooser", [](Rig& r) { r.bar->presetMenuCallback(KaPluginMenuBar::exportId); },
          [&desktop] { return desktop.dialogProcessAlive(); }, &exportFile },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        // Drops what earlier cases recorded, so that old dialog arguments cannot satisfy the check
        // that this case started a chooser.
        desktop.forget();
        menubartest::writeUserPresets(3);
        const std::string before = readFile(userFile());
        Rig rig;
        // Moves the live values away from the loaded preset, so that a preset loaded by mistake
        // while the bar closes would show as a difference.
        rig.turn(1, 9.0f);
        const std::vector<float> live = rig.plainValues();
        const auto prefsBefore = rig.processor->prefs->getAllProperties();
        // Both buttons are lit because the cases open their windows from either menu.
        press(rig.bar->presetButton);
        press(rig.bar->toolsButton);
        // The bar goes at once, without running the message loop while a
        // menu is open: a menu closes itself when its process loses the
        // keyboard focus, which other test programs on the same display may
        // take.
        c.open(rig);
        if (c.answer != nullptr)
            ASSERT_FALSE(desktop.dialogArgs().empty());
        ASSERT_TRUE(c.isOpen());

        // Only the bar is destroyed. The rig's list, editor and processor live on, so the checks
        // below can still read them.
        rig.bar.reset();
        if (c.answer != nullptr)
        {
            // The dialog's process has been ended; had it lived on, its
            // answer would arrive now.
            EXPECT_TRUE(guitest::pumpUntil([&] { return !c.isOpen(); }));
            desktop.answer(*c.answer);
        }
        EXPECT_TRUE(dialogtest::allClosed());
        // Time for a delayed effect to arrive. Without it, the checks below could pass before a
        // late write or callback had run.
        guitest::pump(150);
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(readFile(userFile()), before);
        EXPECT_EQ(rig.userNames(), (std::vector<std::string>{ "User 1", "User 2", "User 3" }));
        EXPECT_FALSE(exportFile.existsAsFile());
        EXPECT_TRUE(presettest::sameValues(rig.plainValues(), live));
        EXPECT_TRUE(rig.editor.dragModes.empty());
        EXPECT_EQ(rig.processor->prefs->getAllProperties(), prefsBefore);
    }
}

TEST_F(MenuBarWindowsTest, ADamagedImportAndAFailedExportAreToldInAMessageWindow)
{
    FakeDesktop desktop;
    ScratchFolder scratch;
    // The third preset ends inside its values: reading stops at line 8.
    const juce::File damaged = scratch / "damaged.txt";
    presettest::writeFile(damaged, record("Imported 1", withDrive(1.0f)) + record("Imported 2", withDrive(2.0f)) +
                                       "preset name = \"Three\", plug = Orvessa, version = 106, numparam = 8\n1 2 3\n");
    const juce::File unreadable = scratch / "unreadable.txt";
    presettest::writeFile(unreadable, record("Never", withDrive(3.0f)));
    const juce::File exported = scratch / "export.txt";
    struct Case
    {
        const char* what;
        int command;
        const juce::File* chosen;
        filefaults::Fault fault;        // through the fault shim
        const char* faulty;             // the paths it meets
        int faultValue;
        std::vector<std::string> told;  // what the message names
        std::vector<std::string> names; // the user presets after
    };
    const Case cases[] = {
        { "a damaged import", KaPluginMenuBar::importId, &damaged, filefaults::Fault::cannotOpen, "", 0,
          { damaged.getFullPathName().toStdString(), "unexpected EOF, line 8", "2 presets" },
          { "User 1", "User 2", "User 3", "Imported 1", "Imported 2" } },
        { "an import that cannot be read", KaPluginMenuBar::importId, &unreadable, filefaults::Fault::cannotOpen,
          "*/unreadable.txt", EACCES, { unreadable.getFullPathName().toStdString(), "Permission denied" }, { "User 1", "User 2", "User 3" } },
        { "an export onto a full disk", KaPluginMenuBar::exportId, &exported, filefaults::Fault::diskFull,
          "*/.export_temp*.txt", 16, { exported.getFullPathName().toStdString(), "No space left on device" },
          { "User 1", "User 2", "User 3" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presettest::clearUserFiles();
        desktop.forget();
        menubartest::writeUserPresets(3);
        Rig rig;
        filefaults::ScopedFault fault(c.fault, c.faulty, c.faultValue);
        press(rig.bar->presetButton);
        rig.bar->presetMenuCallback(c.command);
        ASSERT_FALSE(desktop.dialogArgs().empty());
        desktop.answer(*c.chosen);
        ASSERT_TRUE(released(rig.bar->presetButton));
        EXPECT_TRUE(guitest::pumpUntil([] { return windowOpen<juce::AlertWindow>(); }, 2000));
        EXPECT_EQ(rig.userNames(), c.names);
        EXPECT_FALSE(exported.existsAsFile());
        auto* message = dialogtest::findWindow<juce::AlertWindow>();
        if (message == nullptr)
            continue;
        for (const std::string& part : c.told)
            EXPECT_NE(dialogtest::messageOf(*message).toStdString().find(part), std::string::npos) << dialogtest::messageOf(*message);
        dialogtest::click(dialogtest::firstButtonOf(*message));
        EXPECT_TRUE(guitest::pumpUntil([] { return !windowOpen<juce::AlertWindow>(); }));
    }
}

TEST_F(MenuBarWindowsTest, TheSaveAsAndRenameFieldsHoldNoMoreThanTheFileKeeps)
{
    // The header line of a preset of this product leaves 66 bytes for its
    // name; the fields count the UTF-8 bytes of what is typed or pasted and
    // never keep part of a character.
    ASSERT_EQ(PresetNameRoom(productDescriptor.name, productDescriptor.version, productDescriptor.numParams), 66);
    const juce::String e = juce::String::fromUTF8("\xc3\xa9");     // 2 bytes
    const juce::String euro = juce::String::fromUTF8("\xe2\x82\xac"); // 3 bytes
    const auto times = [](const juce::String& s, int n) { return juce::String::repeatedString(s, n); };
    struct Case
    {
        const char* what;
        juce::String typed;
        juce::String kept;
    };
    const Case cases[] = {
        { "70 ASCII letters", juce::String::repeatedString("a", 70), juce::String::repeatedString("a", 66) },
        { "34 two-byte letters", times(e, 34), times(e, 33) },
        { "a letter and 33 two-byte letters", "a" + times(e, 33), "a" + times(e, 32) },
        { "23 three-byte signs", times(euro, 23), times(euro, 22) },
    };
    menubartest::writeUserPresets(1);
    Rig rig;
    for (bool rename : { false, true })
    {
        SCOPED_TRACE(rename ? "Rename" : "Save As");
        press(rig.bar->presetButton);
        if (rename)
        {
            rig.bar->presetMenuCallback(KaPluginMenuBar::presetManagerId);
            PresetMgrWindow* manager = rig.list.getPresetManagerWindow();
            ASSERT_NE(manager, nullptr);
            manager->content.listEditor->listBox.selectRow(0);
            dialogtest::click(*manager->content.renameButton);
        }
        else
        {
            rig.bar->presetMenuCallback(KaPluginMenuBar::saveAsId);
            guitest::pump(10);
        }
        SaveAsPresetComponent* content = nullptr;
        if (auto* w = dynamic_cast<RenameDialog*>(dialogtest::topModal()))
            content = w->content;
        else if (auto* w = dynamic_cast<SaveAsDialog*>(dialogtest::topModal()))
            content = w->content;
        ASSERT_NE(content, nullptr);
        juce::TextEditor& field = *content->presetName;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Pasted at once, and typed a character at a time.
            field.setText({});
            field.insertTextAtCaret(c.typed);
            EXPECT_EQ(field.getText(), c.kept);
            field.setText({});
            for (int i = 0; i < c.typed.length(); ++i)
                field.insertTextAtCaret(c.typed.substring(i, i + 1));
            EXPECT_EQ(field.getText(), c.kept);
        }
        // What replaces a selection has the selection's room.
        field.selectAll();
        field.insertTextAtCaret(times(euro, 22));
        EXPECT_EQ(field.getText(), times(euro, 22));
        dialogtest::click(*content->cancelButton);
        if (rename)
            dialogtest::click(*rig.list.getPresetManagerWindow()->content.cancelButton);
        ASSERT_TRUE(dialogtest::allClosed());
        ASSERT_TRUE(released(rig.bar->presetButton));
    }
}
