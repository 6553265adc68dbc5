// The menu bar's buttons and its preset menu: the layout, every button's
// command with its log line and toggles, previous and next with their wrap,
// the preset menu's items, ids, ticks and enabled states (also for a user
// list longer than the preset id range), the menu shown and chosen from
// without a nested loop, Save, and the preset name refresh.

#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/framework/MenuBarRig.h"
#include "tests/support/LogCapture.h"

#include "editor/dialogs/SaveAsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using menubartest::Rig;
using presettest::sameValues;

namespace
{
// One menu item, copied out for comparing. subMenu is not owned and is null for an item that opens
// no submenu.
struct Entry
{
    int id;
    std::string text;
    bool enabled;
    bool ticked;
    bool separator;
    const juce::PopupMenu* subMenu;
};

/** The entries of menu; their submenus live as long as menu does. */
std::vector<Entry> entriesOf(const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // The iterator stays on one level by default, so the items of a submenu are not mixed in; they
    // are read by a second call on subMenu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back({ item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked, item.isSeparator,
                            item.subMenu.get() });
    }
    return entries;
}

// Takes the count from the preset itself, because a user preset's record may hold more values than
// the processor has parameters.
std::vector<float> presetValues(Rig& rig, int32_t index)
{
    const Preset* p = rig.list.getPreset(index);
    return std::vector<float>(p->values, p->values + p->numparam);
}

/** Log lines of the menu bar (tag first). */
std::vector<std::string> barLines(LogCapture& log, std::vector<int>* levels = nullptr)
{
    // Keeps the lines starting with the bar's tag and cuts off its 16 characters, the space
    // included. Lines and levels are matched by index. Levels are appended, so the caller passes
    // an empty vector.
    std::vector<std::string> lines;
    const std::vector<std::string> all = log.Lines();
    const std::vector<int> allLevels = log.Levels();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind("KaPluginMenuBar ", 0) == 0)
        {
            lines.push_back(all[i].substr(16));
            if (levels != nullptr)
                levels->push_back(allLevels[i]);
        }
    return lines;
}

/** The bar's lines without those of its name refresh. */
std::vector<std::string> commandLines(LogCapture& log)
{
    // The bar's timer may refresh the name whenever the message loop runs, so its lines turn up at
    // moments a test cannot predict. Without them the commands can be compared exactly.
    std::vector<std::string> lines = barLines(log);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("preset name changing", 0) == 0; }),
                lines.end());
    return lines;
}

/** Presses the item of an open menu window whose text is text, as a screen
    reader would (JUCE's accessibility press: the item is highlighted and
    triggered, or its submenu shown). */
bool pressMenuItem(juce::Component& menuWindow, const juce::String& text)
{
    // Searches depth first, since the items may lie several components below the window. The title
    // has to match in full, so "Save" does not hit "Save As...". False means that no item has the
    // text or that the item found refused the press.
    for (auto* child : menuWindow.getChildren())
    {
        auto* handler = child->getAccessibilityHandler();
        if (handler != nullptr && handler->getTitle() == text)
            return handler->getActions().invoke(juce::AccessibilityActionType::press);
        if (pressMenuItem(*child, text))
            return true;
    }
    return false;
}

// User presets are kept in files that all these tests share, so they are cleared before and after
// each one. Menus and dialogs left open by a test are dealt with before the files go.
struct MenuBarTest : testing::Test
{
    void SetUp() override { presettest::clearUserFiles(); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dialogtest::allClosed();
        presettest::clearUserFiles();
    }
};
} // namespace

