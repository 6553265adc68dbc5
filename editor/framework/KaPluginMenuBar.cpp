/*
 * Lays a row of toggling image buttons round a preset name and turns their clicks into commands on
 * the preset manager, the editor and the processor. JUCE has already toggled the button when its
 * command runs, so a command either keeps that state (bypass and the two banks) or releases the
 * button, at once or when the menu, window or chooser it opened has finished. Those results arrive
 * after the command has returned, so their callbacks check a SafePointer before they touch the
 * bar. The arrows, the preset menu and saving share the main list's current index, which counts
 * factory presets first and user presets after them. A 100 ms timer brings the shown name up to
 * date.
 */
#include "editor/framework/KaPluginMenuBar.h"

#include "editor/dialogs/AboutDialog.h"
#include "editor/dialogs/FileErrorAlert.h"
#include "editor/dialogs/SaveAsDialog.h"
#include "editor/framework/KaEditor.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/framework/KaProcessorConfig.h"
#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"

namespace
{
constexpr const char* tag = "KaPluginMenuBar";

void logCommand(const char* name)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "%s", name);
}

/** The folder of the file last chosen in an Import or Export chooser of this
    process (any editor's), none before the first. Message thread only. */
juce::File lastChosenFolder;

/** Where the next chooser opens: the folder last chosen from, or (the first
    time, or when that folder has gone) the user's documents folder, or the
    home folder when there is none: a chooser given no folder would open in
    the host's working folder. */
juce::File chooserStartFolder()
{
    // A default File is no directory, so the first call falls through to the documents folder.
    if (lastChosenFolder.isDirectory())
        return lastChosenFolder;
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}
} // namespace

// Each row holds the strip's file, x, y, width, height and frame count. The row order is the item
// order that the constructor and resized rely on; row 6, with 0 frames, is the preset name.
// Neighbours may overlap: bypass ends at 4 + 52 = 56, while undo starts at 54.
const MenuBarItemLayout menuBarLayout[numMenuBarItems] = {
    { "Kavoro_STANDARDS_TB_BYPASS.png", 4, 7, 52, 20, 4 },
    { "Kavoro_STANDARDS_TB_UNDO.png", 54, 7, 52, 20, 4 },
    { "Kavoro_STANDARDS_TB_COPY.png", 104, 7, 52, 20, 4 },
    { "Kavoro_STANDARDS_TB_CACHE_A.png", 154, 7, 20, 20, 4 },
    { "Kavoro_STANDARDS_TB_CACHE_B.png", 174, 7, 20, 20, 4 },
    { "Kavoro_STANDARDS_TB_PREVIOUS.png", 194, 7, 20, 20, 4 },
    { "", 215, 10, 174, 16, 0 },
    { "Kavoro_STANDARDS_TB_NEXT.png", 390, 7, 20, 20, 4 },
    { "Kavoro_STANDARDS_TB_PRESET_2st.png", 410, 7, 52, 20, 4 },
    { "Kavoro_STANDARDS_TB_TOOLS_2st.png", 460, 7, 52, 20, 4 },
};

