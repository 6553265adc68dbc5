#pragma once
// The live preset state of one open editor: two banks (A and B) of live plain
// values with an undo record each, the editor's preset lists (the first is the
// main list), and the user presets file, kept in step between every open
// editor of the library through the processor's shared preset change manager.
//
// Every parameter change reaches the active bank through ParamEditIFace;
// applying a preset or a bank goes the other way, value by value, to the
// plug-in's parameters. Message thread only.
//
// The user presets file is never lost (PresetFileIO.h): it is written to a
// temporary file beside it (at the target of a symbolic link) and renamed
// over the old one only when complete and on disk; a failed write keeps the
// old file. A file that exists but cannot be read is never written over. A
// file that the reader stopped on part-way is first kept beside it as
// "<name>.bak", written the same way, so its unread rest can be recovered by
// hand; when that backup cannot be written the file is not rewritten.
//
// Several processes may keep the file (every instance of the library in
// every host of the user): each write takes the user's inter-process lock of
// the file, reads the file as it is then, applies this editor's change to it
// (PresetMerge.h) and writes the result, which the editor's lists then hold.
// Temporary files that killed writes left are removed under the lock.
//
// A write that fails is logged at level 2 and told to the user in a message
// window of the editor (which closes with it).

#include "plugin/framework/ParamEditIFace.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetFileIO.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class KaEditor;
class KaPresetMgr;
class KaProcessor;
struct ProductDescriptor;

/** A conversion for the presets of another plug name: a replacement record, or
    null to keep the record as it is. */
struct PresetConversion
{
    const char* plugName;
    Preset* (*convert)(const Preset* record);
};

class KaPluginPresetMgr : public juce::ChangeListener, public ParamEditIFace
{
public:
    /** Both banks and both undo records start as factory preset 0; the
        manager registers with the processor's shared preset change manager
        and as the processor's preset manager. */
    explicit KaPluginPresetMgr(KaEditor* editor);
    /** Writes nothing. */
    ~KaPluginPresetMgr() override;

    //==========================================================================
    // juce::ChangeListener: another editor (or this one) rewrote the user
    // presets file. The writer ignores its own message; the others reload.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // ParamEditIFace
    /** Takes the undo snapshot of the active bank. */
    void beginEdit() override;
    /** Stores the value in the active bank (marking the covering lists
        modified when it changed) and, unless fromPlugin, sets the plug-in's
        parameter. Indices outside the product's parameters are ignored. */
    void paramChanged(int32_t index, float plainValue, bool fromPlugin) override;
    void endEdit() override;
    bool isEditing() override;

    //==========================================================================
    /** Sets parameter index from a plain value through the editor (the host
        is told). */
    void setPluginParam(int32_t index, float plainValue);
    /** Sets every parameter from the active bank, refreshes the lists' names
        and tells the editor. */
    void applyBank();
    /** Swaps the active bank with its undo record and applies it. */
    void Undo();
    /** Writes the user presets file (writeUserPresets) and tells every open
        editor; this one ignores its own message. A failed write is told to
        the user in a message window; false then. */
    bool saveUserPresets();
    /** saveUserPresets for a change of list that is counted from the presets
        it held when knownBefore was taken (getKnownUserPresets), not from
        what this editor last read or wrote: the user preset manager's
        result, against the presets its window started from. */
    bool saveUserPresetsChangedFrom(const KaPresetMgr* list, const std::vector<std::string>& knownBefore);
    /** Writes every list's own user presets to path. The user presets file
        is written from the file as it is now, with this editor's changes
        applied (and the lists then hold the result); any other file (an
        export) gets the lists as they are. False, with the old file
        untouched, a level-2 log line and why set to what went wrong, when
        nothing was written. */
    bool writeUserPresets(const juce::String& path, juce::String* why = nullptr);
    /** Empties the user lists and reads the user presets file again. */
    void reloadUserPresets();
    /** Appends the presets of a preset file to the user lists by plug name;
        presets of no list are dropped. A file the reader stops on gives the
        presets before the error (logged at level 2); one that cannot be read
        gives none (logged at level 2). The result's count is the number of
        presets appended; it holds no records. */
    PresetFileRead readPresetFile(const juce::String& path);
    /** Names and current indices of every list worked out again. */
    void refreshLists();
    /** Adds a list (the first becomes the main list) and owns it from now
        on in the sense of KaPresetMgr::owner; the editor keeps the object. */
    void addList(KaPresetMgr* list);

