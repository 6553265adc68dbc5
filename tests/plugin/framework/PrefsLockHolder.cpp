// Helper of the preferences lock test, run as a second process in the same
// home folder: opens a processor, takes the preferences' lock the way JUCE
// takes it around every read and save, reads the file and saves its own
// interface scale under it, says so by creating READY, holds the lock for
// HOLD milliseconds, then prints the interface scale the file holds at that
// moment and lets the lock go. With a lock that holds, no other process can
// have saved meanwhile, so the value printed is its own.
//
//     prefs_lock_holder READY SCALE HOLD

#include "plugin/product/OrvProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: prefs_lock_holder READY SCALE HOLD\n");
        return 2;
    }
    const juce::File ready(juce::String::fromUTF8(argv[1]));
    const int scale = atoi(argv[2]);
    const int holdMs = atoi(argv[3]);

    juce::ScopedJuceInitialiser_GUI juce;
    OrvProcessor processor;
    processor.init();
    juce::PropertiesFile& prefs = *processor.prefs;

    if (!processor.prefsLock->enter())
        return 3;
    prefs.reload();
    processor.setInterfaceScalePref(scale);
    const bool saved = prefs.save();
    ready.create();
    juce::Thread::sleep(holdMs);
    const auto xml = juce::XmlDocument::parse(prefs.getFile());
    int found = -1;
    if (xml != nullptr)
        for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
            if (e->getStringAttribute("name") == "InterfaceScale")
                found = e->getIntAttribute("val");
    printf("saved %d found %d\n", saved ? 1 : 0, found);
    fflush(stdout);
    processor.prefsLock->exit();
    return 0;
}