// The processor is taken from the editor. Without an editor it is null, and About, the manual and
// Preferences then do no more than release their button.
KaPluginMenuBar::KaPluginMenuBar(KaPluginPresetMgr* mgr, KaEditor* ed, KaBitmapFont* f)
    : layout(menuBarLayout),
      pluginPresetMgr(mgr),
      editor(ed),
      processor(ed != nullptr ? ed->getProcessor() : nullptr),
      font(f),
      presetNameText(f),
      bypassButton(juce::String()),
      undoButton(juce::String()),
      copyButton(juce::String()),
      bankAButton(juce::String()),
      bankBButton(juce::String()),
      leftArrowButton(juce::String()),
      rightArrowButton(juce::String()),
      presetButton(juce::String()),
      toolsButton(juce::String())
{
    // Strip s belongs to layout row s, skipping the preset name's row 6.
    for (int32_t s = 0; s < 9; ++s)
    {
        // Strip 5 takes row 5 (previous), strip 6 takes row 7 (next) and strip 8 takes row 9
        // (tools).
        const MenuBarItemLayout& row = layout[s < 6 ? s : s + 1];
        strips[s].load(getGuiImageFile(row.imageFile), row.numFrames);
    }

    // Both arrays must stay in layout order: addButton hands out the strips by counting s up, so a
    // button moved here would get another button's picture.
    KaImageButton* const firstSix[] = { &bypassButton, &undoButton,  &copyButton,
                                        &bankAButton,  &bankBButton, &leftArrowButton };
    KaImageButton* const lastThree[] = { &rightArrowButton, &presetButton, &toolsButton };
    int32_t s = 0;
    // The counter is captured by reference, so it runs on from the first six buttons to the last
    // three. Each child is added in front of those before it; where two rows overlap, the
    // right-hand button is drawn on top and gets the mouse.
    const auto addButton = [this, &s](KaImageButton* b) {
        addAndMakeVisible(*b);
        b->addListener(this);
        b->setStrip(&strips[s++], false);
        b->setClickingTogglesState(true);
    };
    for (KaImageButton* b : firstSix)
        addButton(b);
    addAndMakeVisible(presetNameText);
    for (KaImageButton* b : lastThree)
        addButton(b);
    // The menus open on the press.
    presetButton.setTriggeredOnMouseDown(true);
    toolsButton.setTriggeredOnMouseDown(true);

    // Without a notification, since the bar already listens to this button and would take one for
    // a click.
    bankAButton.setToggleState(true, juce::dontSendNotification);
    startTimer(100);
}

KaPluginMenuBar::~KaPluginMenuBar()
{
    stopTimer();
    // A menu's result arrives later and finds the bar gone. (Only one pop-up
    // menu is ever open: opening one closes any other.)
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    // A file chooser goes with its object, without its callback; Save As and
    // About close with their owner, this bar. The other two windows belong
    // to the list and to the processor, which may outlive the bar.
    fileChooser.reset();
    // getMainList reads the preset manager, and closePreferences below needs the processor, so
    // both objects must still exist when the bar is destroyed.
    if (presetManagerOpen)
        if (KaPresetMgr* list = getMainList())
            list->closePresetManager();
    if (prefsOpen && processor != nullptr)
        processor->closePreferences();
}

//==============================================================================
void KaPluginMenuBar::resized()
{
    // All ten rows in layout order, with the preset name at index 6. The places are fixed pixels;
    // the bar's own size plays no part.
    juce::Component* const items[numMenuBarItems] = { &bypassButton,    &undoButton,     &copyButton,
                                                      &bankAButton,     &bankBButton,    &leftArrowButton,
                                                      &presetNameText,  &rightArrowButton, &presetButton,
                                                      &toolsButton };
    for (int32_t i = 0; i < numMenuBarItems; ++i)
        items[i]->setBounds(layout[i].x, layout[i].y, layout[i].width, layout[i].height);
}

// Buttons are told apart by address. The toggle state a command reads is the new one: a bypass
// button just switched on reads true.
void KaPluginMenuBar::buttonClicked(juce::Button* b)
{
    if (b == &bypassButton)
        doBypassButton();
    else if (b == &undoButton)
        doUndoButton();
    else if (b == &copyButton)
        doCopyButton();
    else if (b == &bankAButton)
        doBankAButton();
    else if (b == &bankBButton)
        doBankBButton();
    else if (b == &leftArrowButton)
        doLeftArrowButton();
    else if (b == &rightArrowButton)
        doRightArrowButton();
    else if (b == &presetButton)
        doPresetButton();
    else if (b == &toolsButton)
        doToolsButton();
}

// The commands never set the shown name themselves. Undo, a bank change or a loaded preset shows
// up at the next tick, about a tenth of a second later at most when the message thread is free.
void KaPluginMenuBar::timerCallback()
{
    if (pluginPresetMgr == nullptr)
        return;
    for (KaPresetMgr* list : pluginPresetMgr->lists)
        list->updateName();
    const Preset* bank = pluginPresetMgr->getActiveBank();
    const juce::String newName = juce::String::fromUTF8(bank != nullptr ? bank->name : "");
    // The comparison keeps the log to one line per change; without it the timer would write ten
    // lines a second.
    if (presetNameText.getText() != newName && KaLogOn(kaLogInfo))
        KaLogInfo(tag, "preset name changing from %s to %s", presetNameText.getText().toRawUTF8(),
                  newName.toRawUTF8());
    presetNameText.setText(newName);
}