    //==========================================================================
    // Members the product itself does not call.
    KaEditor* getEditor() const { return editor; }
    KaProcessor* getProcessor() const;
    int32_t getNumLists() const { return lists.size(); }
    bool hasSeveralLists() const { return lists.size() > 1; }
    /** List i, or null outside 0..count-1. */
    KaPresetMgr* getList(int32_t i) const;
    bool isMainList(const KaPresetMgr* list) const;
    bool isMainListEdited() const;
    /** The active bank record (bankA or bankB). */
    Preset* getActiveBank() const { return activeBank != 0 ? bankB : bankA; }
    int32_t getActiveBankIndex() const { return activeBank; }
    const char* getActiveBankName() const;
    void updateNames();
    void selectPreset(int32_t index);
    void nextPreset();
    void previousPreset();
    bool canSave() const;
    void saveCurrentUserPreset();
    /** A new user preset of the active bank's values under name, selected,
        and the user presets file saved. */
    void saveAsUserPreset(const char* name);
    void getUserPresetNames(juce::StringArray& out) const;
    void getFactoryPresetNames(juce::StringArray& out) const;
    /** Both undo records become copies of their banks. */
    void saveUndo();
    void clearListNames();
    /** The texts (PresetText) of list's user presets as this editor last
        read or wrote them. */
    std::vector<std::string> getKnownUserPresets(const KaPresetMgr* list) const;

    //==========================================================================
    // The menu bar reads and writes these.
    bool ignoreNextChange;              // this manager just wrote the user presets file
    KaEditor* editor;                   // the editor holding the manager; not owned
    juce::Array<KaPresetMgr*> lists;    // not owned; the first is the main list
    juce::String userPresetsPath;       // the user presets file
    const ProductDescriptor* product;   // name, factory presets, parameter count, version
    int32_t activeBank;                 // 0 bank A, 1 bank B
    Preset* bankA;                      // live values of bank A, owned; its name is the shown name
    Preset* bankB;                      // live values of bank B, owned
    Preset* undoA;                      // undo record of bank A, owned
    Preset* undoB;                      // undo record of bank B, owned
    bool editing;                       // an edit is open

    /** Conversions for presets of other plug names (none in this product). */
    static const PresetConversion* const presetConversions;
    static const int32_t numPresetConversions;

private:
    /** The active bank's undo record slot. */
    Preset*& activeUndo() { return activeBank != 0 ? undoB : undoA; }
    /** The user presets file written from the file as it is now; the change
        of changedList counted from changedFrom when given. */
    bool writeMergedUserPresets(const KaPresetMgr* changedList, const std::vector<std::string>* changedFrom,
                                juce::String& why);
    /** The damaged user presets file kept as "<file>.bak". False when that
        failed (the file must then not be rewritten). */
    bool keepDamagedFile(const juce::File& file, const juce::String& problem, juce::String& why);
    /** The record after the conversion table (the record itself, or its
        replacement with the record released). */
    static Preset* converted(Preset* record);
    /** The first list whose plug name is the record's, or null. */
    KaPresetMgr* listFor(const Preset* record) const;
    /** Takes apart a chain that a read gave: each record, after the
        conversion table, goes to take (which owns it from then on) with the
        first list of its plug name; a record of no list is released. */
    void takeByList(Preset* first, const std::function<void(KaPresetMgr* list, Preset* record)>& take) const;
    /** Remembers the lists' user presets as what the file now holds. */
    void rememberUserPresets();
    /** Tells the user in a message window of the editor. */
    void tellUser(const juce::String& title, const juce::String& message);

    // The user presets file's lock, shared by every process of the user.
    juce::InterProcessLock fileLock;
    // Per list: the texts of its user presets as this editor last read or
    // wrote them.
    std::map<const KaPresetMgr*, std::vector<std::string>> knownUserPresets;

    JUCE_DECLARE_NON_COPYABLE(KaPluginPresetMgr)
};
