// CSim life cycle: creation, node building, allocation, preparation, state
// hand-over, statistics and the node and cell utilities.

#include "engine/circuit/CSim.h"

#include "engine/base/Alloc.h"
#include "engine/circuit/CSimPlan.h"
#include "engine/circuit/CSimRefresh.h"
#include "engine/base/KaLog.h"
#include "engine/numerics/Matrix.h"

#include <cstring>

namespace
{
// Zeroed block of count doubles, or null.
double* NewVector(int32_t count)
{
    // At least one element is requested, because a zero-byte allocation may return null, which the
    // callers would take for lack of memory.
    return KaCallocArray<double>((size_t) (count > 0 ? count : 1));
}

// The unknown flag an element keeps for one of its records: the record must
// have got an unknown index (see CSimElement).
void SetUnknown(const CSimNode* node, int32_t* unknown, int32_t* index)
{
    *index = node != nullptr ? node->unknownIndex : -1;
    // The flag is only ever cleared here. An element can be visited before a later source fixes
    // its node, so a flag set on the way is withdrawn once the numbering has given the record no
    // unknown index.
    if (*index < 0)
        *unknown = 0;
}
} // namespace

CSim* CSim::Create(int32_t channels, float sampleRate)
{
    CSim* sim = KaCallocArray<CSim>(1);
    if (sim == nullptr)
        return nullptr;
    sim->sampleRate = sampleRate;
    sim->channels = channels;
    sim->precomputed = 1;
    sim->absoluteTolerance = 1e-6;
    sim->sumTolerance = 1e-12;
    sim->iterationLimit = 10;
    sim->useFast = 1;
    sim->predictStart = 1;
    sim->refreshValues = 1;
    // Not initialised yet: Prepare and the solves refuse to run until Init
    // has built the vectors.
    sim->initStatus = csimNoUnknowns;
    return sim;
}

// ---- Nodes ---------------------------------------------------------------

CSimNode* CSim::FindNode(const CSim* sim, int32_t number)
{
    for (CSimNode* node = sim->nodes; node != nullptr; node = node->next)
        if (node->number == number)
            return node;
    return nullptr;
}

