/*
 * Holds two preset banks with an undo copy of each, and the preset lists whose user presets are
 * kept in one file on disk. Parameter edits come in through beginEdit, paramChanged and endEdit
 * and land in the active bank; Undo sends values the other way, through the editor to the plug-in.
 * A save merges the lists with the file under an inter-process lock, replaces the file and then
 * broadcasts a change, on which the other listening managers reload. The preset texts remembered
 * at the last reload or successful save are the base of the next merge, so both paths refresh
 * them.
 */
#include "plugin/presets/KaPluginPresetMgr.h"

#include "editor/dialogs/FileErrorAlert.h"
#include "editor/framework/KaEditor.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaPresetChangeMgr.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/presets/PresetMerge.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"

#include <cstring>
#include <set>
#include <utility>

namespace
{
constexpr const char* tag = "KaPresetMgr";

// Stamps the record with the product's name, version and parameter count. The result can be null,
// which is why the constructor tests each bank before filling it.
Preset* newBankRecord(const ProductDescriptor& product, const char* name)
{
    return NewPreset(name, product.name, product.version, product.numParams);
}

// How long a write waits for another process's write of the user presets
// file (each holds the lock for the few milliseconds of one write).
constexpr int lockTimeoutMs = 5000;
} // namespace

// With a null table and a count of 0 the loop in converted does not run, and each record passes
// through unchanged. The two must be changed together, since the count is the loop's sole bound.
const PresetConversion* const KaPluginPresetMgr::presetConversions = nullptr;
const int32_t KaPluginPresetMgr::numPresetConversions = 0;

// Both banks start with the values of factory preset 0, or with an empty name and the values
// NewPreset gives when the product has no factory presets. The lists are not created here; they
// arrive through addList.
KaPluginPresetMgr::KaPluginPresetMgr(KaEditor* ed)
    : ignoreNextChange(false),
      editor(ed),
      product(&productDescriptor),
      activeBank(0),
      bankA(nullptr),
      bankB(nullptr),
      undoA(nullptr),
      undoB(nullptr),
      editing(false),
      fileLock(getUserLockName(juce::String(productDescriptor.name) + " Presets lock"))
{
    userPresetsPath = getUserPresetsPath(product->name).getFullPathName();

    const FactoryPreset* factory = product->numFactoryPresets > 0 ? product->factoryPresets : nullptr;
    const char* defaultName = factory != nullptr ? factory[0].name : "";
    bankA = newBankRecord(*product, defaultName);
    bankB = newBankRecord(*product, defaultName);
    undoA = newBankRecord(*product, "");
    undoB = newBankRecord(*product, "");
    if (factory != nullptr)
    {
        if (bankA != nullptr)
            SetPresetValues(factory[0].values, bankA);
        if (bankB != nullptr)
            SetPresetValues(factory[0].values, bankB);
    }
    // Copied after the factory values are in, so that an Undo before the first edit brings back
    // the same values instead of an unfilled record.
    CopyPreset(bankA, &undoA);
    CopyPreset(bankB, &undoB);

    if (KaProcessor* processor = getProcessor())
    {
        if (processor->presetChangeMgr != nullptr)
            processor->presetChangeMgr->addChangeListener(this);
        // The processor has a single slot for the manager it reports parameter values to, so the
        // manager constructed last holds it until a destructor clears it.
        processor->presetMgr = this;
    }
}

// Still asks the editor for its processor, so the editor must be able to answer while this runs.
// Both links made in the constructor are undone here; otherwise the change manager and the
// processor would keep pointers to a deleted object.
KaPluginPresetMgr::~KaPluginPresetMgr()
{
    FreePreset(bankA);
    FreePreset(bankB);
    FreePreset(undoA);
    FreePreset(undoB);
    if (KaProcessor* processor = getProcessor())
    {
        if (processor->presetChangeMgr != nullptr)
            processor->presetChangeMgr->removeChangeListener(this);
        processor->presetMgr = nullptr;
    }
    lists.clear();
}

KaProcessor* KaPluginPresetMgr::getProcessor() const
{
    return editor != nullptr ? editor->getProcessor() : nullptr;
}

//==============================================================================
void KaPluginPresetMgr::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "changeListenerCallback");
    // A save raises the flag just before its own broadcast. The callback that follows lowers it
    // and skips the reload, since the lists already hold the outcome of that save. A change
    // announced by another manager finds the flag down and reloads the file.
    if (!ignoreNextChange)
        reloadUserPresets();
    else
        ignoreNextChange = false;
}

