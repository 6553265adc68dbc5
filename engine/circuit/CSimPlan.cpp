// Flat per-sample programs of CSim: their derivation (CSimPlan::Build), once
// per preparation. Their run is CSimRun.cpp. See CSimPlan.h for how their
// numbers relate to the reference numbers.

#include "engine/circuit/CSimPlan.h"

#include "engine/base/Alloc.h"
#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimKernel.h"
#include "engine/circuit/CSimLanes.h"
#include "engine/circuit/CSimRefresh.h"
#include "engine/numerics/Matrix.h"
#include "engine/numerics/SplineTable.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int32_t deferSamples = 2048;
// Pivot orders remembered per circuit; a strongly driven amplifier meets three.
constexpr int32_t programSlots = 6;
constexpr int32_t maxChannelPrograms = 8;

bool Finite(double x)
{
    return x - x == 0.0;
}

bool NegativeZero(double x)
{
    return x == 0.0 && std::signbit(x);
}

template <class T>
T* Array(size_t count, bool& ok)
{
    T* p = KaCallocArray<T>(count > 0 ? count : 1);
    if (p == nullptr)
        ok = false;
    return p;
}

// Work-vector layout of one lane: V at 0..m-1, Vp at m..2m-1, then 0 and 1.
int32_t Prev(const CSimPlan* plan, int32_t index)
{
    return plan->m + index;
}
int32_t Zero(const CSimPlan* plan)
{
    return 2 * plan->m;
}
int32_t One(const CSimPlan* plan)
{
    return 2 * plan->m + 1;
}

void Duplicate(double* pair, double value)
{
    pair[0] = value;
    pair[1] = value;
}

// The record of the interval from point pl to the next: what the cubic of
// SplineTable::Evaluate needs, with its divisions done here.
void IntervalRecord(const float* pl, double* q)
{
    const float* ph = pl + 3;
    const double h = (double) (ph[0] - pl[0]); // as SplineTable::Evaluate takes it
    q[0] = pl[0];
    q[1] = ph[0];
    q[2] = 1.0 / h;
    q[3] = pl[1];
    q[4] = ph[1];
    q[5] = pl[2] * (h * h) / 6.0;
    q[6] = ph[2] * (h * h) / 6.0;
    q[7] = ((double) ph[1] - (double) pl[1]) / h;
    q[8] = pl[2] * h / 6.0;
    q[9] = ph[2] * h / 6.0;
}

bool AllocateProgram(CSimNewtonProgram* p, size_t n, size_t slots)
{
    bool ok = true;
    p->pivots = Array<int32_t>(n, ok);
    p->permutation = Array<int32_t>(n, ok);
    p->dynamicPositions = Array<int32_t>(n * n, ok);
    p->templateValues = Array<double>(n * n, ok);
    p->columns = Array<CSimLuColumn>(n, ok);
    p->luEntries = Array<CSimLuEntry>(n * n, ok);
    p->luTermA = Array<int32_t>(n * n * n, ok);
    p->luTermB = Array<int32_t>(n * n * n, ok);
    p->luCandidates = Array<CSimLuCandidate>(n * n, ok);
    p->luScale = Array<int32_t>(n * n, ok);
    p->fStart = Array<int32_t>(n + 1, ok);
    p->fPosition = Array<int32_t>(n * n, ok);
    p->fColumn = Array<int32_t>(n * n, ok);
    p->bStart = Array<int32_t>(n + 1, ok);
    p->bPosition = Array<int32_t>(n * n, ok);
    p->bColumn = Array<int32_t>(n * n, ok);
    p->checkedValues = Array<int32_t>(slots, ok);
    p->matrix1 = Array<double>(slots, ok);
    p->matrix2 = Array<double>(2 * slots, ok);
    return ok;
}

void FreeProgram(CSimNewtonProgram* p)
{
    void* blocks[] = { p->pivots,       p->permutation, p->dynamicPositions, p->templateValues, p->columns,
                       p->luEntries,    p->luTermA,     p->luTermB,          p->luCandidates,   p->luScale,
                       p->fStart,       p->fPosition,   p->fColumn,          p->bStart,         p->bPosition,
                       p->bColumn,      p->checkedValues, p->matrix1,     p->matrix2 };
    for (void* block : blocks)
        KaFree(block);
}
} // namespace

// ---- Allocation -------------------------------------------------------------

