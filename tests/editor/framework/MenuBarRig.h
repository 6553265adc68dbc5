#pragma once
// The menu bar over one open editor's preset machinery, as the product's
// window holds it: the processor, an editor that records what the
// preferences hand it, the bitmap font, the main preset list and the plug-in
// preset manager (with the list added and the user presets file read), and
// the bar on the desktop at the top of the editor. tick() is the window's
// 100 ms poll.
//
// FakeDesktop puts recording stand-ins for the desktop's file dialog program
// (zenity, which JUCE's native file chooser runs on Linux) and its default
// program launcher (xdg-open) first on PATH, so that no test opens a real
// dialog or viewer. The fake dialog writes its working folder to zenity.cwd
// and its arguments to zenity.args and waits for the test's answer: a path
// (chosen) or nothing (cancelled). JUCE tells zenity where to open by
// starting it in that folder (and names the folder again, in --filename).

#include "editor/framework/KaBitmapFont.h"
#include "editor/framework/KaPluginMenuBar.h"
#include "tests/editor/presets/PresetRig.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace menubartest
{
/** Records what the menu bar's applyPrefs hands the editor's hooks, and
    leaves JUCE's process-wide scale alone. */
struct RecordingEditor : KaEditor
{
    using KaEditor::KaEditor;
    void setKnobDragMode(int32_t mode) override { dragModes.push_back(mode); }
    void setShowValuePopups(bool show) override { popups.push_back(show); }
    void setInterfaceScale(int32_t percent) override { scales.push_back(percent); }
    void setMeterUpdateMsec(int32_t msec) override { meterMsecs.push_back(msec); }
    std::vector<int32_t> dragModes, scales, meterMsecs;
    std::vector<bool> popups;
};

struct Rig
{
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();
    RecordingEditor editor { *processor };
    KaBitmapFont font { getGuiImageFile("Kavoro_STANDARDS_displayfont_blue.png") };
    KaPresetMgr list { productDescriptor.name, productDescriptor.version, productDescriptor.factoryPresets,
                       productDescriptor.numFactoryPresets, productDescriptor.numParams };
    KaPluginPresetMgr mgr { &editor };
    std::unique_ptr<KaPluginMenuBar> bar;

    Rig()
    {
        bar = std::make_unique<KaPluginMenuBar>(&mgr, &editor, &font);
        mgr.addList(&list);
        mgr.reloadUserPresets();
        tick();
        editor.setSize(640, 300);
        editor.addAndMakeVisible(*bar);
        bar->setBounds(0, 0, 640, 28);
        editor.addToDesktop(0);
        editor.setVisible(true);
    }

    ~Rig()
    {
        bar.reset();
        editor.removeFromDesktop();
    }

    void tick()
    {
        for (int32_t i = 0; i < processor->getNumParams(); ++i)
            mgr.paramChanged(i, processor->getParameterAt(i)->getPlainValue(), true);
    }

    /** A knob turned, the window's poll, then the bar's name refresh. */
    void turn(int32_t index, float plain)
    {
        editor.setParameterPlainValue(index, plain);
        tick();
        bar->timerCallback();
    }

    /** Preset index chosen from the preset menu. */
    void choose(int32_t index) { bar->presetMenuCallback(bar->getPresetItemId(index)); }

    float plain(int32_t index) const { return processor->getParameterAt(index)->getPlainValue(); }

    std::vector<float> plainValues() const
    {
        std::vector<float> v;
        for (int32_t i = 0; i < processor->getNumParams(); ++i)
            v.push_back(plain(i));
        return v;
    }

    std::string shownName() const { return bar->presetNameText.getText().toStdString(); }

    std::vector<std::string> userNames()
    {
        std::vector<std::string> names;
        for (Preset* p : list.getUserList())
            names.emplace_back(p->name);
        return names;
    }
};

/** n user presets "User 1".."User n", each with its own Drive, written as the
    user presets file. */
inline void writeUserPresets(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
    {
        std::vector<float> v = presettest::factoryValues(0);
        v[1] = (float) (i % 1000) / 100.0f;
        v[3] = -12.0f + (float) (i / 1000);
        text += presettest::record("User " + std::to_string(i), v);
    }
    presettest::writeFile(presettest::userFile(), text);
}

/** A fresh folder under the test run's home, removed with the object. */
struct ScratchFolder
{
    juce::File folder =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getNonexistentChildFile("scratch", "");
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File operator/(const char* name) const { return folder.getChildFile(name); }
};

class FakeDesktop
{
public:
    FakeDesktop()
    {
        bin.createDirectory();
        writeScript("zenity", "echo $$ > \"$dir/zenity.pid\"\n"
                              "pwd > \"$dir/zenity.cwd\"\n"
                              "printf '%s\\n' \"$@\" > \"$dir/zenity.args.part\"\n"
                              "mv \"$dir/zenity.args.part\" \"$dir/zenity.args\"\n"
                              "while [ ! -e \"$dir/zenity.answer\" ]; do\n"
                              "    [ -d \"$dir\" ] || exit 1\n"
                              "    sleep 0.02\n"
                              "done\n"
                              "answer=$(cat \"$dir/zenity.answer\")\n"
                              "rm -f \"$dir/zenity.answer\" \"$dir/zenity.args\"\n"
                              "[ -n \"$answer\" ] || exit 1\n"
                              "printf '%s\\n' \"$answer\"\n");
        writeScript("xdg-open", "printf '%s\\n' \"$@\" >> \"$dir/xdg-open.calls\"\n");
        const char* path = getenv("PATH");
        env.set("PATH", bin.getFullPathName().toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        // A KDE session would have JUCE prefer kdialog.
        env.set("KDE_FULL_SESSION", std::nullopt);
    }

    /** The fake dialog's arguments once it runs, one per line, but for
        JUCE's --filename (where it opens is dialogFolder); empty when it did
        not start within the time. */
    std::vector<std::string> dialogArgs(int timeoutMs = 5000)
    {
        const juce::File args = bin.getChildFile("zenity.args");
        if (!guitest::pumpUntil([&] { return args.existsAsFile(); }, timeoutMs))
            return {};
        juce::StringArray lines;
        args.readLines(lines);
        lines.removeEmptyStrings();
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (!l.startsWith("--filename="))
                out.push_back(l.toStdString());
        return out;
    }
    /** The working folder of the dialog started last, where zenity opens
        (read once dialogArgs has seen it start). */
    juce::File dialogFolder() const
    {
        return juce::File(bin.getChildFile("zenity.cwd").loadFileAsString().trim());
    }
    /** Forgets a dialog that was ended without answering (its files stay). */
    void forget()
    {
        for (const char* name : { "zenity.args", "zenity.pid", "zenity.answer" })
            bin.getChildFile(name).deleteFile();
    }
    /** The path the dialog gives back; an empty one cancels it. */
    void answer(const juce::File& file) { write("zenity.answer", file.getFullPathName()); }
    void cancel() { write("zenity.answer", ""); }
    /** Whether the dialog's process still runs (JUCE ends it when its
        chooser goes). */
    bool dialogProcessAlive() const
    {
        const juce::String pid = bin.getChildFile("zenity.pid").loadFileAsString().trim();
        if (pid.isEmpty())
            return false;
        const juce::String stat = juce::File("/proc/" + pid + "/stat").loadFileAsString();
        // The state follows the command's closing parenthesis; Z is a process
        // that has ended.
        const juce::String state = stat.fromLastOccurrenceOf(")", false, false).trim().substring(0, 1);
        return state.isNotEmpty() && state != "Z";
    }

    /** The paths xdg-open was started with, in order. */
    std::vector<std::string> opened() const
    {
        juce::StringArray lines;
        bin.getChildFile("xdg-open.calls").readLines(lines);
        lines.removeEmptyStrings();
        std::vector<std::string> out;
        for (const auto& l : lines)
            out.push_back(l.toStdString());
        return out;
    }

    ~FakeDesktop()
    {
        // A dialog still waiting ends.
        cancel();
        bin.deleteRecursively();
    }

private:
    void writeScript(const char* name, const std::string& body)
    {
        const juce::File f = bin.getChildFile(name);
        // Plain line feeds: JUCE writes "\r\n" unless told otherwise.
        f.replaceWithText("#!/bin/sh\ndir=\"" + bin.getFullPathName() + "\"\n" + juce::String(body), false, false,
                          "\n");
        f.setExecutePermission(true);
    }
    void write(const char* name, const juce::String& text)
    {
        const juce::File part = bin.getChildFile(juce::String(name) + ".part");
        part.replaceWithText(text, false, false, "\n");
        part.moveFileTo(bin.getChildFile(name));
    }

    juce::File bin =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getNonexistentChildFile("fakebin", "");
    ScopedEnv env;
};
} // namespace menubartest