TEST_F(MenuBarTest, ItemsFollowTheLayoutTableAndBankAStartsLit)
{
    Rig rig;
    KaPluginMenuBar& bar = *rig.bar;
    struct Row
    {
        const char* file;
        juce::Component* item;
        juce::Rectangle<int> bounds;
    };
    // The rows stand in the order of menuBarLayout, and the loop compares the two by index. Row 6
    // is the preset name, a text without an image, so its file name is empty and its frame count
    // 0.
    const Row rows[numMenuBarItems] = {
        { "Kavoro_STANDARDS_TB_BYPASS.png", &bar.bypassButton, { 4, 7, 52, 20 } },
        { "Kavoro_STANDARDS_TB_UNDO.png", &bar.undoButton, { 54, 7, 52, 20 } },
        { "Kavoro_STANDARDS_TB_COPY.png", &bar.copyButton, { 104, 7, 52, 20 } },
        { "Kavoro_STANDARDS_TB_CACHE_A.png", &bar.bankAButton, { 154, 7, 20, 20 } },
        { "Kavoro_STANDARDS_TB_CACHE_B.png", &bar.bankBButton, { 174, 7, 20, 20 } },
        { "Kavoro_STANDARDS_TB_PREVIOUS.png", &bar.leftArrowButton, { 194, 7, 20, 20 } },
        { "", &bar.presetNameText, { 215, 10, 174, 16 } },
        { "Kavoro_STANDARDS_TB_NEXT.png", &bar.rightArrowButton, { 390, 7, 20, 20 } },
        { "Kavoro_STANDARDS_TB_PRESET_2st.png", &bar.presetButton, { 410, 7, 52, 20 } },
        { "Kavoro_STANDARDS_TB_TOOLS_2st.png", &bar.toolsButton, { 460, 7, 52, 20 } },
    };
    // Counts buttons, not items. The name text takes no strip, so from the next arrow on, the
    // strip index is one behind the row index.
    int strip = 0;
    for (int i = 0; i < numMenuBarItems; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(menuBarLayout[i].imageFile, rows[i].file);
        EXPECT_EQ(menuBarLayout[i].numFrames, i == 6 ? 0 : 4);
        EXPECT_EQ(rows[i].item->getBounds(), rows[i].bounds);
        // Children in the table's order.
        EXPECT_EQ(bar.getChildComponent(i), rows[i].item);
        if (auto* button = dynamic_cast<KaImageButton*>(rows[i].item))
        {
            EXPECT_EQ(button->getStrip(), &bar.strips[strip++]);
            EXPECT_TRUE(button->getClickingTogglesState());
            // Rows 8 and 9, preset and tools, act on the press because they open menus; the other
            // buttons act on release.
            EXPECT_EQ(button->getTriggeredOnMouseDown(), i >= 8);
            // Row 3 is bank A, the one button lit in a new bar.
            EXPECT_EQ(button->getToggleState(), i == 3);
        }
    }
    EXPECT_EQ(bar.getName(), "");
}

TEST_F(MenuBarTest, BypassIsLitWhileEnableIsZero)
{
    Rig rig;
    LogCapture log(5, kaDecorTag);
    editortest::ParameterEar ear(rig.processor->getParameterAt(0));
    dialogtest::click(rig.bar->bypassButton);
    EXPECT_TRUE(rig.bar->bypassButton.getToggleState());
    // The button and the parameter run opposite ways: lit means that parameter 0 is at 0.
    EXPECT_EQ(rig.plain(0), 0.0f);
    dialogtest::click(rig.bar->bypassButton);
    EXPECT_FALSE(rig.bar->bypassButton.getToggleState());
    EXPECT_EQ(rig.plain(0), 1.0f);
    // The host heard both; no preset change came with them.
    EXPECT_EQ(ear.values, (std::vector<float>{ 0.0f, 1.0f }));
    EXPECT_EQ(commandLines(log), (std::vector<std::string>{ "doBypassButton", "doBypassButton" }));
    std::vector<int> levels;
    barLines(log, &levels);
    // Includes the lines of the name refresh: whatever the bar logged here is at level 3.
    EXPECT_EQ(levels, std::vector<int>(levels.size(), 3));
}

