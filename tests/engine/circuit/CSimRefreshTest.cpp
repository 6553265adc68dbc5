// The value-only preparation of a linear circuit against the full one: after
// every preparation a simulator that may take the value-only route and a twin
// that always takes the full path hold the same bits in every matrix, vector,
// element list and program, give the same status, and then produce the same
// output bits; changes that alter the structure take the full path.

#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimPlan.h"
#include "engine/circuit/CSimRefresh.h"
#include "engine/numerics/BreakpointTable.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/PreampCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct SimDelete
{
    void operator()(CSim* sim) const { CSim::Delete(sim); }
};
using Sim = std::unique_ptr<CSim, SimDelete>;

Sim MakeSim(const NetlistEntry* netlist, int32_t count, int32_t outputNode, int32_t channels, bool full)
{
    CSim* sim = CSim::Create(channels, 48000.0f);
    sim->refreshValues = full ? 0 : 1;
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, netlist, count);
    EXPECT_EQ(CSim::Init(sim, list, outputNode), 0);
    return Sim(sim);
}

bool Same(const void* a, const void* b, size_t bytes)
{
    return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}

template <class T>
bool SameArray(const T* a, const T* b, int32_t count)
{
    return Same(a, b, (size_t) (count > 0 ? count : 0) * sizeof(T));
}

// Every result of a preparation, bit for bit.
void ExpectSamePreparation(const CSim* a, const CSim* b)
{
    const int32_t n = a->unknowns, m = a->vectorSize;
    EXPECT_TRUE(SameArray(a->matrix[0], b->matrix[0], n * n)) << "factors";
    EXPECT_TRUE(SameArray(a->pivots, b->pivots, n)) << "pivots";
    EXPECT_TRUE(SameArray(a->rowScales, b->rowScales, n)) << "row scales";
    EXPECT_TRUE(SameArray(a->rhs, b->rhs, n)) << "operating point solution";
    for (int32_t c = 0; c < a->channels; ++c)
    {
        EXPECT_TRUE(SameArray(a->state[c], b->state[c], m)) << "state " << c;
        EXPECT_TRUE(SameArray(a->previousState[c], b->previousState[c], m)) << "previous state " << c;
    }
    const ElementRefList* refsA[] = { &a->capacitors, &a->inductors, &a->tubes };
    const ElementRefList* refsB[] = { &b->capacitors, &b->inductors, &b->tubes };
    for (int32_t k = 0; k < 3; ++k)
    {
        std::string namesA, namesB;
        for (const ElementRefCell* c = refsA[k]->first; c != nullptr; c = c->next)
            namesA += std::string(c->element->name) + " ";
        for (const ElementRefCell* c = refsB[k]->first; c != nullptr; c = c->next)
            namesB += std::string(c->element->name) + " ";
        EXPECT_EQ(namesA, namesB) << "element list " << k;
    }
    const CouplingCell* x = a->couplings.first;
    const CouplingCell* y = b->couplings.first;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
        EXPECT_TRUE(x->unknownIndex == y->unknownIndex && x->vectorIndex == y->vectorIndex
                    && Same(&x->conductance, &y->conductance, sizeof(double)))
            << "coupling";
    EXPECT_TRUE(x == nullptr && y == nullptr) << "coupling count";

    const CSimPlan* p = a->plan;
    const CSimPlan* q = b->plan;
    ASSERT_EQ(p->linearReady, q->linearReady);
    EXPECT_EQ(p->sampleRate, q->sampleRate);
    EXPECT_TRUE(SameArray(p->values, q->values, p->elementCount));
    ASSERT_EQ(p->rhsOpCount, q->rhsOpCount);
    EXPECT_TRUE(SameArray(p->rhsOps, q->rhsOps, p->rhsOpCount)) << "right-side operations";
    ASSERT_EQ(p->setOpCount, q->setOpCount);
    EXPECT_TRUE(SameArray(p->setOps, q->setOps, p->setOpCount));
    ASSERT_EQ(p->inductorCount, q->inductorCount);
    EXPECT_TRUE(SameArray(p->inductors, q->inductors, p->inductorCount));
    EXPECT_TRUE(p->linearRun1 == q->linearRun1 && p->linearRun2 == q->linearRun2) << "compiled runs";
    if (p->linearReady == 0)
        return;
    EXPECT_TRUE(SameArray(p->lStart, q->lStart, n + 1) && SameArray(p->uStart, q->uStart, n + 1));
    EXPECT_TRUE(SameArray(p->lColumn, q->lColumn, p->lStart[n]) && SameArray(p->uColumn, q->uColumn, p->uStart[n]));
    EXPECT_TRUE(SameArray(p->lValue2, q->lValue2, 2 * p->lStart[n])) << "L";
    EXPECT_TRUE(SameArray(p->uValue2, q->uValue2, 2 * p->uStart[n])) << "U";
    EXPECT_TRUE(SameArray(p->inverseDiagonal2, q->inverseDiagonal2, 2 * n)) << "diagonal";
    ASSERT_EQ(p->stateCount, q->stateCount);
    ASSERT_EQ(p->stateInputCount, q->stateInputCount);
    EXPECT_TRUE(p->stateRun1 == q->stateRun1 && p->stateRun2 == q->stateRun2) << "state-space runs";
    const int32_t columns = p->stateCount + p->stateInputCount + 1;
    if (p->stateCount == 0)
        return;
    EXPECT_TRUE(SameArray(p->statePairs, q->statePairs, 2 * p->stateCount));
    EXPECT_TRUE(SameArray(p->stateInputs, q->stateInputs, p->stateInputCount));
    EXPECT_TRUE(SameArray(p->opColumns, q->opColumns, p->rhsOpCount));
    EXPECT_TRUE(SameArray(p->stateMatrix2, q->stateMatrix2, 2 * p->stateCount * columns)) << "F";
    EXPECT_TRUE(SameArray(p->stateOutput2, q->stateOutput2, 2 * columns)) << "f";
}

