/*
 * Shows one choice out of several as text and changes it by mouse wheel or popup menu. The choice
 * lives either in a processor parameter or in currentValue with a list of names, and readChoices
 * brings both into one form: a zero-based current value and a count. Steps and menu results both
 * pass through apply, which stores the value, refreshes the text and, if notifyAsync is set,
 * schedules onChoiceChanged. Indexes are positions in the menu, while values are what gets stored,
 * and the optional value map translates between them.
 */
#include "editor/framework/KaChoiceText.h"

#include "plugin/framework/KaParameter.h"
#include "plugin/framework/KaProcessor.h"

KaChoiceText::KaChoiceText(KaBitmapFont* f, KaProcessor* owner, int index)
    : KaStaticText(f),
      notifyAsync(false),
      processor(owner),
      paramIndex(index),
      useValueMap(false),
      currentValue(-1),
      menuOpen(false)
{
    Choices c;
    if (readChoices(c))
        for (int i = 0; i < c.n; ++i)
            itemEnabled.add(true);
    updateText();
}

KaChoiceText::KaChoiceText(KaBitmapFont* f, const juce::StringArray& names, int initialValue)
    : KaStaticText(f),
      notifyAsync(false),
      processor(nullptr),
      paramIndex(-1),
      useValueMap(false),
      itemNames(names),
      currentValue(initialValue),
      menuOpen(false)
{
    for (int i = 0; i < itemNames.size(); ++i)
        itemEnabled.add(true);
    updateText();
}

KaChoiceText::~KaChoiceText()
{
    // A notification still waiting must not arrive once the object is gone.
    cancelPendingUpdate();
    // The menu would otherwise stay on screen with no selector behind it
    // (JUCE notices a vanished target only when the mouse moves). It is
    // modal, so it is the menu showing; its callback finds no selector.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void KaChoiceText::setValueMap(const juce::Array<int>& map)
{
    valueMap = map;
    useValueMap = true;
}

void KaChoiceText::clearValueMap()
{
    valueMap.clear();
    useValueMap = false;
}

void KaChoiceText::setItemsEnabled(const juce::Array<bool>& enabled)
{
    // An index past the end of this array reads as false, so a shorter array disables the
    // remaining choices.
    itemEnabled = enabled;
}

void KaChoiceText::setItemEnabled(int index, bool enabled)
{
    if (index < 0)
        return;
    // Gaps are filled as disabled: enabling index 4 in a list of 2 adds 2, 3 and 4 as false and
    // then enables 4 alone.
    while (itemEnabled.size() <= index)
        itemEnabled.add(false);
    itemEnabled.set(index, enabled);
}

int KaChoiceText::valueToIndex(int value) const
{
    // A value that the map doesn't hold gives -1, which matches no menu item.
    return useValueMap ? valueMap.indexOf(value) : value;
}

int KaChoiceText::indexToValue(int index) const
{
    if (!useValueMap)
        return index;
    // An index outside the map gives the value 0.
    return index >= 0 && index < valueMap.size() ? valueMap.getUnchecked(index) : 0;
}

// Fills c for the mode in use and returns false when there is nothing to choose from, so callers
// must not use c then. For a parameter from 2 to 5 with plain value 4, lo is 2, range 3, current 2
// and n 4. In list mode only current and n are filled.
bool KaChoiceText::readChoices(Choices& c) const
{
    if (isParameterMode())
    {
        KaParameter* p = processor != nullptr ? processor->getParameterAt(paramIndex) : nullptr;
        if (p == nullptr)
            return false;
        c.lo = (int) p->getMin();
        c.range = (int) p->getMax() - c.lo;
        c.current = (int) p->getPlainValue() - c.lo;
        c.n = c.range + 1;
    }
    else
    {
        if (currentValue < 0)
            return false;
        c.current = currentValue;
        c.n = itemNames.size();
    }
    // Without a single choice there is nothing to step to or to show.
    return c.n >= 1;
}

float KaChoiceText::offsetToNorm(int v, int range)
{
    // A range of one value has no normalised span; its only choice is 0, as
    // the record itself maps it.
    return range > 0 ? (float) v / (float) range : 0.0f;
}

// Moves to the next enabled choice in the given direction and wraps at both ends. With 4 choices,
// current index 3 and index 0 disabled, a step up tries 0 and then applies 1. From an unmapped
// value, index -1, up starts at 0 and down at the last index.
void KaChoiceText::stepChoice(bool up)
{
    Choices c;
    if (!readChoices(c))
        return;
    const int step = up ? 1 : -1;
    int i = valueToIndex(c.current);
    // N steps visit every index once; when none is enabled the search ends
    // and nothing changes.
    for (int tries = 0; tries < c.n; ++tries)
    {
        i += step;
        if (i >= c.n)
            i = 0;
        else if (i < 0)
            i = c.n - 1;
        if (itemEnabled[i])
        {
            apply(c, indexToValue(i), false);
            return;
        }
    }
}

juce::PopupMenu KaChoiceText::createChoiceMenu() const
{
    juce::PopupMenu menu;
    Choices c;
    if (!readChoices(c))
        return menu;
    const int current = valueToIndex(c.current);
    // The processor can be used without a check because readChoices has already failed if it was
    // null.
    KaParameter* p = isParameterMode() ? processor->getParameterAt(paramIndex) : nullptr;
    for (int i = 0; i < c.n; ++i)
    {
        juce::String name;
        if (p != nullptr)
        {
            name = p->getTextWithUnits(offsetToNorm(indexToValue(i), c.range));
            // The first empty text ends the menu, leaving out the choices after it.
            if (name.isEmpty())
                break;
        }
        else
        {
            name = itemNames[indexToValue(i)];
        }
        // Item ids start at 1 because a popup menu reports 0 when it is dismissed without a
        // choice.
        menu.addItem(i + 1, name, itemEnabled[i], i == current);
    }
    return menu;
}

void KaChoiceText::showChoiceMenu()
{
    Choices c;
    if (!readChoices(c))
        return;
    const int current = valueToIndex(c.current);
    // The menu call returns at once, so the callback holds a safe pointer that turns null if this
    // component is deleted meanwhile.
    juce::Component::SafePointer<KaChoiceText> self(this);
    menuOpen = true;
    createChoiceMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(current + 1),
        [self](int result) {
            if (self == nullptr)
                return;
            self->menuOpen = false;
            self->applyMenuResult(result);
        });
}

