/*
 * Opens its own X connection for each query and copies the answer into JUCE types, so results
 * outlive the connection. capture converts a rectangle of the root window pixel by pixel, using
 * the image's colour masks; mappedTopLevelWindows lists the root's viewable children with name and
 * bounds.
 */
#include "tools/host/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace
{
struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Counts the zero bits below a mask: 0xff0000 gives 16. An empty mask gives 0 instead of looping
// forever.
int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++s;
    }
    return s;
}
} // namespace

namespace X11Screen
{
juce::Image capture(juce::Rectangle<int> area)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr || area.isEmpty())
        return {};
    Display* d = display.get();
    // The area must lie inside the root window, or the server answers with a BadMatch error
    // instead of an image.
    XImage* x = XGetImage(d, DefaultRootWindow(d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                          (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};
    const int rs = shiftOf(x->red_mask), gs = shiftOf(x->green_mask), bs = shiftOf(x->blue_mask);
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int col = 0; col < area.getWidth(); ++col)
        {
            // With masks 0xff0000, 0xff00 and 0xff, a pixel 0x336699 splits into 0x33, 0x66 and
            // 0x99.
            const unsigned long p = XGetPixel(x, col, y);
            image.setPixelAt(col, y,
                             juce::Colour((juce::uint8) ((p & x->red_mask) >> rs),
                                          (juce::uint8) ((p & x->green_mask) >> gs),
                                          (juce::uint8) ((p & x->blue_mask) >> bs)));
        }
    XDestroyImage(x);
    return image;
}

std::vector<TopLevelWindow> mappedTopLevelWindows()
{
    std::vector<TopLevelWindow> result;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return result;
    Display* d = display.get();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return result;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        // The parent is the root, so a.x and a.y are already screen coordinates.
        TopLevelWindow w{ children[i], {}, { a.x, a.y, a.width, a.height } };
        // JUCE names its windows in UTF8_STRING, which XFetchName does not read.
        XTextProperty name;
        if (XGetWMName(d, children[i], &name) != 0 && name.value != nullptr)
        {
            w.name = juce::String::fromUTF8((const char*) name.value, (int) name.nitems);
            XFree(name.value);
        }
        result.push_back(w);
    }
    // Xlib allocated the child list, and DisplayPtr closes only the connection.
    if (children != nullptr)
        XFree(children);
    return result;
}
} // namespace X11Screen