//==============================================================================
void KaPluginMenuBar::release(juce::Button& b)
{
    // Silent on purpose: a notification would reach buttonClicked and run the command a second
    // time.
    b.setToggleState(false, juce::dontSendNotification);
}

// List 0 is the one that the arrows, the preset menu and saving work on. The result is null
// without a preset manager, so callers test it.
KaPresetMgr* KaPluginMenuBar::getMainList() const
{
    return pluginPresetMgr != nullptr ? pluginPresetMgr->getList(0) : nullptr;
}

// A negative bypassParamIndex leaves the parameters alone; the click then changes only the button.
void KaPluginMenuBar::doBypassButton()
{
    logCommand("doBypassButton");
    // On means bypassed: Enable 0. The editor's poll keeps the button in
    // step with the parameter from then on.
    if (pluginPresetMgr != nullptr && pluginPresetMgr->product->bypassParamIndex >= 0)
        pluginPresetMgr->setPluginParam(pluginPresetMgr->product->bypassParamIndex,
                                        bypassButton.getToggleState() ? 0.0f : 1.0f);
}

void KaPluginMenuBar::doUndoButton()
{
    logCommand("doUndoButton");
    if (pluginPresetMgr != nullptr)
        pluginPresetMgr->Undo();
    release(undoButton);
}

void KaPluginMenuBar::doCopyButton()
{
    logCommand("doCopyButton");
    if (pluginPresetMgr != nullptr)
    {
        // A reference to the manager's own pointer, so that CopyPreset gets the address of bankA
        // or bankB and not of a local copy. With activeBank 1 the target is bankA, with 0 it is
        // bankB: the bank that is not active.
        Preset*& other = pluginPresetMgr->activeBank != 0 ? pluginPresetMgr->bankA : pluginPresetMgr->bankB;
        CopyPreset(pluginPresetMgr->getActiveBank(), &other);
    }
    release(copyButton);
}

// The two bank buttons are kept as a pair by hand. When bank B was active, the click has already
// lit A, and only B has to be switched off.
void KaPluginMenuBar::doBankAButton()
{
    logCommand("doBankAButton");
    if (pluginPresetMgr != nullptr && pluginPresetMgr->activeBank != 0)
    {
        // applyBank takes no argument, so the new bank must be made active before the call.
        pluginPresetMgr->activeBank = 0;
        pluginPresetMgr->applyBank();
        bankBButton.setToggleState(false, juce::dontSendNotification);
    }
    else
    {
        // A click on the lit button has just switched it off; this lights it again, so that the
        // active bank stays marked.
        bankAButton.setToggleState(true, juce::dontSendNotification);
    }
}

// The mirror image of doBankAButton: any activeBank other than 0 means B is active already, and
// the click must not apply it again.
void KaPluginMenuBar::doBankBButton()
{
    logCommand("doBankBButton");
    if (pluginPresetMgr != nullptr && pluginPresetMgr->activeBank == 0)
    {
        pluginPresetMgr->activeBank = 1;
        pluginPresetMgr->applyBank();
        bankAButton.setToggleState(false, juce::dontSendNotification);
    }
    else
    {
        bankBButton.setToggleState(true, juce::dontSendNotification);
    }
}

void KaPluginMenuBar::doLeftArrowButton()
{
    logCommand("doLeftArrowButton");
    if (KaPresetMgr* list = getMainList())
    {
        // The highest index over both kinds of preset: with 10 factory and 3 user presets it is
        // 12.
        const int32_t last = list->getNumFactoryPresets() + list->getUserList().size() - 1;
        // Steps the list's own index, so the wrap has to come before PutCurPreset uses it. From 0
        // the step gives -1, which becomes last.
        if (--list->current < 0)
            list->current = last;
        list->PutCurPreset();
    }
    release(leftArrowButton);
}

void KaPluginMenuBar::doRightArrowButton()
{
    logCommand("doRightArrowButton");
    if (KaPresetMgr* list = getMainList())
    {
        const int32_t last = list->getNumFactoryPresets() + list->getUserList().size() - 1;
        // With last at 12, a step from 12 gives 13, which goes back to 0, the first factory
        // preset.
        if (++list->current > last)
            list->current = 0;
        list->PutCurPreset();
    }
    release(rightArrowButton);
}