TEST_F(MenuBarTest, OneBankButtonIsAlwaysLitAndOnlyTheOtherSwitches)
{
    Rig rig;
    // Gives bank A a Drive value that differs from bank B's 5.0, so a switch shows in the
    // parameter. It comes before the ear, which therefore does not count it.
    rig.turn(1, 7.0f);
    LogCapture log(5, kaDecorTag);
    editortest::ParameterEar drive(rig.processor->getParameterAt(1));
    struct Step
    {
        const char* what;
        // A pointer to member lets the table name a button before it is applied to this test's
        // bar.
        KaImageButton KaPluginMenuBar::*button;
        int32_t activeBank;
        float drive;
        size_t driveMessages;  // what the host has heard of Drive so far
    };
    // A click toggles the button by itself, so clicking the lit one would put it out; the bar has
    // to light it again. Such a click reloads nothing either: the host count stays at 0 for "A
    // again" and at 1 for "B again".
    const Step steps[] = {
        { "A again", &KaPluginMenuBar::bankAButton, 0, 7.0f, 0 },
        { "B", &KaPluginMenuBar::bankBButton, 1, 5.0f, 1 },
        { "B again", &KaPluginMenuBar::bankBButton, 1, 5.0f, 1 },
        { "A", &KaPluginMenuBar::bankAButton, 0, 7.0f, 2 },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        dialogtest::click(rig.bar.get()->*s.button);
        rig.tick();
        EXPECT_EQ(rig.mgr.activeBank, s.activeBank);
        EXPECT_EQ(rig.bar->bankAButton.getToggleState(), s.activeBank == 0);
        EXPECT_EQ(rig.bar->bankBButton.getToggleState(), s.activeBank == 1);
        EXPECT_NEAR(rig.plain(1), s.drive, 1e-4f);
        EXPECT_EQ(drive.values.size(), s.driveMessages);
    }
    EXPECT_EQ(commandLines(log),
              (std::vector<std::string>{ "doBankAButton", "doBankBButton", "doBankBButton", "doBankAButton" }));
}

TEST_F(MenuBarTest, UndoTwiceReturnsToTheChosenPreset)
{
    Rig rig;
    rig.turn(1, 7.5f);
    const std::vector<float> edited = rig.plainValues();
    ASSERT_EQ(rig.shownName(), "Default*");
    rig.choose(3);
    // Calling the timer by hand refreshes the name at once, without waiting for the real timer.
    rig.bar->timerCallback();
    ASSERT_TRUE(sameValues(rig.plainValues(), presettest::factoryValues(3)));
    const std::string chosenName = productDescriptor.factoryPresets[3].name;
    EXPECT_EQ(rig.shownName(), chosenName);

    LogCapture log(5, kaDecorTag);
    // Undo exchanges the present state with the one before it: the first click brings back the
    // edited values with their starred name, the second returns to preset 3.
    dialogtest::click(rig.bar->undoButton);
    rig.bar->timerCallback();
    EXPECT_TRUE(sameValues(rig.plainValues(), edited));
    EXPECT_EQ(rig.shownName(), "Default*");
    // Undo is a single action, but the click has toggled its button on, so the handler must
    // release it.
    EXPECT_FALSE(rig.bar->undoButton.getToggleState());

    dialogtest::click(rig.bar->undoButton);
    rig.bar->timerCallback();
    EXPECT_TRUE(sameValues(rig.plainValues(), presettest::factoryValues(3)));
    EXPECT_EQ(rig.shownName(), chosenName);
    EXPECT_FALSE(rig.bar->undoButton.getToggleState());
    const auto lines = log.Lines();
    // Counted over the full log and not with commandLines, because the second line comes from the
    // preset manager under another tag.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "KaPluginMenuBar doUndoButton"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "KaPresetMgr Undo"), 2);
}

