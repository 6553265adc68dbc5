#pragma once
// The strip of image buttons along the top of the editor window: bypass,
// undo, copy, the banks A and B, previous and next preset, the current
// preset's name, the preset menu and the tools menu. It works on the
// editor's plug-in preset manager and on that manager's first list, the
// main preset list, which the editor must have added before the first click
// or timer tick. Every 100 ms it brings the shown name up to date.
//
// No menu, file chooser or window runs a message loop of its own: a command
// that opens one returns at once, and what the choice does happens in a
// callback after the menu or window has closed. The command's button stays
// lit until then, and is released last. When the menu bar goes while one is
// open, the file choosers and windows it opened (Save As, About, the user
// preset manager, the preferences) close with it without their effect, and
// an open menu is dismissed; no callback then touches the bar.
//
// Preset menu ids: factory preset i is i + 1, the commands 1000..1004, and
// user preset items userPresetIdBase + their index + 1, so that no user list
// is ever long enough to reach the commands.
//
// Message thread only.

#include "editor/framework/KaImageButton.h"
#include "editor/framework/KaImageStrip.h"
#include "editor/framework/KaPresetMenuButton.h"
#include "editor/framework/KaStaticText.h"
#include "plugin/presets/PresetFileIO.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class KaEditor;
class KaPluginPresetMgr;
class KaPresetMgr;
class KaProcessor;
struct KaBitmapFont;

/** One item of the menu bar: its image (one column of frames in the GUI
    folder; "" for none) and its place in the bar. */
struct MenuBarItemLayout
{
    const char* imageFile;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t numFrames;
};

constexpr int32_t numMenuBarItems = 10;
/** Bypass, undo, copy, bank A, bank B, previous, the preset name, next,
    preset menu, tools menu. */
extern const MenuBarItemLayout menuBarLayout[numMenuBarItems];

class KaPluginMenuBar : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    /** Preset menu commands. */
    enum PresetMenuId : int32_t
    {
        saveAsId = 1000,
        saveId = 1001,
        importId = 1002,
        exportId = 1003,
        presetManagerId = 1004
    };
    /** Tools menu commands. */
    enum ToolsMenuId : int32_t
    {
        aboutId = 1,
        openManualId = 4,
        preferencesId = 5
    };
    /** User preset items take this plus their preset index plus 1. */
    static constexpr int32_t userPresetIdBase = 10000;

    KaPluginMenuBar(KaPluginPresetMgr* pluginPresetMgr, KaEditor* editor, KaBitmapFont* font);
    /** Closes what the bar opened and is still open, without its effect. */
    ~KaPluginMenuBar() override;

    //==========================================================================
    void resized() override;
    void buttonClicked(juce::Button* b) override;
    /** The preset name refresh. */
    void timerCallback() override;

    //==========================================================================
    // Commands. Each button has toggled itself before its command runs.
    void doBypassButton();
    void doUndoButton();
    void doCopyButton();
    void doBankAButton();
    void doBankBButton();
    void doLeftArrowButton();
    void doRightArrowButton();
    /** Opens the preset menu at presetButton; presetMenuCallback gets the
        choice (0 when dismissed) after the menu has closed. */
    void doPresetButton();
    void presetMenuCallback(int id);
    /** Opens the file chooser "Select file to open" and returns at once. A
        chosen file's presets join the user presets and the user presets file
        is rewritten, whatever the file held; Cancel does nothing. A file that
        cannot be read, or that reading stopped on part-way, is told in a
        message window. done runs after either. */
    void importPresets(std::function<void()> done = {});
    /** Opens the file chooser "Save file as" (with a warning before an
        existing file is replaced) and returns at once; the user presets are
        written to a chosen file, and a failure is told in a message window.
        done runs after either. */
    void exportPresets(std::function<void()> done = {});
    /** Opens the tools menu at toolsButton; toolsMenuCallback gets the
        choice after the menu has closed. */
    void doToolsButton();
    void toolsMenuCallback(int id);
    /** The About window; done runs after it has closed. */
    void doAbout(std::function<void()> done = {});
    /** Opens the processor's user manual with the desktop's default program
        for it; a missing manual does nothing. */
    void doOpenManual();
    /** The preferences dialog, with the logging row while Alt is held; after
        OK the editor applies the preferences. done runs after either. */
    void doPrefs(std::function<void()> done = {});
    /** The Save As window; after it has closed, done gets whether a name was
        entered (OK or Return) and the name. */
    void showSaveAsDialog(std::function<void(bool entered, const juce::String& name)> done);

    //==========================================================================
    // The bodies of Save and Save As, and the name's centring (the editor
    // centres the name itself).
    /** The live values into the current user preset, then the user presets
        file rewritten; nothing on a factory preset or an empty name. */
    void saveUserPreset();
    /** A new user preset of the live values under name, selected, and the
        user presets file rewritten. */
    void saveAsUserPreset(const juce::String& name);
    void centrePresetNameVertically();
    void centrePresetNameHorizontally();

    //==========================================================================
    /** The preset menu as it would open now. */
    juce::PopupMenu buildPresetMenu();
    /** The tools menu. */
    juce::PopupMenu buildToolsMenu() const;
    /** The preset menu id of preset index (factory presets first). */
    int32_t getPresetItemId(int32_t index);
    /** The preset index a preset menu id addresses, or -1 for a command id
        or 0. */
    static int32_t getPresetIndexForId(int32_t id);
    /** The main list, or null before the editor has added it. */
    KaPresetMgr* getMainList() const;
    /** The file chooser last opened (it stays until the next one or the
        bar goes), or null. */
    juce::FileChooser* getFileChooser() const { return fileChooser.get(); }

    //==========================================================================
    const MenuBarItemLayout* layout;     // menuBarLayout
    KaPluginPresetMgr* pluginPresetMgr;  // the editor's plug-in preset manager; not owned
    KaEditor* editor;                    // the editor holding the bar; not owned
    KaProcessor* processor;              // the editor's processor; not owned
    KaImageStrip strips[9];              // bypass, undo, copy, A, B, previous, next, preset, tools
    KaBitmapFont* font;                  // the editor's bitmap font; not owned
    KaStaticText presetNameText;         // the current preset's name
    KaImageButton bypassButton;
    KaImageButton undoButton;
    KaImageButton copyButton;
    KaImageButton bankAButton;
    KaImageButton bankBButton;
    KaImageButton leftArrowButton;
    KaImageButton rightArrowButton;
    KaPresetMenuButton presetButton;
    KaImageButton toolsButton;

private:
    /** The button's toggle state off, without notification. */
    static void release(juce::Button& b);
    /** Shows menu at target; callback gets the chosen id unless the bar has
        gone meanwhile. */
    void showMenu(juce::PopupMenu menu, juce::Button& target, void (KaPluginMenuBar::*callback)(int));
    /** Opens a file chooser in the folder of the file last chosen in one
        (in this process), the user's documents folder the first time;
        chosen gets the file (a default File for Cancel) unless the bar has
        gone meanwhile. */
    void launchFileChooser(const juce::String& title, int flags, std::function<void(const juce::File&)> chosen);
    /** Tells the user when the file an import read could not be read, or was
        read only part-way (how many presets it gave, where reading stopped). */
    void tellAboutImport(const juce::File& file, const PresetFileRead& read);

    std::unique_ptr<juce::FileChooser> fileChooser;  // the chooser opened last
    bool menuOpen = false;                           // one of the two menus is open
    bool presetManagerOpen = false;                  // the user preset manager was opened here
    bool prefsOpen = false;                          // the preferences dialog was opened here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaPluginMenuBar)
};