//==============================================================================
void KaPluginMenuBar::showMenu(juce::PopupMenu menu, juce::Button& target,
                               void (KaPluginMenuBar::*callback)(int))
{
    // showMenuAsync returns at once and the result comes later, so the lambda holds a SafePointer
    // and not this. The target button stays lit until the callback releases it.
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    menuOpen = true;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target).withDeletionCheck(*this),
                       [self, callback](int id) {
                           if (self == nullptr)
                               return;
                           // Cleared before the callback, which may open a window of its own: from
                           // here on the destructor has no menu to dismiss. An id of 0 means that
                           // the menu was closed without a choice, and it is passed on too, so
                           // that the button is released.
                           self->menuOpen = false;
                           (self.getComponent()->*callback)(id);
                       });
}

// Ids start at 1 because JUCE keeps 0 for no choice. Factory preset 0 gets id 1; with 10 factory
// presets the first user preset, index 10, gets userPresetIdBase + 11. A factory index whose id
// would reach saveAsId moves to the upper range as well, so that it cannot be taken for a command.
int32_t KaPluginMenuBar::getPresetItemId(int32_t index)
{
    KaPresetMgr* list = getMainList();
    const bool factory = list != nullptr && index < list->getNumFactoryPresets();
    return factory && index + 1 < saveAsId ? index + 1 : userPresetIdBase + index + 1;
}

// The inverse of getPresetItemId, which works without knowing the kind of preset: id 1 gives 0 and
// userPresetIdBase + 11 gives 10. Command ids must lie from saveAsId up to userPresetIdBase, or
// they would be read as presets here.
int32_t KaPluginMenuBar::getPresetIndexForId(int32_t id)
{
    if (id >= 1 && id < saveAsId)
        return id - 1;
    if (id > userPresetIdBase)
        return id - userPresetIdBase - 1;
    // No choice (0) or a command.
    return -1;
}

juce::PopupMenu KaPluginMenuBar::buildPresetMenu()
{
    juce::PopupMenu menu;
    KaPresetMgr* list = getMainList();
    if (list == nullptr)
        return menu;
    const int32_t numFactory = list->getNumFactoryPresets();
    const juce::Array<Preset*>& users = list->getUserList();
    // An edited preset no longer matches its stored values, so no row is ticked; -1 equals no
    // index.
    const int32_t tick = list->edited ? -1 : list->current;

    juce::PopupMenu factoryMenu;
    for (int32_t i = 0; i < numFactory; ++i)
        factoryMenu.addItem(getPresetItemId(i), juce::String::fromUTF8(list->factoryPresets[i]->name), true,
                            i == tick);
    juce::PopupMenu userMenu;
    // User rows go on counting after the factory presets, for the id and for the tick alike: with
    // 10 factory presets, user row 2 is index 12.
    for (int32_t u = 0; u < users.size(); ++u)
        userMenu.addItem(getPresetItemId(numFactory + u), juce::String::fromUTF8(users[u]->name), true,
                         numFactory + u == tick);
    menu.addSubMenu("Factory", factoryMenu);
    menu.addSubMenu("User", userMenu);

    // Save overwrites the current preset, so it needs a user preset (an index from numFactory up)
    // that has a name and has been edited. Save As has no such condition.
    const bool canSave = list->current >= numFactory && list->name[0] != '\0' && list->edited;
    menu.addItem(saveAsId, "Save As...");
    menu.addItem(saveId, "Save", canSave);
    menu.addItem(importId, "Import...");
    menu.addItem(exportId, "Export...");
    menu.addItem(presetManagerId, "User Preset Manager", users.size() > 0);
    return menu;
}

juce::PopupMenu KaPluginMenuBar::buildToolsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(aboutId, "About");
    menu.addItem(openManualId, "Open User Manual");
    menu.addItem(preferencesId, "Preferences");
    return menu;
}

void KaPluginMenuBar::doPresetButton()
{
    logCommand("doPresetButton");
    // The menu is built anew for each press, so its tick, its names and its enabled items follow
    // the list as it is now.
    showMenu(buildPresetMenu(), presetButton, &KaPluginMenuBar::presetMenuCallback);
}