// Takes the undo copy before the first value of the edit arrives, so one Undo takes back the whole
// edit however many paramChanged calls it had. The other bank's undo copy is left alone.
void KaPluginPresetMgr::beginEdit()
{
    editing = true;
    CopyPreset(getActiveBank(), &activeUndo());
}

void KaPluginPresetMgr::paramChanged(int32_t index, float plainValue, bool fromPlugin)
{
    if (index < 0 || index >= product->numParams)
        return;
    Preset* bank = getActiveBank();
    // An equal value leaves the bank alone and marks no list as modified. An index past the bank's
    // own count is also left out of the bank, yet it can still reach the plug-in below.
    if (bank != nullptr && index < bank->numparam && bank->values[index] != plainValue)
    {
        bank->values[index] = plainValue;
        for (KaPresetMgr* list : lists)
            list->markModifiedIfCovers(index);
    }
    // A value that came from the plug-in is recorded and not sent back, which would otherwise make
    // the two report to each other in a circle.
    if (!fromPlugin)
        setPluginParam(index, plainValue);
}

void KaPluginPresetMgr::endEdit()
{
    editing = false;
}

bool KaPluginPresetMgr::isEditing()
{
    return editing;
}

//==============================================================================
void KaPluginPresetMgr::setPluginParam(int32_t index, float plainValue)
{
    if (editor != nullptr)
        editor->setParameterPlainValue(index, plainValue);
}

// Sends each value of the active bank to the plug-in first, then refreshes the list names, and
// tells the editor last, when values and names are both in place.
void KaPluginPresetMgr::applyBank()
{
    const Preset* bank = getActiveBank();
    for (int32_t i = 0; i < product->numParams; ++i)
        if (bank != nullptr && i < bank->numparam)
            setPluginParam(i, bank->values[i]);
    refreshLists();
    if (editor != nullptr)
        editor->presetLoaded(true);
}

void KaPluginPresetMgr::Undo()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "Undo");
    // Swapping the pointers keeps the undone state, so a second Undo acts as a redo. Example: a
    // value goes from 0.2 to 0.7 in one edit; the first Undo puts 0.2 in the bank and 0.7 in the
    // undo copy, the second puts 0.7 back.
    std::swap(activeBank != 0 ? bankB : bankA, activeUndo());
    applyBank();
}

bool KaPluginPresetMgr::saveUserPresets()
{
    return saveUserPresetsChangedFrom(nullptr, {});
}

// knownBefore replaces the remembered texts as the merge base for this one list; the other lists
// use what was remembered. With a null list, as saveUserPresets passes, the remembered texts serve
// them all.
bool KaPluginPresetMgr::saveUserPresetsChangedFrom(const KaPresetMgr* list, const std::vector<std::string>& knownBefore)
{
    juce::String why;
    const bool saved = writeMergedUserPresets(list, list != nullptr ? &knownBefore : nullptr, why);
    if (!saved)
        tellUser("Presets not saved", "The user presets could not be saved.\n\n" + why + ".");
    // Must be set before the message is sent. JUCE delivers change messages asynchronously and may
    // fold several into one callback, so a flag fits here where a count of saves would not.
    ignoreNextChange = true;
    if (KaProcessor* processor = getProcessor())
        if (processor->presetChangeMgr != nullptr)
            processor->presetChangeMgr->sendChangeMessage();
    return saved;
}

// Returning false forbids the caller to rewrite the file, because the unreadable part would then
// exist nowhere. The backup's name is the full file name with .bak added, not a replaced
// extension.
bool KaPluginPresetMgr::keepDamagedFile(const juce::File& file, const juce::String& problem, juce::String& why)
{
    const juce::File backup(file.getFullPathName() + ".bak");
    // Looked up before the copy, since afterwards a backup found there could be the new one.
    const bool earlierBackup = backup.exists();
    juce::String failure;
    if (!CopyFileSafely(file, backup, failure))
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "preset file %s is not rewritten: it could not be read to its end (%s), and keeping it "
                            "as %s failed (%s)%s",
                       file.getFullPathName().toRawUTF8(), problem.toRawUTF8(), backup.getFullPathName().toRawUTF8(),
                       failure.toRawUTF8(), earlierBackup ? "; the earlier backup is kept as it was" : "");
        why = QuotedPath(file) + " could not be read to its end (" + problem + "), and it could not be kept as " +
              QuotedPath(backup) + " (" + failure + "), so it is not rewritten";
        return false;
    }
    if (KaLogOn(kaLogError))
        KaLogError(tag, "preset file %s could not be read to its end (%s); the old file is kept as %s",
                   file.getFullPathName().toRawUTF8(), problem.toRawUTF8(), backup.getFullPathName().toRawUTF8());
    return true;
}

