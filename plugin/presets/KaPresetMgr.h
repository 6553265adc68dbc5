#pragma once
// One list of presets over a run of parameters: the product's factory
// presets, then the user's presets, a current index into both, and the name
// shown for the current state (with a trailing "*" while the live values
// equal no stored preset). Index space: 0..F-1 the factory presets in order,
// F..F+U-1 the user presets in order.
//
// A list works on the live values (the active bank) of the plug-in preset
// manager that holds it; without that owner it only keeps records and names.
// The list owns its records. Message thread only.

#include "plugin/presets/Preset.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KaPluginPresetMgr;
class PresetMgrWindow;
struct FactoryPreset;
struct ProductDescriptor;

class KaPresetMgr
{
public:
    /** The factory presets are copied from the table: numParams values of
        each entry, under plugName and version. */
    KaPresetMgr(const char* plugName, int32_t version, const FactoryPreset* factory, int32_t numFactory,
                int32_t numParams);
    /** The same from a product descriptor. */
    explicit KaPresetMgr(const ProductDescriptor& product);
    /** Releases every record of the list (the shared user list too, when the
        list uses another's) and closes an open user preset manager window,
        discarding its edits. */
    ~KaPresetMgr();

    //==========================================================================
    /** The user presets this list uses: its own, or, while it shares, those of
        the list it shares with (followed along the chain). */
    juce::Array<Preset*>& getUserList();
    int32_t getNumFactoryPresets() const { return factoryPresets.size(); }
    /** Index limited to 0..last (0 for an empty list). */
    int32_t clampIndex(int32_t index);
    /** The record at clampIndex(index); factory preset 0 in place of a missing
        user record; null only for a list without any preset. */
    Preset* getPreset(int32_t index);
    /** Appends the record to the user list, which takes it over. A record
        holding fewer values than the list covers first gets the missing ones
        from factory preset 0, so it is never read past its end. With select
        it becomes the current preset, with its name and not edited. */
    void addUserPreset(Preset* record, bool select);
    /** The shown name; for the main list the active bank's name as well. */
    void setName(const char* newName);
    /** Works out the shown name and the current index again when a covered
        live value changed since the last time. */
    void updateName();
    /** The first preset at or after start that equals the live values. */
    bool findMatchingPreset(int32_t start, int32_t& out);
    /** Whether record equals the live values over the covered parameters,
        within 0.001 of each parameter's normalised range. */
    bool matchesBank(const Preset* record);
    /** Applies the preset at current to the plug-in (undo snapshot first). */
    void PutCurPreset();
    /** Deep copies of the user records, in order, appended to out. */
    void copyUserPresets(juce::Array<Preset*>& out);
    /** Releases every user record and empties the user list. */
    void clearUserPresets();
    /** The records become the user list (the list takes them over; the
        caller has released the old records that are not among them). The
        current preset stays current where it moved to; names are worked out
        again at the next updateName. */
    void adoptUserPresets(const juce::Array<Preset*>& records);
    /** The record with at least numParams values: the missing ones from
        factory preset 0 (0 without factory presets). Null, with the record
        released, when memory runs out. */
    Preset* widened(Preset* record);
    /** Opens the user preset manager window over copies of the user presets
        and returns at once. OK adopts the window's records (names, order,
        deletions), rewrites the user presets file and tells the other
        editors; when the file changed meanwhile, the renames, deletions and
        moves apply to the presets the window started from and the file's
        others stay. Cancel or closing changes nothing. Both take effect after the
        window has closed; then onClosed runs with whether OK was chosen. When
        the list goes first, the window closes with it and nothing runs. */
    void runPresetManager(std::function<void(bool ok)> onClosed = nullptr);
    /** The open user preset manager window, or null. */
    PresetMgrWindow* getPresetManagerWindow() const { return presetManagerWindow.get(); }
    /** Closes an open user preset manager window as Cancel would, without
        running its onClosed. */
    void closePresetManager();

    //==========================================================================
    // Members the product itself does not call.
    /** The values of getPreset(index); null for a list without any preset. */
    const float* getPresetValues(int32_t index);
    int32_t getNumUserPresets();
    /** For the main list the active bank's name, else the list's. */
    const char* getName();
    /** Whether the list has an owner and is its first list. */
    bool isMainList();
    void clearName();
    void refresh();
    /** findMatchingPreset from current, then from 0. */
    bool findMatchingPresetFromCurrent(int32_t& out);
    void selectPreset(int32_t index);
    void nextPreset();
    void previousPreset();
    int32_t getCurrent() const { return current; }
    const char* getPlugName() const { return plugName; }
    bool isEdited() const { return edited; }
    void setOwner(KaPluginPresetMgr* manager) { owner = manager; }
    void markModifiedIfCovers(int32_t index);
    /** The current preset is a user preset with a name. */
    bool canSave();
    /** Stores the live values in the current user preset and saves the user
        presets file. */
    void saveCurrentUserPreset();
    /** The records replace the user presets (the list takes them over); the
        array's storage is freed. */
    void setUserPresets(juce::Array<Preset*>& records);
    void clearFactoryPresets();
    /** WritePreset of every user record, unless the list shares another's. */
    void writeUserPresets(FILE* file);
    void getUserPresetNames(juce::StringArray& out);
    void getFactoryPresetNames(juce::StringArray& out);

    //==========================================================================
    // The plug-in preset manager and the menu bar read and write these.
    const char* plugName;                 // product name the presets carry; not owned
    int32_t firstParam;                   // first parameter covered; 0
    int32_t numParams;                    // parameters covered from firstParam on
    int32_t current;                      // index of the current preset
    juce::Array<Preset*> factoryPresets;  // records owned
    juce::Array<Preset*> userPresets;     // records owned; unused while sharesUserList
    bool sharesUserList;                  // use userListOwner's user presets instead
    KaPresetMgr* userListOwner;           // the list shared with
    KaPluginPresetMgr* owner;             // the manager holding the list, or null
    char* name;                           // shown name, owned; "*" at the end while edited
    bool modified;                        // a covered live value changed since updateName
    bool edited;                          // at the last updateName no preset matched

private:
    /** The active bank of the owner, or null. */
    Preset* activeBank();
    /** The window of run number run has closed with result. */
    void presetManagerClosed(uint32_t run, int result, std::function<void(bool)> onClosed);

    std::unique_ptr<PresetMgrWindow> presetManagerWindow;
    // The user presets as the file held them when the window opened: its
    // result is a change from these.
    std::vector<std::string> presetManagerKnown;
    // Counts the windows opened, so that the late result of a window closed
    // by closePresetManager is never taken for that of a newer one.
    uint32_t presetManagerRun = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(KaPresetMgr)
    JUCE_DECLARE_NON_COPYABLE(KaPresetMgr)
};