void CSim::InsertNode(CSim* sim, CSimNode* node)
{
    CSimNode** link = &sim->nodes;
    // The walk stops at the first record that the new one is less than, so equal records keep
    // their order of insertion. Holding the address of the link rather than the record makes
    // insertion at the head no special case.
    while (*link != nullptr && !CSimNode::Less(node, *link))
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

// The elements still point to the freed records afterwards. BuildNodes assigns those pointers anew
// before it reads them.
void CSim::FreeNodes(CSim* sim)
{
    CSimNode* node = sim->nodes;
    while (node != nullptr)
    {
        CSimNode* next = node->next;
        KaFree(node);
        node = next;
    }
    sim->nodes = nullptr;
}

// The node numbered number, created (flags clear) and inserted when missing;
// null when memory runs out.
static CSimNode* FindOrAddNode(CSim* sim, int32_t number)
{
    CSimNode* node = CSim::FindNode(sim, number);
    if (node != nullptr)
        return node;
    node = CSimNode::New(number);
    if (node != nullptr)
        CSim::InsertNode(sim, node);
    return node;
}

// Creates the records, marks which nodes have a fixed voltage, numbers the records, and then
// copies the numbers into the elements. The marking must be finished before the numbering, since a
// source late in the list can fix a node that earlier elements use. After an error the records
// made so far stay in the list, where the next FreeNodes finds them.
int32_t CSim::BuildNodes(CSim* sim)
{
    FreeNodes(sim);
    CSimNode* ground = CSimNode::New(0);
    if (ground == nullptr)
        return csimNoMemory;
    // Ground counts as a supply, so BuildElementLists makes no coupling cell for an element tied
    // to it.
    ground->known = 1;
    ground->supply = 1;
    sim->nodes = ground;
    sim->nonlinear = 0;

    // First pass: one record per node number, op-amp current and inductor slot.
    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        e->node1Rec = FindOrAddNode(sim, e->node1);
        e->node2Rec = FindOrAddNode(sim, e->node2);
        e->auxRec = nullptr;
        e->aux2Rec = nullptr;
        if (e->node1Rec == nullptr || e->node2Rec == nullptr)
            return csimNoMemory;
        if (e->type == csimOpAmp)
        {
            e->auxRec = FindOrAddNode(sim, e->aux1);
            CSimNode* current = CSimNode::New(0);
            if (e->auxRec == nullptr || current == nullptr)
            {
                // Only current has no owner yet, as a record from FindOrAddNode is already in the
                // list. KaFree ignores null when current itself could not be allocated.
                KaFree(current);
                return csimNoMemory;
            }
            // The record carries number 0 like ground; this flag is what tells them apart and
            // gives it an unknown index in the numbering.
            current->extraUnknown = 1;
            InsertNode(sim, current);
            e->aux2Rec = current;
        }
        else if (e->type == csimInductor)
        {
            CSimNode* slot = CSimNode::New(0);
            if (slot == nullptr)
                return csimNoMemory;
            // The slot gets a vector index but no unknown index, so it adds a place to the state
            // without adding an equation.
            slot->inductorSlot = 1;
            InsertNode(sim, slot);
            e->auxRec = slot;
        }
    }

    // Second pass: the flags as the pass reaches each element.
    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        e->node1Unknown = CSimNode::IsUnknown(e->node1Rec) ? 1 : 0;
        e->node2Unknown = CSimNode::IsUnknown(e->node2Rec) ? 1 : 0;
        e->auxUnknown = 0;
        e->aux2Unknown = 0;
        switch (e->type)
        {
        case csimInputSource:
        case csimSupply:
            // One end must be ground, so that the source's value is directly the voltage of the
            // other node.
            if (e->node1 != 0 && e->node2 != 0)
                return csimSourceNotGrounded;
            e->node1Rec->known = 1;
            e->node2Rec->known = 1;
            // An input source leaves supply at 0. That later makes BuildElementLists create
            // coupling cells for the elements next to the input, whose voltage changes from sample
            // to sample.
            if (e->type == csimSupply)
            {
                e->node1Rec->supply = 1;
                e->node2Rec->supply = 1;
            }
            break;
        case csimTube:
            sim->nonlinear = 1;
            // Control nodes are looked up and never created: a number that no record from the
            // first pass carries is an error. Doing this in the second pass makes the result
            // independent of where the tube stands in the element list.
            e->auxRec = FindNode(sim, e->aux1);
            e->aux2Rec = FindNode(sim, e->aux2);
            if (e->auxRec == nullptr || e->aux2Rec == nullptr)
                return csimNoTubeControl;
            e->auxUnknown = CSimNode::IsUnknown(e->auxRec) ? 1 : 0;
            e->aux2Unknown = CSimNode::IsUnknown(e->aux2Rec) ? 1 : 0;
            break;
        case csimOpAmp:
            // A node that a source has fixed cannot be solved for, so it is refused both here and
            // for node1 below.
            if (e->auxRec->known != 0)
                return csimOpAmpFixed;
            e->auxUnknown = 1;
            e->aux2Unknown = 1;
            if (e->node1Rec->known != 0)
                return csimOpAmpFixed;
            break;
        default:
            break;
        }
    }

    // Numbering along the sorted list.
    int32_t m = 0;
    // m counts every record and n only the unknowns. For ground, an input node and two free nodes
    // in that order, the vector indexes are 0 to 3, the unknown indexes are -1, -1, 0 and 1, and
    // the sizes become m = 4 and n = 2.
    int32_t n = 0;
    for (CSimNode* node = sim->nodes; node != nullptr; node = node->next)
    {
        node->vectorIndex = m++;
        node->unknownIndex = -1;
        if (node->inductorSlot == 0 && (node->known == 0 || node->extraUnknown != 0))
            node->unknownIndex = n++;
    }
    sim->unknowns = n;
    sim->vectorSize = m;

    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        SetUnknown(e->node1Rec, &e->node1Unknown, &e->node1Index);
        SetUnknown(e->node2Rec, &e->node2Unknown, &e->node2Index);
        SetUnknown(e->auxRec, &e->auxUnknown, &e->auxIndex);
        SetUnknown(e->aux2Rec, &e->aux2Unknown, &e->aux2Index);
    }

    // The input is node 1 by rule, and a source must have fixed its voltage.
    sim->inputNode = 1;
    const CSimNode* input = FindNode(sim, sim->inputNode);
    if (input == nullptr || input->known == 0)
        return csimInputNotFixed;
    sim->inputIndex = input->vectorIndex;
    const CSimNode* output = FindNode(sim, sim->outputNode);
    if (output == nullptr)
        return csimNoOutputNode;
    sim->outputIndex = output->vectorIndex;
    // When sources fix every node, there is no equation to solve, and this is reported as a status
    // of its own.
    return n == 0 ? csimNoUnknowns : csimOk;
}

