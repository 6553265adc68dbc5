// The choice selector: stepping over disabled choices with wrap-around, with
// and without a value map, and with no choice enabled; the menu's items,
// ticks and picks through the real (asynchronous) pop-up menu; a parameter
// binding with its plain and normalised writes, a text that ends the menu
// and a range of one value; the asynchronous notification; a selector closed
// while its menu is open.

#include "editor/framework/KaChoiceText.h"
#include "tests/editor/EditorFixture.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using editortest::ParameterEar;

namespace
{
// The test wrapper with three records turned into whole-number choices:
// "Fat" 0..3 named by ModeUnit, "EQ Enable" 0..3 whose value 2 has no text,
// "Treble" 1..1.5, a whole-number range of one value.
constexpr int modeIndex = 7, gappedIndex = 6, singleIndex = 5;

void ModeText(const FxUnitType*, float v, char* out, int32_t size)
{
    static const char* const names[] = { "Clean", "Warm", "Crunch", "Lead" };
    const int i = (int) v;
    snprintf(out, (size_t) size, "%s", i >= 0 && i < 4 ? names[i] : "?");
}
void GappedText(const FxUnitType*, float v, char* out, int32_t size)
{
    static const char* const names[] = { "Low", "Mid", "", "High" };
    const int i = (int) v;
    snprintf(out, (size_t) size, "%s", i >= 0 && i < 4 ? names[i] : "?");
}
const FxUnitType ModeUnit = { nullptr, nullptr, ModeText, nullptr, nullptr, "", "" };
const FxUnitType GappedUnit = { nullptr, nullptr, GappedText, nullptr, nullptr, "", "" };

class ChoiceKafx : public testfx::TestKafx
{
public:
    bool CreateEffect(KafxContext* ctx) override
    {
        if (!TestKafx::CreateEffect(ctx))
            return false;
        shape(params[modeIndex], 0.0f, 3.0f, &ModeUnit);
        shape(params[gappedIndex], 0.0f, 3.0f, &GappedUnit);
        shape(params[singleIndex], 1.0f, 1.5f, &DbUnit);
        return true;
    }
    static void shape(FxUIParam& rec, float lo, float hi, const FxUnitType* unit)
    {
        rec.min = lo;
        rec.max = hi;
        rec.value = lo;
        rec.flags = fxParamInteger;
        rec.unitType = unit;
    }
};

struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked;
    bool operator==(const MenuItem& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked;
    }
};

std::ostream& operator<<(std::ostream& os, const MenuItem& m)
{
    return os << "{" << m.id << " \"" << m.text << "\"" << (m.enabled ? "" : " disabled") << (m.ticked ? " ticked" : "")
              << "}";
}

std::vector<MenuItem> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }
    return items;
}

juce::Component* openMenu()
{
    return juce::ModalComponentManager::getInstance()->getModalComponent(0);
}

/** In the open menu: Down `downs` times, then Return (or Escape when downs
    is below 0); returns when the menu has closed and its callback ran. */
