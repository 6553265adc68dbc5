#pragma once
// The "Preset Manager" window: rename, delete and reorder the user presets.
// It edits only the copies it is given (KaPresetMgr::runPresetManager hands
// them over and takes them back). The close button ends it with 0.

#include "editor/dialogs/PresetMgrComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetMgrWindow : public juce::DocumentWindow
{
public:
    /** On the desktop at a quarter of the monitor area's width and height,
        sized to its content, visible and always on top. */
    PresetMgrWindow();
    ~PresetMgrWindow() override;

    void closeButtonPressed() override;

    PresetMgrComponent content;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetMgrWindow)
};
