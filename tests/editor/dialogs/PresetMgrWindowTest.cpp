// The user preset manager window, opened from the preset list: its layout,
// the list editor's rename, delete and move operations with their edge
// cases, OK adopting the result (and saving the file) after the window has
// closed, Cancel and the close button changing nothing, and an editor that
// closes while the window (or its Rename window) is open.

#include "editor/dialogs/PresetMgrWindow.h"
#include "editor/dialogs/RenameDialog.h"
#include "plugin/framework/KaPresetChangeMgr.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/presets/PresetRig.h"

#include <gtest/gtest.h>

#include <optional>

using presettest::Rig;

namespace
{
// Values that no factory preset holds (Drive k + 0.5), so that a name refresh
// finds no other preset for them.
std::vector<float> own(int k)
{
    std::vector<float> v = presettest::factoryValues(0);
    // Only element 1 differs from factory preset 0: own(1), own(2) and own(3) hold 1.5, 2.5 and
    // 3.5 there. A record can therefore still be recognised by its values after it has been
    // renamed or moved.
    v[1] = (float) k + 0.5f;
    return v;
}

// Counts the change messages of one broadcaster. It is registered from construction to destruction
// and keeps a plain pointer, so it has to be destroyed before the broadcaster. As a local of a
// test body it is, because the rig lives until TearDown.
struct ChangeEar : juce::ChangeListener
{
    explicit ChangeEar(juce::ChangeBroadcaster* b) : broadcaster(b) { broadcaster->addChangeListener(this); }
    ~ChangeEar() override { broadcaster->removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
    juce::ChangeBroadcaster* broadcaster;
    int messages = 0;
};

// Each test starts with three user presets on disk and a rig that has loaded them. The helpers
// work on the open window through the rig's list, and the close callback leaves its result in the
// fixture.
struct PresetMgrWindowTest : testing::Test
{
    // Held by pointer so that a test can destroy the whole editor while a window is open, and
    // build another one.
    std::unique_ptr<Rig> rig;
    // Empty until the close callback has run, which keeps "no answer" apart from the answer false.
    std::optional<bool> closedWith;
    bool windowGoneAtClose = false;

    void SetUp() override
    {
        // Files left by an earlier run are removed first, and the new file is written before the
        // rig is built, because the rig must already show the three names right after its
        // construction.
        presettest::clearUserFiles();
        presettest::writeFile(presettest::userFile(), presettest::record("First", own(1)) +
                                                          presettest::record("Second", own(2)) +
                                                          presettest::record("Third", own(3)));
        rig = std::make_unique<Rig>();
        ASSERT_EQ(rig->userNames(), (std::vector<std::string> { "First", "Second", "Third" }));
    }

    void TearDown() override
    {
        // The rig goes first, since destroying it also closes any window a test left open; the
        // user files are removed last.
        rig.reset();
        dialogtest::allClosed();
        presettest::clearUserFiles();
    }

    PresetMgrWindow* open()
    {
        // Returns with the window open; the callback runs later, from the message loop. It looks
        // for the window at that very moment, because a check made after the wait could not tell
        // whether the window had gone before or after the call.
        rig->list.runPresetManager([this](bool ok) {
            closedWith = ok;
            windowGoneAtClose = dialogtest::findWindow<PresetMgrWindow>() == nullptr;
        });
        return rig->list.getPresetManagerWindow();
    }

    // Both helpers ask the list for the window on each call, so they follow a reopened window.
    // They need an open one: after closing, getPresetManagerWindow() is null.
    PresetListEditor& editor() { return *rig->list.getPresetManagerWindow()->content.listEditor; }
    PresetMgrComponent& content() { return rig->list.getPresetManagerWindow()->content; }

    std::vector<std::string> rows()
    {
        // Reads the working list inside the window, in row order. rig->userNames() gives the list
        // outside it, which stays as it was until OK.
        std::vector<std::string> names;
        for (Preset* p : editor().getPresetList())
            names.emplace_back(p->name);
        return names;
    }

    // Gives -1 when no row is selected.
    int selected() { return editor().listBox.getSelectedRow(0); }

    void select(int row) { editor().listBox.selectRow(row); }