TEST_F(MenuBarTest, CopyThenSwitchKeepsTheValues)
{
    Rig rig;
    rig.turn(1, 8.0f);
    rig.turn(3, -4.0f);
    const std::vector<float> live = rig.plainValues();
    editortest::ParameterEar drive(rig.processor->getParameterAt(1));
    LogCapture log(5, kaDecorTag);
    dialogtest::click(rig.bar->copyButton);
    EXPECT_FALSE(rig.bar->copyButton.getToggleState());
    // Copy writes to the other bank and leaves the live parameters alone, so the host hears
    // nothing.
    EXPECT_TRUE(drive.values.empty());
    // Were both pointers the same bank, the comparison below would prove nothing, as it would
    // match the live bank with itself.
    ASSERT_NE(rig.mgr.bankB, rig.mgr.bankA);
    EXPECT_TRUE(sameValues(std::vector<float>(rig.mgr.bankB->values, rig.mgr.bankB->values + 8), live));

    dialogtest::click(rig.bar->bankBButton);
    EXPECT_EQ(rig.mgr.activeBank, 1);
    EXPECT_TRUE(sameValues(rig.plainValues(), live));
    EXPECT_EQ(commandLines(log), (std::vector<std::string>{ "doCopyButton", "doBankBButton" }));
}

TEST_F(MenuBarTest, PreviousAndNextWrapAround)
{
    struct Case
    {
        int users;
        int32_t start;
        bool next;
        int32_t want;
    };
    // Ten factory presets take 0 to 9 and user presets follow from 10, so the last index is 9
    // without user presets and 12 with three. Previous from 0 goes to that last index and next
    // from it to 0. The rows with 9 and 10 cross the border between the two lists.
    const Case cases[] = {
        { 0, 0, false, 9 },  { 0, 9, true, 0 },   { 0, 4, true, 5 },   { 0, 4, false, 3 },
        { 3, 0, false, 12 }, { 3, 12, true, 0 },  { 3, 9, true, 10 },  { 3, 10, false, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.users << " user presets, from " << c.start
                                        << (c.next ? " next" : " previous"));
        // Files of the case before would change the count. The new ones are written before the Rig
        // is built, so that its list has them.
        presettest::clearUserFiles();
        if (c.users > 0)
            menubartest::writeUserPresets(c.users);
        Rig rig;
        // Moves the index without loading that preset, so the values checked below come from the
        // button's step alone.
        rig.list.current = c.start;
        LogCapture log(5, kaDecorTag);
        KaImageButton& button = c.next ? rig.bar->rightArrowButton : rig.bar->leftArrowButton;
        dialogtest::click(button);
        EXPECT_EQ(rig.list.current, c.want);
        EXPECT_TRUE(sameValues(rig.plainValues(), presetValues(rig, c.want)));
        EXPECT_FALSE(button.getToggleState());
        // Only the first line is compared, as loading the preset may add others after it.
        EXPECT_EQ(commandLines(log)[0], c.next ? "doRightArrowButton" : "doLeftArrowButton");
    }
}