CSimPlan* CSimPlan::New(const CSim* sim)
{
    CSimPlan* plan = KaCallocArray<CSimPlan>(1);
    if (plan == nullptr)
        return nullptr;
    int32_t elements = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
        ++elements;
    const size_t n = (size_t) sim->unknowns;
    const size_t m = (size_t) sim->vectorSize;
    const size_t e = (size_t) elements;
    const size_t slots = 2 * n * n + 2 * n;
    plan->n = (int32_t) n;
    plan->m = (int32_t) m;
    plan->elementCount = elements;
    plan->slotCount = (int32_t) slots;
    plan->deferCapacity = deferSamples;

    bool ok = true;
    plan->values = Array<double>(e, ok);
    plan->unknownVector = Array<int32_t>(n, ok);
    plan->inductors = Array<CSimInductorOp>(e, ok);
    plan->rhsOps = Array<CSimRhsOp>(4 * e, ok);
    plan->setOps = Array<int32_t>(e, ok);
    plan->lStart = Array<int32_t>(n + 1, ok);
    plan->lColumn = Array<int32_t>(n * n, ok);
    plan->lValue2 = Array<double>(2 * n * n, ok);
    plan->uStart = Array<int32_t>(n + 1, ok);
    plan->uColumn = Array<int32_t>(n * n, ok);
    plan->uValue2 = Array<double>(2 * n * n, ok);
    plan->inverseDiagonal2 = Array<double>(2 * n, ok);
    plan->constantRhs2 = Array<double>(2 * n, ok);
    plan->tubes = Array<CSimTubeOp>(e, ok);
    plan->tubeMatrix = Array<CSimTubeMatrixOp>(4 * e, ok);
    plan->tubeRhs = Array<CSimTubeRhsOp>(6 * e, ok);
    plan->touched = Array<char>(n * n, ok);
    plan->bigOps = Array<CSimBigOp>(n, ok);
    plan->bigPositions = Array<int32_t>(n * n, ok);
    plan->bigConstant = Array<double>(n, ok);
    plan->bigs1 = Array<double>(n, ok);
    plan->bigs2 = Array<double>(2 * n, ok);
    for (const CSimElement* el = sim->elements->first; el != nullptr && ok; el = el->next)
    {
        const SplineTable* t = el->type == csimTube ? el->table : nullptr;
        if (t == nullptr || t->count < 2 || plan->intervalTableCount == 8)
            continue;
        bool known = false;
        for (int32_t k = 0; k < plan->intervalTableCount; ++k)
            known = known || plan->intervalTables[k] == t;
        if (known)
            continue;
        double* r = Array<double>((size_t) csimIntervalRecord * (size_t) (t->count - 1), ok);
        if (r == nullptr)
            break;
        for (int32_t i = 0; i + 1 < t->count; ++i)
            IntervalRecord(t->points + 3 * i, r + csimIntervalRecord * i);
        plan->intervalTables[plan->intervalTableCount] = t;
        plan->intervalRecords[plan->intervalTableCount++] = r;
    }
    plan->limits = Array<CSimTubeLimit>(e, ok);
    plan->pastSolutions = Array<double>((size_t) maxChannelPrograms * 5 * n, ok);
    plan->programs = Array<CSimNewtonProgram>(programSlots, ok);
    if (plan->programs != nullptr)
    {
        plan->programCount = programSlots;
        for (int32_t k = 0; k < programSlots; ++k)
            ok = AllocateProgram(&plan->programs[k], n, slots) && ok;
    }
    plan->work = Array<double>(2 * (2 * m + 2), ok);
    plan->rhs = Array<double>(2 * n, ok);
    plan->rhsCopy = Array<double>(2 * n, ok);
    plan->previousIterate = Array<double>(2 * n, ok);
    plan->previousInverse = Array<double>(2 * n, ok);
    plan->past = Array<double>(2 * 3 * n, ok);
    plan->solution = Array<double>(2 * n, ok);
    plan->laneSolution = Array<double>(n, ok);
    plan->snapshot = Array<double>(2 * m, ok);
    plan->deferred = Array<double>((size_t) deferSamples, ok);
    plan->scratch = Array<double>(4 * n * n, ok);
    plan->opColumns = Array<int32_t>(4 * e, ok);
    plan->vectorUnknown = Array<int32_t>(m, ok);
    const size_t columns = (size_t) csimMaxStateColumns;
    plan->statePairs = Array<int32_t>(2 * (size_t) csimMaxStates, ok);
    plan->stateInputs = Array<int32_t>(columns, ok);
    plan->stateMatrix2 = Array<double>(2 * (size_t) csimMaxStates * columns, ok);
    plan->stateOutput2 = Array<double>(2 * columns, ok);
    plan->stateSolution = Array<double>(n * columns, ok);
    plan->stateSlots = Array<int32_t>(2 * e, ok);
    plan->scratchFlags = Array<char>(3 * n * n, ok);
    plan->scratchInts = Array<int32_t>(2 * n, ok);
    plan->shape = Array<int32_t>(2 + 5 * 4 * e + 2 * (n + 1) + 2 * n * n, ok);
    plan->columnOpStart = Array<int32_t>(columns + 1, ok);
    plan->columnOps = Array<int32_t>(4 * e, ok);
    plan->columnLStart = Array<int32_t>(columns * (n + 1), ok);
    plan->columnUStart = Array<int32_t>(columns * (n + 1), ok);
    plan->columnLTerms = Array<int32_t>(columns * n * n, ok);
    plan->columnUTerms = Array<int32_t>(columns * n * n, ok);
    if (!ok)
    {
        Free(plan);
        return nullptr;
    }
    return plan;
}

void CSimPlan::Free(CSimPlan* plan)
{
    if (plan == nullptr)
        return;
    if (plan->programs != nullptr)
        for (int32_t k = 0; k < plan->programCount; ++k)
            FreeProgram(&plan->programs[k]);
    KaFree(plan->values);
    for (int32_t k = 0; k < plan->intervalTableCount; ++k)
        KaFree(plan->intervalRecords[k]);
    void* blocks[] = { plan->unknownVector, plan->inductors, plan->rhsOps,    plan->setOps,       plan->lStart,
                       plan->lColumn,       plan->lValue2,   plan->uStart,    plan->uColumn,      plan->uValue2,
                       plan->inverseDiagonal2, plan->constantRhs2, plan->tubes, plan->tubeMatrix, plan->tubeRhs,
                       plan->limits,        plan->pastSolutions, plan->previousInverse, plan->past,
                       plan->touched,       plan->bigOps,    plan->bigPositions, plan->bigConstant, plan->bigs1,
                       plan->bigs2,         plan->programs,  plan->work,      plan->rhs,          plan->rhsCopy,
                       plan->previousIterate, plan->solution, plan->laneSolution, plan->snapshot, plan->deferred,
                       plan->scratch,       plan->scratchFlags, plan->scratchInts, plan->opColumns,
                       plan->vectorUnknown, plan->statePairs,    plan->stateInputs, plan->stateMatrix2, plan->stateOutput2,
                       plan->stateSolution, plan->stateSlots, plan->shape, plan->columnOpStart, plan->columnOps,
                       plan->columnLStart, plan->columnUStart, plan->columnLTerms, plan->columnUTerms };
    for (void* block : blocks)
        KaFree(block);
    KaFree(plan);
}

void CSimPlan::Invalidate(CSimPlan* plan)
{
    plan->linearReady = 0;
    plan->newtonReady = 0;
    for (int32_t k = 0; k < plan->programCount; ++k)
        plan->programs[k].valid = 0;
    for (int32_t c = 0; c < maxChannelPrograms; ++c)
        plan->pastCount[c] = 0;
}

// ---- Derivation -------------------------------------------------------------