    /** Renames the selected row through the Rename window. */
    void renameTo(const juce::String& name)
    {
        // A row must be selected, or no Rename window opens and the assertion below fails. An
        // ASSERT here leaves only this helper, not the test that called it.
        dialogtest::click(*content().renameButton);
        auto* rename = dynamic_cast<RenameDialog*>(dialogtest::topModal());
        ASSERT_NE(rename, nullptr);
        rename->content->presetName->setText(name);
        dialogtest::click(*rename->content->okButton);
        // The new name is applied from the message loop, so the helper waits for the window to go
        // and then pumps a little longer before the caller looks at the rows.
        ASSERT_TRUE(guitest::pumpUntil([] { return dialogtest::findWindow<RenameDialog>() == nullptr; }));
        guitest::pump(10);
    }

    void finish()
    {
        // Waits for the callback, then checks that the window was already gone when it ran and
        // that the list no longer points to it.
        ASSERT_TRUE(guitest::pumpUntil([this] { return closedWith.has_value(); }));
        EXPECT_TRUE(windowGoneAtClose);
        EXPECT_EQ(rig->list.getPresetManagerWindow(), nullptr);
    }
};
} // namespace

TEST_F(PresetMgrWindowTest, WindowAndLayout)
{
    PresetMgrWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialogtest::topModal(), window);
    EXPECT_EQ(window->getName(), "Preset Manager");
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_EQ(window->getX(), (int) ((float) window->getParentWidth() * 0.25f));
    EXPECT_EQ(window->getY(), (int) ((float) window->getParentHeight() * 0.25f));
    EXPECT_EQ(content().getWidth(), 352);
    EXPECT_EQ(content().getHeight(), 408);
    // The list editor has a margin of 16 on both sides (16 + 320 + 16 = 352). The list box is
    // inset by 4 within it: 320 - 8 = 312 wide and 288 - 8 = 280 high.
    EXPECT_EQ(content().listEditor->getBounds(), juce::Rectangle<int>(16, 16, 320, 288));
    EXPECT_EQ(editor().listBox.getBounds(), juce::Rectangle<int>(4, 4, 312, 280));
    struct Row
    {
        juce::TextButton* button;
        const char* name;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    // The buttons are 72 wide and 8 apart, so the upper row starts at 16, 96, 176 and 256. Cancel
    // and OK stand below the first and the last of them, and end 16 above the bottom: 368 + 24 +
    // 16 = 408.
    const Row buttons[] = {
        { content().renameButton.get(), "renameButton", "Rename", { 16, 320, 72, 24 } },
        { content().deleteButton.get(), "deleteButton", "Delete", { 96, 320, 72, 24 } },
        { content().upButton.get(), "upButton", "Move Up", { 176, 320, 72, 24 } },
        { content().downButton.get(), "downButton", "Move Dn", { 256, 320, 72, 24 } },
        { content().cancelButton.get(), "cancelButton", "Cancel", { 16, 368, 72, 24 } },
        { content().okButton.get(), "okButton", "OK", { 256, 368, 72, 24 } },
    };
    for (const Row& r : buttons)
    {
        EXPECT_EQ(r.button->getName(), r.name);
        EXPECT_EQ(r.button->getButtonText(), r.text);
        EXPECT_EQ(r.button->getBounds(), r.bounds) << r.name;
    }
    EXPECT_EQ(rows(), (std::vector<std::string> { "First", "Second", "Third" }));
    // Copies: the list's own records are not the window's.
    EXPECT_NE(editor().getPresetList()[0], rig->list.getUserList()[0]);
}

// One window serves the whole test. Each block starts from the rows and the selection that the
// block before it left, so blocks can't be reordered or removed on their own.
TEST_F(PresetMgrWindowTest, ListOperationsAndTheirEdges)
{
    ASSERT_NE(open(), nullptr);
    const std::vector<std::string> all { "First", "Second", "Third" };

    // No row selected: every operation does nothing (and opens nothing).
    for (juce::TextButton* b : { content().renameButton.get(), content().deleteButton.get(),
                                 content().upButton.get(), content().downButton.get() })
        dialogtest::click(*b);
    EXPECT_EQ(rows(), all);
    EXPECT_EQ(dialogtest::topModal(), rig->list.getPresetManagerWindow());

    // Up on the first row and down on the last do nothing.
    select(0);
    dialogtest::click(*content().upButton);
    EXPECT_EQ(rows(), all);
    EXPECT_EQ(selected(), 0);
    select(2);
    dialogtest::click(*content().downButton);
    EXPECT_EQ(rows(), all);

    // Moves carry the selection along.
    dialogtest::click(*content().upButton);
    EXPECT_EQ(rows(), (std::vector<std::string> { "First", "Third", "Second" }));
    EXPECT_EQ(selected(), 1);
    // The selection moved from row 2 to row 1 with its record; row 2 must not have stayed selected
    // as well.
    EXPECT_EQ(editor().listBox.getNumSelectedRows(), 1);
    select(0);
    dialogtest::click(*content().downButton);
    EXPECT_EQ(rows(), (std::vector<std::string> { "Third", "First", "Second" }));
    EXPECT_EQ(selected(), 1);

    // Rename, to an empty name as well.
    renameTo("Renamed");
    // Row 1 is still selected after the move down, so the new name lands on the record that was
    // "First".
    EXPECT_EQ(rows(), (std::vector<std::string> { "Third", "Renamed", "Second" }));
    renameTo("");
    EXPECT_EQ(rows(), (std::vector<std::string> { "Third", "", "Second" }));

    // A double click renames its row; Cancel in the Rename window keeps it.
    select(0);
    // The model's handler is called directly with a made-up event; the row to rename comes from
    // its first argument.
    editor().itemModel.listBoxItemDoubleClicked(0, dialogtest::doubleClickOn(editor().listBox));
    auto* rename = dynamic_cast<RenameDialog*>(dialogtest::topModal());
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->content->getPresetName(), "Third");
    rename->content->presetName->setText("Not this");
    dialogtest::click(*rename->content->cancelButton);
    ASSERT_TRUE(guitest::pumpUntil([] { return dialogtest::findWindow<RenameDialog>() == nullptr; }));
    EXPECT_EQ(rows(), (std::vector<std::string> { "Third", "", "Second" }));

