#pragma once
// Finding and working the windows that the dialog tests open: the modal
// window on top, a window of a given class on the desktop, what a message
// window says, clicks delivered as JUCE delivers them.

#include "editor/dialogs/KaPrefsDialog.h"
#include "tests/support/GuiTest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace dialogtest
{
/** The modal component on top, or null. */
inline juce::Component* topModal()
{
    return juce::ModalComponentManager::getInstance()->getModalComponent(0);
}

/** The first desktop window of type W, or null. */
template <typename W>
W* findWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<W*>(desktop.getComponent(i)))
            return w;
    return nullptr;
}

/** A click on the button, delivered through the message loop. */
inline void click(juce::Button& button)
{
    button.triggerClick();
    guitest::pump(10);
}

/** A double click at the middle of c, as a mouse event. */
inline juce::MouseEvent doubleClickOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre = c.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, now, centre, now, 2, false);
}

/** The preferences dialog's rows, in their order. */
inline std::vector<juce::PropertyComponent*> rowsOf(KaPrefsDialog& dialog)
{
    std::vector<juce::PropertyComponent*> rows;
    std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* row = dynamic_cast<juce::PropertyComponent*>(child))
                rows.push_back(row);
            else
                walk(*child);
        }
    };
    walk(*dialog.content);
    return rows;
}

/** What a JUCE message window says: its title, ". " and its message (the
    text it gives accessibility clients). */
inline juce::String messageOf(juce::AlertWindow& window)
{
    return window.getDescription();
}

/** A message window's first button (OK for a message with one button). */
inline juce::Button& firstButtonOf(juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            return *button;
    throw std::logic_error("a message window without a button");
}

/** Runs the loop until no modal window is left. */
inline bool allClosed()
{
    return guitest::pumpUntil([] { return topModal() == nullptr; });
}
} // namespace dialogtest
