// Helper of the user presets file tests, run as a second process in the same
// home folder: an open editor's preset machinery without its window (the main
// preset list and the plug-in preset manager, the user presets file read),
// which says it is ready by creating READY and then stores COUNT new user
// presets one after the other, as Save As does: "PREFIX1", "PREFIX2" ...,
// each with its number (modulo 10) as its Drive. Prints "saved N" at the end.
//
//     presets_writer READY PREFIX COUNT

#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/ProductDescriptor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: presets_writer READY PREFIX COUNT\n");
        return 2;
    }
    const juce::File ready(juce::String::fromUTF8(argv[1]));
    const juce::String prefix = juce::String::fromUTF8(argv[2]);
    const int count = atoi(argv[3]);

    juce::ScopedJuceInitialiser_GUI juce;
    KaPresetMgr list(productDescriptor);
    KaPluginPresetMgr mgr(nullptr);
    mgr.addList(&list);
    mgr.reloadUserPresets();
    ready.create();

    int saved = 0;
    for (int i = 1; i <= count; ++i)
    {
        mgr.getActiveBank()->values[1] = (float) (i % 10);
        mgr.saveAsUserPreset((prefix + juce::String(i)).toRawUTF8());
        ++saved;
    }
    printf("saved %d\n", saved);
    fflush(stdout);
    return 0;
}