int32_t CSim::BuildUnknownTable(CSim* sim)
{
    // Releasing the old table first allows repeated calls; on the first call the pointer is null
    // and ignored.
    KaFree(sim->unknownTable);
    sim->unknownTable = KaCallocArray<CSimNode*>((size_t) sim->unknowns);
    if (sim->unknownTable == nullptr)
        return csimNoMemory;
    for (CSimNode* node = sim->nodes; node != nullptr; node = node->next)
        if (node->unknownIndex >= 0)
            sim->unknownTable[node->unknownIndex] = node;
    return csimOk;
}

// ---- Cells ---------------------------------------------------------------

CouplingCell* CouplingCell::New()
{
    return KaCallocArray<CouplingCell>(1);
}

void CellList::Free(ElementRefList* list)
{
    ElementRefCell* cell = list->first;
    while (cell != nullptr)
    {
        ElementRefCell* next = cell->next;
        KaFree(cell);
        cell = next;
    }
    list->first = list->last = nullptr;
}

void CellList::Free(CouplingList* list)
{
    CouplingCell* cell = list->first;
    while (cell != nullptr)
    {
        CouplingCell* next = cell->next;
        KaFree(cell);
        cell = next;
    }
    list->first = list->last = nullptr;
}

// Unlinks the head of the pool without allocating. Null means that the pool is empty, and the
// caller has to cope with that.
CouplingCell* CSim::TakeCouplingCell(CSim* sim)
{
    CouplingCell* cell = sim->couplingPool.first;
    if (cell == nullptr)
        return nullptr;
    sim->couplingPool.first = cell->next;
    if (sim->couplingPool.first == nullptr)
        sim->couplingPool.last = nullptr;
    cell->next = nullptr;
    return cell;
}

void CSim::ReleaseCouplingCell(CSim* sim, CouplingCell* cell)
{
    cell->next = sim->couplingPool.first;
    sim->couplingPool.first = cell;
    // last is null only when the pool was empty, in which case the new head is also the tail.
    if (sim->couplingPool.last == nullptr)
        sim->couplingPool.last = cell;
}

void CSim::ReleaseCouplingList(CSim* sim, CouplingList* list)
{
    CouplingCell* cell = list->first;
    while (cell != nullptr)
    {
        // Read before the release, which overwrites the cell's link with the head of the pool.
        CouplingCell* next = cell->next;
        ReleaseCouplingCell(sim, cell);
        cell = next;
    }
    list->first = list->last = nullptr;
}

ElementRefCell* CSim::TakeElementRefCell(CSim* sim)
{
    ElementRefCell* cell = sim->elementRefPool.first;
    if (cell == nullptr)
        return nullptr;
    sim->elementRefPool.first = cell->next;
    if (sim->elementRefPool.first == nullptr)
        sim->elementRefPool.last = nullptr;
    cell->next = nullptr;
    cell->element = nullptr;
    return cell;
}

void CSim::ReleaseElementRefCell(CSim* sim, ElementRefCell* cell)
{
    cell->next = sim->elementRefPool.first;
    cell->element = nullptr;
    sim->elementRefPool.first = cell;
    if (sim->elementRefPool.last == nullptr)
        sim->elementRefPool.last = cell;
}

void CSim::ReleaseElementRefList(CSim* sim, ElementRefList* list)
{
    ElementRefCell* cell = list->first;
    while (cell != nullptr)
    {
        ElementRefCell* next = cell->next;
        ReleaseElementRefCell(sim, cell);
        cell = next;
    }
    list->first = list->last = nullptr;
}

// The cell must arrive with a null next, as TakeElementRefCell leaves it. Otherwise the list would
// run on into the pool.
static void AppendRef(ElementRefList* list, ElementRefCell* cell)
{
    if (list->last != nullptr)
        list->last->next = cell;
    else
        list->first = cell;
    list->last = cell;
}

static void AppendCoupling(CouplingList* list, CouplingCell* cell)
{
    if (list->last != nullptr)
        list->last->next = cell;
    else
        list->first = cell;
    list->last = cell;
}

// ---- Init ----------------------------------------------------------------

