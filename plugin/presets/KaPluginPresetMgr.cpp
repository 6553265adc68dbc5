#include "plugin/presets/KaPluginPresetMgr.h"

#include "editor/framework/KaEditor.h"
#include "engine/base/KaLog.h"
#include "engine/platform/Platform.h"
#include "plugin/framework/KaPresetChangeMgr.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"

#include <cstring>
#include <utility>

namespace
{
constexpr const char* tag = "KaPresetMgr";

Preset* newBankRecord(const ProductDescriptor& product, const char* name)
{
    return NewPreset(name, product.name, product.version, product.numParams);
}

// Releases a chain that ReadPresets built.
void freeChain(Preset* first)
{
    while (first != nullptr)
    {
        Preset* next = first->next;
        FreePreset(first);
        first = next;
    }
}
} // namespace

const PresetConversion* const KaPluginPresetMgr::presetConversions = nullptr;
const int32_t KaPluginPresetMgr::numPresetConversions = 0;

KaPluginPresetMgr::KaPluginPresetMgr(KaEditor* ed)
    : ignoreNextChange(false),
      editor(ed),
      product(&productDescriptor),
      activeBank(0),
      bankA(nullptr),
      bankB(nullptr),
      undoA(nullptr),
      undoB(nullptr),
      editing(false)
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
    CopyPreset(bankA, &undoA);
    CopyPreset(bankB, &undoB);

    if (KaProcessor* processor = getProcessor())
    {
        if (processor->presetChangeMgr != nullptr)
            processor->presetChangeMgr->addChangeListener(this);
        processor->presetMgr = this;
    }
}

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
    if (!ignoreNextChange)
        reloadUserPresets();
    else
        ignoreNextChange = false;
}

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
    if (bank != nullptr && index < bank->numparam && bank->values[index] != plainValue)
    {
        bank->values[index] = plainValue;
        for (KaPresetMgr* list : lists)
            list->markModifiedIfCovers(index);
    }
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
    std::swap(activeBank != 0 ? bankB : bankA, activeUndo());
    applyBank();
}

void KaPluginPresetMgr::saveUserPresets()
{
    writeUserPresets(userPresetsPath);
    ignoreNextChange = true;
    if (KaProcessor* processor = getProcessor())
        if (processor->presetChangeMgr != nullptr)
            processor->presetChangeMgr->sendChangeMessage();
}

bool KaPluginPresetMgr::keepUnreadableFile(const juce::File& file)
{
    FILE* in = KaOpenFile(file.getFullPathName().toRawUTF8(), "r");
    if (in == nullptr)
        return true; // nothing there yet, or nothing to read
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    const int32_t complete = ReadPresets(in, &first, &last, message);
    fclose(in);
    freeChain(first);
    if (complete != 0)
        return true;

    const juce::File backup(file.getFullPathName() + ".bak");
    if (!file.copyFileTo(backup))
    {
        if (KaLogOn(kaLogError))
            KaLogError(tag, "preset file %s is not rewritten: it could not be read to its end (%s), and "
                            "keeping it as %s failed",
                       file.getFullPathName().toRawUTF8(), message, backup.getFullPathName().toRawUTF8());
        return false;
    }
    if (KaLogOn(kaLogError))
        KaLogError(tag, "preset file %s could not be read to its end (%s); the old file is kept as %s",
                   file.getFullPathName().toRawUTF8(), message, backup.getFullPathName().toRawUTF8());
    return true;
}

bool KaPluginPresetMgr::writeUserPresets(const juce::String& path)
{
    const juce::File target(path);
    if (target == juce::File(userPresetsPath) && !keepUnreadableFile(target))
        return false;

    // A hidden file beside the target, so the rename stays on one file system
    // and replaces the old file in one step. Whatever is left of it on a
    // failure is removed when temp goes.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    const juce::String tempPath = temp.getFile().getFullPathName();
    bool ok = false;
    if (FILE* out = KaOpenFile(tempPath.toRawUTF8(), "w"))
    {
        for (KaPresetMgr* list : lists)
            list->writeUserPresets(out);
        ok = ferror(out) == 0 && KaFlushToDisk(out) == 0;
        ok = fclose(out) == 0 && ok;
        ok = ok && temp.getFile().replaceFileIn(target);
    }
    if (!ok && KaLogOn(kaLogError))
        KaLogError(tag, "error writing preset file %s: the old file is kept", path.toRawUTF8());
    return ok;
}

void KaPluginPresetMgr::reloadUserPresets()
{
    for (KaPresetMgr* list : lists)
        list->clearUserPresets();
    readPresetFile(userPresetsPath);
}

void KaPluginPresetMgr::readPresetFile(const juce::String& path)
{
    FILE* in = KaOpenFile(path.toRawUTF8(), "r");
    if (in == nullptr)
    {
        refreshLists();
        return;
    }
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    if (ReadPresets(in, &first, &last, message) == 0 && KaLogOn(kaLogError))
        KaLogError(tag, "error reading preset file %s:\n%s", path.toRawUTF8(), message);

    for (Preset* record = first; record != nullptr;)
    {
        Preset* next = record->next;
        record->next = nullptr;
        for (int32_t c = 0; c < numPresetConversions; ++c)
            if (strcmp(record->plug, presetConversions[c].plugName) == 0)
                if (Preset* replacement = presetConversions[c].convert(record))
                {
                    FreePreset(record);
                    record = replacement;
                    record->next = nullptr;
                    break;
                }

        KaPresetMgr* destination = nullptr;
        for (KaPresetMgr* list : lists)
            if (list->plugName != nullptr && strcmp(list->plugName, record->plug) == 0)
            {
                destination = list;
                break;
            }
        if (destination != nullptr)
            destination->addUserPreset(record, false);
        else
            FreePreset(record);
        record = next;
    }
    fclose(in);
    refreshLists();
}

void KaPluginPresetMgr::refreshLists()
{
    clearListNames();
    for (KaPresetMgr* list : lists)
    {
        list->current = list->clampIndex(list->current);
        list->modified = true;
        list->updateName();
    }
}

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

void KaPluginPresetMgr::saveUndo()
{
    CopyPreset(bankA, &undoA);
    CopyPreset(bankB, &undoB);
}

void KaPluginPresetMgr::clearListNames()
{
    for (int32_t i = 1; i < lists.size(); ++i)
        lists[i]->clearName();
}