// Reads the file, merges it with each list, replaces it, and hands the merged records to the
// lists, all under one hold of the lock. On failure it returns false with the reason in why, and
// the lists keep the presets they had.
bool KaPluginPresetMgr::writeMergedUserPresets(const KaPresetMgr* changedList,
                                               const std::vector<std::string>* changedFrom, juce::String& why)
{
    const juce::File file(userPresetsPath);
    const char* path = userPresetsPath.toRawUTF8();
    // Every write of the user's processes goes under this lock, and starts
    // from the file as the lock finds it.
    if (!fileLock.enter(lockTimeoutMs))
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "preset file %s is not rewritten: another process kept its lock for %d ms", path,
                       lockTimeoutMs);
        why = QuotedPath(file) + " is being written by another program";
        return false;
    }
    // Releases the lock on each return path below. It is declared after enter has succeeded, so a
    // timed-out wait does not release a lock that was not obtained.
    struct Unlock
    {
        juce::InterProcessLock& lock;
        ~Unlock() { lock.exit(); }
    } unlock { fileLock };

    PresetFileRead disk = ReadPresetFile(file);
    if (disk.status == PresetFileRead::Status::unreadable)
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "preset file %s is not rewritten: it cannot be read (%s)", path,
                       disk.problem.toRawUTF8());
        why = QuotedPath(file) + " cannot be read (" + disk.problem +
              "), so it is not rewritten: that would lose the presets it holds";
        return false;
    }
    // The backup is attempted for a damaged file alone, and its failure stops the save. The
    // records read so far belong to this method and are freed before leaving.
    if (disk.status == PresetFileRead::Status::damaged && !keepDamagedFile(file, disk.problem, why))
    {
        FreePresetChain(disk.first);
        return false;
    }
    // Only a killed write leaves these: under the lock no other is running.
    RemoveStaleTemporaryFiles(FileBehindLinks(file));
    RemoveStaleTemporaryFiles(FileBehindLinks(juce::File(userPresetsPath + ".bak")));

    // The file's presets by list, as reading them into the lists would place them.
    std::map<const KaPresetMgr*, juce::Array<Preset*>> onDisk;
    takeByList(disk.first, [&onDisk](KaPresetMgr* list, Preset* record) {
        if (Preset* whole = list->widened(record))
            onDisk[list].add(whole);
    });
    std::vector<std::pair<KaPresetMgr*, juce::Array<Preset*>>> merged;
    // A list that shares another's user list is passed over, or the same presets would be merged
    // and written twice.
    for (KaPresetMgr* list : lists)
        if (!list->sharesUserList)
        {
            const std::vector<std::string>& before =
                list == changedList && changedFrom != nullptr ? *changedFrom : knownUserPresets[list];
            // The merge gets three sides: the texts known before, the list's present records and
            // the file's records. The last argument tells it whether the file was read to its end,
            // because a preset absent from a damaged file may just not have been reached.
            merged.emplace_back(list, MergeUserPresets(before, list->getUserList(), onDisk[list],
                                                       disk.status == PresetFileRead::Status::complete));
        }

    juce::String failure;
    // A record that fails to write makes the callback return false, which fails the whole
    // replacement, so a partly written set is not accepted as a save.
    const bool written = ReplaceFileSafely(file, false, [&merged](FILE* out) {
        for (const auto& entry : merged)
            for (const Preset* record : entry.second)
                if (WritePreset(out, record) == 0)
                    return false;
        return true;
    }, failure);

    // Once written, the lists take the result and what is left of this
    // editor's presets goes; what is left of the file's goes in any case.
    std::set<const Preset*> taken;
    // A merged array can hold records from the list and from the file side by side, so ownership
    // is settled by pointer. Example: the list holds A and B, the file gave C, and the merge
    // returns A and C: B is freed here, C passes to the list, and the loop below spares C because
    // it is in taken.
    if (written)
        for (const auto& [list, records] : merged)
        {
            taken.insert(records.begin(), records.end());
            juce::Array<Preset*>& users = list->getUserList();
            // The same pointers in the same order mean that the list already owns just these
            // records, so there is nothing to free or adopt.
            if (users == records)
                continue;
            for (Preset* record : users)
                if (taken.count(record) == 0)
                    FreePreset(record);
            list->adoptUserPresets(records);
        }
    // After a failed write taken is empty, so each record read from the file is freed here while
    // the lists' own records stay untouched.
    for (const auto& entry : onDisk)
        for (Preset* record : entry.second)
            if (taken.count(record) == 0)
                FreePreset(record);

    if (!written)
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "error writing preset file %s: %s; the old file is kept", path, failure.toRawUTF8());
        why = QuotedPath(file) + " could not be written (" + failure + "); it keeps the presets it held before";
        return false;
    }
    // Reached after a successful write alone. A failed save keeps the old base, so the next
    // attempt still sees the same changes as unsaved.
    rememberUserPresets();
    return true;
}