int32_t CSim::Init(CSim* sim, ElementList* elements, int32_t outputNode)
{
    sim->elements = elements;
    sim->outputNode = outputNode;
    sim->initStatus = csimNoMemory;
    if (elements == nullptr)
    {
        sim->initStatus = csimNoUnknowns;
        return sim->initStatus;
    }
    if (sim->channels < 1)
        return csimNoMemory; // no channel to hold a state

    int32_t status = BuildNodes(sim);
    if (status != csimOk)
    {
        sim->initStatus = status;
        return status;
    }

    const int32_t n = sim->unknowns;
    const int32_t m = sim->vectorSize;
    const int32_t channels = sim->channels;
    sim->state = KaCallocArray<double*>((size_t) channels);
    sim->previousState = KaCallocArray<double*>((size_t) channels);
    if (sim->state == nullptr || sim->previousState == nullptr)
        return csimNoMemory;
    for (int32_t c = 0; c < channels; ++c)
    {
        // One block per channel: state, previous state, then the constants 0 and
        // 1 that the flat right-side programs read.
        double* block = NewVector(2 * m + 2);
        if (block == nullptr)
            return csimNoMemory;
        block[2 * m + 1] = 1.0;
        sim->state[c] = block;
        sim->previousState[c] = block + m;
    }
    sim->rhs = NewVector(n);
    sim->constantRhs = NewVector(n);
    sim->rhsCopy = NewVector(n);
    sim->previousIterate = NewVector(n);
    sim->matrix = NewMatrix(n);
    sim->constantMatrix = NewMatrix(n);
    sim->pivots = KaCallocArray<int32_t>((size_t) n);
    sim->rowScales = NewVector(n);
    if (sim->rhs == nullptr || sim->constantRhs == nullptr || sim->rhsCopy == nullptr
        || sim->previousIterate == nullptr || sim->matrix == nullptr || sim->constantMatrix == nullptr
        || sim->pivots == nullptr || sim->rowScales == nullptr)
        return csimNoMemory;
    std::memset(sim->matrix[0], 0, (size_t) n * (size_t) n * sizeof(double));
    std::memset(sim->constantMatrix[0], 0, (size_t) n * (size_t) n * sizeof(double));

    status = BuildUnknownTable(sim);
    if (status != csimOk)
        return status;

    for (CSimElement* e = elements->first; e != nullptr; e = e->next)
    {
        ElementRefCell* ref = KaCallocArray<ElementRefCell>(1);
        if (ref == nullptr)
            return csimNoMemory;
        ReleaseElementRefCell(sim, ref);
        CouplingCell* coupling = CouplingCell::New();
        if (coupling == nullptr)
            return csimNoMemory;
        ReleaseCouplingCell(sim, coupling);
    }

    sim->plan = CSimPlan::New(sim);
    if (sim->plan == nullptr)
        return csimNoMemory;
    if (sim->nonlinear == 0)
    {
        sim->refresh = CSimRefresh::New(n);
        if (sim->refresh == nullptr)
            return csimNoMemory;
    }

    sim->initStatus = csimOk;
    return Prepare(sim);
}

void CSim::Delete(CSim* sim)
{
    if (sim == nullptr)
        return;
    CSimPlan::Free(sim->plan);
    CSimRefresh::Free(sim->refresh);
    if (sim->state != nullptr)
        for (int32_t c = 0; c < sim->channels; ++c)
            KaFree(sim->state[c]); // the block holds the previous state too
    KaFree(sim->state);
    KaFree(sim->previousState);
    KaFree(sim->rhs);
    KaFree(sim->constantRhs);
    KaFree(sim->rhsCopy);
    KaFree(sim->previousIterate);
    FreeMatrix(sim->matrix);
    FreeMatrix(sim->constantMatrix);
    KaFree(sim->pivots);
    KaFree(sim->rowScales);
    KaFree(sim->unknownTable);
    CellList::Free(&sim->capacitors);
    CellList::Free(&sim->inductors);
    CellList::Free(&sim->couplings);
    CellList::Free(&sim->tubes);
    CellList::Free(&sim->elementRefPool);
    CellList::Free(&sim->couplingPool);
    FreeNodes(sim);
    ElementList::Free(sim->elements);
    KaFree(sim);
}

// ---- Prepare -------------------------------------------------------------

void CSim::SetSourceVoltages(CSim* sim)
{
    // Only channel 0 is filled here; CopyStateToChannels passes the solved result on to the
    // others. Nodes without a source start at 0.
    const int32_t m = sim->vectorSize;
    double* v = sim->state[0];
    std::memset(v, 0, (size_t) m * sizeof(double));
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        if (e->type != csimInputSource && e->type != csimSupply)
            continue;
        // The value goes to whichever end is not ground, with the same sign in both cases.
        if (e->node1 != 0)
            v[e->node1Rec->vectorIndex] = e->value;
        else if (e->node2 != 0)
            v[e->node2Rec->vectorIndex] = e->value;
    }
    CopyVector(sim->previousState[0], v, m);
}