    // Deleting the first row keeps row 0 selected, now on the next record;
    // deleting the last selects the new last; the Delete key deletes too.
    select(0);
    dialogtest::click(*content().deleteButton);
    EXPECT_EQ(rows(), (std::vector<std::string> { "", "Second" }));
    EXPECT_EQ(selected(), 0);
    select(1);
    editor().listBox.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(rows(), (std::vector<std::string> { "" }));
    EXPECT_EQ(selected(), 0);
    dialogtest::click(*content().deleteButton);
    EXPECT_TRUE(rows().empty());
    // With the last record gone there is no row left to select, which the list box reports as -1.
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(editor().itemModel.getNumRows(), 0);
}

// When two rows shrink to one, the new last row is also the first, so a selection that jumped to
// the top would look right. With three rows the expected row is 1, which tells the two apart.
TEST_F(PresetMgrWindowTest, DeletingTheLastOfThreeSelectsTheNewLast)
{
    ASSERT_NE(open(), nullptr);
    select(2);
    dialogtest::click(*content().deleteButton);
    EXPECT_EQ(rows(), (std::vector<std::string> { "First", "Second" }));
    EXPECT_EQ(selected(), 1);
}

TEST_F(PresetMgrWindowTest, OkAdoptsNamesOrderAndDeletionsAfterTheWindowClosedAndSaves)
{
    // With three user presets ending at 12, "First" is 10 and "Second" is 11.
    rig->list.current = 12; // "Third", the last user preset
    rig->list.PutCurPreset();
    ChangeEar ear(rig->processor->presetChangeMgr);
    ASSERT_NE(open(), nullptr);
    // The edits run in this order: deleting row 2 leaves First, Second; row 1 becomes "Second
    // renamed"; moving it up gives Second renamed, First.
    select(2);
    dialogtest::click(*content().deleteButton); // the current one
    select(1);
    renameTo("Second renamed");
    dialogtest::click(*content().upButton);
    // Nothing has changed yet outside the window.
    EXPECT_EQ(rig->userNames(), (std::vector<std::string> { "First", "Second", "Third" }));
    dialogtest::click(*content().okButton);
    finish();

    EXPECT_EQ(closedWith, true);
    EXPECT_EQ(rig->userNames(), (std::vector<std::string> { "Second renamed", "First" }));
    // Two user presets remain, at 10 and 11. The old current index 12 no longer exists, so it has
    // to come down by one.
    EXPECT_EQ(rig->list.current, 11); // moved to the new last
    // The values must travel with their record: own(2) now comes first, under the new name, and
    // own(1) second.
    EXPECT_EQ(presettest::readFile(presettest::userFile()),
              presettest::record("Second renamed", own(2)) +
                  presettest::record("First", own(1)));
    // A change broadcaster delivers its messages through the message loop, so the count is waited
    // for.
    ASSERT_TRUE(guitest::pumpUntil([&] { return ear.messages == 1; }));
    EXPECT_EQ(rig->shownName(), "Third*"); // the live values are still the deleted preset's
}

