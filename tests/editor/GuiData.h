#pragma once
// The build's generated artwork where the editor looks for it: a temporary
// data folder holding a copy of the gui folder, named by XDG_DATA_HOME for
// the object's lifetime (XDG_DATA_DIRS points nowhere, so nothing installed
// on the machine is found instead). Without the files named in leaveOut.

#include "tests/editor/StripImages.h"
#include "tests/support/ScopedEnv.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace editortest
{
class GuiData
{
public:
    explicit GuiData(std::initializer_list<const char*> leaveOut = {})
    {
        const juce::File gui = data.folder.getChildFile("Kavoro/Orvessa/gui");
        juce::File(ORVESSA_GUI_DIR).copyDirectoryTo(gui);
        for (const char* name : leaveOut)
            gui.getChildFile(name).deleteFile();
        env.set("XDG_DATA_HOME", data.folder.getFullPathName().toStdString());
        env.set("XDG_DATA_DIRS", data.folder.getChildFile("nothing").getFullPathName().toStdString());
    }

    juce::File folder() const { return data.folder; }

private:
    striptest::TempFolder data;
    ScopedEnv env;
};
} // namespace editortest