namespace
{
void AddRhsOp(CSimPlan* plan, int32_t row, int32_t a, int32_t b, double c)
{
    CSimRhsOp& op = plan->rhsOps[plan->rhsOpCount++];
    op.row = row;
    op.a = a;
    op.b = b;
    op.set = 0;
    op.c = c;
}

// A conductance's right-side term towards its one known node, when the pass
// writes it (not for a varying neighbour in the constant part).
void AddConductanceRhs(CSimPlan* plan, const CSimElement* e, double g)
{
    if (e->node1Unknown != 0 && e->node2Unknown != 0)
        return;
    const CSimNode* known = e->node1Unknown != 0 ? e->node2Rec : e->node1Rec;
    const int32_t u = e->node1Unknown != 0 ? e->node1Index : e->node2Index;
    AddRhsOp(plan, u, known->vectorIndex, Zero(plan), g);
}

// The transient right-side pass of a linear circuit, element by element, in
// unknown rows. False when it cannot be expressed (a zero resistor).
bool BuildTransientRhs(CSimPlan* plan, const CSim* sim)
{
    const double fs = sim->sampleRate;
    plan->rhsOpCount = 0;
    plan->setOpCount = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        if (e->node1Unknown == 0 && e->node2Unknown == 0)
            continue;
        switch (e->type)
        {
        case csimResistor:
            if (e->value == 0.0)
                return false;
            AddConductanceRhs(plan, e, 1.0 / e->value);
            break;
        case csimCapacitor:
        {
            const double g = fs * e->value;
            const int32_t a = Prev(plan, e->node1Rec->vectorIndex), b = Prev(plan, e->node2Rec->vectorIndex);
            if (e->node1Unknown != 0)
                AddRhsOp(plan, e->node1Index, a, b, g);
            if (e->node2Unknown != 0)
                AddRhsOp(plan, e->node2Index, a, b, -g);
            AddConductanceRhs(plan, e, g);
            break;
        }
        case csimInductor:
        {
            const double g = 1.0 / (fs * e->value);
            const int32_t slot = Prev(plan, e->auxRec->vectorIndex);
            if (e->node1Unknown != 0)
                AddRhsOp(plan, e->node1Index, slot, Zero(plan), -1.0);
            if (e->node2Unknown != 0)
                AddRhsOp(plan, e->node2Index, slot, Zero(plan), 1.0);
            AddConductanceRhs(plan, e, g);
            break;
        }
        case csimCurrentSource:
            if (e->node1Unknown != 0)
                AddRhsOp(plan, e->node1Index, One(plan), Zero(plan), -e->value);
            if (e->node2Unknown != 0)
                AddRhsOp(plan, e->node2Index, One(plan), Zero(plan), e->value);
            break;
        case csimOpAmp:
            if (e->aux2Unknown != 0 && e->node2Unknown == 0)
            {
                plan->setOps[plan->setOpCount++] = plan->rhsOpCount;
                CSimRhsOp& op = plan->rhsOps[plan->rhsOpCount++];
                op.row = e->aux2Index;
                op.a = e->node2Rec->vectorIndex;
                op.b = Zero(plan);
                op.set = 1;
                op.c = 0.0;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The part of a Newton sample's right side that follows the constant part:
// capacitor and inductor histories and the couplings, in list order.
void BuildSampleRhs(CSimPlan* plan, const CSim* sim)
{
    const double fs = sim->sampleRate;
    plan->rhsOpCount = 0;
    plan->setOpCount = 0;
    for (const ElementRefCell* cell = sim->capacitors.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        const double g = fs * e->value;
        const int32_t a = Prev(plan, e->node1Rec->vectorIndex), b = Prev(plan, e->node2Rec->vectorIndex);
        if (e->node1Unknown != 0)
            AddRhsOp(plan, e->node1Index, a, b, g);
        if (e->node2Unknown != 0)
            AddRhsOp(plan, e->node2Index, a, b, -g);
    }
    for (const ElementRefCell* cell = sim->inductors.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        const int32_t slot = Prev(plan, e->auxRec->vectorIndex);
        if (e->node1Unknown != 0)
            AddRhsOp(plan, e->node1Index, slot, Zero(plan), -1.0);
        if (e->node2Unknown != 0)
            AddRhsOp(plan, e->node2Index, slot, Zero(plan), 1.0);
    }
    for (const CouplingCell* cell = sim->couplings.first; cell != nullptr; cell = cell->next)
        AddRhsOp(plan, cell->unknownIndex, cell->vectorIndex, Zero(plan), cell->conductance);
}

// The order in which the forward pass of LuBackSubstitute takes the right
// side: step i uses the entry that the row exchanges have brought to p.
void PermutationOf(const int32_t* pivots, int32_t n, int32_t* permutation)
{
    for (int32_t i = 0; i < n; ++i)
        permutation[i] = i;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t p = pivots[i];
        const int32_t used = permutation[p];
        permutation[p] = permutation[i];
        permutation[i] = used;
    }
}

// A linear circuit's right side and factors. factors, when given, names
// the entries of the factors that can be nonzero (from the replayed
// factorisation, CSimRefresh.h): the others are signed zeros, which the
// factors leave out anyway, so only those are looked at.
bool BuildLinear(CSimPlan* plan, CSim* sim, const CSimLuReplay* factors = nullptr)
{
    const int32_t n = plan->n;
    if (!BuildTransientRhs(plan, sim))
        return false;
    // Right-side rows go straight to the position the forward pass reads them at.
    int32_t* permutation = plan->scratchInts;
    int32_t* inv = plan->scratchInts + n;
    PermutationOf(sim->pivots, n, permutation);
    for (int32_t i = 0; i < n; ++i)
        inv[permutation[i]] = i;
    for (int32_t k = 0; k < plan->rhsOpCount; ++k)
        plan->rhsOps[k].row = inv[plan->rhsOps[k].row];

    double** a = sim->matrix;
    int32_t lc = 0, uc = 0;
    bool finite = true;
    auto lower = [&](int32_t i, int32_t j) {
        finite = finite && Finite(a[i][j]);
        if (a[i][j] != 0.0)
        {
            plan->lColumn[lc] = j;
            Duplicate(&plan->lValue2[2 * lc], a[i][j]);
            ++lc;
        }
    };
    auto upper = [&](int32_t i, int32_t j) {
        finite = finite && Finite(a[i][j]);
        if (a[i][j] != 0.0)
        {
            plan->uColumn[uc] = j;
            Duplicate(&plan->uValue2[2 * uc], a[i][j]);
            ++uc;
        }
    };
    for (int32_t i = 0; i < n && finite; ++i)
    {
        plan->lStart[i] = lc;
        if (factors != nullptr)
            for (int32_t q = factors->lowerStart[i]; q < factors->lowerStart[i + 1]; ++q)
                lower(i, factors->lower[q]);
        else
            for (int32_t j = 0; j < i; ++j)
                lower(i, j);
        // The back pass takes a row's terms from the last column down, so that
        // the unknown solved just before enters last: the chain from one
        // unknown to the next is one product and one subtraction.
        plan->uStart[i] = uc;
        if (factors != nullptr)
            for (int32_t q = factors->upperStart[i]; q < factors->upperStart[i + 1]; ++q)
                upper(i, factors->upper[q]);
        else
            for (int32_t j = n - 1; j > i; --j)
                upper(i, j);
        if (!Finite(a[i][i]) || a[i][i] == 0.0)
            return false;
        Duplicate(&plan->inverseDiagonal2[2 * i], 1.0 / a[i][i]);
    }
    if (!finite)
        return false;
    plan->lStart[n] = lc;
    plan->uStart[n] = uc;
    return true;
}

// The control voltage up to which a table carries no current: its first rows
// (two at least) hold zero current to within a billionth of its largest, and
// its continuation below them is as flat. False when it has no such region.
bool CutOffThreshold(const SplineTable* t, double* threshold)
{
    if (t->count < 3)
        return false;
    double largest = 0.0;
    for (int32_t i = 0; i < t->count; ++i)
        largest = std::fmax(largest, std::fabs((double) t->points[3 * i + 1]));
    const double tiny = 1e-9 * largest;
    int32_t last = -1;
    while (last + 1 < t->count && std::fabs((double) t->points[3 * (last + 1) + 1]) <= tiny)
        ++last;
    const double step = (double) t->points[3] - (double) t->points[0];
    if (last < 1 || last + 1 >= t->count || !(largest > 0.0) || !(std::fabs((double) t->slopeBelow) * step <= tiny))
        return false;
    *threshold = t->points[3 * last];
    return true;
}

// The tubes whose control voltage the Newton run limits: a cut-off region,
// and a control node that is an unknown to move.
void BuildLimits(CSimPlan* plan, const CSim* sim)
{
    plan->limitCount = 0;
    for (const ElementRefCell* cell = sim->tubes.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        double threshold;
        if (e->table == nullptr || !CutOffThreshold(e->table, &threshold))
            continue;
        if ((e->auxUnknown == 0 && e->aux2Unknown == 0) || plan->limitCount == csimMaxLimits)
            continue;
        CSimTubeLimit& limit = plan->limits[plan->limitCount++];
        limit.control1 = e->auxRec->vectorIndex;
        limit.control2 = e->aux2Rec->vectorIndex;
        limit.moved = e->auxUnknown != 0 ? limit.control1 : limit.control2;
        limit.threshold = threshold;
    }
}

// Lookups of the state-space form over its structure (states and inputs
// counted so far).
int32_t SlotOf(const CSimPlan* plan, int32_t k)
{
    for (int32_t i = 0; i < plan->inductorCount; ++i)
        if (plan->inductors[i].slot == k)
            return i;
    return -1;
}

int32_t FindState(const CSimPlan* plan, int32_t states, int32_t a, int32_t b)
{
    for (int32_t j = 0; j < states; ++j)
        if (plan->statePairs[2 * j] == a && plan->statePairs[2 * j + 1] == b)
            return j;
    return -1;
}

int32_t FindInput(const CSimPlan* plan, int32_t inputs, int32_t k)
{
    for (int32_t i = 0; i < inputs; ++i)
        if (plan->stateInputs[i] == k)
            return i;
    return -1;
}

// The substitutions of each state-space column over the factors' pattern:
// the right-side operations of the column, and in each row the products
// whose other factor can be nonzero in that column (it is +0 in the forward
// pass, a signed zero in the back pass otherwise). A sum there never is -0
// (it starts from +0 or a sum of the right side's factors), so leaving out a
// product of a signed zero changes no bit.
void StateSpaceColumns(CSimPlan* plan, int32_t columns)
{
    const int32_t n = plan->n;
    char* nz = plan->scratchFlags;
    int32_t ops = 0, lt = 0, ut = 0;
    for (int32_t c = 0; c < columns; ++c)
    {
        plan->columnOpStart[c] = ops;
        for (int32_t i = 0; i < n; ++i)
            nz[i] = 0;
        for (int32_t k = 0; k < plan->rhsOpCount; ++k)
            if (plan->opColumns[k] == c)
            {
                plan->columnOps[ops++] = k;
                nz[plan->rhsOps[k].row] = 1;
            }
        // Row i's forward terms from lRow[i] to lRow[i + 1]; the back pass
        // takes row n - 1 - s at step s, its terms from uStep[s] to uStep[s + 1].
        int32_t* lRow = plan->columnLStart + (size_t) c * (n + 1);
        int32_t* uStep = plan->columnUStart + (size_t) c * (n + 1);
        for (int32_t i = 0; i < n; ++i)
        {
            lRow[i] = lt;
            for (int32_t t = plan->lStart[i]; t < plan->lStart[i + 1]; ++t)
                if (nz[plan->lColumn[t]] != 0)
                {
                    plan->columnLTerms[lt++] = t;
                    nz[i] = 1;
                }
        }
        lRow[n] = lt;
        for (int32_t step = 0; step < n; ++step)
        {
            const int32_t i = n - 1 - step;
            uStep[step] = ut;
            for (int32_t t = plan->uStart[i]; t < plan->uStart[i + 1]; ++t)
                if (nz[plan->uColumn[t]] != 0)
                {
                    plan->columnUTerms[ut++] = t;
                    nz[i] = 1;
                }
        }
        uStep[n] = ut;
    }
    plan->columnOpStart[columns] = ops;
}

// The structure of the state-space form of a linear circuit (CSimPlan.h)
// from the right-side operations of BuildLinear: the states, the inputs, each
// operation's column and the inductors' states. False when the right side
// reads the previous state other than through differences, or the form needs
// more room than the plan has.
bool StateSpaceShape(CSimPlan* plan, int32_t* stateCount, int32_t* inputCount)
{
    const int32_t m = plan->m;
    const int32_t* unknownOf = plan->vectorUnknown;
    int32_t states = 0, inputs = 0;
    auto addState = [&](int32_t a, int32_t b) {
        const int32_t j = FindState(plan, states, a, b);
        if (j >= 0 || states == csimMaxStates)
            return j;
        plan->statePairs[2 * states] = a;
        plan->statePairs[2 * states + 1] = b;
        return states++;
    };
    auto addInput = [&](int32_t k) {
        const int32_t i = FindInput(plan, inputs, k);
        if (i >= 0 || inputs == csimMaxStateColumns)
            return i;
        plan->stateInputs[inputs] = k;
        return inputs++;
    };
    // A known entry (not ground, not an unknown, not an inductor slot) that
    // is read as an input.
    auto known = [&](int32_t k) { return k > 0 && unknownOf[k] < 0 && SlotOf(plan, k) < 0; };
    addInput(plan->inputIndex);

    // Each operation's column: a state, an input (numbered after the states
    // once they are all known), the constant 1, or none for ground.
    constexpr int32_t none = -1, constant = -2, inputBase = 1 << 20;
    for (int32_t k = 0; k < plan->rhsOpCount; ++k)
    {
        const CSimRhsOp& op = plan->rhsOps[k];
        const bool aPrevious = op.a >= m && op.a < 2 * m, bPrevious = op.b >= m && op.b < 2 * m;
        const bool readsKnown = op.a < m && (op.set != 0 || op.b == Zero(plan));
        int32_t column;
        if (op.set != 0)
            for (int32_t q = 0; q < plan->rhsOpCount; ++q)
                if (q != k && plan->rhsOps[q].row == op.row)
                    return false; // a row both set and added to
        if (readsKnown && op.a == 0)
            column = none;
        else if (readsKnown && known(op.a))
        {
            const int32_t i = addInput(op.a);
            if (i < 0)
                return false;
            column = inputBase + i;
        }
        else if (op.set == 0 && aPrevious && (bPrevious || op.b == Zero(plan)))
        {
            column = addState(op.a - m, bPrevious ? op.b - m : -1);
            if (column < 0)
                return false;
        }
        else if (op.set == 0 && op.a == One(plan) && op.b == Zero(plan))
            column = constant;
        else
            return false;
        plan->opColumns[k] = column;
    }
    // Every entry whose new value a state, an inductor's current or the
    // output needs must be an unknown, ground, an input, or (for an inductor
    // slot) a state of its own.
    auto usable = [&](int32_t k) {
        if (k <= 0 || unknownOf[k] >= 0)
            return true;
        if (SlotOf(plan, k) >= 0)
            return FindState(plan, states, k, -1) >= 0;
        return addInput(k) >= 0;
    };
    for (int32_t i = 0; i < plan->inductorCount; ++i)
    {
        const CSimInductorOp& op = plan->inductors[i];
        if (addState(op.slot, -1) < 0)
            return false;
        if (!usable(op.node1) || !usable(op.node2) || SlotOf(plan, op.node1) >= 0 || SlotOf(plan, op.node2) >= 0)
            return false;
    }
    for (int32_t j = 0; j < states; ++j)
        if (!usable(plan->statePairs[2 * j]) || !usable(plan->statePairs[2 * j + 1]))
            return false;
    if (!usable(plan->outputIndex))
        return false;
    const int32_t columns = states + inputs + 1;
    if (states == 0 || columns > csimMaxStateColumns)
        return false;
    for (int32_t k = 0; k < plan->rhsOpCount; ++k)
    {
        int32_t& c = plan->opColumns[k];
        c = c == constant ? columns - 1 : (c >= inputBase ? states + c - inputBase : c);
    }
    for (int32_t i = 0; i < plan->inductorCount; ++i)
    {
        plan->stateSlots[2 * i] = plan->inductors[i].slot;
        plan->stateSlots[2 * i + 1] = FindState(plan, states, plan->inductors[i].slot, -1);
    }
    StateSpaceColumns(plan, columns);
    *stateCount = states;
    *inputCount = inputs;
    return true;
}

// The numbers of the state-space form over its structure: the unknowns of
// each column, then F and f. False when one is not finite.
bool StateSpaceNumbers(CSimPlan* plan, int32_t states, int32_t inputs)
{
    const int32_t n = plan->n;
    const int32_t* unknownOf = plan->vectorUnknown;
    const int32_t columns = states + inputs + 1;
    // The unknowns of each column: its right side through the factors (rows
    // in the order the forward pass reads them, see BuildLinear).
    // The products StateSpaceColumns leaves out are signed zeros.
    double* b = plan->scratch;
    for (int32_t c = 0; c < columns; ++c)
    {
        for (int32_t i = 0; i < n; ++i)
            b[i] = 0.0;
        for (int32_t q = plan->columnOpStart[c]; q < plan->columnOpStart[c + 1]; ++q)
        {
            const CSimRhsOp& op = plan->rhsOps[plan->columnOps[q]];
            b[op.row] += op.set != 0 ? 1.0 : op.c;
        }
        const int32_t* lRow = plan->columnLStart + (size_t) c * (n + 1);
        for (int32_t i = 0; i < n; ++i)
        {
            if (lRow[i] == lRow[i + 1])
                continue;
            double y = b[i];
            for (int32_t q = lRow[i]; q < lRow[i + 1]; ++q)
            {
                const int32_t t = plan->columnLTerms[q];
                y -= plan->lValue2[2 * t] * b[plan->lColumn[t]];
            }
            b[i] = y;
        }
        const int32_t* uStep = plan->columnUStart + (size_t) c * (n + 1);
        for (int32_t step = 0; step < n; ++step)
        {
            const int32_t i = n - 1 - step;
            double y = b[i];
            for (int32_t q = uStep[step]; q < uStep[step + 1]; ++q)
            {
                const int32_t t = plan->columnUTerms[q];
                y -= plan->uValue2[2 * t] * b[plan->uColumn[t]];
            }
            b[i] = y * plan->inverseDiagonal2[2 * i];
        }
        for (int32_t i = 0; i < n; ++i)
        {
            if (!Finite(b[i]))
                return false;
            plan->stateSolution[(size_t) i * columns + c] = b[i];
        }
    }
    // An entry's value after a sample, in column c.
    auto after = [&](int32_t k, int32_t c) -> double {
        if (k <= 0)
            return 0.0;
        if (unknownOf[k] >= 0)
            return plan->stateSolution[(size_t) unknownOf[k] * columns + c];
        const int32_t slot = SlotOf(plan, k);
        if (slot < 0)
            return c == states + FindInput(plan, inputs, k) ? 1.0 : 0.0;
        const CSimInductorOp& op = plan->inductors[slot];
        const double end1 = op.node1 > 0 && unknownOf[op.node1] >= 0
                                ? plan->stateSolution[(size_t) unknownOf[op.node1] * columns + c]
                                : (op.node1 > 0 && c == states + FindInput(plan, inputs, op.node1) ? 1.0 : 0.0);
        const double end2 = op.node2 > 0 && unknownOf[op.node2] >= 0
                                ? plan->stateSolution[(size_t) unknownOf[op.node2] * columns + c]
                                : (op.node2 > 0 && c == states + FindInput(plan, inputs, op.node2) ? 1.0 : 0.0);
        return (c == FindState(plan, states, k, -1) ? 1.0 : 0.0) + (end1 - end2) / op.denominator;
    };
    for (int32_t j = 0; j < states; ++j)
        for (int32_t c = 0; c < columns; ++c)
        {
            const double f = after(plan->statePairs[2 * j], c) - after(plan->statePairs[2 * j + 1], c);
            if (!Finite(f))
                return false;
            Duplicate(&plan->stateMatrix2[2 * ((size_t) j * columns + c)], f);
        }
    for (int32_t c = 0; c < columns; ++c)
    {
        const double f = after(plan->outputIndex, c);
        if (!Finite(f))
            return false;
        Duplicate(&plan->stateOutput2[2 * c], f);
    }
    return true;
}

// The state-space form of a linear circuit: its structure, then its numbers;
// false (stateCount 0) when either cannot be had.
bool BuildStateSpace(CSimPlan* plan)
{
    plan->stateCount = 0;
    plan->stateInputCount = 0;
    plan->stateSlotCount = 0;
    int32_t states = 0, inputs = 0;
    plan->stateShaped = StateSpaceShape(plan, &states, &inputs) ? 1 : 0;
    if (plan->stateShaped == 0 || !StateSpaceNumbers(plan, states, inputs))
        return false;
    plan->stateCount = states;
    plan->stateInputCount = inputs;
    plan->stateSlotCount = plan->inductorCount;
    return true;
}

// What a nonlinear circuit's kernels need whatever the pivot order: the
// sample right side, the tube stamps and the rows' constant magnitudes.
bool BuildNewtonCommon(CSimPlan* plan, CSim* sim)
{
    const int32_t n = plan->n;
    const size_t nn = (size_t) n * (size_t) n;
    const double* cm = sim->constantMatrix[0];
    for (size_t p = 0; p < nn; ++p)
        if (!Finite(cm[p]) || NegativeZero(cm[p]))
            return false;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!Finite(sim->constantRhs[i]) || NegativeZero(sim->constantRhs[i]))
            return false;
        Duplicate(&plan->constantRhs2[2 * i], sim->constantRhs[i]);
    }
    BuildSampleRhs(plan, sim);

    // Tube stamps, in list order and in the order of CSim::StampElement.
    plan->tubeCount = 0;
    int32_t mc = 0, rc = 0;
    for (const ElementRefCell* cell = sim->tubes.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        if (e->table == nullptr)
            continue; // stamps nothing
        CSimTubeOp& t = plan->tubes[plan->tubeCount++];
        t.table = e->table;
        t.intervals = nullptr;
        for (int32_t k = 0; k < plan->intervalTableCount; ++k)
            if (plan->intervalTables[k] == e->table)
                t.intervals = plan->intervalRecords[k];
        t.control1 = e->auxRec->vectorIndex;
        t.control2 = e->aux2Rec->vectorIndex;
        t.matrixStart = mc;
        t.rhsStart = rc;
        const int32_t rows[2] = { e->node1Unknown != 0 ? e->node1Index : -1,
                                  e->node2Unknown != 0 ? e->node2Index : -1 };
        for (int32_t side = 0; side < 2; ++side)
        {
            const int32_t u = rows[side];
            if (u < 0)
                continue;
            // Row u1: +g at aux1, -g at aux2 (or -g V(aux1), +g V(aux2) on the
            // right side), then -ieq; row u2 the reverse.
            const int32_t first = side == 0 ? 0 : 1;
            if (e->auxUnknown != 0)
                plan->tubeMatrix[mc++] = { u * n + e->auxIndex, first };
            else
                plan->tubeRhs[rc++] = { u, e->auxRec->vectorIndex, 1 - first };
            if (e->aux2Unknown != 0)
                plan->tubeMatrix[mc++] = { u * n + e->aux2Index, 1 - first };
            else
                plan->tubeRhs[rc++] = { u, e->aux2Rec->vectorIndex, first };
            plan->tubeRhs[rc++] = { u, -1, 1 - first };
        }
        t.matrixEnd = mc;
        t.rhsEnd = rc;
    }
    BuildLimits(plan, sim);
    std::memset(plan->touched, 0, nn);
    for (int32_t k = 0; k < mc; ++k)
        plan->touched[plan->tubeMatrix[k].position] = 1;

    // Row magnitudes: the constant part of every row; the rows the tubes touch
    // add their stamped entries per iteration.
    plan->bigOpCount = 0;
    int32_t bp = 0;
    for (int32_t r = 0; r < n; ++r)
    {
        double big = 0.0;
        bool varying = false;
        for (int32_t c = 0; c < n; ++c)
        {
            const size_t p = (size_t) r * n + c;
            if (plan->touched[p])
                varying = true;
            else if (std::fabs(cm[p]) > big)
                big = std::fabs(cm[p]);
        }
        plan->bigConstant[r] = big;
        plan->bigs1[r] = big;
        Duplicate(&plan->bigs2[2 * r], big);
        if (varying)
        {
            CSimBigOp& op = plan->bigOps[plan->bigOpCount++];
            op.row = r;
            op.start = bp;
            for (int32_t c = 0; c < n; ++c)
                if (plan->touched[(size_t) r * n + c])
                    plan->bigPositions[bp++] = r * n + c;
            op.end = bp;
        }
        else if (big == 0.0)
            return false; // a row of zeros: always singular
    }
    return true;
}

bool RowVaries(const CSimPlan* plan, int32_t row)
{
    for (int32_t k = 0; k < plan->bigOpCount; ++k)
        if (plan->bigOps[k].row == row)
            return true;
    return false;
}

// Symbolic and numeric Crout elimination for one pivot order, from the matrix
// start (constant matrix plus tube stamps, n*n, original rows) that the
// reference factored into factors (n*n, rows in pivot order) with pivots.
// Positions address (original row, column) as row * n + column; slots from
// n * n on hold constants and reciprocals. False when the elimination does not
// reproduce the reference factors bit for bit (or anything is not finite).
bool BuildProgram(CSimPlan* plan, CSimNewtonProgram* prog, const CSim* sim, const double* start,
                  const int32_t* pivots, const double* factors)
{
    const int32_t n = plan->n;
    const size_t nn = (size_t) n * (size_t) n;
    const double* cm = sim->constantMatrix[0];
    prog->valid = 0;
    double* value = plan->scratch + nn;      // running values
    double* before = plan->scratch + 2 * nn; // values before scaling
    char* nonzero = plan->scratchFlags;
    char* dynamic = plan->scratchFlags + nn; // 1: depends on the tubes; 2: only through its pivot
    int32_t* rowAt = plan->scratchInts;      // original row in each slot
    for (size_t p = 0; p < nn; ++p)
    {
        if (!Finite(start[p]))
            return false;
        value[p] = start[p];
        before[p] = start[p];
        nonzero[p] = (start[p] != 0.0 || plan->touched[p]) ? 1 : 0;
        dynamic[p] = plan->touched[p];
    }
    for (int32_t i = 0; i < n; ++i)
    {
        rowAt[i] = i;
        prog->pivots[i] = pivots[i];
    }
    int32_t nextSlot = (int32_t) nn;
    auto constantSlot = [&](double x) {
        const int32_t slot = nextSlot++;
        prog->matrix1[slot] = x;
        Duplicate(&prog->matrix2[2 * slot], x);
        return slot;
    };

    int32_t entryCount = 0, termCount = 0, candidateCount = 0, scaleCount = 0;
    const size_t termRoom = nn * (size_t) n;
    prog->columnCount = 0;
    for (int32_t j = 0; j < n; ++j)
    {
        CSimLuColumn col;
        col.entryStart = entryCount;
        // Column j: the slots above the diagonal (terms k < i), then the
        // candidates (terms k < j), each summed in increasing k.
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t r = rowAt[i];
            const size_t p = (size_t) r * n + j;
            const int32_t kEnd = i < j ? i : j;
            const int32_t first = termCount;
            bool anyTerm = false, varies = dynamic[p] != 0;
            double s = value[p];
            for (int32_t k = 0; k < kEnd; ++k)
            {
                const size_t pa = (size_t) r * n + k, pb = (size_t) rowAt[k] * n + j;
                if (!nonzero[pa] || !nonzero[pb])
                    continue;
                if ((size_t) termCount >= termRoom)
                    return false;
                s -= value[pa] * value[pb];
                varies = varies || dynamic[pa] || dynamic[pb];
                prog->luTermA[termCount] = (int32_t) pa;
                prog->luTermB[termCount] = (int32_t) pb;
                ++termCount;
                anyTerm = true;
            }
            if (!anyTerm && !nonzero[p])
                continue;
            value[p] = s;
            before[p] = s;
            nonzero[p] = 1;
            dynamic[p] = varies ? 1 : 0;
            if (varies && anyTerm)
                prog->luEntries[entryCount++] = { (int32_t) p, first, termCount };
            else
                termCount = first; // constant (factored here once), or left as it starts
        }
        col.entryEnd = entryCount;

        // The pivot of this order, and whether the kernel must confirm it.
        const int32_t pivotSlot = pivots[j];
        if (pivotSlot < j || pivotSlot >= n || !nonzero[(size_t) rowAt[pivotSlot] * n + j])
            return false;
        bool check = false;
        for (int32_t i = j; i < n; ++i)
        {
            const size_t p = (size_t) rowAt[i] * n + j;
            if (nonzero[p] && (dynamic[p] || RowVaries(plan, rowAt[i])))
                check = true;
        }
        col.candidateStart = candidateCount;
        col.pivotValue = -1;
        col.pivotRow = rowAt[pivotSlot];
        if (check)
        {
            auto valueSlot = [&](size_t p) { return dynamic[p] ? (int32_t) p : constantSlot(before[p]); };
            col.pivotValue = valueSlot((size_t) rowAt[pivotSlot] * n + j);
            for (int32_t i = j; i < n; ++i)
            {
                const size_t p = (size_t) rowAt[i] * n + j;
                if (i != pivotSlot && nonzero[p])
                    prog->luCandidates[candidateCount++] = { valueSlot(p), rowAt[i] };
            }
        }
        col.candidateEnd = candidateCount;
        const int32_t swap = rowAt[j];
        rowAt[j] = rowAt[pivotSlot];
        rowAt[pivotSlot] = swap;

        // The pivot's reciprocal, the L entries it scales and the back pass's
        // division by this diagonal.
        const size_t d = (size_t) rowAt[j] * n + j;
        if (value[d] == 0.0)
            return false;
        const double recip = 1.0 / value[d];
        col.scaleStart = scaleCount;
        for (int32_t i = j + 1; i < n; ++i)
        {
            const size_t p = (size_t) rowAt[i] * n + j;
            if (!nonzero[p])
                continue;
            value[p] *= recip;
            if (dynamic[d] || dynamic[p])
            {
                if (!dynamic[p])
                    dynamic[p] = 2; // restarts each iteration from its value before scaling
                prog->luScale[scaleCount++] = (int32_t) p;
            }
        }
        if (dynamic[d])
        {
            col.recipSlot = nextSlot++;
            col.recipFrom = (int32_t) d;
        }
        else
        {
            col.recipSlot = constantSlot(recip);
            col.recipFrom = -1;
        }
        col.scaleEnd = scaleCount;
        prog->columns[prog->columnCount++] = col;
    }
    if (nextSlot > plan->slotCount)
        return false;

