// The preferences dialog: its rows, the layout, OK writing every value back
// in its read (defaulted and limited) form, Cancel and the close button
// writing nothing, and a processor that goes while the dialog is open.

#include "editor/dialogs/KaPrefsDialog.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{
// Null when nothing is modal or the top window is of another class, so it serves to check both
// that the dialog is open and that it has gone.
KaPrefsDialog* openDialog()
{
    return dynamic_cast<KaPrefsDialog*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// Searches the direct children of the row and returns the first combo box, or null for a row
// without one.
juce::ComboBox* comboOf(juce::PropertyComponent& row)
{
    for (auto* child : row.getChildren())
        if (auto* combo = dynamic_cast<juce::ComboBox*>(child))
            return combo;
    return nullptr;
}

// Copies the stored properties into a sorted map, so two snapshots compare by content whatever
// order the keys were stored in.
std::map<juce::String, juce::String> storedKeys(OrvProcessor& p)
{
    std::map<juce::String, juce::String> keys;
    const auto& all = p.prefs->getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        keys[all.getAllKeys()[i]] = all.getAllValues()[i];
    return keys;
}

// Every test starts from a processor whose preferences file was deleted first, so keys found later
// were set by the test or written by the dialog.
struct PrefsDialogTest : testing::Test
{
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();
    std::optional<bool> closedWith;

    // A failed assertion here leaves open() alone, not the calling test.
    void open(bool withLogging)
    {
        ASSERT_TRUE(processor->showPreferences(withLogging, [this](bool ok) { closedWith = ok; }));
        ASSERT_NE(openDialog(), nullptr);
    }
    // Waits for the callback through the message loop, then checks that the dialog is no longer
    // modal.
    void finish()
    {
        ASSERT_TRUE(guitest::pumpUntil([this] { return closedWith.has_value(); }));
        EXPECT_EQ(openDialog(), nullptr);
    }
};
} // namespace

TEST_F(PrefsDialogTest, RowsAndLayout)
{
    for (bool withLogging : { false, true })
    {
        // The answer from the first pass would otherwise satisfy finish() before the second dialog
        // had closed.
        closedWith.reset();
        open(withLogging);
        KaPrefsDialog& dialog = *openDialog();
        EXPECT_EQ(dialog.getName(), "Preferences");
        EXPECT_TRUE(dialog.isAlwaysOnTop());
        std::vector<juce::String> names;
        for (auto* row : dialogtest::rowsOf(dialog))
            names.push_back(row->getName());
        std::vector<juce::String> want{ "Interface scale:", "Knob drag mode:", "Meter update time:",
                                        "Show knob value popups:" };
        if (withLogging)
            want.push_back("Logging:");
        EXPECT_EQ(names, want);

        KaPrefsComponent& content = *dialog.content;
        // The lowest 48 pixels are the button strip: 12 above, 24 of button, 12 below. Across, OK
        // ends at 296 + 80 = 376, leaving the same 24 margin that Cancel has on the left.
        const int h = content.getHeight() - 48;
        EXPECT_EQ(content.getWidth(), 400);
        EXPECT_GT(h, 0);
        EXPECT_EQ(content.okButton->getBounds(), juce::Rectangle<int>(296, h + 12, 80, 24));
        EXPECT_EQ(content.cancelButton->getBounds(), juce::Rectangle<int>(24, h + 12, 80, 24));
        EXPECT_EQ(content.okButton->getButtonText(), "OK");
        EXPECT_EQ(content.cancelButton->getButtonText(), "Cancel");
        content.cancelButton->triggerClick();
        finish();
        EXPECT_EQ(closedWith, false);
    }
}