void CSim::CopyStateToChannels(CSim* sim)
{
    const int32_t m = sim->vectorSize;
    // Equal present and previous states mean that each channel starts at rest, without a step from
    // an older value.
    CopyVector(sim->previousState[0], sim->state[0], m);
    for (int32_t c = 1; c < sim->channels; ++c)
    {
        CopyVector(sim->state[c], sim->state[0], m);
        CopyVector(sim->previousState[c], sim->state[0], m);
    }
}

int32_t CSim::Prepare(CSim* sim)
{
    if (sim->initStatus != csimOk || sim->plan == nullptr)
        return sim->initStatus != csimOk ? sim->initStatus : csimNoMemory;
    CSimPlan::Invalidate(sim->plan);
    if (sim->refreshValues != 0 && CSimRefresh::Prepare(sim))
        return csimOk;
    // The full path. For a linear circuit it records what the value-only
    // route replays; that route stays off until the whole preparation has
    // succeeded.
    CSimRefresh* refresh = sim->nonlinear == 0 ? sim->refresh : nullptr;
    if (refresh != nullptr)
        refresh->ready = 0;

    SetSourceVoltages(sim);
    int32_t status = SolveOperatingPoint(sim);
    if (status != csimOk)
        return status;
    CopyStateToChannels(sim);

    const int32_t n = sim->unknowns;
    float parity;
    if (sim->nonlinear == 0)
    {
        StampMatrix(sim, 0); // a zero resistor ends the pass; BuildElementLists reports it
        if (refresh != nullptr)
            CSimRefresh::RecordPattern(refresh, &refresh->transient, sim->matrix[0]);
        if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
            return csimSingular;
        if (refresh != nullptr)
            CSimRefresh::RecordFactorisation(refresh, &refresh->transient, sim->pivots);
    }
    else if (sim->precomputed != 0)
    {
        status = StampConstant(sim, 0);
        if (status != csimOk)
            return status;
        CopyVector(sim->constantMatrix[0], sim->matrix[0], n * n);
        CopyVector(sim->constantRhs, sim->rhs, n);
    }

    ReleaseElementRefList(sim, &sim->capacitors);
    ReleaseElementRefList(sim, &sim->inductors);
    ReleaseCouplingList(sim, &sim->couplings);
    ReleaseElementRefList(sim, &sim->tubes);
    status = BuildElementLists(sim);
    if (status == csimOk)
    {
        CSimPlan::Build(sim->plan, sim);
        if (refresh != nullptr)
            refresh->ready = 1;
    }
    return status;
}

namespace
{
// What CSim::BuildElementLists makes of one element whose nodes are not both
// known: the list it enters (tube list included; null for none), its
// conductance and, for one known node that is not a supply, the coupling it
// adds (known null for none). csimZeroResistor for a resistor of 0 ohms.
struct ListRole
{
    ElementRefList* list;
    double g;
    const CSimNode* known;
    int32_t unknownIndex;
};

int32_t RoleOf(CSim* sim, const CSimElement* e, ListRole* role)
{
    const double fs = sim->sampleRate;
    role->list = nullptr;
    role->known = nullptr;
    role->unknownIndex = -1;
    switch (e->type)
    {
    case csimResistor:
        if (e->value == 0.0)
            return csimZeroResistor;
        role->g = 1.0 / e->value;
        break;
    case csimCapacitor:
        role->g = fs * e->value;
        role->list = &sim->capacitors;
        break;
    case csimInductor:
        role->g = 1.0 / (fs * e->value);
        role->list = &sim->inductors;
        break;
    case csimTube:
        role->list = &sim->tubes;
        return csimOk;
    default:
        return csimOk;
    }
    // One known node that is not a supply: its term enters per sample.
    const CSimNode* known = nullptr;
    if (e->node1Unknown != 0 && e->node2Unknown == 0)
    {
        known = e->node2Rec;
        role->unknownIndex = e->node1Index;
    }
    else if (e->node1Unknown == 0 && e->node2Unknown != 0)
    {
        known = e->node1Rec;
        role->unknownIndex = e->node2Index;
    }
    if (known != nullptr && known->supply == 0)
        role->known = known;
    return csimOk;
}
} // namespace

