// orvessa-screenshot PLUGIN OUT.png [SETTLE_MS]
//
// Opens the plug-in's editor through JUCE's hosting at the top left of the
// display, lets it draw (SETTLE_MS, 1000 by default), and writes what the X
// server shows there as a PNG: the window as a user sees it in a host. Needs a
// display ($DISPLAY; a virtual one will do) without a window manager that
// moves windows.

#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"
#include "tools/host/X11Screen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

int fail(const juce::String& message)
{
    std::fprintf(stderr, "orvessa-screenshot: %s\n", message.toRawUTF8());
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return fail("usage: orvessa-screenshot PLUGIN OUT.png [SETTLE_MS]");
    const juce::String plugin = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]).getFullPathName();
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
    const int settle = argc == 4 ? juce::String(argv[3]).getIntValue() : 1000;

    // JUCE's tolerant X error handling, as in an application.
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto instance = PluginHost::load(plugin, 48000.0, 512, error, 2);
    if (instance == nullptr)
        return fail(error);
    juce::Rectangle<int> area;
    {
        EditorWindow window(*instance);
        if (window.getEditor() == nullptr)
            return fail("the plug-in has no editor");
        juce::MessageManager::getInstance()->runDispatchLoopUntil(settle);
        area = window.getScreenBounds();
        const juce::Image shot = X11Screen::capture(area);
        if (!shot.isValid())
            return fail("no display to read");
        out.deleteFile();
        juce::FileOutputStream stream(out);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(shot, stream))
            return fail("cannot write " + out.getFullPathName());
    }
    instance = nullptr;
    std::printf("orvessa-screenshot: %d x %d written to %s\n", area.getWidth(), area.getHeight(),
                out.getFullPathName().toRawUTF8());
    return 0;
}