TEST_F(MenuBarTest, PresetMenuItemsIdsTicksAndEnabledStates)
{
    menubartest::writeUserPresets(3);
    struct Case
    {
        const char* what;
        int32_t chosen;
        bool editBefore;  // live values changed before the choice
        bool editAfter;   // and after it
        int32_t tick;     // -1: none
        bool save;
    };
    // A preset is ticked only while the live values carry no edits, and Save needs both a user
    // preset and edits. That is why the edited factory preset has neither a tick nor Save.
    const Case cases[] = {
        { "a factory preset", 2, false, false, 2, false },
        { "a factory preset, edited", 2, false, true, -1, false },
        { "a user preset", 11, false, false, 11, false },
        { "a user preset, edited", 11, false, true, -1, true },
        // Loading keeps the edited flag of the edits before it.
        { "a user preset loaded after edits", 12, true, false, -1, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        if (c.editBefore)
            rig.turn(2, 3.0f);
        rig.choose(c.chosen);
        if (c.editAfter)
            rig.turn(2, 3.0f);
        // Kept in a variable because the entries point into its submenus; a temporary would be
        // gone before they are read.
        const juce::PopupMenu menu = rig.bar->buildPresetMenu();
        const std::vector<Entry> top = entriesOf(menu);
        ASSERT_EQ(top.size(), 7u);
        const char* texts[] = { "Factory", "User", "Save As...", "Save", "Import...", "Export...",
                                "User Preset Manager" };
        // The two submenu headings have id 0, since they cannot be chosen. The commands start at
        // 1000, above the ten factory ids.
        const int ids[] = { 0, 0, 1000, 1001, 1002, 1003, 1004 };
        for (size_t i = 0; i < top.size(); ++i)
        {
            EXPECT_EQ(top[i].text, texts[i]);
            EXPECT_EQ(top[i].id, ids[i]);
            EXPECT_FALSE(top[i].separator);
            EXPECT_FALSE(top[i].ticked);
            // Save is the one top-level entry whose state differs between the cases; with three
            // user presets on file the manager is on throughout.
            EXPECT_EQ(top[i].enabled, i == 3 ? c.save : true) << texts[i];
            EXPECT_EQ(top[i].subMenu != nullptr, i < 2);
        }
        const std::vector<Entry> factory = entriesOf(*top[0].subMenu);
        ASSERT_EQ(factory.size(), 10u);
        for (int i = 0; i < 10; ++i)
        {
            // The id is the index plus 1, because JUCE reports 0 for a menu closed without a
            // choice.
            EXPECT_EQ(factory[i].id, i + 1);
            EXPECT_EQ(factory[i].text, productDescriptor.factoryPresets[i].name);
            EXPECT_TRUE(factory[i].enabled);
            EXPECT_EQ(factory[i].ticked, i == c.tick) << i;
        }
        const std::vector<Entry> user = entriesOf(*top[1].subMenu);
        ASSERT_EQ(user.size(), 3u);
        for (int u = 0; u < 3; ++u)
        {
            // User ids count on from the whole list's index, not from the user list's: the first
            // user preset has index 10 and id base + 11.
            EXPECT_EQ(user[u].id, KaPluginMenuBar::userPresetIdBase + 10 + u + 1);
            EXPECT_EQ(user[u].text, "User " + std::to_string(u + 1));
            EXPECT_TRUE(user[u].enabled);
            EXPECT_EQ(user[u].ticked, 10 + u == c.tick) << u;
        }
    }
}

TEST_F(MenuBarTest, WithoutUserPresetsTheUserMenuIsEmptyAndSaveAndTheManagerAreOff)
{
    Rig rig;
    // The edit rules out one reason for Save being off; what remains is that the current preset is
    // a factory one.
    rig.turn(1, 9.0f);
    const juce::PopupMenu menu = rig.bar->buildPresetMenu();
    const std::vector<Entry> top = entriesOf(menu);
    ASSERT_EQ(top.size(), 7u);
    // The submenu is still there, just without items, so the top level keeps its seven entries and
    // their positions.
    EXPECT_TRUE(entriesOf(*top[1].subMenu).empty());
    EXPECT_FALSE(top[3].enabled);
    EXPECT_FALSE(top[6].enabled);
}

TEST_F(MenuBarTest, ChoosingAPresetAppliesItAndUndoBringsTheValuesBack)
{
    Rig rig;
    rig.choose(4);
    // Edits made after the choice, so that choosing the same preset again has something to
    // overwrite and Undo something to bring back.
    rig.turn(5, 6.0f);
    const std::vector<float> edited = rig.plainValues();
    // Chosen again while it is current: applied all the same.
    rig.choose(4);
    EXPECT_TRUE(sameValues(rig.plainValues(), presettest::factoryValues(4)));
    rig.bar->doUndoButton();
    EXPECT_TRUE(sameValues(rig.plainValues(), edited));
}

TEST_F(MenuBarTest, EveryOneOf1200UserPresetsHasItsOwnIdAboveTheCommands)
{
    // Enough presets to reach past the command ids: numbered simply by index plus 1, they would
    // run up to 1210 and collide with 1000 to 1004.
    menubartest::writeUserPresets(1200);
    Rig rig;
    ASSERT_EQ(rig.list.getUserList().size(), 1200);
    const juce::PopupMenu menu = rig.bar->buildPresetMenu();
    const std::vector<Entry> top = entriesOf(menu);
    const std::vector<Entry> user = entriesOf(*top[1].subMenu);
    ASSERT_EQ(user.size(), 1200u);
    // A set drops duplicates, so its size equals the number of items only when no id is used
    // twice. The headings' id 0 is left out, as both share it.
    std::set<int> ids;
    for (const Entry& e : entriesOf(*top[0].subMenu))
        ids.insert(e.id);
    for (const Entry& e : top)
        if (e.id != 0)
            ids.insert(e.id);
    for (const Entry& e : user)
    {
        EXPECT_GT(e.id, KaPluginMenuBar::presetManagerId);
        ids.insert(e.id);
    }
    // Ten factory presets, five commands and 1200 user presets make 1215 different ids.
    EXPECT_EQ(ids.size(), 10u + 5u + 1200u);

    // Every item selects its own preset.
    for (size_t u = 0; u < user.size(); ++u)
    {
        rig.bar->presetMenuCallback(user[u].id);
        // Asserted and not just expected, so a wrong mapping stops at the first preset instead of
        // reporting up to 1200 failures.
        ASSERT_EQ(rig.list.current, 10 + (int32_t) u);
        ASSERT_EQ(std::string(rig.mgr.getActiveBankName()), user[u].text);
    }
    EXPECT_TRUE(sameValues(rig.plainValues(), presetValues(rig, 1209)));

    // The commands still do what they say.
    rig.bar->presetMenuCallback(KaPluginMenuBar::saveAsId);
    // The dialog is left open on purpose; TearDown sees to it. Opening it does not move the
    // current preset.
    EXPECT_NE(dynamic_cast<SaveAsDialog*>(dialogtest::topModal()), nullptr);
    EXPECT_EQ(rig.list.current, 1209);
}

TEST_F(MenuBarTest, TheShownMenuActsOnlyAfterItHasClosed)
{
    menubartest::writeUserPresets(1200);
    Rig rig;
    LogCapture log(5, kaDecorTag);
    // The press opens the menu and returns: nothing is chosen yet. (The
    // items are pressed at once, without running the message loop while
    // the menu is open: a menu closes itself when its process loses the
    // keyboard focus, which other test programs on the same display may
    // take.)
    rig.bar->presetButton.setToggleState(true, juce::dontSendNotification);
    // Called directly and not through a click, so the button had to be lit by hand above. Its
    // release is what the test later waits for.
    rig.bar->doPresetButton();
    juce::Component* menu = dialogtest::topModal();
    ASSERT_NE(menu, nullptr);
    // The single line shows that the call came back before any choice: presetMenuCallback has not
    // logged yet.
    EXPECT_EQ(commandLines(log), (std::vector<std::string>{ "doPresetButton" }));

    // The last of 1200 user presets, from the "User" submenu.
    ASSERT_TRUE(pressMenuItem(*menu, "User"));
    // A submenu opens as a modal window of its own, on top of its parent, so it is the new top
    // one.
    juce::Component* userMenu = dialogtest::topModal();
    ASSERT_NE(userMenu, menu);
    ASSERT_TRUE(pressMenuItem(*userMenu, "User 1200"));
    // The choice arrives through the message loop after the menu closes. The button goes out at
    // the end of that, so the checks below wait for it.
    ASSERT_TRUE(guitest::pumpUntil([&] { return !rig.bar->presetButton.getToggleState(); }));
    EXPECT_EQ(rig.list.current, 1209);
    EXPECT_EQ(std::string(rig.mgr.getActiveBankName()), "User 1200");
    // The last preset has index 1209, and its id is 10000 + 1209 + 1 = 11210.
    EXPECT_EQ(commandLines(log), (std::vector<std::string>{ "doPresetButton", "presetMenuCallback 11210" }));
    EXPECT_TRUE(dialogtest::allClosed());

    // A command: its window comes once the menu has gone, and the button
    // stays lit until the preset is stored.
    rig.bar->presetButton.setToggleState(true, juce::dontSendNotification);
    rig.bar->doPresetButton();
    ASSERT_NE(dialogtest::topModal(), nullptr);
    ASSERT_TRUE(pressMenuItem(*dialogtest::topModal(), "Save As..."));
    SaveAsDialog* window = nullptr;
    // The cast is null as long as the menu or nothing is on top, so the wait ends only when the
    // dialog itself is there, with window pointing to it.
    ASSERT_TRUE(guitest::pumpUntil([&] { return (window = dynamic_cast<SaveAsDialog*>(dialogtest::topModal())); }))
        << testing::PrintToString(commandLines(log));
    // One modal component, the dialog: the menu is no longer open beneath it.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_TRUE(rig.bar->presetButton.getToggleState());
    window->content->presetName->setText("Hot");
    dialogtest::click(*window->content->okButton);
    ASSERT_TRUE(guitest::pumpUntil([&] { return !rig.bar->presetButton.getToggleState(); }));
    EXPECT_EQ(rig.userNames().back(), "Hot");
    // The new preset is added after the 1200 others, at index 10 + 1200, and becomes the current
    // one.
    EXPECT_EQ(rig.list.current, 1210);
    EXPECT_TRUE(dialogtest::allClosed());
}

TEST_F(MenuBarTest, ADismissedMenuOnlyReleasesItsButton)
{
    Rig rig;
    rig.turn(1, 6.5f);
    const std::vector<float> live = rig.plainValues();
    for (bool tools : { false, true })
    {
        SCOPED_TRACE(tools ? "tools" : "preset");
        // The cast gives both arms the same type, so the reference binds to the real button and
        // not to a temporary.
        KaImageButton& button = tools ? rig.bar->toolsButton : (KaImageButton&) rig.bar->presetButton;
        LogCapture log(5, kaDecorTag);
        // The press toggles the button on and opens the menu; Escape as
        // soon as it shows (see above on the keyboard focus).
        button.triggerClick();
        // triggerClick only posts the click, so the menu appears once the message loop has run.
        ASSERT_TRUE(guitest::pumpUntil([] { return dialogtest::topModal() != nullptr; }));
        EXPECT_TRUE(button.getToggleState());
        // Handed straight to the menu, so the key arrives even if the window does not hold the
        // keyboard focus.
        dialogtest::topModal()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(guitest::pumpUntil([&] { return !button.getToggleState(); }));
        EXPECT_TRUE(dialogtest::allClosed());
        EXPECT_TRUE(sameValues(rig.plainValues(), live));
        EXPECT_EQ(rig.list.current, 0);
        EXPECT_EQ(commandLines(log)[0], tools ? "doToolsButton" : "doPresetButton");
        // Result 0, no choice, still reaches the preset callback, which has to release the button
        // and do nothing else.
        if (!tools)
            EXPECT_EQ(commandLines(log).back(), "presetMenuCallback 0");
    }
}

TEST_F(MenuBarTest, SaveStoresOnlyAnEditedUserPresetWithAName)
{
    // User presets "First", "" (no name) and "Third".
    const std::vector<float> defaults = presettest::factoryValues(0);
    // The order in the file sets the indices: "First" is 10, the one without a name 11 and "Third"
    // 12.
    presettest::writeFile(presettest::userFile(), presettest::record("First", defaults) +
                                                      presettest::record("", defaults) +
                                                      presettest::record("Third", defaults));
    struct Case
    {
        const char* what;
        int32_t preset;
        bool stored;
    };
    // The case that stores comes last, because it changes the file that the others read.
    const Case cases[] = {
        { "a factory preset", 3, false },
        { "a user preset without a name", 11, false },
        { "a user preset", 12, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        const std::string before = presettest::readFile(presettest::userFile());
        rig.choose(c.preset);
        rig.turn(4, 7.25f);
        // All three presets are edited at this point, so a refusal can only come from the kind of
        // preset or its missing name.
        ASSERT_TRUE(rig.list.edited);
        const bool enabled = entriesOf(rig.bar->buildPresetMenu())[3].enabled;
        EXPECT_EQ(enabled, c.stored);
        rig.bar->presetButton.setToggleState(true, juce::dontSendNotification);
        // Calls the command even where the menu has it switched off, so the callback has to refuse
        // by itself. The button is released either way.
        rig.bar->presetMenuCallback(KaPluginMenuBar::saveId);
        EXPECT_FALSE(rig.bar->presetButton.getToggleState());
        rig.bar->timerCallback();
        const std::string after = presettest::readFile(presettest::userFile());
        if (!c.stored)
        {
            EXPECT_EQ(after, before);
            // A refused Save must not pass the edits off as stored.
            EXPECT_TRUE(rig.list.edited);
            continue;
        }
        EXPECT_NEAR(rig.list.getPreset(12)->values[4], 7.25f, 1e-4f);
        EXPECT_FALSE(rig.list.edited);
        EXPECT_EQ(rig.shownName(), "Third");
        // Looks for the complete record with name and live values, so a file with the right name
        // but old values fails.
        EXPECT_NE(after.find(presettest::record("Third", rig.plainValues())), std::string::npos) << after;
        // Stored, the preset is no longer edited: Save is off again.
        EXPECT_FALSE(entriesOf(rig.bar->buildPresetMenu())[3].enabled);
    }
}

TEST_F(MenuBarTest, SaveOverARecordLongerThanTheListKeepsWhatTheListDoesNotCover)
{
    // Ten values where the list covers eight: the eight live values are
    // stored, the two beyond them kept, and nothing past the bank is read.
    std::vector<float> ten = presettest::factoryValues(5);
    ten.push_back(11.0f);
    ten.push_back(12.0f);
    presettest::writeFile(presettest::userFile(), presettest::record("Long", ten));
    Rig rig;
    // Index 10, the first user preset and the only one on file.
    rig.choose(10);
    rig.turn(1, 2.0f);
    ASSERT_EQ(rig.shownName(), "Long*");
    rig.bar->presetMenuCallback(KaPluginMenuBar::saveId);
    // Starts from all ten values and changes just the edited one, so the last two must come
    // through as 11 and 12 both in the list and in the file.
    std::vector<float> want = ten;
    want[1] = 2.0f;
    EXPECT_TRUE(sameValues(presetValues(rig, 10), want));
    EXPECT_EQ(presettest::readFile(presettest::userFile()), presettest::record("Long", want));
}

TEST_F(MenuBarTest, TheNameRefreshLogsEachChangeOnce)
{
    Rig rig;
    // Lets the bar take over the starting name before the capture begins, so that this first
    // change is not among the counted lines.
    rig.bar->timerCallback();
    ASSERT_EQ(rig.shownName(), "Default");
    LogCapture log(5, kaDecorTag);
    rig.turn(1, 7.0f);
    // Three refreshes with the same name; a line for each run instead of each change would show up
    // three times.
    for (int i = 0; i < 3; ++i)
        rig.bar->timerCallback();
    EXPECT_EQ(rig.shownName(), "Default*");
    // 5.0 is the value of the Default preset, so the live values match it again and the star goes.
    rig.turn(1, 5.0f);
    for (int i = 0; i < 3; ++i)
        rig.bar->timerCallback();
    EXPECT_EQ(rig.shownName(), "Default");
    std::vector<int> levels;
    EXPECT_EQ(barLines(log, &levels), (std::vector<std::string>{ "preset name changing from Default to Default*",
                                                                  "preset name changing from Default* to Default" }));
    // Both lines come at level 3, which is why the capture at level 2 below must stay empty.
    EXPECT_EQ(levels, (std::vector<int>{ 3, 3 }));

    // Below level 3 the name still changes, without a line.
    LogCapture quiet(2, kaDecorTag);
    rig.turn(1, 7.0f);
    EXPECT_EQ(rig.shownName(), "Default*");
    EXPECT_TRUE(barLines(quiet).empty());

    // The bar's own timer does the same within its 100 ms.
    rig.editor.setParameterPlainValue(1, 5.0f);
    rig.tick();
    // Waits for the real timer without calling timerCallback. The limit of 2000 ms leaves room for
    // a busy machine.
    EXPECT_TRUE(guitest::pumpUntil([&] { return rig.shownName() == "Default"; }, 2000));
}