    // The elimination must agree with the reference factors bit for bit.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < n; ++c)
        {
            const size_t p = (size_t) rowAt[i] * n + c;
            const double ref = factors[(size_t) i * n + c];
            if (nonzero[p] ? std::memcmp(&ref, &value[p], sizeof ref) != 0 || !Finite(ref) : ref != 0.0)
                return false;
        }

    // Working matrices: constant results stay; varying positions restart every
    // iteration from their template (the constant matrix entry, or for a
    // constant entry under a varying pivot its value before scaling).
    prog->dynamicCount = 0;
    prog->checkedCount = 0;
    for (size_t p = 0; p < nn; ++p)
    {
        const double x = nonzero[p] ? value[p] : 0.0;
        prog->matrix1[p] = x;
        Duplicate(&prog->matrix2[2 * p], x);
        if (dynamic[p] == 0)
            continue;
        prog->dynamicPositions[prog->dynamicCount++] = (int32_t) p;
        prog->templateValues[p] = dynamic[p] == 2 ? before[p] : cm[p];
        prog->checkedValues[prog->checkedCount++] = (int32_t) p;
    }
    for (int32_t k = 0; k < prog->columnCount; ++k)
        if (prog->columns[k].recipFrom >= 0)
            prog->checkedValues[prog->checkedCount++] = prog->columns[k].recipSlot;

