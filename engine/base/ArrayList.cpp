/*
 * Fills, grows and releases a ring buffer whose read and write positions wrap at capacity. The two
 * positions are equal both when the list is empty and when it is full, so count alone tells these
 * cases apart. Init has to run before the first Push, because Push relies on the entry size and
 * the growth rule stored there.
 */
#include "engine/base/ArrayList.h"

#include "engine/base/Alloc.h"
#include "engine/base/KaLog.h"

bool ArrayList::Init(ArrayList* list, uint64_t itemSize, uint32_t capacity, bool growable)
{
    list->writeIdx = 0;
    list->readIdx = 0;
    list->count = 0;
    list->itemSize = itemSize;
    list->growable = growable;
    list->data = static_cast<unsigned char*>(KaMalloc(capacity * itemSize));
    list->capacity = list->data != nullptr ? capacity : 0;
    return list->data != nullptr;
}

bool ArrayList::Push(ArrayList* list, const void* item)
{
    if (list->count == list->capacity)
    {
        if (list->growable)
        {
            const uint32_t oldCapacity = list->capacity;
            // Doubling 0 would never make room, so an empty allocation grows to 1 entry.
            const uint32_t newCapacity = oldCapacity > 0 ? 2 * oldCapacity : 1;
            if (KaLogOn(kaLogDebug))
                KaLogDebug("ArrayList", "growing array from %d to %d items", (int) oldCapacity, (int) newCapacity);
            // The old block stays in place until the new one exists, so a failed growth leaves the
            // queue intact.
            unsigned char* grown = static_cast<unsigned char*>(KaMalloc(newCapacity * list->itemSize));
            if (grown == nullptr)
            {
                if (KaLogOn(kaLogError))
                    KaLogError("ArrayList", "out of memory growing array of %d items", (int) oldCapacity);
                return false;
            }
            // Entries in queue order: from the oldest to the end, then from the start.
            const uint64_t tail = (uint64_t) (oldCapacity - list->readIdx) * list->itemSize;
            if (oldCapacity > 0)
            {
                // With 4 entries and readIdx 3, slot 3 goes to slot 0 and slots 0 to 2 follow into
                // 1 to 3.
                memcpy(grown, list->data + (uint64_t) list->readIdx * list->itemSize, tail);
                memcpy(grown + tail, list->data, (uint64_t) list->readIdx * list->itemSize);
            }
            KaFree(list->data);
            list->data = grown;
            list->readIdx = 0;
            list->writeIdx = oldCapacity;
            list->capacity = newCapacity;
        }
        else
        {
            if (KaLogOn(kaLogDebug))
                KaLogDebug("ArrayList", "array full (%d items), discarding oldest", (int) list->capacity);
            // A fixed list without slots has no oldest entry to drop, so the item is refused.
            if (list->capacity == 0)
                return false;
            list->readIdx = list->readIdx + 1 == list->capacity ? 0 : list->readIdx + 1;
            list->count -= 1;
        }
    }
    memcpy(list->data + (uint64_t) list->writeIdx * list->itemSize, item, list->itemSize);
    list->writeIdx = list->writeIdx + 1 == list->capacity ? 0 : list->writeIdx + 1;
    list->count += 1;
    return true;
}

void ArrayList::Free(ArrayList* list)
{
    KaFree(list->data);
    list->data = nullptr;
    list->capacity = 0;
    list->count = 0;
    list->readIdx = 0;
    list->writeIdx = 0;
}