int32_t CSim::BuildElementLists(CSim* sim)
{
    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        if (e->node1Unknown == 0 && e->node2Unknown == 0)
            continue;
        ListRole role;
        const int32_t status = RoleOf(sim, e, &role);
        if (status != csimOk)
            return status;
        if (role.list != nullptr)
        {
            ElementRefCell* cell = TakeElementRefCell(sim);
            if (cell != nullptr)
            {
                cell->element = e;
                AppendRef(role.list, cell);
            }
        }
        if (role.known != nullptr)
        {
            CouplingCell* cell = TakeCouplingCell(sim);
            if (cell != nullptr)
            {
                cell->conductance = role.g;
                cell->unknownIndex = role.unknownIndex;
                cell->vectorIndex = role.known->vectorIndex;
                AppendCoupling(&sim->couplings, cell);
            }
        }
    }
    return csimOk;
}

bool CSim::RefreshCouplings(CSim* sim)
{
    CouplingCell* cell = sim->couplings.first;
    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        if (e->node1Unknown == 0 && e->node2Unknown == 0)
            continue;
        ListRole role;
        if (RoleOf(sim, e, &role) != csimOk)
            return false;
        if (role.known == nullptr)
            continue;
        if (cell == nullptr || cell->unknownIndex != role.unknownIndex || cell->vectorIndex != role.known->vectorIndex)
            return false;
        cell->conductance = role.g;
        cell = cell->next;
    }
    return cell == nullptr;
}

// ---- State hand-over and statistics ----------------------------------------

static bool SameLayout(const CSim* a, const CSim* b)
{
    // Vector indexes follow the position in the node list, so when the lists match pairwise, equal
    // indexes mean the same quantity and whole vectors can be copied.
    if (a->vectorSize != b->vectorSize)
        return false;
    const CSimNode* x = a->nodes;
    const CSimNode* y = b->nodes;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
        if (x->number != y->number || x->extraUnknown != y->extraUnknown
            || x->inductorSlot != y->inductorSlot)
            return false;
    return x == nullptr && y == nullptr;
}

void CSim::CopyState(CSim* sim, const CSim* from)
{
    if (sim->state == nullptr || from->state == nullptr)
        return;
    // Channels that only one of the two simulators has are left as they are.
    const int32_t channels = sim->channels < from->channels ? sim->channels : from->channels;
    if (SameLayout(sim, from))
    {
        for (int32_t c = 0; c < channels; ++c)
        {
            CopyVector(sim->state[c], from->state[c], sim->vectorSize);
            // The source's present state also becomes the previous state here, so the new
            // simulator continues from rest at these voltages.
            CopyVector(sim->previousState[c], from->state[c], sim->vectorSize);
        }
        return;
    }
    for (const CSimNode* node = from->nodes; node != nullptr; node = node->next)
    {
        // Op-amp currents and inductor slots all carry number 0, so they cannot be matched by
        // number between different layouts.
        if (node->extraUnknown != 0 || node->inductorSlot != 0)
            continue;
        const CSimNode* mine = FindNode(sim, node->number);
        // A node found in only one circuit is passed over, and those of sim keep the voltage they
        // already have.
        if (mine == nullptr)
            continue;
        for (int32_t c = 0; c < channels; ++c)
        {
            const double v = from->state[c][node->vectorIndex];
            sim->state[c][mine->vectorIndex] = v;
            sim->previousState[c][mine->vectorIndex] = v;
        }
    }
}

// A failed solve adds to fails and solves, but its iterations are left out. Two solves of 2 and 4
// iterations followed by a failure give solves 3, totalIterations 6, maxIterations 4 and fails 1.
void CSim::CountSolve(CSim* sim, int32_t status, int32_t iterations)
{
    if (status == csimNotConverged)
        sim->fails = CSimAddCount(sim->fails, 1);
    else
    {
        sim->totalIterations = CSimAddCount(sim->totalIterations, iterations);
        if (sim->maxIterations < iterations)
            sim->maxIterations = iterations;
    }
    sim->solves = CSimAddCount(sim->solves, 1);
}

void CSim::LogStats(const CSim* sim)
{
    if (!KaLogOn(3))
        return;
    KaLogInfo("CSim", "total samples %d, iterations %d\n", sim->solves, sim->totalIterations);
    // The guard avoids dividing by 0 before the first solve. The casts keep the fraction, so 5
    // iterations over 2 solves give 2.5.
    const double average = sim->solves < 1 ? 0.0 : (double) sim->totalIterations / (double) sim->solves;
    KaLogInfo("CSim", "convergence iterations: avg %g, max %d, total fails %d\n", average,
              sim->maxIterations, sim->fails);
}