// Both simulators run the same input; every output and state bit agrees.
void ExpectSameRun(CSim* a, CSim* b, uint32_t seed, int32_t count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<std::vector<double>> x((size_t) a->channels, std::vector<double>((size_t) count));
    for (auto& channel : x)
        for (double& v : channel)
            v = u(rng);
    std::vector<std::vector<double>> y = x;
    std::vector<double*> px, py;
    for (int32_t c = 0; c < a->channels; ++c)
    {
        px.push_back(x[c].data());
        py.push_back(y[c].data());
    }
    ASSERT_EQ(CSim::ProcessLinear(a, px.data(), px.data(), count), CSim::ProcessLinear(b, py.data(), py.data(), count));
    for (int32_t c = 0; c < a->channels; ++c)
    {
        EXPECT_TRUE(SameArray(x[c].data(), y[c].data(), count)) << "output " << c;
        EXPECT_TRUE(SameArray(a->state[c], b->state[c], a->vectorSize)) << "state " << c;
    }
}

void SetValue(CSim* sim, const char* name, double value)
{
    ElementList::FindByName(sim->elements, name)->value = value;
}

// The EQ pots as the effect sets them from band values in dB.
void SetBands(CSim* sim, float bass, float mid, float treble)
{
    auto set = [&](const char* a, const char* b, const BreakpointTable* taper, float x, float total) {
        const float first = BreakpointTable::Lookup(taper, x);
        SetValue(sim, a, first);
        SetValue(sim, b, total - first);
    };
    set("P4a", "P4b", &BassTaper, bass, 100000.0f);
    set("P5a", "P5b", &MidTaper, mid, 100000.0f);
    set("P7a", "P7b", &TrebleTaper, treble, 500000.0f);
}
} // namespace