    // Substitution over the final pattern (slot i holds original row rowAt[i]).
    PermutationOf(pivots, n, prog->permutation);
    int32_t fc = 0, bc = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t r = rowAt[i];
        prog->fStart[i] = fc;
        for (int32_t c = 0; c < i; ++c)
            if (nonzero[(size_t) r * n + c])
            {
                prog->fPosition[fc] = r * n + c;
                prog->fColumn[fc++] = c;
            }
        prog->bStart[i] = bc;
        for (int32_t c = n - 1; c > i; --c) // the last solved unknown last (see BuildLinear)
            if (nonzero[(size_t) r * n + c])
            {
                prog->bPosition[bc] = r * n + c;
                prog->bColumn[bc++] = c;
            }
    }
    prog->fStart[n] = fc;
    prog->bStart[n] = bc;
    prog->valid = 1;
    prog->iterate1 = nullptr;
    prog->iterate2 = nullptr;
    for (int32_t k = 0; k < csimNewtonKernelCount; ++k)
        if (csimNewtonKernels[k].matches(plan, prog))
        {
            prog->iterate1 = csimNewtonKernels[k].iterate1;
            prog->iterate2 = csimNewtonKernels[k].iterate2;
            break;
        }
    return true;
}

// The matrix a Newton iteration of this channel starts from: the constant
// matrix with the tubes stamped at the channel's state, into sim->matrix and
// a flat copy (the reference's stamping, so the same bits).
void StampStart(CSimPlan* plan, CSim* sim, int32_t channel, double* start)
{
    const int32_t nn = plan->n * plan->n;
    CopyVector(sim->matrix[0], sim->constantMatrix[0], nn);
    sim->stampMatrix = 1;
    sim->stampRhs = 1;
    sim->stampConstant = 0;
    sim->stampDC = 0;
    for (const ElementRefCell* cell = sim->tubes.first; cell != nullptr; cell = cell->next)
        CSim::StampElement(sim, cell->element, channel);
    CopyVector(start, sim->matrix[0], nn);
}