TEST_F(PresetMgrWindowTest, CancelAndTheCloseButtonChangeNothing)
{
    const std::string file = presettest::readFile(presettest::userFile());
    rig->list.current = 11;
    rig->list.PutCurPreset();
    // Kept to compare the address later: the list must still hold the same record, not an equal
    // copy put in its place.
    const Preset* firstRecord = rig->list.getUserList()[0];
    for (bool closeButton : { false, true })
    {
        // Without this the second pass would find the first pass's answer, and finish() would not
        // wait for the new one.
        closedWith.reset();
        ASSERT_NE(open(), nullptr);
        select(0);
        renameTo("Gone?");
        select(1);
        dialogtest::click(*content().deleteButton);
        if (closeButton)
            rig->list.getPresetManagerWindow()->closeButtonPressed();
        else
            dialogtest::click(*content().cancelButton);
        finish();
        EXPECT_EQ(closedWith, false);
        EXPECT_EQ(rig->userNames(), (std::vector<std::string> { "First", "Second", "Third" }));
        EXPECT_EQ(rig->list.getUserList()[0], firstRecord);
        EXPECT_EQ(rig->list.current, 11);
        EXPECT_EQ(presettest::readFile(presettest::userFile()), file);
        EXPECT_FALSE(rig->mgr.ignoreNextChange);
    }
}

TEST_F(PresetMgrWindowTest, ClosingTheEditorClosesTheWindowsAndRunsNothing)
{
    const std::string file = presettest::readFile(presettest::userFile());
    // The manager alone, and the manager with its Rename window on top.
    for (bool withRename : { false, true })
    {
        closedWith.reset();
        // The first pass destroys the rig that SetUp made, so the second needs a new one. It loads
        // the same user file, which the first pass must have left untouched.
        if (rig == nullptr)
            rig = std::make_unique<Rig>();
        ASSERT_NE(open(), nullptr);
        select(0);
        if (withRename)
        {
            dialogtest::click(*content().renameButton);
            ASSERT_NE(dynamic_cast<RenameDialog*>(dialogtest::topModal()), nullptr);
        }
        rig.reset();
        EXPECT_EQ(dialogtest::findWindow<PresetMgrWindow>(), nullptr);
        EXPECT_EQ(dialogtest::findWindow<RenameDialog>(), nullptr);
        EXPECT_TRUE(dialogtest::allClosed());
        // Gives a result still waiting in the message loop the chance to arrive, so that the empty
        // closedWith below means something.
        guitest::pump(20);
        EXPECT_FALSE(closedWith.has_value());
        EXPECT_EQ(presettest::readFile(presettest::userFile()), file);
    }
}

TEST_F(PresetMgrWindowTest, AWindowClosedByItsListRunsNothingAndItsLateResultLeavesTheNextWindowOpen)
{
    const std::string file = presettest::readFile(presettest::userFile());
    ASSERT_NE(open(), nullptr);
    select(0);
    // Makes the first window's rows differ from the user list. The three names seen in the second
    // window then prove that it started from a fresh copy.
    dialogtest::click(*content().deleteButton);
    // Closed as Cancel would, and a new window opened before the first
    // one's modal result has been delivered.
    rig->list.closePresetManager();
    // Checked before the message loop has run: the window goes at once, and only its result is
    // late.
    EXPECT_EQ(dialogtest::findWindow<PresetMgrWindow>(), nullptr);
    std::optional<bool> secondClosedWith;
    rig->list.runPresetManager([&](bool ok) { secondClosedWith = ok; });
    guitest::pump(50);
    EXPECT_NE(rig->list.getPresetManagerWindow(), nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string> { "First", "Second", "Third" }));
    EXPECT_FALSE(closedWith.has_value());
    EXPECT_FALSE(secondClosedWith.has_value());
    EXPECT_EQ(rig->userNames(), (std::vector<std::string> { "First", "Second", "Third" }));
    EXPECT_EQ(presettest::readFile(presettest::userFile()), file);
    // The second window must still work after the late result, and its answer must reach its own
    // callback alone.
    dialogtest::click(*content().okButton);
    ASSERT_TRUE(guitest::pumpUntil([&] { return secondClosedWith.has_value(); }));
    EXPECT_EQ(secondClosedWith, true);
    EXPECT_FALSE(closedWith.has_value());
}