// Band settings as a knob moves and jumps (both ends included), and a new
// sample rate: each preparation takes the value-only route and holds the
// full one's bits, and the circuits then sound alike.
TEST(CSimRefresh, EqualiserPreparationsMatchTheFullPathBitForBit)
{
    const Sim fast = MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, 2, false);
    const Sim full = MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, 2, true);
    ExpectSamePreparation(fast.get(), full.get());
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> band(-12.0f, 12.0f);
    int32_t prepared = 0;
    for (int32_t step = 0; step < 120; ++step)
    {
        SCOPED_TRACE(step);
        float bass = band(rng), mid = band(rng), treble = step < 40 ? 12.0f * std::sin(0.2f * step) : band(rng);
        if (step % 17 == 5)
            bass = mid = treble = (step % 2 == 0) ? 12.0f : -12.0f;
        for (CSim* sim : { fast.get(), full.get() })
        {
            SetBands(sim, bass, mid, treble);
            if (step == 90)
                sim->sampleRate = 96000.0f;
        }
        ASSERT_EQ(CSim::Prepare(fast.get()), 0);
        ASSERT_EQ(CSim::Prepare(full.get()), 0);
        ++prepared;
        ExpectSamePreparation(fast.get(), full.get());
        ExpectSameRun(fast.get(), full.get(), 100u + (uint32_t) step, 64);
    }
    // The bands tip one column's pivot between two rows: the first
    // preparation that meets the second order takes the full path, and the
    // rest replay the order they meet.
    EXPECT_EQ(fast->refresh->replays, prepared - 1);
    EXPECT_EQ(full->refresh->replays, 0);
}

// A small circuit whose values can change its structure: two resistors in
// parallel between the unknown nodes (opposite values cancel their matrix
// entry), a negative resistor to ground (its row then weighs most off the
// diagonal, and the pivot moves), zero resistors and a non-finite
// capacitor. The value-only route refuses each, the full path runs and
// records the new structure, and a later value change replays that (or an
// order met before).
TEST(CSimRefresh, StructureChangesTakeTheFullPath)
{
    const NetlistEntry net[] = {
        { csimInputSource, 1, 0, 0.0, "Vin", 0, 0, nullptr },  { csimResistor, 1, 2, 1000.0, "R1", 0, 0, nullptr },
        { csimCapacitor, 2, 0, 1e-6, "C1", 0, 0, nullptr },    { csimResistor, 2, 3, 2000.0, "R4", 0, 0, nullptr },
        { csimResistor, 2, 3, 3000.0, "R5", 0, 0, nullptr },   { csimCapacitor, 3, 0, 2e-7, "C2", 0, 0, nullptr },
        { csimResistor, 3, 0, 10000.0, "R6", 0, 0, nullptr },
    };
    const int32_t count = (int32_t) (sizeof net / sizeof net[0]);
    const Sim fast = MakeSim(net, count, 3, 2, false);
    const Sim full = MakeSim(net, count, 3, 2, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step
    {
        const char* what;
        const char* name;
        double value;
        bool replayed; // the value-only route
        int32_t status;
    } steps[] = {
        { "a value", "R4", 2200.0, true, csimOk },
        { "the parallel pair cancels", "R5", -2200.0, false, csimOk },
        { "still cancelled", "R1", 1100.0, true, csimOk },
        { "no longer cancelled", "R5", 3000.0, false, csimOk },
        { "the pivot moves", "R6", -2500.0, false, csimOk },
        { "another value, the moved pivot stays", "C2", 3e-7, true, csimOk },
        { "the pivot moves back, a remembered order", "R6", 10000.0, true, csimOk },
        { "a zero resistor", "R6", 0.0, false, csimZeroResistor },
        { "after the failure", "R6", 10000.0, false, csimOk },
        { "a value again", "C1", 2e-6, true, csimOk },
        { "a zero resistor that leaves the operating point singular", "R1", 0.0, false, csimSingular },
        { "after that failure", "R1", 1000.0, false, csimOk },
        { "a non-finite capacitor", "C2", nan, false, csimOk },
        { "finite again", "C2", 2e-7, true, csimOk },
        { "a last value", "R6", 12000.0, true, csimOk },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        SetValue(fast.get(), s.name, s.value);
        SetValue(full.get(), s.name, s.value);
        const int32_t before = fast->refresh->replays;
        EXPECT_EQ(CSim::Prepare(fast.get()), s.status);
        EXPECT_EQ(CSim::Prepare(full.get()), s.status);
        EXPECT_EQ(fast->refresh->replays - before, s.replayed ? 1 : 0);
        ExpectSamePreparation(fast.get(), full.get());
        if (s.status == csimOk)
            ExpectSameRun(fast.get(), full.get(), 7u, 32);
    }
}
