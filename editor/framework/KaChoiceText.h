#pragma once
// One choice out of a short list, shown as bitmap-font text: a click opens a
// pop-up menu of the choices, the mouse wheel steps to the next (up) or
// previous (down) enabled choice, with wrap-around.
//
// Two modes:
// - parameter mode: the choices are the whole-number values of one processor
//   parameter, as offsets 0..R from its minimum (R = maximum - minimum, both
//   cut toward zero); a choice is written to the parameter through the
//   processor, and the parameter's engine record is the current choice;
// - list mode: the choices are a local list of named items, and the selector
//   keeps the chosen value itself.
// In both an optional value map puts the choices (menu and stepping order,
// by index) in another order than the values they stand for, and per-index
// flags disable single choices.
//
// After each change made by stepping or by the menu, with notifyAsync set,
// the selector runs onChoiceChanged once from the message loop (several
// changes before it runs give one call).
//
// Message thread only. The menu never runs a loop of its own: it opens and
// returns at once; a pick is applied from its callback, which does nothing
// once the selector is gone. A selector destroyed while its menu is open
// closes the menu.

#include "editor/framework/KaStaticText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KaProcessor;

class KaChoiceText : public KaStaticText, public juce::AsyncUpdater
{
public:
    /** Parameter mode over parameter paramIndex of processor, every choice
        enabled. A parameter whose whole-number range holds one value only
        (R = 0) offers that one choice, with the normalised value 0. */
    KaChoiceText(KaBitmapFont* font, KaProcessor* processor, int paramIndex);
    /** List mode over the named items (indexed by value), every one enabled,
        with the chosen value initialValue (below 0: none yet). */
    KaChoiceText(KaBitmapFont* font, const juce::StringArray& itemNames, int initialValue);
    ~KaChoiceText() override;

    /** The value of each index; the map is used from now on. */
    void setValueMap(const juce::Array<int>& map);
    /** Index and value are the same number again. */
    void clearValueMap();
    /** Per index: whether the choice can be stepped to and is enabled in the
        menu; an index beyond the array counts as disabled. */
    void setItemsEnabled(const juce::Array<bool>& enabled);
    void setItemEnabled(int index, bool enabled);
    void setNotifyAsync(bool notify) { notifyAsync = notify; }

    /** Without the map the value itself; with it, the first index whose value
        it is, or -1. */
    int valueToIndex(int value) const;
    /** Without the map the index itself; with it, the mapped value, or 0 for
        an index outside the map. */
    int indexToValue(int index) const;

    /** Moves to the next (up) or previous enabled choice, wrapping around,
        and applies it. With no choice enabled nothing changes. */
    void stepChoice(bool up);
    /** Opens the menu of the choices at the selector, the current one ticked
        and kept visible, and returns at once; a pick is applied when the menu
        has closed, a dismissal changes nothing. */
    void showChoiceMenu();
    /** The menu showChoiceMenu opens (item id = index + 1); empty where
        showChoiceMenu does nothing. */
    juce::PopupMenu createChoiceMenu() const;
    /** Sets the shown text from the current choice. */
    void updateText();

    bool isParameterMode() const { return paramIndex >= 0; }
    /** List mode: the chosen value, below 0 for none. */
    int getCurrentValue() const { return currentValue; }

    /** Run by the asynchronous update. */
    std::function<void()> onChoiceChanged;

    //==========================================================================
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void handleAsyncUpdate() override;

protected:
    /** The state every operation starts from: number of choices N, and in
        parameter mode lo and R; false where the operations do nothing. */
    struct Choices
    {
        int n = 0;        // number of choices
        int lo = 0;       // parameter mode: the minimum, cut to a whole number
        int range = 0;    // parameter mode: R
        int current = 0;  // the current value (parameter mode: offset from lo)
    };
    bool readChoices(Choices& c) const;
    /** Parameter mode: offset v as a normalised value. */
    static float offsetToNorm(int v, int range);
    /** Makes value v the current one, through the processor in parameter
        mode (normalised when fromMenu, plain otherwise), then updates the
        text and notifies. */
    void apply(const Choices& c, int v, bool fromMenu);
    /** The menu's pick, result = item id (below 1: dismissed). */
    void applyMenuResult(int result);

    bool notifyAsync;                // every change triggers the asynchronous update
    KaProcessor* processor;          // of the bound parameter; not owned
    int paramIndex;                  // the bound parameter; below 0: list mode
    bool useValueMap;                // valueMap maps indices to values
    juce::Array<int> valueMap;       // index -> value
    juce::Array<bool> itemEnabled;   // per index; beyond the array: disabled
    juce::StringArray itemNames;     // list mode: name of each value; its size is N
    int currentValue;                // list mode: the chosen value; below 0: none
    bool menuOpen;                   // the menu is showing, its callback still to come

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaChoiceText)
};