// Choices that finish at once run down to the release at the end; those that open a window or a
// chooser return early and leave the release to its callback. An id of 0 matches no branch and
// only releases the button.
void KaPluginMenuBar::presetMenuCallback(int id)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "presetMenuCallback %d", id);
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    const auto releaseLater = [self] {
        if (self != nullptr)
            release(self->presetButton);
    };
    KaPresetMgr* list = getMainList();
    const int32_t index = getPresetIndexForId(id);
    if (index >= 0)
    {
        if (list != nullptr)
        {
            // The index dates from when the menu was built, and the list can have changed while
            // the menu was open, so it is limited again.
            list->current = list->clampIndex(index);
            list->PutCurPreset();
        }
    }
    else if (id == saveAsId)
    {
        // The button is released once the window has closed and the preset
        // is stored.
        showSaveAsDialog([self](bool entered, const juce::String& name) {
            if (self == nullptr)
                return;
            if (entered)
                self->saveAsUserPreset(name);
            release(self->presetButton);
        });
        return;
    }
    else if (id == saveId)
    {
        saveUserPreset();
    }
    else if (id == importId)
    {
        importPresets(releaseLater);
        return;
    }
    else if (id == exportId)
    {
        exportPresets(releaseLater);
        return;
    }
    else if (id == presetManagerId && list != nullptr)
    {
        // Set before the call, so that a callback run from inside it would still leave the flag
        // false.
        presetManagerOpen = true;
        list->runPresetManager([self](bool) {
            if (self == nullptr)
                return;
            self->presetManagerOpen = false;
            release(self->presetButton);
        });
        return;
    }
    release(presetButton);
}

void KaPluginMenuBar::saveUserPreset()
{
    // Only the values the list covers are copied, and never more than the
    // stored preset holds.
    if (KaPresetMgr* list = getMainList())
        list->saveCurrentUserPreset();
}

void KaPluginMenuBar::saveAsUserPreset(const juce::String& name)
{
    if (pluginPresetMgr != nullptr && getMainList() != nullptr)
        pluginPresetMgr->saveAsUserPreset(name.toRawUTF8());
}

void KaPluginMenuBar::showSaveAsDialog(std::function<void(bool entered, const juce::String& name)> done)
{
    // The window closes with this bar; done then never runs. The name is
    // kept to what the user presets file keeps of it.
    const ProductDescriptor* product = pluginPresetMgr != nullptr ? pluginPresetMgr->product : &productDescriptor;
    // The room for a name depends on the product's name, version and parameter count. Without a
    // preset manager they come from productDescriptor, so the dialog has a limit in either case.
    SaveAsDialog::launch(this, std::move(done), PresetNameRoom(product->name, product->version, product->numParams));
}

//==============================================================================
void KaPluginMenuBar::launchFileChooser(const juce::String& title, int flags,
                                        std::function<void(const juce::File&)> chosen)
{
    // One chooser at a time: a new one ends the one before without its
    // callback, and the last one goes with the bar.
    fileChooser = std::make_unique<juce::FileChooser>(title, chooserStartFolder(), "*", true);
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    fileChooser->launchAsync(flags, [self, chosen](const juce::FileChooser& chooser) {
        const juce::File file = chooser.getResult();
        // A cancelled chooser gives an empty File. The remembered folder then stays, but chosen is
        // still called, so that its caller can release the button.
        if (file != juce::File())
            lastChosenFolder = file.getParentDirectory();
        if (self != nullptr && chosen)
            chosen(file);
    });
}

void KaPluginMenuBar::importPresets(std::function<void()> done)
{
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    launchFileChooser("Select file to open",
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [self, done](const juce::File& file) {
                          // self needs no test in here, because launchFileChooser calls this only
                          // while the bar exists.
                          if (file != juce::File() && self->pluginPresetMgr != nullptr)
                          {
                              // Rewritten whatever the file held, so that the
                              // other editors read the same presets.
                              const PresetFileRead read = self->pluginPresetMgr->readPresetFile(file.getFullPathName());
                              // Told from the result of the read alone; whether the save that
                              // follows succeeds is not part of the message.
                              self->tellAboutImport(file, read);
                              self->pluginPresetMgr->saveUserPresets();
                          }
                          // Outside the test above, so a cancelled chooser releases the button
                          // too.
                          if (done)
                              done();
                      });
}

