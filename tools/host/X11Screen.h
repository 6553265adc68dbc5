#pragma once
// What the X server shows, read back from it: the pixels of a screen area
// (whatever window draws them, a plug-in's own child windows included, which
// JUCE's component snapshots cannot see) and the mapped top-level windows.
// For tests and screenshots on a virtual display; Linux only.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace X11Screen
{
/** The pixels of the area of the default screen of $DISPLAY, as an opaque
    ARGB image; null when there is no display. */
juce::Image capture(juce::Rectangle<int> area);

struct TopLevelWindow
{
    unsigned long id;
    juce::String name;
    juce::Rectangle<int> bounds;
};

/** The top-level windows of the default screen that are mapped and viewable,
    bottom to top. */
std::vector<TopLevelWindow> mappedTopLevelWindows();
} // namespace X11Screen