bool chooseInMenu(int downs)
{
    juce::Component* menu = openMenu();
    if (menu == nullptr)
        return false;
    for (int i = 0; i < downs; ++i)
        menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menu->keyPressed(juce::KeyPress(downs < 0 ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
    return guitest::pumpUntil([] { return openMenu() == nullptr; }) && (guitest::pump(20), true);
}

struct ChoiceTextTest : testing::Test
{
    KaBitmapFont font{ juce::File() };
    const juce::StringArray names{ "zero", "one", "two" };

    /** A list-mode selector whose values 10, 20 and 30 are named. */
    std::unique_ptr<KaChoiceText> mappedList(int current)
    {
        juce::StringArray named;
        for (int v = 0; v <= 30; ++v)
            named.add(v % 10 == 0 ? "v" + juce::String(v) : juce::String());
        auto c = std::make_unique<KaChoiceText>(&font, named, current);
        c->setValueMap({ 10, 20, 30 });
        c->setItemsEnabled({ true, true, true });
        return c;
    }

    std::unique_ptr<TestProcessor> makeProcessor()
    {
        auto p = std::make_unique<TestProcessor>(new TestConfig([] { return new ChoiceKafx; }));
        p->init();
        return p;
    }

    /** A window on the desktop for the menu to open beside. */
    void show(juce::Component& c)
    {
        c.setBounds(100, 100, 80, 16);
        c.addToDesktop(0);
        c.setVisible(true);
        ASSERT_TRUE(guitest::pumpUntil([&c] { return c.isShowing(); }));
    }
};
} // namespace

TEST_F(ChoiceTextTest, StepsOverDisabledChoicesWithWrapAround)
{
    struct Case
    {
        const char* name;
        std::vector<bool> enabled;
        std::vector<int> map;  // empty: no map
        int current;
        bool up;
        int want;
    };
    const Case cases[] = {
        { "up from the last wraps to the first", { true, true, true }, {}, 2, true, 0 },
        { "down from the first wraps to the last", { true, true, true }, {}, 0, false, 2 },
        { "up over a disabled choice", { true, false, true }, {}, 0, true, 2 },
        { "down over a disabled choice", { true, false, true }, {}, 2, false, 0 },
        { "an index beyond the flags is disabled", { true, true }, {}, 1, true, 0 },
        { "the only enabled choice steps to itself", { false, true, false }, {}, 1, true, 1 },
        { "through the map", { true, true, true }, { 2, 0, 1 }, 2, true, 0 },
        { "through the map, wrapping", { true, true, true }, { 2, 0, 1 }, 1, true, 2 },
        { "through the map, down", { false, true, true }, { 2, 0, 1 }, 0, false, 1 },
        // A value the map does not hold: up goes to the first enabled index,
        // down to the last.
        { "not in the map, up", { false, true, true }, { 0, 1 }, 2, true, 1 },
        { "not in the map, down", { true, true, false }, { 0, 1, 2 }, 7, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KaChoiceText choice(&font, names, c.current);
        juce::Array<bool> enabled;
        for (bool e : c.enabled)
            enabled.add(e);
        choice.setItemsEnabled(enabled);
        if (!c.map.empty())
            choice.setValueMap(juce::Array<int>(c.map.data(), (int) c.map.size()));
        choice.stepChoice(c.up);
        EXPECT_EQ(choice.getCurrentValue(), c.want);
        EXPECT_EQ(choice.getText(), names[c.want]);
    }
}

TEST_F(ChoiceTextTest, WithoutAnEnabledChoiceOrACurrentValueNothingChanges)
{
    int notified = 0;
    for (int current : { 1, -1 })
    {
        SCOPED_TRACE(current);
        KaChoiceText choice(&font, names, current);
        choice.setNotifyAsync(true);
        choice.onChoiceChanged = [&notified] { ++notified; };
        if (current >= 0)
            choice.setItemsEnabled({ false, false, false });
        const juce::String text = choice.getText();
        choice.stepChoice(true);
        choice.stepChoice(false);
        EXPECT_EQ(choice.getCurrentValue(), current);
        EXPECT_EQ(choice.getText(), text);
        guitest::pump(20);
    }
    // An empty list has no choice to step to either.
    KaChoiceText empty(&font, juce::StringArray(), 0);
    empty.stepChoice(true);
    EXPECT_EQ(empty.getCurrentValue(), 0);
    EXPECT_TRUE(itemsOf(empty.createChoiceMenu()).empty());
    EXPECT_EQ(notified, 0);
}

TEST_F(ChoiceTextTest, MapLookups)
{
    KaChoiceText choice(&font, names, 0);
    EXPECT_EQ(choice.valueToIndex(5), 5);
    EXPECT_EQ(choice.indexToValue(5), 5);
    choice.setValueMap({ 10, 20, 30, 20 });
    EXPECT_EQ(choice.valueToIndex(20), 1);  // the first index that holds it
    EXPECT_EQ(choice.valueToIndex(25), -1);
    EXPECT_EQ(choice.indexToValue(2), 30);
    EXPECT_EQ(choice.indexToValue(4), 0);
    EXPECT_EQ(choice.indexToValue(-1), 0);
    choice.clearValueMap();
    EXPECT_EQ(choice.valueToIndex(20), 20);
}

TEST_F(ChoiceTextTest, TheMenuListsTheChoicesWithTheCurrentOneTicked)
{
    auto choice = mappedList(20);
    EXPECT_EQ(choice->getText(), "v20");
    choice->setItemEnabled(0, false);
    // The names (31, indexed by value) count the choices; the indices
    // beyond the map stand for value 0 and, beyond the flags, are disabled.
    auto items = itemsOf(choice->createChoiceMenu());
    ASSERT_EQ(items.size(), 31u);
    EXPECT_EQ(std::vector<MenuItem>(items.begin(), items.begin() + 4), (std::vector<MenuItem>{
                                                                           { 1, "v10", false, false },
                                                                           { 2, "v20", true, true },
                                                                           { 3, "v30", true, false },
                                                                           { 4, "v0", false, false },
                                                                       }));
    for (size_t i = 3; i < items.size(); ++i)
        EXPECT_FALSE(items[i].enabled) << i;

    // A value not in the map ticks nothing; a value without a name shows empty.
    choice->setValueMap({ 10, 25, 30 });
    items = itemsOf(choice->createChoiceMenu());
    EXPECT_EQ(std::vector<MenuItem>(items.begin(), items.begin() + 3), (std::vector<MenuItem>{
                                                                           { 1, "v10", false, false },
                                                                           { 2, "", true, false },
                                                                           { 3, "v30", true, false },
                                                                       }));
    for (const MenuItem& item : items)
        EXPECT_FALSE(item.ticked);

    // Without a map index and value are one.
    KaChoiceText plain(&font, names, 1);
    plain.setItemEnabled(2, false);
    EXPECT_EQ(itemsOf(plain.createChoiceMenu()), (std::vector<MenuItem>{
                                                     { 1, "zero", true, false },
                                                     { 2, "one", true, true },
                                                     { 3, "two", false, false },
                                                 }));
    // Without a current value there is no menu.
    KaChoiceText none(&font, names, -1);
    EXPECT_TRUE(itemsOf(none.createChoiceMenu()).empty());
}

TEST_F(ChoiceTextTest, APickFromTheMenuIsAppliedAfterItCloses)
{
    auto choice = mappedList(20);
    choice->setItemEnabled(1, false);
    choice->setNotifyAsync(true);
    int notified = 0;
    choice->onChoiceChanged = [&notified] { ++notified; };
    show(*choice);

    choice->showChoiceMenu();
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(choice->getCurrentValue(), 20);  // nothing until a pick
    ASSERT_TRUE(chooseInMenu(2));               // v10, then v30 (v20 is disabled)
    EXPECT_EQ(choice->getCurrentValue(), 30);
    EXPECT_EQ(choice->getText(), "v30");
    EXPECT_EQ(notified, 1);

    // Dismissed: no change, no notification.
    choice->showChoiceMenu();
    ASSERT_TRUE(chooseInMenu(-1));
    EXPECT_EQ(choice->getCurrentValue(), 30);
    EXPECT_EQ(notified, 1);

    // A click opens the menu, the wheel steps; a disabled selector does
    // neither.
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), { 4.0f, 4.0f },
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, choice.get(), choice.get(), now, { 4.0f, 4.0f }, now, 1, false);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.25f;
    choice->setEnabled(false);
    choice->mouseDown(click);
    EXPECT_EQ(openMenu(), nullptr);
    choice->mouseWheelMove(click, wheel);
    EXPECT_EQ(choice->getCurrentValue(), 30);
    choice->setEnabled(true);
    choice->mouseWheelMove(click, wheel);
    EXPECT_EQ(choice->getCurrentValue(), 10);
    wheel.deltaY = -0.25f;
    choice->mouseWheelMove(click, wheel);
    EXPECT_EQ(choice->getCurrentValue(), 30);
    choice->mouseDown(click);
    ASSERT_NE(openMenu(), nullptr);
    ASSERT_TRUE(chooseInMenu(1));
    EXPECT_EQ(choice->getCurrentValue(), 10);
    choice->removeFromDesktop();
}