int32_t FindProgram(const CSimPlan* plan, const int32_t* pivots)
{
    for (int32_t k = 0; k < plan->programCount; ++k)
    {
        const CSimNewtonProgram& p = plan->programs[k];
        if (p.valid != 0 && std::memcmp(p.pivots, pivots, (size_t) plan->n * sizeof(int32_t)) == 0)
            return k;
    }
    return -1;
}

// After an element-by-element iteration of a channel (sim->matrix factored,
// sim->pivots its order): the program for that order, learnt now when it is
// new; -1 when it cannot be had. sim->rhs is overwritten.
int32_t LearnProgram(CSimPlan* plan, CSim* sim, int32_t channel)
{
    const int32_t found = FindProgram(plan, sim->pivots);
    if (found >= 0)
        return found;
    const int32_t n = plan->n;
    const size_t nn = (size_t) n * (size_t) n;
    double* start = plan->scratch;
    double* factors = plan->scratch + 3 * nn;
    int32_t* pivots = plan->scratchInts + n;
    CopyVector(factors, sim->matrix[0], (int32_t) nn);
    std::memcpy(pivots, sim->pivots, (size_t) n * sizeof(int32_t));
    StampStart(plan, sim, channel, start);
    const int32_t slot = plan->nextProgram;
    plan->nextProgram = (plan->nextProgram + 1) % plan->programCount;
    for (int32_t c = 0; c < maxChannelPrograms; ++c)
        if (plan->channelProgram[c] == slot)
            plan->channelProgram[c] = -1;
    return BuildProgram(plan, &plan->programs[slot], sim, start, pivots, factors) ? slot : -1;
}

