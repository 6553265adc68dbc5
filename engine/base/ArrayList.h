#pragma once
// A ring buffer of fixed-size entries, memory through the allocation hooks.
// The effect framework queues its deferred commands in one.

#include <cstdint>
#include <cstring>

struct ArrayList
{
    uint32_t writeIdx;   // next slot to write
    uint32_t readIdx;    // oldest entry
    uint32_t count;      // entries held
    uint64_t itemSize;   // bytes per entry
    uint32_t capacity;   // entries that fit
    bool growable;       // a full list doubles instead of dropping its oldest entry
    unsigned char* data; // capacity * itemSize bytes, not cleared

    /** An empty list with room for capacity entries. False when memory runs
        out (the list then has capacity 0 and refuses entries). */
    static bool Init(ArrayList* list, uint64_t itemSize, uint32_t capacity, bool growable);

    /** Appends a copy of itemSize bytes. A full list grows (growable) or drops
        its oldest entry. False only when growing failed for lack of memory; the
        item is then not stored. */
    static bool Push(ArrayList* list, const void* item);

    /** Copies the oldest entry out and removes it; false when empty. */
    static bool Pop(ArrayList* list, void* item)
    {
        if (list->count == 0)
            return false;
        memcpy(item, list->data + (uint64_t) list->readIdx * list->itemSize, list->itemSize);
        list->readIdx = list->readIdx + 1 == list->capacity ? 0 : list->readIdx + 1;
        list->count -= 1;
        return true;
    }

    static void Free(ArrayList* list);
};
