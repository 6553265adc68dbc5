#include "plugin/presets/KaPresetMgr.h"

#include "editor/dialogs/PresetListEditor.h"
#include "editor/dialogs/PresetMgrComponent.h"
#include "editor/dialogs/PresetMgrWindow.h"
#include "editor/framework/KaEditor.h"
#include "engine/base/Alloc.h"
#include "engine/base/KaLog.h"
#include "engine/fx/FxUIParam.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/product/ProductDescriptor.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr const char* tag = "KaPresetMgr";

// The marked name is built in a buffer of this size, its NUL included.
constexpr size_t markedNameSize = 256;

// The copy is made before the old text is released: a failed allocation keeps the old name, and
// text may point into field itself. Null is stored as an empty string.
void replaceString(char*& field, const char* text)
{
    char* copy = KaStrDup(text != nullptr ? text : "");
    if (copy == nullptr)
        return;
    KaFree(field);
    field = copy;
}

bool endsWithStar(const char* s)
{
    const size_t n = strlen(s);
    // The length test keeps an empty string from being read at index -1.
    return n > 0 && s[n - 1] == '*';
}

// "%s*" of source in markedNameSize characters. A source too long for it is cut
// (at a UTF-8 character boundary) so that the mark itself always fits.
void markName(const char* source, char* out)
{
    size_t keep = strlen(source);
    // At most 254 bytes of the source fit beside the star and the NUL. If a three-byte character
    // starts at byte 253 of a 300-byte name, byte 254 is a continuation byte, so keep drops to 253
    // and the character is left out whole.
    if (keep > markedNameSize - 2)
    {
        keep = markedNameSize - 2;
        while (keep > 0 && ((unsigned char) source[keep] & 0xC0) == 0x80)
            --keep;
    }
    memcpy(out, source, keep);
    out[keep] = '*';
    out[keep + 1] = '\0';
}
} // namespace

// The plug pointer is stored as it is, without a copy, so the text must outlive the list. The list
// covers parameters from 0 until firstParam is changed.
KaPresetMgr::KaPresetMgr(const char* plug, int32_t version, const FactoryPreset* factory, int32_t numFactory,
                         int32_t count)
    : plugName(plug),
      firstParam(0),
      numParams(count),
      current(0),
      sharesUserList(false),
      userListOwner(nullptr),
      owner(nullptr),
      name(KaStrDup("")),
      modified(false),
      edited(false)
{
    for (int32_t i = 0; i < numFactory; ++i)
    {
        Preset* record = NewPreset(factory[i].name, plugName, version, numParams);
        // A record that cannot be allocated is skipped, and the later factory presets move down
        // one index.
        if (record == nullptr)
            continue;
        SetPresetValues(factory[i].values, record);
        factoryPresets.add(record);
    }
}

KaPresetMgr::KaPresetMgr(const ProductDescriptor& product)
    : KaPresetMgr(product.name, product.version, product.factoryPresets, product.numFactoryPresets,
                  product.numParams)
{
}

KaPresetMgr::~KaPresetMgr()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "~KaPresetMgr");
    // Closing the editor is a Cancel.
    closePresetManager();
    clearFactoryPresets();
    clearUserPresets();
    KaFree(name);
}

//==============================================================================
juce::Array<Preset*>& KaPresetMgr::getUserList()
{
    // Follows the sharing links to the first list that keeps its own records. The result is a
    // reference, so adding or clearing through a sharing list changes the owner's array. The links
    // must not form a ring, or the loop would not end.
    KaPresetMgr* list = this;
    while (list->sharesUserList && list->userListOwner != nullptr)
        list = list->userListOwner;
    return list->userPresets;
}

int32_t KaPresetMgr::clampIndex(int32_t index)
{
    const int32_t last = factoryPresets.size() + getUserList().size() - 1;
    // The upper bound is applied first. With no presets last is -1, and the second test lifts the
    // index back to 0, so 0 does not prove that a preset exists.
    if (index > last)
        index = last;
    if (index < 0)
        index = 0;
    return index;
}

Preset* KaPresetMgr::getPreset(int32_t index)
{
    // With 3 factory and 2 user presets, index 4 gives users[1], and index 9 is clamped to 4 and
    // gives the same record.
    index = clampIndex(index);
    const int32_t numFactory = factoryPresets.size();
    if (index < numFactory)
        return factoryPresets[index];
    juce::Array<Preset*>& users = getUserList();
    if (index - numFactory < users.size())
        return users[index - numFactory];
    // Reached when both arrays are empty, so callers have to expect null.
    return numFactory > 0 ? factoryPresets[0] : nullptr;
}