bool BuildNewton(CSimPlan* plan, CSim* sim)
{
    if (!BuildNewtonCommon(plan, sim))
        return false;
    // The pivot order of the operating point: the first iteration of a silent sample.
    const int32_t n = plan->n;
    const size_t nn = (size_t) n * (size_t) n;
    double* start = plan->scratch;
    double* factors = plan->scratch + 3 * nn;
    StampStart(plan, sim, 0, start);
    float parity;
    if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
        return false;
    CopyVector(factors, sim->matrix[0], (int32_t) nn);
    if (!BuildProgram(plan, &plan->programs[0], sim, start, sim->pivots, factors))
        return false;
    plan->nextProgram = 1 % plan->programCount;
    for (int32_t c = 0; c < maxChannelPrograms; ++c)
        plan->channelProgram[c] = 0;
    return true;
}
// A channel's last program when it is still valid, else any valid one; -1
// when there is none (the element-by-element path then does every iteration).
int32_t UsableProgram(const CSimPlan* plan, int32_t program)
{
    if (program >= 0 && plan->programs[program].valid != 0)
        return program;
    for (int32_t k = 0; k < plan->programCount; ++k)
        if (plan->programs[k].valid != 0)
            return k;
    return -1;
}
} // namespace

bool CSimPlan::Current(const CSimPlan* plan, const CSim* sim)
{
    if (plan->sampleRate != sim->sampleRate)
        return false;
    int32_t k = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next, ++k)
        if (k >= plan->elementCount || std::memcmp(&plan->values[k], &e->value, sizeof(double)) != 0)
            return false;
    return k == plan->elementCount;
}

