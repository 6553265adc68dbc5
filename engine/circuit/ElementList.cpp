/*
 * Allocates, links, copies, searches and frees the records the solver works on. Elements enter a
 * list only at its tail, through AppendElement, so they keep the order of the netlist and both
 * ends stay current without a walk. A list owns its elements, but the name and table pointers
 * inside them are shared with the netlist data, which must therefore outlive the list and its
 * copies.
 */
#include "engine/circuit/ElementList.h"

#include "engine/base/Alloc.h"

#include <cstring>

CSimNode* CSimNode::New(int32_t number)
{
    CSimNode* node = KaCallocArray<CSimNode>(1);
    if (node == nullptr)
        return nullptr;
    node->number = number;
    // Index 0 is a real position, so the zero fill cannot stand for "none" and -1 is set
    // explicitly.
    node->vectorIndex = -1;
    node->unknownIndex = -1;
    return node;
}

bool CSimNode::Less(const CSimNode* a, const CSimNode* b)
{
    return a->number < b->number;
}

bool CSimNode::IsUnknown(const CSimNode* node)
{
    return node->known == 0;
}

CSimElement* CSimElement::New()
{
    CSimElement* element = KaCallocArray<CSimElement>(1);
    if (element == nullptr)
        return nullptr;
    element->node1Index = -1;
    element->node2Index = -1;
    element->auxIndex = -1;
    element->aux2Index = -1;
    return element;
}

void CSimElement::SetEntry(CSimElement* element, const NetlistEntry* entry)
{
    element->type = entry->type;
    element->node1 = entry->node1;
    element->node2 = entry->node2;
    element->value = entry->value;
    element->name = entry->name;
    element->aux1 = entry->aux1;
    element->aux2 = entry->aux2;
    element->table = entry->table;
}

// Node records and indices are left out, so a copied element shares no node with its source.
void CSimElement::CopyEntry(CSimElement* destination, const CSimElement* source)
{
    destination->type = source->type;
    destination->node1 = source->node1;
    destination->node2 = source->node2;
    destination->value = source->value;
    destination->name = source->name;
    destination->aux1 = source->aux1;
    destination->aux2 = source->aux2;
    destination->table = source->table;
}

ElementList* ElementList::New()
{
    return KaCallocArray<ElementList>(1);
}

static void AppendElement(ElementList* list, CSimElement* element)
{
    // A null last means an empty list, and then the element becomes first as well. Its own next is
    // already null from the zero-filled allocation.
    if (list->last != nullptr)
        list->last->next = element;
    else
        list->first = element;
    list->last = element;
}

CSimElement* ElementList::Append(ElementList* list, const NetlistEntry* entry)
{
    CSimElement* element = CSimElement::New();
    if (element == nullptr)
        return nullptr;
    CSimElement::SetEntry(element, entry);
    AppendElement(list, element);
    return element;
}

int32_t ElementList::FromNetlist(ElementList* list, const NetlistEntry* entries, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (Append(list, &entries[i]) == nullptr)
            return csimNoMemory;
    return csimOk;
}

ElementList* ElementList::Copy(const ElementList* list)
{
    ElementList* copy = New();
    if (copy == nullptr)
        return nullptr;
    for (const CSimElement* e = list->first; e != nullptr; e = e->next)
    {
        CSimElement* element = CSimElement::New();
        if (element == nullptr)
        {
            // The partial copy is a well-formed list at this point, so Free releases exactly the
            // elements appended so far.
            Free(copy);
            return nullptr;
        }
        CSimElement::CopyEntry(element, e);
        AppendElement(copy, element);
    }
    return copy;
}

void ElementList::Free(ElementList* list)
{
    if (list == nullptr)
        return;
    CSimElement* e = list->first;
    while (e != nullptr)
    {
        CSimElement* next = e->next;
        KaFree(e);
        e = next;
    }
    KaFree(list);
}

void ElementList::CopyValues(ElementList* destination, const ElementList* source)
{
    // Elements pair up by position alone, with no check of type or name, so both lists should stem
    // from the same netlist.
    CSimElement* d = destination->first;
    const CSimElement* s = source->first;
    for (; d != nullptr && s != nullptr; d = d->next, s = s->next)
        d->value = s->value;
}

CSimElement* ElementList::FindByName(const ElementList* list, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // With duplicate names only the earliest element is found; unnamed ones are skipped because
    // strcmp needs a string.
    for (CSimElement* e = list->first; e != nullptr; e = e->next)
        if (e->name != nullptr && std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}