// Takes over the record and returns one with at least numParams values: the same one if it is long
// enough, otherwise a new one with the old one freed. On a failed allocation the old record is
// freed as well and null comes back, so callers must go on with the result alone.
Preset* KaPresetMgr::widened(Preset* record)
{
    if (record == nullptr || record->numparam >= numParams)
        return record;
    Preset* wide = NewPreset(record->name, record->plug, record->version, numParams);
    if (wide == nullptr)
    {
        FreePreset(record);
        return nullptr;
    }
    const Preset* fallback = factoryPresets.isEmpty() ? nullptr : factoryPresets[0];
    for (int32_t i = 0; i < numParams; ++i)
    {
        // A record of 10 values in a list of 12 keeps its values 0 to 9 and takes 10 and 11 from
        // factory preset 0.
        if (i < record->numparam && record->values != nullptr)
            wide->values[i] = record->values[i];
        else if (fallback != nullptr && i < fallback->numparam)
            wide->values[i] = fallback->values[i];
    }
    FreePreset(record);
    return wide;
}

// Owns the record from here on, even when it cannot be stored.
void KaPresetMgr::addUserPreset(Preset* record, bool select)
{
    record = widened(record);
    if (record == nullptr)
        return;
    // Detached from any reader chain, since the array now does the linking.
    record->next = nullptr;
    juce::Array<Preset*>& users = getUserList();
    users.add(record);
    if (select)
    {
        // With 3 factory presets and 4 user presets after the add, the new one has index 6.
        current = factoryPresets.size() + users.size() - 1;
        setName(record->name);
        edited = false;
    }
}

Preset* KaPresetMgr::activeBank()
{
    return owner != nullptr ? owner->getActiveBank() : nullptr;
}

void KaPresetMgr::setName(const char* newName)
{
    // Copied before anything is released: newName may be one of the two.
    const std::string text(newName != nullptr ? newName : "");
    replaceString(name, text.c_str());
    // The main list's name is kept twice, here and in the active bank. getName prefers the bank's,
    // so both must change together.
    if (isMainList())
        if (Preset* bank = activeBank())
            replaceString(bank->name, text.c_str());
}

void KaPresetMgr::updateName()
{
    if (!modified)
        return;
    int32_t match = 0;
    // The search starts at the current preset, so when presets 2 and 5 hold equal values and 5 is
    // selected, it stays selected. The second search, from 0, finds matches that lie before it.
    if (findMatchingPreset(current, match) || findMatchingPreset(0, match))
    {
        edited = false;
        setName(getPreset(match)->name);
        current = match;
    }
    else
    {
        edited = true;
        const bool main = isMainList();
        Preset* bank = main ? activeBank() : nullptr;
        const char* source = bank != nullptr ? bank->name : name;
        // An empty name stays empty, and a name that already ends in a star gets no second one, so
        // repeated edits do not pile up stars.
        if (source[0] != '\0' && !endsWithStar(source))
        {
            char marked[markedNameSize];
            markName(source, marked);
            replaceString(name, marked);
            if (bank != nullptr)
                replaceString(bank->name, marked);
        }
    }
    modified = false;
}

bool KaPresetMgr::matchesBank(const Preset* record)
{
    if (numParams < 1)
        return true;
    Preset* bank = activeBank();
    KaProcessor* processor = owner != nullptr ? owner->getProcessor() : nullptr;
    if (bank == nullptr || processor == nullptr || record == nullptr)
        return false;
    for (int32_t i = 0; i < numParams; ++i)
    {
        // The record is indexed from 0 and the bank by parameter number: with firstParam 10,
        // record value 2 is compared with bank value 12.
        const int32_t p = firstParam + i;
        const FxUIParam* info = processor->getParamInfo(p);
        if (info == nullptr || p >= bank->numparam || i >= record->numparam)
            return false;
        // Both sides go through ValueToNorm, so one tolerance serves parameters of different
        // units. Results of 0.5 and 0.5005 count as equal, 0.5 and 0.502 do not.
        const float a = info->ValueToNorm(record->values[i]);
        const float b = info->ValueToNorm(bank->values[p]);
        if ((double) std::fabs(b - a) > 0.001)
            return false;
    }
    return true;
}

// Searches upward from start across both arrays without wrapping, and leaves out untouched when
// nothing matches. With 5 factory presets, start 7 skips them all and begins at user preset 2;
// start 3 tries factory 3 and 4, then the users from 0.
bool KaPresetMgr::findMatchingPreset(int32_t start, int32_t& out)
{
    if (owner == nullptr)
        return false;
    const int32_t numFactory = factoryPresets.size();
    for (int32_t k = juce::jmax(start, 0); k < numFactory; ++k)
        if (matchesBank(factoryPresets[k]))
        {
            out = k;
            return true;
        }
    juce::Array<Preset*>& users = getUserList();
    for (int32_t j = juce::jmax(start - numFactory, 0); j < users.size(); ++j)
        if (matchesBank(users[j]))
        {
            out = numFactory + j;
            return true;
        }
    return false;
}

