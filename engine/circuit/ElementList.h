#pragma once
// Netlists and the circuit solver's element and node records.
//
// A netlist is a static array of NetlistEntry, one per element. The solver
// works on an ElementList: one CSimElement per entry, singly linked in
// netlist order, each holding a copy of its entry. Callers change element
// values (found by name) and then call CSim::Prepare; everything else in an
// element is the solver's.

#include "engine/circuit/CSimStatus.h"

#include <cstdint>

struct SplineTable;

/** Element types of NetlistEntry::type; any other value is carried along and
    stamps nothing. */
enum CSimElementType : int32_t
{
    csimResistor = 0,      // value in ohms, not 0; conductance 1/R between node1 and node2
    csimCapacitor = 1,     // farads; open at the operating point, backward Euler in time
    csimInductor = 2,      // henries; 1e9 S at the operating point, backward Euler in time
    csimInputSource = 3,   // volts at preparation; node 1 then follows the channel's input
    csimSupply = 4,        // volts; one node at ground, the other fixed for good
    csimCurrentSource = 5, // amperes flowing from node1 through the source to node2
    csimTube = 6,          // current f(V(aux1) - V(aux2)) from table, from node1 to node2
    csimOpAmp = 7          // inverting input node1, non-inverting node2, output aux1
};

/** One element of a netlist (static, read-only data). */
struct NetlistEntry
{
    int32_t type;             // CSimElementType
    int32_t node1;            // first node number (0 is ground, 1 the input)
    int32_t node2;            // second node number
    double value;             // ohms, farads, henries, volts or amperes by type; unused by 6, 7
    const char* name;         // element name ("Ck1", "P4a"); need not be unique
    int32_t aux1;             // tube: first control node; op-amp: output node
    int32_t aux2;             // tube: second control node
    const SplineTable* table; // tube characteristic; null for other types
};

/** A node of the solver: one per distinct node number, one per op-amp output
    current and one per inductor current slot, in a list sorted by number. */
struct CSimNode
{
    CSimNode* next;
    int32_t extraUnknown; // an op-amp's output current
    int32_t known;        // voltage fixed: ground and voltage-source nodes
    int32_t supply;       // fixed for good: ground and DC-source nodes
    int32_t inductorSlot; // an inductor's current slot
    int32_t number;       // node number; 0 for ground, op-amp currents and inductor slots
    int32_t vectorIndex;  // position in the state vectors
    int32_t unknownIndex; // row and column in the system; -1 when not an unknown

    /** A node with this number, every flag clear and no indices (-1); null
        when memory runs out. */
    static CSimNode* New(int32_t number);
    /** a sorts before b: a's number is less than b's. */
    static bool Less(const CSimNode* a, const CSimNode* b);
    /** The node's voltage (or current) is not fixed. */
    static bool IsUnknown(const CSimNode* node);
};

/** One element: a copy of its netlist entry plus what the solver derives. */
struct CSimElement
{
    CSimElement* next;
    // Copy of the netlist entry; callers change only value.
    int32_t type;
    int32_t node1;
    int32_t node2;
    double value;
    const char* name;
    int32_t aux1;
    int32_t aux2;
    const SplineTable* table;
    // Node records (CSim::BuildNodes): node1, node2; aux: op-amp output node,
    // tube first control node, inductor current slot, else null; aux2: op-amp
    // output current, tube second control node, else null.
    CSimNode* node1Rec;
    CSimNode* node2Rec;
    CSimNode* auxRec;
    CSimNode* aux2Rec;
    // For each record: whether the element treats it as an unknown, and its
    // unknown index (-1 when none). The flags are taken in netlist order, so a
    // voltage source listed after an element does not fix that element's node;
    // such a flag is dropped when the node ends up without an unknown index.
    int32_t node1Unknown;
    int32_t node1Index;
    int32_t node2Unknown;
    int32_t node2Index;
    int32_t auxUnknown;
    int32_t auxIndex;
    int32_t aux2Unknown;
    int32_t aux2Index;

    /** A zeroed element (indices -1); null when memory runs out. */
    static CSimElement* New();
    /** Copies the netlist fields of entry into the element. */
    static void SetEntry(CSimElement* element, const NetlistEntry* entry);
    /** Copies the netlist fields (the present value included) of source. */
    static void CopyEntry(CSimElement* destination, const CSimElement* source);
};

/** A list of elements in netlist order. */
struct ElementList
{
    CSimElement* first;
    CSimElement* last;

    /** An empty list; null when memory runs out. */
    static ElementList* New();
    /** Appends a new element holding a copy of entry; the element, or null
        when memory runs out (the list is unchanged then). */
    static CSimElement* Append(ElementList* list, const NetlistEntry* entry);
    /** Appends one element per entry, in order. csimOk, or csimNoMemory when
        an element could not be allocated (the entries before it stay). */
    static int32_t FromNetlist(ElementList* list, const NetlistEntry* entries, int32_t count);
    /** A new list with a new element for each element of list, holding a copy
        of its netlist fields and present value; null when memory runs out. */
    static ElementList* Copy(const ElementList* list);
    /** Frees every element and the list; null is ignored. */
    static void Free(ElementList* list);
    /** Walking both lists in step, copies every value of source into the
        element at the same position of destination, up to the shorter list. */
    static void CopyValues(ElementList* destination, const ElementList* source);
    /** The first element whose name equals name exactly; null when none. */
    static CSimElement* FindByName(const ElementList* list, const char* name);
};