TEST_F(ChoiceTextTest, ChangesBeforeTheUpdateRunsGiveOneNotification)
{
    KaChoiceText choice(&font, names, 0);
    int notified = 0;
    choice.onChoiceChanged = [&notified] { ++notified; };
    choice.stepChoice(true);
    guitest::pump(20);
    EXPECT_EQ(notified, 0);  // notifyAsync is off
    choice.setNotifyAsync(true);
    choice.stepChoice(true);
    choice.stepChoice(true);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(guitest::pumpUntil([&notified] { return notified > 0; }));
    guitest::pump(20);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(choice.getCurrentValue(), 0);
}

TEST_F(ChoiceTextTest, ABoundParameterOffersItsWholeNumberValues)
{
    auto processor = makeProcessor();
    KaParameter* mode = processor->getParameterAt(modeIndex);
    KaChoiceText choice(&font, processor.get(), modeIndex);
    EXPECT_TRUE(choice.isParameterMode());
    EXPECT_EQ(choice.getText(), "Clean");
    EXPECT_EQ(itemsOf(choice.createChoiceMenu()), (std::vector<MenuItem>{
                                                      { 1, "Clean", true, true },
                                                      { 2, "Warm", true, false },
                                                      { 3, "Crunch", true, false },
                                                      { 4, "Lead", true, false },
                                                  }));
    show(choice);
    ParameterEar ear(mode);

    // The menu writes the normalised value: the third choice is 2/3.
    choice.showChoiceMenu();
    ASSERT_TRUE(chooseInMenu(3));
    EXPECT_FLOAT_EQ(mode->getValue(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(mode->getPlainValue(), 2.0f);
    ASSERT_EQ(ear.values.size(), 1u);
    EXPECT_FLOAT_EQ(ear.values[0], 2.0f / 3.0f);
    EXPECT_EQ(choice.getText(), "Crunch");

    // Stepping writes the plain value; up from 3 wraps to 0.
    choice.stepChoice(true);
    EXPECT_FLOAT_EQ(mode->getPlainValue(), 3.0f);
    choice.stepChoice(true);
    EXPECT_FLOAT_EQ(mode->getPlainValue(), 0.0f);
    EXPECT_EQ(choice.getText(), "Clean");
    choice.stepChoice(false);
    EXPECT_FLOAT_EQ(mode->getPlainValue(), 3.0f);
    EXPECT_EQ(ear.values.size(), 4u);

    // The parameter is the state: a change elsewhere is what the next step
    // starts from, with disabled choices passed over.
    processor->setParamValue(modeIndex, 1.0f);
    choice.setItemEnabled(2, false);
    choice.stepChoice(true);
    EXPECT_FLOAT_EQ(mode->getPlainValue(), 3.0f);
    EXPECT_EQ(choice.getText(), "Lead");

    // With a map the menu's order is the map's.
    choice.setValueMap({ 3, 2, 1, 0 });
    choice.setItemsEnabled({ true, true, true, true });
    EXPECT_EQ(itemsOf(choice.createChoiceMenu()), (std::vector<MenuItem>{
                                                      { 1, "Lead", true, true },
                                                      { 2, "Crunch", true, false },
                                                      { 3, "Warm", true, false },
                                                      { 4, "Clean", true, false },
                                                  }));
    choice.showChoiceMenu();
    ASSERT_TRUE(chooseInMenu(2));
    EXPECT_FLOAT_EQ(mode->getValue(), 2.0f / 3.0f);
    choice.removeFromDesktop();
}

TEST_F(ChoiceTextTest, AnEmptyTextEndsTheMenu)
{
    auto processor = makeProcessor();
    processor->setParamValue(gappedIndex, 0.0f);
    KaChoiceText choice(&font, processor.get(), gappedIndex);
    EXPECT_EQ(itemsOf(choice.createChoiceMenu()), (std::vector<MenuItem>{
                                                      { 1, "Low", true, true },
                                                      { 2, "Mid", true, false },
                                                  }));
    // Stepping still reaches every value.
    choice.stepChoice(false);
    EXPECT_FLOAT_EQ(processor->getParameterAt(gappedIndex)->getPlainValue(), 3.0f);
}

TEST_F(ChoiceTextTest, ARangeOfOneValueIsOneChoiceWithTheNormalisedValueZero)
{
    auto processor = makeProcessor();
    KaParameter* single = processor->getParameterAt(singleIndex);
    ASSERT_FLOAT_EQ(single->getPlainValue(), 1.0f);
    KaChoiceText choice(&font, processor.get(), singleIndex);
    const auto items = itemsOf(choice.createChoiceMenu());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (MenuItem{ 1, single->getTextWithUnits(0.0f), true, true }));
    EXPECT_EQ(items[0].text, "1.0 dB");

    ParameterEar ear(single);
    choice.stepChoice(true);
    EXPECT_FLOAT_EQ(single->getPlainValue(), 1.0f);
    show(choice);
    choice.showChoiceMenu();
    ASSERT_TRUE(chooseInMenu(1));
    ASSERT_EQ(ear.values.size(), 2u);
    for (float v : ear.values)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(choice.getText(), "1.0 dB");
    choice.removeFromDesktop();
}

TEST_F(ChoiceTextTest, AMissingParameterMakesEveryOperationDoNothing)
{
    auto processor = makeProcessor();
    for (int index : { 8, 1000 })
    {
        KaChoiceText choice(&font, processor.get(), index);
        EXPECT_EQ(choice.getText(), "");
        choice.stepChoice(true);
        choice.showChoiceMenu();
        EXPECT_EQ(openMenu(), nullptr);
        EXPECT_TRUE(itemsOf(choice.createChoiceMenu()).empty());
    }
    KaChoiceText unbound(&font, nullptr, 0);
    unbound.stepChoice(true);
    unbound.updateText();
    EXPECT_EQ(unbound.getText(), "");
}

TEST_F(ChoiceTextTest, ASelectorClosedWhileItsMenuIsOpenIgnoresThePick)
{
    auto processor = makeProcessor();
    KaParameter* mode = processor->getParameterAt(modeIndex);
    ParameterEar ear(mode);
    // Closed with the menu showing (an item highlighted), or after the pick
    // but before the menu's callback has run.
    for (bool picked : { false, true })
    {
        SCOPED_TRACE(picked);
        auto choice = std::make_unique<KaChoiceText>(&font, processor.get(), modeIndex);
        int notified = 0;
        choice->setNotifyAsync(true);
        choice->onChoiceChanged = [&notified] { ++notified; };
        show(*choice);
        choice->showChoiceMenu();
        juce::Component* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 3; ++i)
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        if (picked)
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        choice.reset();
        // The menu goes with its selector.
        EXPECT_TRUE(guitest::pumpUntil([] { return openMenu() == nullptr; }, 1000));
        guitest::pump(50);
        EXPECT_FLOAT_EQ(mode->getPlainValue(), 0.0f);
        EXPECT_TRUE(ear.values.empty());
        EXPECT_EQ(notified, 0);
    }
}
