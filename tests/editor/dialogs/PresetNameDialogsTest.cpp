// The Save As and Rename windows: their content, how each way of closing
// answers, the answer arriving after the window has gone, and an owner that
// goes while the window is open.

#include "editor/dialogs/RenameDialog.h"
#include "editor/dialogs/SaveAsDialog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using dialogtest::topModal;

namespace
{
// What the callback of a name window received, and the state of the windows at that moment.
struct Answer
{
    bool entered;
    juce::String name;
    bool windowGone; // no name window was left when the answer came
};

// Looks for both kinds, so the same recorder serves the Save As and the Rename tests.
bool nameWindowOpen()
{
    return dialogtest::findWindow<SaveAsDialog>() != nullptr || dialogtest::findWindow<RenameDialog>() != nullptr;
}

// The owner is a bare component, which is all the windows need in order to be opened and to be
// closed along with it. The answer stays empty until a callback has run.
struct PresetNameDialogTest : testing::Test
{
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    std::optional<Answer> answer;

    std::function<void(bool, const juce::String&)> recorder()
    {
        // The windows are looked for inside the callback, because the order of closing and
        // answering can be seen only there. The callback writes to the fixture, so TearDown closes
        // what is open before the fixture goes.
        return [this](bool entered, const juce::String& name) { answer = Answer { entered, name, !nameWindowOpen() }; };
    }

    SaveAsPresetComponent* openSaveAs()
    {
        // Gives null when the window on top is not a Save As window. The content is for use only
        // while its window is open, so tests call this again for each new window.
        SaveAsDialog::launch(owner.get(), recorder());
        guitest::pump(10);
        auto* dialog = dynamic_cast<SaveAsDialog*>(topModal());
        return dialog != nullptr ? dialog->content : nullptr;
    }

    // The Rename window has the same kind of content as Save As, so the tests drive both through
    // the same members.
    SaveAsPresetComponent* openRename(const juce::String& name)
    {
        RenameDialog::launch(owner.get(), name, recorder());
        // The window is up before anything is typed: the editor's text
        // settles on the message loop first, as it does before a user types.
        guitest::pump(10);
        auto* dialog = dynamic_cast<RenameDialog*>(topModal());
        return dialog != nullptr ? dialog->content : nullptr;
    }

    void TearDown() override
    {
        // The owner goes first and takes an open window with it. A test may already have destroyed
        // it, in which case this does nothing.
        owner.reset();
        dialogtest::allClosed();
    }
};
} // namespace

TEST_F(PresetNameDialogTest, SaveAsWindowAndContent)
{
    SaveAsPresetComponent* content = openSaveAs();
    ASSERT_NE(content, nullptr);
    auto* window = dynamic_cast<SaveAsDialog*>(topModal());
    EXPECT_EQ(window->getName(), "Save As");
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->getWantsKeyboardFocus());
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFFF0FFFF));
    EXPECT_EQ(content->getWidth(), 408);
    EXPECT_EQ(content->getHeight(), 104);
    EXPECT_EQ(content->nameLabel->getText(), "Preset Name:");
    // The row fills the width between margins of 16: the label ends at 112, the editor starts 8
    // further on at 120 and ends at 392, which is 408 - 16. The OK button ends at 392 too (288 +
    // 104).
    EXPECT_EQ(content->nameLabel->getBounds(), juce::Rectangle<int>(16, 16, 96, 24));
    EXPECT_EQ(content->presetName->getBounds(), juce::Rectangle<int>(120, 16, 272, 24));
    EXPECT_EQ(content->cancelButton->getButtonText(), "Cancel");
    EXPECT_EQ(content->okButton->getButtonText(), "OK");
    EXPECT_EQ(content->okButton->getBounds(), juce::Rectangle<int>(288, 64, 104, 24));
    EXPECT_EQ(content->getPresetName(), "");
    EXPECT_FALSE(answer.has_value()); // nothing is answered while it is open
}