void KaPresetMgr::PutCurPreset()
{
    Preset* preset = getPreset(current);
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "PutCurPreset %d (%s)", current, preset != nullptr ? preset->name : "");
    if (preset == nullptr)
        return;
    if (owner != nullptr)
    {
        // The undo snapshot is taken once, before any value changes, so a single Undo reverts the
        // whole preset.
        owner->beginEdit();
        // Every user record holds numParams values (addUserPreset widens
        // short ones); the count is checked all the same.
        for (int32_t i = 0; i < numParams && i < preset->numparam; ++i)
            owner->paramChanged(firstParam + i, preset->values[i], false);
        owner->endEdit();
    }
    setName(preset->name);
    // The paramChanged calls above may have set the flag again. It is cleared after them because
    // the name is already known and needs no search.
    modified = false;
    if (owner != nullptr)
    {
        const bool main = isMainList();
        // The other lists may cover parameters that were just changed, so their names have to be
        // worked out again.
        if (main && owner->getNumLists() > 1)
            owner->refreshLists();
        if (KaEditor* editor = owner->getEditor())
            editor->presetLoaded(main);
    }
}

void KaPresetMgr::copyUserPresets(juce::Array<Preset*>& out)
{
    for (Preset* record : getUserList())
    {
        Preset* copy = nullptr;
        // A record that cannot be copied is left out. The copies belong to the caller.
        if (CopyPreset(record, &copy) != 0)
            out.add(copy);
    }
}

void KaPresetMgr::clearUserPresets()
{
    // On a sharing list this frees the owner's records, which empties the list for everyone who
    // shares it.
    juce::Array<Preset*>& users = getUserList();
    for (Preset* record : users)
        FreePreset(record);
    users.clear();
}

void KaPresetMgr::adoptUserPresets(const juce::Array<Preset*>& records)
{
    juce::Array<Preset*>& users = getUserList();
    const int32_t numFactory = factoryPresets.size();
    const int32_t user = current - numFactory;
    const Preset* currentRecord = user >= 0 && user < users.size() ? users[user] : nullptr;
    users = records;
    if (currentRecord != nullptr)
    {
        const int32_t at = users.indexOf(const_cast<Preset*>(currentRecord));
        current = at >= 0 ? numFactory + at : clampIndex(current);
    }
    modified = true;
}

//==============================================================================
void KaPresetMgr::runPresetManager(std::function<void(bool ok)> onClosed)
{
    if (presetManagerWindow != nullptr)
    {
        // Already open (the window is modal, so only a program gets here).
        presetManagerWindow->toFront(true);
        if (onClosed)
            onClosed(false);
        return;
    }
    presetManagerWindow = std::make_unique<PresetMgrWindow>();
    presetManagerKnown = owner != nullptr ? owner->getKnownUserPresets(this) : std::vector<std::string>();
    juce::Array<Preset*> copies;
    copyUserPresets(copies);
    presetManagerWindow->content.listEditor->setPresetList(copies);

    juce::WeakReference<KaPresetMgr> self(this);
    const uint32_t run = ++presetManagerRun;
    presetManagerWindow->enterModalState(true, juce::ModalCallbackFunction::create([self, run, onClosed](int result) {
        if (auto* list = self.get())
            list->presetManagerClosed(run, result, onClosed);
    }));
}

// Discards the dialog's result. The onClosed function given to runPresetManager is not called on
// this path.
void KaPresetMgr::closePresetManager()
{
    if (presetManagerWindow == nullptr)
        return;
    // The window's copies go with it. Its modal state ends with the window;
    // the callback then finds no window and does nothing.
    for (Preset* record : presetManagerWindow->content.listEditor->getPresetList())
        FreePreset(record);
    presetManagerWindow.reset();
}

void KaPresetMgr::presetManagerClosed(uint32_t run, int result, std::function<void(bool)> onClosed)
{
    if (presetManagerWindow == nullptr || run != presetManagerRun)
        return;
    const juce::Array<Preset*> records = presetManagerWindow->content.listEditor->getPresetList();
    // The window closes before its result is applied.
    presetManagerWindow.reset();

    if (result != 0)
    {
        clearUserPresets();
        for (Preset* record : records)
            addUserPreset(record, false);
        const int32_t last = factoryPresets.size() + getUserList().size() - 1;
        if (current > last)
            current = last;
        // Applied to the file as it is now: what another editor or process
        // saved meanwhile stays.
        if (owner != nullptr)
            owner->saveUserPresetsChangedFrom(this, presetManagerKnown);
        current = clampIndex(current);
        modified = true;
        updateName();
    }
    else
    {
        for (Preset* record : records)
            FreePreset(record);
    }
    if (onClosed)
        onClosed(result != 0);
}

