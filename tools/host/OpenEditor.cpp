// orvessa-open-editor PLUGIN [CYCLES [HOLD_MS [MARKER_DIR]]]
//
// Opens and closes a plug-in's editor through JUCE's hosting, the way a host
// does, CYCLES times (1 by default): each time the editor's window appears at
// the top left of the display, waits until the editor has taken its size,
// stays HOLD_MS milliseconds (1000 by default) and closes. With MARKER_DIR,
// an empty file "open-N" is written there while window N is up, so that a
// program outside can look at the screen meanwhile. Prints the editor's size;
// exit status 0 when every opening gave the same, non-empty size, 1 when not,
// 2 when the plug-in did not load. Built for Linux and for Windows (where it
// runs under Wine in the Windows builds' tests).

#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

void pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5)
    {
        std::fprintf(stderr, "usage: orvessa-open-editor PLUGIN [CYCLES [HOLD_MS [MARKER_DIR]]]\n");
        return 2;
    }
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::String plugin = cwd.getChildFile(argv[1]).getFullPathName();
    const int cycles = argc > 2 ? juce::String(argv[2]).getIntValue() : 1;
    const int hold = argc > 3 ? juce::String(argv[3]).getIntValue() : 1000;
    const juce::File markers = argc > 4 ? cwd.getChildFile(argv[4]) : juce::File();

    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto instance = PluginHost::load(plugin, 48000.0, 512, error, 2);
    if (instance == nullptr)
    {
        std::fprintf(stderr, "orvessa-open-editor: %s\n", error.toRawUTF8());
        return 2;
    }
    juce::Rectangle<int> first;
    bool same = true;
    for (int i = 1; i <= cycles; ++i)
    {
        EditorWindow window(*instance);
        if (window.getEditor() == nullptr)
        {
            std::fprintf(stderr, "orvessa-open-editor: the plug-in has no editor\n");
            return 1;
        }
        // A hosted editor starts small and takes the plug-in's size once the
        // plug-in's view is attached.
        juce::Rectangle<int> last;
        int stable = 0;
        pumpUntil([&] {
            const auto now = window.getLocalBounds();
            stable = now == last && now.getWidth() > 10 ? stable + 1 : 0;
            last = now;
            return stable >= 10;
        }, 10000);
        if (i == 1)
            first = last;
        same = same && last == first && !last.isEmpty();
        const juce::File marker = markers.getChildFile("open-" + juce::String(i));
        if (markers != juce::File())
            marker.create();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(hold);
        if (markers != juce::File())
            marker.deleteFile();
    }
    instance = nullptr;
    std::printf("orvessa-open-editor: %d openings, %d x %d%s\n", cycles, first.getWidth(), first.getHeight(),
                same ? "" : ", not the same each time");
    return same ? 0 : 1;
}