TEST_F(PresetNameDialogTest, EveryWayOfClosingAnswersAfterTheWindowHasGone)
{
    struct Case
    {
        const char* what;
        const char* typed; // null: nothing typed
        // Each way of closing starts from the content and finds the window through its top-level
        // component where it needs it.
        std::function<void(SaveAsPresetComponent&)> close;
        bool entered;
        const char* name;
    };
    // Both ways of accepting hand over the text exactly as typed, so an empty name counts as
    // entered and outer spaces stay. The ways of cancelling answer false with an empty name,
    // although "Forget it" was typed.
    const Case cases[] = {
        { "OK with nothing typed", nullptr, [](SaveAsPresetComponent& c) { dialogtest::click(*c.okButton); }, true, "" },
        { "OK", "My Tone", [](SaveAsPresetComponent& c) { dialogtest::click(*c.okButton); }, true, "My Tone" },
        { "Return in the editor", " padded  ",
          [](SaveAsPresetComponent& c) { c.presetName->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
          true, " padded  " },
        { "Cancel", "Forget it", [](SaveAsPresetComponent& c) { dialogtest::click(*c.cancelButton); }, false, "" },
        { "the close button", "Forget it",
          [](SaveAsPresetComponent& c) {
              dynamic_cast<juce::DocumentWindow*>(c.getTopLevelComponent())->closeButtonPressed();
          },
          false, "" },
        { "Escape to the window", "Forget it",
          [](SaveAsPresetComponent& c) {
              c.getTopLevelComponent()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
          },
          false, "" },
    };
    for (const Case& c : cases)
    {
        // An answer left from the case before would end the wait below at once.
        answer.reset();
        SaveAsPresetComponent* content = openSaveAs();
        ASSERT_NE(content, nullptr) << c.what;
        if (c.typed != nullptr)
            content->presetName->insertTextAtCaret(c.typed);
        c.close(*content);
        // The answer comes through the message loop after the window has closed, so content must
        // not be used from here on.
        ASSERT_TRUE(guitest::pumpUntil([this] { return answer.has_value(); })) << c.what;
        EXPECT_EQ(answer->entered, c.entered) << c.what;
        EXPECT_EQ(answer->name, c.name) << c.what;
        EXPECT_TRUE(answer->windowGone) << c.what;
        EXPECT_EQ(topModal(), nullptr) << c.what;
    }
}

TEST_F(PresetNameDialogTest, RenameStartsWithTheNameAllSelected)
{
    SaveAsPresetComponent* content = openRename("Warm Vocals");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(topModal()->getName(), "Rename");
    EXPECT_EQ(content->getPresetName(), "Warm Vocals");
    // The whole name has to be selected from the start; the second half of this test relies on it.
    EXPECT_EQ(content->presetName->getHighlightedText(), "Warm Vocals");
    // OK without a change still counts as entered and answers the old name.
    dialogtest::click(*content->okButton);
    ASSERT_TRUE(guitest::pumpUntil([this] { return answer.has_value(); }));
    EXPECT_TRUE(answer->entered);
    EXPECT_EQ(answer->name, "Warm Vocals");

    // Typing replaces the selected name; Return acts as OK.
    answer.reset();
    // A new window has a new content; the pointer from the first one is no longer valid.
    content = openRename("Warm Vocals");
    ASSERT_NE(content, nullptr);
    // Inserting replaces the selection. If the name were not selected, "Cold" would be added to
    // "Warm Vocals" instead of taking its place.
    content->presetName->insertTextAtCaret("Cold");
    content->presetName->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(guitest::pumpUntil([this] { return answer.has_value(); }));
    EXPECT_EQ(answer->name, "Cold");
}

TEST_F(PresetNameDialogTest, AWindowGoesWithItsOwnerAndAnswersNothing)
{
    for (bool rename : { false, true })
    {
        answer.reset();
        // The pass before destroyed its owner, so each pass needs a new one.
        owner = std::make_unique<juce::Component>();
        ASSERT_NE(rename ? openRename("x") : openSaveAs(), nullptr);
        owner.reset();
        // Checked before the message loop runs again: the window closes as part of the owner's
        // destruction, not some time after it.
        EXPECT_FALSE(nameWindowOpen());
        EXPECT_TRUE(dialogtest::allClosed());
        // A result that was only delayed would arrive here; the answer must still be empty
        // afterwards.
        guitest::pump(20);
        EXPECT_FALSE(answer.has_value());
    }
}