void KaPluginMenuBar::exportPresets(std::function<void()> done)
{
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    launchFileChooser("Save file as",
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting,
                      [self, done](const juce::File& file) {
                          juce::String why;
                          // The write stands last in the condition: it runs only with a chosen
                          // file and a preset manager, and only its failure brings up the alert,
                          // with the reason it put into why.
                          if (file != juce::File() && self->pluginPresetMgr != nullptr &&
                              !self->pluginPresetMgr->writeUserPresets(file.getFullPathName(), &why))
                              showFileErrorAlert(self->editor, "Presets not exported",
                                                 "The user presets could not be exported.\n\n" + why + ".");
                          if (done)
                              done();
                      });
}

// Speaks up for an unreadable or a damaged file and stays silent for any other status. For a
// damaged file the wording follows the count: 0 gives "No preset before it was imported.", 1 gives
// "The preset before it was imported." and 3 gives "The 3 presets before it were imported."
void KaPluginMenuBar::tellAboutImport(const juce::File& file, const PresetFileRead& read)
{
    const juce::String quoted = QuotedPath(file);
    if (read.status == PresetFileRead::Status::unreadable)
        showFileErrorAlert(editor, "Presets not imported",
                           "No presets were imported: " + quoted + " cannot be read (" + read.problem + ").");
    else if (read.status == PresetFileRead::Status::damaged)
        showFileErrorAlert(editor, "Preset file damaged",
                           quoted + " is damaged: reading stopped at " + read.problem + ". " +
                               (read.count == 1 ? juce::String("The preset before it was imported.")
                                                : (read.count == 0 ? juce::String("No preset before it was imported.")
                                                                   : "The " + juce::String(read.count) +
                                                                         " presets before it were imported.")));
}

//==============================================================================
void KaPluginMenuBar::doToolsButton()
{
    logCommand("doToolsButton");
    showMenu(buildToolsMenu(), toolsButton, &KaPluginMenuBar::toolsMenuCallback);
}

// The manual opens without a callback, so it runs down to the release at the end, as does a menu
// closed without a choice. About and Preferences return early and release the button when they are
// done.
void KaPluginMenuBar::toolsMenuCallback(int id)
{
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    const auto releaseLater = [self] {
        if (self != nullptr)
            release(self->toolsButton);
    };
    if (id == aboutId)
    {
        doAbout(releaseLater);
        return;
    }
    if (id == openManualId)
        doOpenManual();
    else if (id == preferencesId)
    {
        doPrefs(releaseLater);
        return;
    }
    release(toolsButton);
}

void KaPluginMenuBar::doAbout(std::function<void()> done)
{
    logCommand("doAbout");
    // With no processor no window opens, so done must run here or the button would stay lit.
    if (processor == nullptr)
    {
        if (done)
            done();
        return;
    }
    AboutDialog::launch(*processor, this, [done](int) {
        if (done)
            done();
    });
}

void KaPluginMenuBar::doOpenManual()
{
    logCommand("doOpenManual");
    if (processor == nullptr || processor->config == nullptr)
        return;
    // A manual that is not installed is passed over without a message.
    const juce::File manual = processor->config->getManualFile();
    // The desktop's default program for the file's type (xdg-open on Linux).
    if (manual.existsAsFile())
        manual.startAsProcess();
}

void KaPluginMenuBar::doPrefs(std::function<void()> done)
{
    logCommand("doPrefs");
    // Alt is read from the keyboard at this moment, after the menu choice, and not from the last
    // mouse or key event. It decides whether the window is asked for with its logging part.
    const bool withLogging = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    juce::Component::SafePointer<KaPluginMenuBar> self(this);
    prefsOpen = processor != nullptr && processor->showPreferences(withLogging, [self, done](bool ok) {
        if (self == nullptr)
            return;
        self->prefsOpen = false;
        // The preferences reach the editor's hooks only when the window closed with ok; otherwise
        // the editor keeps its settings.
        if (ok && self->editor != nullptr)
            self->editor->applyPrefs();
        if (done)
            done();
    });
    // showPreferences returned false or there is no processor: no window will report back, so the
    // button is released now.
    if (!prefsOpen && done)
        done();
}

// Moves the text only within its own 174 x 16 row of the layout; the place of that row is set in
// resized.
void KaPluginMenuBar::centrePresetNameVertically()
{
    presetNameText.setVJustify(KaStaticText::justifyCentre);
}

void KaPluginMenuBar::centrePresetNameHorizontally()
{
    presetNameText.setHJustify(KaStaticText::justifyCentre);
}