bool KaPluginPresetMgr::writeUserPresets(const juce::String& path, juce::String* why)
{
    juce::String failure;
    bool written;
    // The user presets file goes through the locked merge, so presets that other processes added
    // take part. Any other path receives just what the lists hold now, without lock or merge.
    // Comparing juce::File objects rather than strings lets the platform's rules on letter case
    // apply.
    if (juce::File(path) == juce::File(userPresetsPath))
    {
        written = writeMergedUserPresets(nullptr, nullptr, failure);
    }
    else
    {
        written = ReplaceFileSafely(juce::File(path), false, [this](FILE* out) {
            for (KaPresetMgr* list : lists)
                list->writeUserPresets(out);
            return ferror(out) == 0;
        }, failure);
        if (!written)
        {
            if (KaLogOn(kaLogError))
                KaLogError(tag, "error writing preset file %s: %s", path.toRawUTF8(), failure.toRawUTF8());
            failure = QuotedPath(juce::File(path)) + " could not be written (" + failure + ")";
        }
    }
    if (why != nullptr)
        *why = failure;
    return written;
}

// Drops the lists' user presets before reading, as the file's records are added to whatever is
// there and would otherwise appear twice. Remembering comes last, so that the base matches what
// was read.
void KaPluginPresetMgr::reloadUserPresets()
{
    for (KaPresetMgr* list : lists)
        list->clearUserPresets();
    readPresetFile(userPresetsPath);
    rememberUserPresets();
}

void KaPluginPresetMgr::rememberUserPresets()
{
    for (KaPresetMgr* list : lists)
        if (!list->sharesUserList)
        {
            std::vector<std::string>& texts = knownUserPresets[list];
            texts.clear();
            for (const Preset* record : list->getUserList())
                texts.push_back(PresetText(record));
        }
}

std::vector<std::string> KaPluginPresetMgr::getKnownUserPresets(const KaPresetMgr* list) const
{
    const auto it = knownUserPresets.find(list);
    return it != knownUserPresets.end() ? it->second : std::vector<std::string>();
}

// Takes over the record and returns the one to use instead. A conversion that returns null leaves
// the record intact, and later entries with the same name are still tried.
Preset* KaPluginPresetMgr::converted(Preset* record)
{
    for (int32_t c = 0; c < numPresetConversions; ++c)
        if (strcmp(record->plug, presetConversions[c].plugName) == 0)
            if (Preset* replacement = presetConversions[c].convert(record))
            {
                FreePreset(record);
                replacement->next = nullptr;
                return replacement;
            }
    return record;
}

// The first match wins, so the order of the addList calls decides between two lists with the same
// plugName.
KaPresetMgr* KaPluginPresetMgr::listFor(const Preset* record) const
{
    for (KaPresetMgr* list : lists)
        if (list->plugName != nullptr && strcmp(list->plugName, record->plug) == 0)
            return list;
    return nullptr;
}

// Consumes the whole chain: each record is either handed to take, which then owns it, or freed
// when no list matches its plug name.
void KaPluginPresetMgr::takeByList(Preset* first, const std::function<void(KaPresetMgr*, Preset*)>& take) const
{
    for (Preset* record = first; record != nullptr;)
    {
        // Read before the record is unlinked, since the conversion or the free may destroy the
        // record that holds the link.
        Preset* next = record->next;
        record->next = nullptr;
        record = converted(record);
        if (KaPresetMgr* list = listFor(record))
            take(list, record);
        else
            FreePreset(record);
        record = next;
    }
}