TEST_F(PrefsDialogTest, OkWritesEveryValueInItsLimitedForm)
{
    // Out of range, not among the choices, or missing.
    processor->prefs->setValue("KnobDragMode", 7);
    processor->prefs->setValue("MeterUpdateMsec", 10);
    // Set although the dialog opens without its Logging row: the value is still limited, from 9 to
    // 5, and written back.
    processor->prefs->setValue("LogLevel", 9);
    open(false);
    {
        // The row pointers belong to the dialog, so this block ends before OK closes it.
        auto rows = dialogtest::rowsOf(*openDialog());
        // A value in range but not offered selects no choice.
        ASSERT_NE(comboOf(*rows[2]), nullptr);
        EXPECT_EQ(comboOf(*rows[2])->getSelectedId(), 0);  // 20 msec
        EXPECT_EQ(comboOf(*rows[1])->getText(), "Horizontal & Vertical");
        EXPECT_EQ(comboOf(*rows[0])->getText(), "100%");
    }
    openDialog()->content->okButton->triggerClick();
    finish();
    EXPECT_EQ(closedWith, true);
    // Drag mode 7 is limited to 3 and the meter time 10 to 20. Interface scale and value popups
    // were never set, so their defaults 100 and 1 are written.
    const std::map<juce::String, juce::String> want{
        { "InterfaceScale", "100" }, { "KnobDragMode", "3" }, { "MeterUpdateMsec", "20" },
        { "LogLevel", "5" },         { "ShowValuePopups", "1" },
    };
    EXPECT_EQ(storedKeys(*processor), want);
}

TEST_F(PrefsDialogTest, AValueNotOfferedIsWrittenBackAsItWas)
{
    // Both values are within range but not among the choices, so their combo boxes show no
    // selection and OK must keep 30 and 110 instead of replacing them.
    processor->prefs->setValue("MeterUpdateMsec", 30);
    processor->prefs->setValue("InterfaceScale", 110);
    open(true);
    auto rows = dialogtest::rowsOf(*openDialog());
    EXPECT_EQ(comboOf(*rows[0])->getSelectedId(), 0);
    EXPECT_EQ(comboOf(*rows[2])->getSelectedId(), 0);
    // A choice the user makes is what gets written.
    comboOf(*rows[1])->setText("Circular");
    // Row 4 exists because the dialog was opened with logging; "Info" is stored as 3.
    comboOf(*rows[4])->setText("Info");
    openDialog()->content->okButton->triggerClick();
    finish();
    const auto keys = storedKeys(*processor);
    EXPECT_EQ(keys.at("MeterUpdateMsec"), "30");
    EXPECT_EQ(keys.at("InterfaceScale"), "110");
    EXPECT_EQ(keys.at("KnobDragMode"), "0");
    EXPECT_EQ(keys.at("LogLevel"), "3");
}

TEST_F(PrefsDialogTest, CancelCloseButtonAndEscapeWriteNothing)
{
    // An out-of-range marker: OK would rewrite 7 as 3, so finding it unchanged shows that not even
    // the limiting was saved.
    processor->prefs->setValue("KnobDragMode", 7);
    const auto before = storedKeys(*processor);
    const std::function<void(KaPrefsDialog&)> ways[] = {
        [](KaPrefsDialog& d) { d.content->cancelButton->triggerClick(); },
        [](KaPrefsDialog& d) { d.closeButtonPressed(); },
        [](KaPrefsDialog& d) { static_cast<juce::Component&>(d).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
    };
    for (const auto& close : ways)
    {
        closedWith.reset();
        open(true);
        // Leaves an unsaved choice in the dialog, so each way of closing has something to discard.
        comboOf(*dialogtest::rowsOf(*openDialog())[1])->setText("Circular");
        close(*openDialog());
        finish();
        EXPECT_EQ(closedWith, false);
        EXPECT_EQ(storedKeys(*processor), before);
    }
}

TEST_F(PrefsDialogTest, AProcessorThatGoesClosesItsDialogWithoutItsCallback)
{
    open(true);
    // Turns null when the dialog is deleted, where a plain pointer would be left dangling.
    juce::Component::SafePointer<KaPrefsDialog> dialog(openDialog());
    processor.reset();
    EXPECT_EQ(dialog.getComponent(), nullptr);
    // Time for a stray callback to be delivered; none may come once the processor has gone.
    guitest::pump(50);
    EXPECT_FALSE(closedWith.has_value());
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(PrefsDialogTest, TheFrameworkFormHasNoValuePopupsRow)
{
    // The qualified name bypasses the override in OrvProcessor, so the base form opens without the
    // popups row.
    ASSERT_TRUE(processor->KaProcessor::showPreferences(false, [this](bool ok) { closedWith = ok; }));
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(dialogtest::rowsOf(*openDialog()).size(), 3u);
    openDialog()->content->okButton->triggerClick();
    finish();
    const auto keys = storedKeys(*processor);
    // Four keys from three rows: a value without a row is written too, as the log level is in the
    // product's form without logging.
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.count("ShowValuePopups"), 0u);
}