namespace
{
// What every program reads: the values derived from, the unknowns' vector
// indices, the input and output, the inductors.
void DeriveCommon(CSimPlan* plan, const CSim* sim)
{
    plan->sampleRate = sim->sampleRate;
    int32_t k = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr && k < plan->elementCount; e = e->next)
        plan->values[k++] = e->value;
    for (int32_t k = 0; k < plan->m; ++k)
        plan->vectorUnknown[k] = -1;
    for (int32_t k = 0; k < plan->n; ++k)
    {
        plan->unknownVector[k] = sim->unknownTable[k]->vectorIndex;
        plan->vectorUnknown[plan->unknownVector[k]] = k;
    }
    plan->inputIndex = sim->inputIndex;
    plan->outputIndex = sim->outputIndex;
    plan->inductorCount = 0;
    const double fs = sim->sampleRate;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
        if (e->type == csimInductor)
            plan->inductors[plan->inductorCount++] = { e->auxRec->vectorIndex, e->node1Rec->vectorIndex,
                                                       e->node2Rec->vectorIndex, fs * e->value };
}

// The shape of a linear circuit's programs: the right-side operations
// without their factors, the set operations and the factors' pattern: into
// shape, or held against it (the count written, or -1 when it differs).
int32_t LinearShape(const CSimPlan* plan, int32_t* shape, bool compare)
{
    const int32_t n = plan->n;
    int32_t count = 0;
    bool same = true;
    auto put = [&](int32_t x) {
        if (compare)
            same = same && shape[count] == x;
        else
            shape[count] = x;
        ++count;
    };
    put(plan->rhsOpCount);
    put(plan->setOpCount);
    for (int32_t k = 0; k < plan->rhsOpCount; ++k)
    {
        const CSimRhsOp& op = plan->rhsOps[k];
        put(op.row);
        put(op.a);
        put(op.b);
        put(op.set);
    }
    for (int32_t k = 0; k < plan->setOpCount; ++k)
        put(plan->setOps[k]);
    for (int32_t i = 0; i <= n; ++i)
    {
        put(plan->lStart[i]);
        put(plan->uStart[i]);
    }
    for (int32_t t = 0; t < plan->lStart[n]; ++t)
        put(plan->lColumn[t]);
    for (int32_t t = 0; t < plan->uStart[n]; ++t)
        put(plan->uColumn[t]);
    return same ? count : -1;
}
} // namespace

void CSimPlan::Build(CSimPlan* plan, CSim* sim)
{
    Invalidate(plan);
    plan->rebuildable = 0;
    if (plan->n != sim->unknowns || plan->m != sim->vectorSize)
        return;
    DeriveCommon(plan, sim);
    plan->linearRun1 = nullptr;
    plan->linearRun2 = nullptr;
    if (sim->nonlinear == 0)
    {
        plan->linearReady = BuildLinear(plan, sim) ? 1 : 0;
        plan->stateRun1 = nullptr;
        plan->stateRun2 = nullptr;
        if (plan->linearReady != 0 && BuildStateSpace(plan))
        {
            plan->stateRun1 = CSimStateRunFor(plan->stateCount, plan->stateInputCount, 1);
            plan->stateRun2 = CSimStateRunFor(plan->stateCount, plan->stateInputCount, 2);
        }
        for (int32_t k = 0; k < csimLinearKernelCount; ++k)
            if (csimLinearKernels[k].matches(plan))
            {
                plan->linearRun1 = csimLinearKernels[k].run1;
                plan->linearRun2 = csimLinearKernels[k].run2;
                break;
            }
        if (plan->linearReady != 0)
        {
            LinearShape(plan, plan->shape, false);
            plan->rebuildable = 1;
        }
    }
    else if (sim->precomputed != 0)
    {
        plan->newtonReady = BuildNewton(plan, sim) ? 1 : 0;
        plan->newtonRun1 = nullptr;
        plan->newtonRun2 = nullptr;
        for (int32_t k = 0; plan->newtonReady != 0 && k < csimNewtonKernelCount; ++k)
            if (csimNewtonKernels[k].matchesPlan(plan))
            {
                plan->newtonRun1 = csimNewtonKernels[k].run1;
                plan->newtonRun2 = csimNewtonKernels[k].run2;
                break;
            }
    }
}

bool CSimPlan::Rebuild(CSimPlan* plan, CSim* sim, const CSimLuReplay* factors)
{
    Invalidate(plan);
    if (plan->rebuildable == 0 || sim->nonlinear != 0 || plan->n != sim->unknowns || plan->m != sim->vectorSize)
        return false;
    DeriveCommon(plan, sim);
    // The shape must come out as the last Build derived it: then the state-
    // space structure and the compiled runs it chose hold as they are.
    if (!BuildLinear(plan, sim, factors) || LinearShape(plan, plan->shape, true) < 0)
        return false;
    if (plan->stateShaped != 0
        && (plan->stateCount == 0 || !StateSpaceNumbers(plan, plan->stateCount, plan->stateInputCount)))
        return false;
    plan->linearReady = 1;
    return true;
}

int32_t CSimLearnProgram(CSimPlan* plan, CSim* sim, int32_t channel)
{
    return LearnProgram(plan, sim, channel);
}

int32_t CSimUsableProgram(const CSimPlan* plan, int32_t channel)
{
    return UsableProgram(plan, plan->channelProgram[channel < maxChannelPrograms ? channel : 0]);
}

void CSimKeepProgram(CSimPlan* plan, int32_t channel, int32_t program)
{
    if (channel < maxChannelPrograms)
        plan->channelProgram[channel] = program;
}