//==============================================================================
const float* KaPresetMgr::getPresetValues(int32_t index)
{
    const Preset* preset = getPreset(index);
    // Points into the record, so it is valid no longer than that preset.
    return preset != nullptr ? preset->values : nullptr;
}

int32_t KaPresetMgr::getNumUserPresets()
{
    return getUserList().size();
}

const char* KaPresetMgr::getName()
{
    // The name comes from the active bank, so exchanging the bank record in Undo also changes the
    // name shown.
    if (isMainList())
        if (Preset* bank = activeBank())
            return bank->name;
    return name;
}

bool KaPresetMgr::isMainList()
{
    return owner != nullptr && owner->getList(0) == this;
}

void KaPresetMgr::clearName()
{
    setName("");
}

void KaPresetMgr::refresh()
{
    // The same steps refreshLists applies to each list, but without clearing the name first.
    current = clampIndex(current);
    modified = true;
    updateName();
}

bool KaPresetMgr::findMatchingPresetFromCurrent(int32_t& out)
{
    return findMatchingPreset(current, out) || findMatchingPreset(0, out);
}

void KaPresetMgr::selectPreset(int32_t index)
{
    current = clampIndex(index);
    PutCurPreset();
}

void KaPresetMgr::nextPreset()
{
    const int32_t last = factoryPresets.size() + getUserList().size() - 1;
    // With 5 presets, index 4 goes on to 0. In an empty list last is -1 and the result is 0.
    current = current + 1 > last ? 0 : current + 1;
    PutCurPreset();
}

void KaPresetMgr::previousPreset()
{
    const int32_t last = factoryPresets.size() + getUserList().size() - 1;
    // With 5 presets, index 0 goes back to 4. jmax keeps an empty list at 0 instead of -1.
    current = current - 1 < 0 ? juce::jmax(last, 0) : current - 1;
    PutCurPreset();
}

void KaPresetMgr::markModifiedIfCovers(int32_t index)
{
    // The upper end is excluded: firstParam 10 with 4 parameters covers 10 to 13.
    if (firstParam <= index && index < firstParam + numParams)
        modified = true;
}

bool KaPresetMgr::canSave()
{
    // Factory presets occupy the indices below factoryPresets.size() and cannot be overwritten. An
    // empty name, as clearName leaves it, also rules out saving.
    return current >= factoryPresets.size() && name[0] != '\0';
}

void KaPresetMgr::saveCurrentUserPreset()
{
    if (!canSave())
        return;
    Preset* preset = getPreset(current);
    Preset* bank = activeBank();
    if (preset != nullptr && bank != nullptr)
    {
        // Only the covered values, and only what both records hold.
        for (int32_t i = 0; i < numParams && i < preset->numparam && firstParam + i < bank->numparam; ++i)
            preset->values[i] = bank->values[firstParam + i];
    }
    edited = false;
    // Setting the plain preset name removes the star that updateName added.
    if (preset != nullptr)
        setName(preset->name);
    // Record and bank now agree on the copied values, so no search is needed.
    modified = false;
    if (owner != nullptr)
        owner->saveUserPresets();
}

void KaPresetMgr::setUserPresets(juce::Array<Preset*>& records)
{
    // The old records are freed first, so the records passed in must not be those already in this
    // list.
    clearUserPresets();
    for (Preset* record : records)
        addUserPreset(record, false);
    const int32_t last = factoryPresets.size() + getUserList().size() - 1;
    if (current > last)
        current = last;
    // The list has taken over the records; emptying the caller's array keeps them from being freed
    // twice.
    records.clearQuick();
    records.minimiseStorageOverheads();
}

void KaPresetMgr::clearFactoryPresets()
{
    for (Preset* record : factoryPresets)
        FreePreset(record);
    factoryPresets.clear();
}

void KaPresetMgr::writeUserPresets(FILE* file)
{
    // The list that keeps the records writes them. Writing them here as well would put each shared
    // preset in the file twice.
    if (sharesUserList)
        return;
    for (Preset* record : userPresets)
        WritePreset(file, record);
}

void KaPresetMgr::getUserPresetNames(juce::StringArray& out)
{
    // Names are stored as UTF-8, which a plain char* conversion to juce::String would not decode.
    // Shared presets are included.
    for (Preset* record : getUserList())
        out.add(juce::String::fromUTF8(record->name));
}

void KaPresetMgr::getFactoryPresetNames(juce::StringArray& out)
{
    for (Preset* record : factoryPresets)
        out.add(juce::String::fromUTF8(record->name));
}