PresetFileRead KaPluginPresetMgr::readPresetFile(const juce::String& path)
{
    PresetFileRead read = ReadPresetFile(juce::File(path));
    if (read.status == PresetFileRead::Status::unreadable && KaLogOn(kaLogError))
        KaLogError(tag, "preset file %s cannot be read (%s)", path.toRawUTF8(), read.problem.toRawUTF8());
    if (read.status == PresetFileRead::Status::damaged && KaLogOn(kaLogError))
        KaLogError(tag, "error reading preset file %s:\n%s", path.toRawUTF8(), read.problem.toRawUTF8());

    int32_t added = 0;
    takeByList(read.first, [&added](KaPresetMgr* list, Preset* record) {
        list->addUserPreset(record, false);
        ++added;
    });
    // The records now belong to the lists or are freed, so the returned result must not point at
    // them. The count is of records that found a list: of 10 read with 2 unmatched, it says 8.
    read.first = nullptr;
    read.count = added;
    refreshLists();
    return read;
}

void KaPluginPresetMgr::tellUser(const juce::String& title, const juce::String& message)
{
    if (editor != nullptr)
        showFileErrorAlert(editor, title, message);
}

void KaPluginPresetMgr::refreshLists()
{
    clearListNames();
    for (KaPresetMgr* list : lists)
    {
        // A reload may leave a list shorter than it was, so the old index is clamped before the
        // name is updated from it.
        list->current = list->clampIndex(list->current);
        list->modified = true;
        list->updateName();
    }
}

// The list added first becomes the main list, at index 0, on which the selecting, saving and
// naming calls below act.
void KaPluginPresetMgr::addList(KaPresetMgr* list)
{
    lists.add(list);
    list->setOwner(this);
}

//==============================================================================
KaPresetMgr* KaPluginPresetMgr::getList(int32_t i) const
{
    return i >= 0 && i < lists.size() ? lists[i] : nullptr;
}

bool KaPluginPresetMgr::isMainList(const KaPresetMgr* list) const
{
    return !lists.isEmpty() && lists[0] == list;
}

bool KaPluginPresetMgr::isMainListEdited() const
{
    return !lists.isEmpty() && lists[0]->edited;
}

const char* KaPluginPresetMgr::getActiveBankName() const
{
    const Preset* bank = getActiveBank();
    return bank != nullptr ? bank->name : "";
}

void KaPluginPresetMgr::updateNames()
{
    for (KaPresetMgr* list : lists)
        list->updateName();
}

void KaPluginPresetMgr::selectPreset(int32_t index)
{
    if (KaPresetMgr* list = getList(0))
        list->selectPreset(index);
}

void KaPluginPresetMgr::nextPreset()
{
    if (KaPresetMgr* list = getList(0))
        list->nextPreset();
}

void KaPluginPresetMgr::previousPreset()
{
    if (KaPresetMgr* list = getList(0))
        list->previousPreset();
}

bool KaPluginPresetMgr::canSave() const
{
    KaPresetMgr* list = getList(0);
    return list != nullptr && list->canSave();
}

void KaPluginPresetMgr::saveCurrentUserPreset()
{
    if (KaPresetMgr* list = getList(0))
        list->saveCurrentUserPreset();
}

// Stores the active bank's values as a new user preset of the main list and writes the file at
// once. The list takes the record over; with no list it is freed here.
void KaPluginPresetMgr::saveAsUserPreset(const char* name)
{
    KaPresetMgr* list = getList(0);
    Preset* record = NewPreset(name, product->name, product->version, product->numParams);
    if (list == nullptr || record == nullptr)
    {
        FreePreset(record);
        return;
    }
    const Preset* bank = getActiveBank();
    if (bank != nullptr)
        for (int32_t i = 0; i < record->numparam && i < bank->numparam; ++i)
            record->values[i] = bank->values[i];
    list->addUserPreset(record, true);
    saveUserPresets();
}

void KaPluginPresetMgr::getUserPresetNames(juce::StringArray& out) const
{
    if (KaPresetMgr* list = getList(0))
        list->getUserPresetNames(out);
}

void KaPluginPresetMgr::getFactoryPresetNames(juce::StringArray& out) const
{
    if (KaPresetMgr* list = getList(0))
        list->getFactoryPresetNames(out);
}

// Covers both banks, unlike beginEdit, which copies the active one. Afterwards an Undo in either
// bank returns to the state at this call.
void KaPluginPresetMgr::saveUndo()
{
    CopyPreset(bankA, &undoA);
    CopyPreset(bankB, &undoB);
}

void KaPluginPresetMgr::clearListNames()
{
    // Starts at 1, so the main list keeps its name.
    for (int32_t i = 1; i < lists.size(); ++i)
        lists[i]->clearName();
}