void KaChoiceText::applyMenuResult(int result)
{
    if (result < 1)
        return;
    // The choices are read again because the parameter or the list may have changed while the menu
    // was open.
    Choices c;
    if (!readChoices(c))
        return;
    apply(c, indexToValue(result - 1), true);
}

// Stores v, an offset from the minimum, not a menu index. With lo 2 and range 3, v 2 is sent as 2
// / 3 normalised from the menu, but as the plain value 4 from a step.
void KaChoiceText::apply(const Choices& c, int v, bool fromMenu)
{
    if (isParameterMode())
    {
        if (fromMenu)
            processor->setParamNormalized(paramIndex, offsetToNorm(v, c.range));
        else
            processor->setParamValue(paramIndex, (float) (v + c.lo));
    }
    else
    {
        currentValue = v;
    }
    updateText();
    // Several changes before the message loop gets to run are reported in one callback.
    if (notifyAsync)
        triggerAsyncUpdate();
}

void KaChoiceText::updateText()
{
    if (isParameterMode())
    {
        if (KaParameter* p = processor != nullptr ? processor->getParameterAt(paramIndex) : nullptr)
            setText(p->getTextWithUnits(p->getValue()));
    }
    else if (currentValue >= 0)
    {
        // An index past the end of the names gives an empty text, while a negative value leaves
        // the old text standing.
        setText(itemNames[currentValue]);
    }
}

//==============================================================================
void KaChoiceText::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown())
        showChoiceMenu();
}

void KaChoiceText::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the sign of the movement counts, so each wheel event moves one enabled choice however
    // large its delta is.
    if (isEnabled() && wheel.deltaY != 0.0f)
        stepChoice(wheel.deltaY > 0.0f);
}

void KaChoiceText::handleAsyncUpdate()
{
    if (onChoiceChanged)
        onChoiceChanged();
}
