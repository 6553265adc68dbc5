#include "engine/base/Alloc.h"
#include "engine/numerics/BreakpointTable.h"
#include "engine/circuit/CSim.h"
#include "engine/base/KaLog.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/PreampCurves.h"
#include "engine/tubepre/TubeTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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

Sim MakeSim(const NetlistEntry* netlist, int32_t count, int32_t outputNode, int32_t channels = 1,
            float rate = 48000.0f, int32_t* status = nullptr)
{
    CSim* sim = CSim::Create(channels, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, netlist, count);
    const int32_t s = CSim::Init(sim, list, outputNode);
    if (status != nullptr)
        *status = s;
    return Sim(sim);
}

Sim Eq(int32_t channels = 1, float rate = 48000.0f)
{
    return MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, channels, rate);
}

Sim Amp(int32_t channels = 1, float rate = 48000.0f)
{
    return MakeSim(AmpNetlist, AmpNetlistCount, AmpOutputNode, channels, rate);
}

double V(const CSim* sim, int32_t node, int32_t channel = 0)
{
    return sim->state[channel][CSim::FindNode(sim, node)->vectorIndex];
}

// The EQ pots as the effect sets them from band values in dB.
void SetBands(CSim* sim, float bass, float mid, float treble)
{
    auto set = [&](const char* a, const char* b, const BreakpointTable* taper, float x, float total) {
        const float first = BreakpointTable::Lookup(taper, x);
        ElementList::FindByName(sim->elements, a)->value = first;
        ElementList::FindByName(sim->elements, b)->value = total - first;
    };
    set("P4a", "P4b", &BassTaper, bass, 100000.0f);
    set("P5a", "P5b", &MidTaper, mid, 100000.0f);
    set("P7a", "P7b", &TrebleTaper, treble, 500000.0f);
}

int32_t Process(CSim* sim, std::vector<std::vector<double>>& buffers)
{
    std::vector<double*> io;
    for (auto& b : buffers)
        io.push_back(b.data());
    const int32_t count = (int32_t) buffers[0].size();
    if (sim->nonlinear == 0)
        return CSim::ProcessLinear(sim, io.data(), io.data(), count);
    return CSim::ProcessNewton(sim, io.data(), io.data(), count);
}

bool SameBits(const double* a, const double* b, int32_t count)
{
    return std::memcmp(a, b, (size_t) count * sizeof(double)) == 0;
}

// The flat kernels against the element-by-element path (a twin simulator with
// useFast 0). Their arithmetic differs from it by rounding (reciprocals for
// divisions, the tube tables' interval records, another pivot while the
// expected one stays within the threshold), and the Newton kernels start
// each sample from a prediction, so the two are compared within bounds:
//
// - step by step: before each sample the twin takes the kernels' state, so
//   that one step of each starts from the same point and the kernels keep
//   their own history. A linear step agrees to kLinearStepUlps units in the
//   last place of the state's largest magnitude. A Newton step that converges
//   on both paths ends at the same solution within the convergence test's
//   tolerance: the kernels' solution passes the test as the next iterate of
//   the reference's;
// - over whole runs, blocks as given: the outputs to kLinearRun of the
//   signal's scale (linear) or to kNewtonRun relative (Newton: the
//   convergence test's own order, as the two runs converge each sample from
//   other starting points), the same statuses and solve counts, and
//   non-finite values in the same places.
constexpr double kLinearStepUlps = 16.0;
constexpr double kLinearRun = 1e-12;
constexpr double kNewtonRun = 1e-6;

bool Finite(double x)
{
    return x - x == 0.0;
}

// The difference of a and b in units of the last place of scale.
double UlpsOf(double a, double b, double scale)
{
    const double unit = std::nextafter(scale, std::numeric_limits<double>::infinity()) - scale;
    return std::fabs(a - b) / unit;
}

double LargestMagnitude(const double* v, int32_t count)
{
    double largest = 0.0;
    for (int32_t i = 0; i < count; ++i)
        if (Finite(v[i]))
            largest = std::max(largest, std::fabs(v[i]));
    return largest;
}

// The convergence test's sum for a as the iterate after b.
double NewtonApart(const CSim* sim, const double* a, const double* b)
{
    double sum = 0.0;
    for (int32_t k = 0; k < sim->unknowns; ++k)
    {
        const int32_t i = sim->unknownTable[k]->vectorIndex;
        const double d = std::fabs(b[i]) < sim->absoluteTolerance ? a[i] - b[i] : a[i] / b[i] - 1.0;
        sum += d * d;
    }
    return sum;
}

// Non-finite entries in the same places.
bool SameFiniteness(const double* a, const double* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (Finite(a[i]) != Finite(b[i]))
            return false;
    return true;
}

int32_t Solve(CSim* sim, double* const* io, int32_t n, bool newton)
{
    return newton ? CSim::ProcessNewton(sim, io, io, n) : CSim::ProcessLinear(sim, io, io, n);
}

void ExpectStepsNearReference(CSim* fast, CSim* reference, const std::vector<std::vector<double>>& signal,
                              bool newton)
{
    reference->useFast = 0;
    const int32_t channels = fast->channels, m = fast->vectorSize;
    for (size_t s = 0; s < signal[0].size(); ++s)
    {
        std::vector<double> a(channels), b(channels);
        std::vector<double*> pa, pb;
        for (int32_t c = 0; c < channels; ++c)
        {
            std::memcpy(reference->state[c], fast->state[c], (size_t) m * sizeof(double));
            std::memcpy(reference->previousState[c], fast->previousState[c], (size_t) m * sizeof(double));
            a[c] = b[c] = signal[c][s];
            pa.push_back(&a[c]);
            pb.push_back(&b[c]);
        }
        const int32_t failsFast = fast->fails, failsReference = reference->fails;
        const int32_t sa = Solve(fast, pa.data(), 1, newton), sb = Solve(reference, pb.data(), 1, newton);
        ASSERT_EQ(sa, sb) << "sample " << s;
        if (sa != 0)
            return;
        const bool bothConverged = fast->fails == failsFast && reference->fails == failsReference;
        for (int32_t c = 0; c < channels; ++c)
        {
            const double* x = fast->state[c];
            const double* r = reference->state[c];
            ASSERT_TRUE(SameFiniteness(x, r, m)) << "sample " << s << ", channel " << c;
            bool finite = true;
            for (int32_t i = 0; i < m; ++i)
                finite = finite && Finite(r[i]);
            if (!newton)
            {
                const double scale = LargestMagnitude(r, m);
                for (int32_t i = 0; i < m; ++i)
                    if (Finite(r[i]))
                        ASSERT_LE(UlpsOf(x[i], r[i], scale), kLinearStepUlps)
                            << "sample " << s << ", channel " << c << ", entry " << i << ": " << x[i] << " / " << r[i];
            }
            else if (bothConverged && finite)
                ASSERT_LT(NewtonApart(fast, x, r), fast->sumTolerance) << "sample " << s << ", channel " << c;
        }
    }
}

void ExpectRunNearReference(CSim* fast, CSim* reference, const std::vector<std::vector<double>>& signal,
                            int32_t block, bool newton)
{
    reference->useFast = 0;
    const int32_t channels = fast->channels;
    const int32_t total = (int32_t) signal[0].size();
    double scale = 0.0;
    for (int32_t start = 0; start < total; start += block)
    {
        const int32_t n = std::min(block, total - start);
        std::vector<std::vector<double>> a(channels), b(channels);
        std::vector<double*> pa, pb;
        for (int32_t c = 0; c < channels; ++c)
        {
            a[c].assign(signal[c].begin() + start, signal[c].begin() + start + n);
            b[c] = a[c];
            pa.push_back(a[c].data());
            pb.push_back(b[c].data());
        }
        const int32_t sa = Solve(fast, pa.data(), n, newton), sb = Solve(reference, pb.data(), n, newton);
        ASSERT_EQ(sa, sb) << "block at " << start;
        ASSERT_EQ(fast->solves, reference->solves);
        // Once a sample ends at the iteration limit on either path, the two
        // no longer follow the same solutions.
        if (fast->fails != 0 || reference->fails != 0)
            continue;
        for (int32_t c = 0; c < channels; ++c)
        {
            ASSERT_TRUE(SameFiniteness(a[c].data(), b[c].data(), n)) << "channel " << c << ", block at " << start;
            scale = std::max(scale, LargestMagnitude(b[c].data(), n));
            for (int32_t i = 0; i < n; ++i)
            {
                if (!Finite(b[c][i]))
                    continue;
                const double bound = newton ? kNewtonRun * (std::fabs(b[c][i]) + 1e-3 * scale) : kLinearRun * scale;
                ASSERT_LE(std::fabs(a[c][i] - b[c][i]), bound)
                    << "channel " << c << ", sample " << start + i << ": " << a[c][i] << " / " << b[c][i];
            }
            ASSERT_TRUE(SameFiniteness(fast->state[c], reference->state[c], fast->vectorSize)) << "state " << c;
        }
    }
}

// A test signal: tones at a level, a burst of special values when asked.
std::vector<std::vector<double>> Signal(int32_t channels, int32_t count, double level, uint32_t seed,
                                        bool specials = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::vector<double>> s(channels, std::vector<double>((size_t) count));
    const double f[3] = { 0.0041 + 0.002 * u(rng), 0.031 + 0.01 * u(rng), 0.17 };
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < count; ++i)
        {
            const double envelope = 0.5 + 0.5 * std::sin(0.0007 * i + c);
            s[c][i] = level * envelope
                      * (std::sin(2 * M_PI * f[0] * i + c) + 0.4 * std::sin(2 * M_PI * f[1] * i) + 0.05 * u(rng));
        }
    if (specials)
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double burst[] = { -0.0, 0.0, -0.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), inf, -inf };
        for (int32_t c = 0; c < channels; ++c)
            for (size_t k = 0; k < sizeof burst / sizeof burst[0]; ++k)
                s[c][count / 2 + (int32_t) k * 3 + c] = burst[k];
    }
    return s;
}
} // namespace

// ---- Structure and operating points ------------------------------------------------

TEST(CSim, SizesOfTheProductsCircuits)
{
    const Sim eq = Eq();
    EXPECT_EQ(eq->unknowns, 17);
    EXPECT_EQ(eq->vectorSize, 19);
    EXPECT_EQ(eq->nonlinear, 0);
    const Sim amp = Amp();
    EXPECT_EQ(amp->unknowns, 6);
    EXPECT_EQ(amp->vectorSize, 9);
    EXPECT_EQ(amp->nonlinear, 1);
    EXPECT_EQ(amp->precomputed, 1);
    EXPECT_EQ(amp->inputIndex, CSim::FindNode(amp.get(), 1)->vectorIndex);
    EXPECT_EQ(amp->outputIndex, CSim::FindNode(amp.get(), 8)->vectorIndex);
    // Op-amp currents sit right after ground and are unknowns; ground and the
    // input are known.
    const CSimNode* node = eq->nodes;
    EXPECT_EQ(node->number, 0);
    EXPECT_NE(node->known, 0);
    EXPECT_NE(node->next->extraUnknown, 0);
    EXPECT_NE(node->next->next->extraUnknown, 0);
    EXPECT_EQ(node->next->next->next->number, 1);
    EXPECT_NE(node->next->next->next->known, 0);
}

TEST(CSim, OperatingPoints)
{
    const Sim amp = Amp(2);
    for (int32_t c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(V(amp.get(), 2, c), 1.48, 0.01);
        EXPECT_NEAR(V(amp.get(), 6, c), 1.48, 0.01);
        EXPECT_NEAR(V(amp.get(), 3, c), 187.1, 0.05);
        EXPECT_NEAR(V(amp.get(), 7, c), 187.1, 0.05);
        EXPECT_EQ(V(amp.get(), 8, c), 0.0);
        EXPECT_EQ(V(amp.get(), 4, c), 286.0);
        EXPECT_TRUE(SameBits(amp->state[c], amp->previousState[c], amp->vectorSize));
    }
    EXPECT_TRUE(SameBits(amp->state[0], amp->state[1], amp->vectorSize));
    EXPECT_EQ(amp->solves, 1); // the operating point's Newton solve
    EXPECT_EQ(amp->fails, 0);

    const Sim eq = Eq();
    for (int32_t i = 0; i < eq->vectorSize; ++i)
        EXPECT_EQ(eq->state[0][i], 0.0) << i;
}

TEST(CSim, SilenceInGivesSilenceOut)
{
    const Sim eq = Eq(2);
    std::vector<std::vector<double>> b(2, std::vector<double>(4096, 0.0));
    ASSERT_EQ(Process(eq.get(), b), 0);
    for (int32_t c = 0; c < 2; ++c)
        for (double y : b[c])
            ASSERT_EQ(y, 0.0);

    const Sim amp = Amp(2);
    const double plate = V(amp.get(), 3);
    std::vector<std::vector<double>> a(2, std::vector<double>(4096, 0.0));
    ASSERT_EQ(Process(amp.get(), a), 0);
    for (int32_t c = 0; c < 2; ++c)
        for (double y : a[c])
            ASSERT_LT(std::fabs(y), 1e-9);
    EXPECT_NEAR(V(amp.get(), 3), plate, 1e-9);
    EXPECT_EQ(amp->fails, 0);
}

// ---- Statuses -----------------------------------------------------------------------

TEST(CSim, FailureStatuses)
{
    static const SplineTable* const plate = &PlateTable;
    struct Case
    {
        const char* what;
        std::vector<NetlistEntry> netlist;
        int32_t output;
        int32_t status;
    };
    const Case cases[] = {
        { "source between two nodes", { { 3, 2, 1, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R", 0, 0, nullptr } }, 2, -1 },
        { "nothing unknown", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr } }, 1, -2 },
        { "zero resistor", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R1", 0, 0, nullptr },
                             { 0, 2, 0, 1000, "R2", 0, 0, nullptr }, { 0, 2, 0, 0, "R0", 0, 0, nullptr } }, 2, -3 },
        { "zero resistor in a singular part", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 0, 2, 0, 0, "R0", 0, 0, nullptr },
                                                { 0, 1, 2, 1000, "R1", 0, 0, nullptr } }, 2, -8 },
        { "no node 1", { { 3, 0, 2, 0, "Vin", 0, 0, nullptr }, { 0, 2, 3, 1000, "R", 0, 0, nullptr } }, 3, -6 },
        { "node 1 not driven", { { 3, 0, 2, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R", 0, 0, nullptr } }, 1, -6 },
        { "no output node", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R", 0, 0, nullptr },
                              { 0, 2, 0, 1000, "R2", 0, 0, nullptr } }, 9, -7 },
        { "singular", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 1, 1, 2, 1e-6, "C", 0, 0, nullptr } }, 2, -8 },
        { "tube control missing", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R", 0, 0, nullptr },
                                    { 6, 2, 0, 0, "T", 1, 7, plate } }, 2, -9 },
        { "op-amp output on a supply", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 4, 0, 3, 5, "Vs", 0, 0, nullptr },
                                         { 0, 1, 2, 1000, "R", 0, 0, nullptr }, { 7, 2, 0, 0, "IC", 3, 0, nullptr } }, 2, -11 },
        { "op-amp input on a source", { { 3, 0, 1, 0, "Vin", 0, 0, nullptr }, { 0, 1, 2, 1000, "R", 0, 0, nullptr },
                                        { 7, 1, 0, 0, "IC", 2, 0, nullptr } }, 2, -11 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t status = 99;
        const Sim sim = MakeSim(c.netlist.data(), (int32_t) c.netlist.size(), c.output, 2, 48000.0f, &status);
        EXPECT_EQ(status, c.status);
        // A simulator that failed stays safe to prepare, process and delete.
        std::vector<std::vector<double>> b(2, std::vector<double>(8, 0.5));
        std::vector<double*> io = { b[0].data(), b[1].data() };
        CSim::Prepare(sim.get());
        CSim::ProcessLinear(sim.get(), io.data(), io.data(), 8);
        CSim::ProcessNewton(sim.get(), io.data(), io.data(), 8);
        CSim::ProcessNewtonFull(sim.get(), io.data(), io.data(), 8);
    }
    // A zero resistor also fails a later Prepare: with -3, or with -8 when the
    // matrix stamped before it is singular (in the amplifier, the nodes after
    // Rout2's place stay unstamped).
    const NetlistEntry divider[] = { { 3, 0, 1, 0, "Vin", 0, 0, nullptr },
                                     { 0, 1, 2, 1000, "R1", 0, 0, nullptr },
                                     { 0, 2, 0, 1000, "R2", 0, 0, nullptr } };
    const Sim small = MakeSim(divider, 3, 2);
    ElementList::FindByName(small->elements, "R2")->value = 0.0;
    EXPECT_EQ(CSim::Prepare(small.get()), -3);
    const Sim amp = Amp();
    ElementList::FindByName(amp->elements, "Rout2")->value = 0.0;
    EXPECT_EQ(CSim::Prepare(amp.get()), -8);
}

TEST(CSim, ElementsBetweenFixedNodesStampNothing)
{
    const NetlistEntry netlist[] = {
        { 3, 0, 1, 0, "Vin", 0, 0, nullptr },   { 4, 0, 3, 10, "Vs", 0, 0, nullptr },
        { 0, 3, 0, 0, "Rshort", 0, 0, nullptr }, // supply to ground: 0 ohms, never stamped
        { 0, 1, 2, 1000, "R1", 0, 0, nullptr }, { 0, 2, 3, 1000, "R2", 0, 0, nullptr },
    };
    int32_t status;
    const Sim sim = MakeSim(netlist, 5, 2, 1, 48000.0f, &status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(V(sim.get(), 2), 5.0);
    EXPECT_EQ(sim->couplings.first->unknownIndex, 0); // R1 couples the input; R2's supply is constant
    EXPECT_EQ(sim->couplings.first, sim->couplings.last);
}

TEST(CSim, SupplyListedLateStillFixesItsNode)
{
    // The amplifier with its supply after the plate resistors: the resistors'
    // flags are taken before the supply is seen; the node must still be
    // treated as fixed (and nothing written out of bounds).
    std::vector<NetlistEntry> late(AmpNetlist, AmpNetlist + AmpNetlistCount);
    const NetlistEntry supply = late[1];
    late.erase(late.begin() + 1);
    late.push_back(supply);
    int32_t status;
    const Sim sim = MakeSim(late.data(), (int32_t) late.size(), AmpOutputNode, 1, 48000.0f, &status);
    EXPECT_EQ(status, 0);
    const Sim amp = Amp();
    EXPECT_DOUBLE_EQ(V(sim.get(), 3), V(amp.get(), 3));
    EXPECT_DOUBLE_EQ(V(sim.get(), 2), V(amp.get(), 2));
}

TEST(CSim, InitReportsMemoryShortage)
{
    static int budget = -1;
    KaMallocHook = [](size_t size) -> void* {
        if (budget == 0)
            return nullptr;
        if (budget > 0)
            --budget;
        return std::malloc(size);
    };
    int32_t status = -4;
    int allowed = 0;
    for (; status == -4 && allowed < 2000; ++allowed)
    {
        budget = allowed;
        CSim* sim = CSim::Create(2, 48000.0f);
        ElementList* list = sim != nullptr ? ElementList::New() : nullptr;
        if (list != nullptr && ElementList::FromNetlist(list, AmpNetlist, AmpNetlistCount) == 0)
        {
            status = CSim::Init(sim, list, AmpOutputNode);
            if (status != 0)
                EXPECT_EQ(status, -4) << "with " << allowed << " allocations";
            list = nullptr;
        }
        ElementList::Free(list);
        CSim::Delete(sim); // frees whatever was built
    }
    budget = -1;
    KaMallocHook = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_GT(allowed, 20);
}

// ---- The flat kernels stay with the reference numbers -----------------------------------

TEST(CSim, EqualiserKernelsStayWithTheReference)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> band(-12.0f, 12.0f);
    for (int32_t channels : { 1, 2, 3 })
        for (float rate : { 44100.0f, 96000.0f })
        {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate));
            const float b = band(rng), m = band(rng), t = band(rng);
            auto make = [&] {
                Sim sim = Eq(channels, rate);
                SetBands(sim.get(), b, m, t);
                EXPECT_EQ(CSim::Prepare(sim.get()), 0);
                return sim;
            };
            const Sim fast = make(), reference = make();
            ExpectStepsNearReference(fast.get(), reference.get(), Signal(channels, 3000, 0.8, 11, true), false);
            const Sim runFast = make(), runReference = make();
            ExpectRunNearReference(runFast.get(), runReference.get(), Signal(channels, 6000, 0.8, 11, true), 256,
                                   false);
            // A value written without CSim::Prepare: both take the
            // element-by-element path, so the numbers are the same.
            ElementList::FindByName(runFast->elements, "C3")->value = 1e-7;
            ElementList::FindByName(runReference->elements, "C3")->value = 1e-7;
            std::vector<std::vector<double>> x = Signal(channels, 600, 0.8, 12), y = x;
            ASSERT_EQ(Process(runFast.get(), x), 0);
            ASSERT_EQ(Process(runReference.get(), y), 0);
            for (int32_t c = 0; c < channels; ++c)
                EXPECT_TRUE(SameBits(x[c].data(), y[c].data(), 600)) << c;
        }
}

TEST(CSim, AmplifierKernelsStayWithTheReference)
{
    struct Setting
    {
        float rate;
        double ck1;
        double level;
        int32_t channels;
    };
    const Setting settings[] = {
        { 48000.0f, 1e-9, 0.025, 1 },  { 48000.0f, 1e-9, 0.025, 2 }, { 48000.0f, 2.2e-5, 0.5, 2 },
        { 44100.0f, 1e-9, 3.0, 2 },    { 96000.0f, 2.2e-5, 1.0, 1 }, { 8000.0f, 1e-9, 1.0, 2 },
        { 384000.0f, 1e-9, 0.2, 3 },   { 48000.0f, 1e-9, 30.0, 2 },
    };
    for (const Setting& s : settings)
        for (int32_t predict : { 1, 0 })
        {
            SCOPED_TRACE(std::to_string(s.rate) + " Hz, Ck1 " + std::to_string(s.ck1) + ", level "
                         + std::to_string(s.level) + ", " + std::to_string(s.channels) + " channels"
                         + (predict != 0 ? "" : ", from the previous solution"));
            auto make = [&] {
                Sim sim = Amp(s.channels, s.rate);
                ElementList::FindByName(sim->elements, "Ck1")->value = s.ck1;
                EXPECT_EQ(CSim::Prepare(sim.get()), 0);
                sim->predictStart = predict;
                return sim;
            };
            const Sim fast = make(), reference = make();
            ExpectStepsNearReference(fast.get(), reference.get(), Signal(s.channels, 3000, s.level, 3, s.level > 1.0),
                                     true);
            const Sim runFast = make(), runReference = make();
            ExpectRunNearReference(runFast.get(), runReference.get(),
                                   Signal(s.channels, 5000, s.level, 3, s.level > 1.0), 200, true);
        }
}

TEST(CSim, OtherCircuitsStayWithTheReference)
{
    // Inductors, current sources, a tube in a circuit with an op-amp whose
    // reference input is a second source at -0 V: the interpreting kernels
    // and their fallbacks.
    const NetlistEntry linear[] = {
        { 3, 0, 1, 0, "Vin", 0, 0, nullptr },        { 3, 0, 5, -0.0, "Vref", 0, 0, nullptr },
        { 0, 1, 2, 1000, "R1", 0, 0, nullptr },      { 2, 2, 3, 0.01, "L1", 0, 0, nullptr },
        { 1, 3, 0, 1e-6, "C1", 0, 0, nullptr },      { 5, 0, 3, 1e-4, "I1", 0, 0, nullptr },
        { 0, 3, 4, 10000, "R2", 0, 0, nullptr },     { 0, 4, 6, 22000, "Rf", 0, 0, nullptr },
        { 7, 4, 5, 0, "IC", 6, 0, nullptr },         { 2, 6, 0, 0.5, "L2", 0, 0, nullptr },
    };
    const NetlistEntry nonlinear[] = {
        { 3, 0, 1, 0, "Vin", 0, 0, nullptr },        { 4, 0, 9, 100, "Vs", 0, 0, nullptr },
        { 0, 1, 2, 1000, "Rg", 0, 0, nullptr },      { 2, 2, 5, 0.2, "Lg", 0, 0, nullptr },
        { 0, 5, 0, 100000, "Rb", 0, 0, nullptr },    { 6, 3, 4, 0, "T", 5, 4, &PlateTable },
        { 6, 5, 4, 0, "G", 5, 4, &GridTable },       { 0, 9, 3, 47000, "Rp", 0, 0, nullptr },
        { 0, 4, 0, 820, "Rk", 0, 0, nullptr },       { 1, 3, 7, 1e-7, "Co", 0, 0, nullptr },
        { 0, 7, 0, 470000, "Ro", 0, 0, nullptr },    { 5, 0, 4, 1e-4, "Ik", 0, 0, nullptr },
    };
    for (int32_t channels : { 1, 2 })
    {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto both = [&](const NetlistEntry* netlist, int32_t count, int32_t output, bool newton, double level) {
            const Sim fast = MakeSim(netlist, count, output, channels), reference = MakeSim(netlist, count, output, channels);
            ASSERT_EQ(fast->nonlinear, newton ? 1 : 0);
            ExpectStepsNearReference(fast.get(), reference.get(), Signal(channels, 3000, level, 9, true), newton);
            const Sim runFast = MakeSim(netlist, count, output, channels);
            const Sim runReference = MakeSim(netlist, count, output, channels);
            ExpectRunNearReference(runFast.get(), runReference.get(), Signal(channels, 3000, level, 9, true), 128,
                                   newton);
        };
        both(linear, 10, 6, false, 1.0);
        both(nonlinear, 12, 7, true, 4.0);
    }
}

TEST(CSim, NewtonFullAgreesWithTheStoredConstantPart)
{
    const Sim a = Amp(), b = Amp();
    a->useFast = 0; // both element by element, from the previous solution
    b->precomputed = 0;
    ASSERT_EQ(CSim::Prepare(b.get()), 0);
    std::vector<std::vector<double>> x = Signal(1, 2000, 0.5, 4), y = x;
    std::vector<double*> px = { x[0].data() }, py = { y[0].data() };
    ASSERT_EQ(CSim::ProcessNewton(a.get(), px.data(), px.data(), 2000), 0);
    ASSERT_EQ(CSim::ProcessNewtonFull(b.get(), py.data(), py.data(), 2000), 0);
    for (int32_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(x[0][i], y[0][i], 1e-9 * (1.0 + std::fabs(x[0][i]))) << i;
}

// ---- Convergence, statistics and singular samples --------------------------------------

TEST(CSim, OnlySamplesThatEndUnconvergedCountAsFailed)
{
    // Two solves per sample at most: a step makes the first samples fail,
    // later ones converge again. The statistics count the samples that ended
    // at the limit, the same in one call as sample by sample.
    std::vector<std::vector<double>> signal(2, std::vector<double>(400, 0.0));
    for (int32_t i = 10; i < 400; ++i)
        signal[0][i] = 1.5; // channel 0 steps; channel 1 stays silent and converges
    const Sim whole = Amp(2), single = Amp(2);
    for (CSim* sim : { whole.get(), single.get() })
    {
        sim->iterationLimit = 1;
        sim->solves = sim->fails = sim->totalIterations = sim->maxIterations = 0;
    }
    std::vector<std::vector<double>> a = signal;
    ASSERT_EQ(Process(whole.get(), a), 0);
    std::vector<std::vector<double>> b = signal;
    for (int32_t i = 0; i < 400; ++i)
    {
        double* io[2] = { &b[0][i], &b[1][i] };
        ASSERT_EQ(CSim::ProcessNewton(single.get(), io, io, 1), 0);
    }
    // The same numbers either way: a failing sample keeps its last solution.
    for (int32_t c = 0; c < 2; ++c)
        ASSERT_TRUE(SameBits(a[c].data(), b[c].data(), 400));
    EXPECT_EQ(whole->solves, 800);
    EXPECT_EQ(single->solves, 800);
    ASSERT_GT(single->fails, 0);
    EXPECT_LT(single->fails, 390); // channel 0 settles, channel 1 never fails
    EXPECT_EQ(whole->fails, single->fails);
    EXPECT_EQ(whole->totalIterations, single->totalIterations);
    EXPECT_EQ(whole->maxIterations, single->maxIterations);
    // Every solved sample either converged (its solves counted) or failed.
    EXPECT_GE(whole->totalIterations, whole->solves - whole->fails);
    // Started from the previous solution, the kernels fail and count the same
    // samples as the element-by-element path, with the same numbers to
    // rounding.
    const Sim fast = Amp(2), reference = Amp(2);
    fast->iterationLimit = reference->iterationLimit = 1;
    fast->predictStart = 0;
    ExpectRunNearReference(fast.get(), reference.get(), signal, 400, true);
    EXPECT_EQ(fast->fails, reference->fails);
    EXPECT_EQ(fast->totalIterations, reference->totalIterations);
    EXPECT_EQ(fast->maxIterations, reference->maxIterations);
}

TEST(CSim, CountSolveAndLogStats)
{
    const Sim sim = Eq();
    sim->solves = sim->fails = sim->totalIterations = sim->maxIterations = 0;
    CSim::CountSolve(sim.get(), 0, 3);
    CSim::CountSolve(sim.get(), csimNotConverged, 11);
    CSim::CountSolve(sim.get(), 0, 2);
    EXPECT_EQ(sim->solves, 3);
    EXPECT_EQ(sim->fails, 1);
    EXPECT_EQ(sim->totalIterations, 5);
    EXPECT_EQ(sim->maxIterations, 3);

    static std::vector<std::string> lines;
    lines.clear();
    const KaLogSinkFn oldSink = logSink.load();
    const uint32_t oldDecor = logDecor.load();
    const int32_t oldLevel = logLevel.load();
    logSink = [](void*, int32_t, const char* line) { lines.emplace_back(line); };
    logDecor = 0;
    logLevel = 3;
    CSim::LogStats(sim.get());
    sim->solves = 0;
    CSim::LogStats(sim.get());
    logLevel = 2;
    CSim::LogStats(sim.get());
    logSink = oldSink;
    logDecor = oldDecor;
    logLevel = oldLevel;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "total samples 3, iterations 5\n");
    EXPECT_EQ(lines[1], "convergence iterations: avg 1.66667, max 3, total fails 1\n");
    EXPECT_EQ(lines[3], "convergence iterations: avg 0, max 3, total fails 1\n");
}

namespace
{
// Node 2 carries a current f(V2) that stops rising above 1 V (its slope is
// exactly 0 there) and is fed the input voltage as a current: an input of 2
// drives the Newton estimate onto the flat part, where the row of node 2 is
// all zeros.
const float flatPoints[] = { 0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0 };
const SplineTable flatTable = { flatPoints, 4, 1, 1.0f, 1.0f, 0.0f };
const float linePoints[] = { -10, -10, 0, 10, 10, 0 };
const SplineTable lineTable = { linePoints, 2, 1, 0.05f, 1.0f, 1.0f };
const NetlistEntry flatNetlist[] = {
    { 3, 0, 1, 0, "Vin", 0, 0, nullptr },
    { 6, 2, 0, 0, "Tflat", 2, 0, &flatTable },
    { 6, 0, 2, 0, "Tfeed", 1, 0, &lineTable },
};
} // namespace

TEST(CSim, SingularSampleEndsTheCall)
{
    const double sentinel = -777.0;
    for (int32_t failing : { 0, 1 })
    {
        SCOPED_TRACE("failing channel " + std::to_string(failing));
        const Sim fast = MakeSim(flatNetlist, 3, 2, 2), reference = MakeSim(flatNetlist, 3, 2, 2);
        reference->useFast = 0;
        ASSERT_EQ(fast->nonlinear, 1);
        std::vector<double> input[2] = { std::vector<double>(12, 0.25), std::vector<double>(12, 0.5) };
        input[failing][5] = 2.0;
        for (CSim* sim : { fast.get(), reference.get() })
        {
            std::vector<double> out[2] = { std::vector<double>(12, sentinel), std::vector<double>(12, sentinel) };
            const double* in[2] = { input[0].data(), input[1].data() };
            double* o[2] = { out[0].data(), out[1].data() };
            EXPECT_EQ(CSim::ProcessNewton(sim, in, o, 12), csimSingular);
            // The failing channel is written up to its singular sample; a
            // channel after it is not written at all.
            for (int32_t i = 0; i < 12; ++i)
            {
                EXPECT_EQ(out[failing][i] == sentinel, i >= 5) << i;
                if (failing == 0)
                    EXPECT_EQ(out[1][i], sentinel) << i;
                else
                    EXPECT_NEAR(out[0][i], 0.25, 1e-9) << i;
            }
        }
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < fast->vectorSize; ++i)
            {
                EXPECT_NEAR(fast->state[c][i], reference->state[c][i], 1e-12) << c << ": " << i;
                EXPECT_NEAR(fast->previousState[c][i], reference->previousState[c][i], 1e-12) << c << ": " << i;
            }
        EXPECT_EQ(fast->solves, reference->solves);
        EXPECT_EQ(fast->solves, 1 + (failing == 0 ? 5 : 12 + 5));
        // The interrupted iteration stays in the state: the estimate on the flat part.
        EXPECT_NEAR(V(fast.get(), 2, failing), 2.0, 1e-12);
        if (failing == 0) // the later channel is where it was
            EXPECT_EQ(V(fast.get(), 2, 1), 0.0);
    }
}

// ---- Channels, preparation and state hand-over ----------------------------------------

TEST(CSim, ChannelsKeepSeparateStates)
{
    const NetlistEntry rl[] = {
        { 3, 0, 1, 0, "Vin", 0, 0, nullptr },
        { 0, 1, 2, 100, "R", 0, 0, nullptr },
        { 2, 2, 0, 0.05, "L", 0, 0, nullptr },
    };
    for (bool amp : { false, true })
    {
        const Sim stereo = amp ? Amp(2) : MakeSim(rl, 3, 2, 2);
        const Sim mono = amp ? Amp(1) : MakeSim(rl, 3, 2, 1);
        std::vector<std::vector<double>> s = Signal(1, 3000, amp ? 0.7 : 1.0, 8);
        std::vector<std::vector<double>> b = { s[0], std::vector<double>(3000, 0.0) };
        ASSERT_EQ(Process(stereo.get(), b), 0);
        ASSERT_EQ(Process(mono.get(), s), 0);
        EXPECT_TRUE(SameBits(b[0].data(), s[0].data(), 3000));
        EXPECT_TRUE(SameBits(stereo->state[0], mono->state[0], mono->vectorSize));
        // The silent channel stays at the operating point; for the RL circuit its
        // inductor current stays 0 while channel 0's follows the signal.
        const Sim fresh = amp ? Amp(1) : MakeSim(rl, 3, 2, 1);
        for (int32_t i = 0; i < 3000; ++i)
            ASSERT_NEAR(b[1][i], 0.0, 1e-9);
        if (!amp)
        {
            const int32_t slot = stereo->elements->last->auxRec->vectorIndex;
            EXPECT_NE(stereo->state[0][slot], 0.0);
            EXPECT_EQ(stereo->state[1][slot], 0.0);
        }
        else
            EXPECT_NEAR(V(stereo.get(), 3, 1), V(fresh.get(), 3), 1e-9);
    }
}

TEST(CSim, PrepareAfterAValueChangeResetsEveryChannel)
{
    const Sim sim = Amp(2);
    std::vector<std::vector<double>> b = Signal(2, 2000, 0.5, 6);
    ASSERT_EQ(Process(sim.get(), b), 0);
    ElementList::FindByName(sim->elements, "Ck1")->value = 1e-9;
    ASSERT_EQ(CSim::Prepare(sim.get()), 0);
    const Sim fresh = Amp(2);
    ElementList::FindByName(fresh->elements, "Ck1")->value = 1e-9;
    ASSERT_EQ(CSim::Prepare(fresh.get()), 0);
    for (int32_t c = 0; c < 2; ++c)
    {
        EXPECT_TRUE(SameBits(sim->state[c], fresh->state[c], sim->vectorSize)) << c;
        EXPECT_TRUE(SameBits(sim->previousState[c], fresh->state[c], sim->vectorSize)) << c;
    }
    // And the circuit now runs with the new value.
    std::vector<std::vector<double>> x = Signal(2, 500, 0.5, 7), y = x;
    ASSERT_EQ(Process(sim.get(), x), 0);
    ASSERT_EQ(Process(fresh.get(), y), 0);
    EXPECT_TRUE(SameBits(x[1].data(), y[1].data(), 500));

    // A new sample rate likewise.
    const Sim eq = Eq(2), eq96 = Eq(2, 96000.0f);
    eq->sampleRate = 96000.0f;
    ASSERT_EQ(CSim::Prepare(eq.get()), 0);
    std::vector<std::vector<double>> p = Signal(2, 500, 0.5, 7), q = p;
    Process(eq.get(), p);
    Process(eq96.get(), q);
    EXPECT_TRUE(SameBits(p[0].data(), q[0].data(), 500));
}

TEST(CSim, CopyStateByIndexAndByNumber)
{
    const Sim a = Amp(2), b = Amp(2);
    std::vector<std::vector<double>> s = Signal(2, 700, 0.5, 12);
    Process(a.get(), s);
    CSim::CopyState(b.get(), a.get());
    for (int32_t c = 0; c < 2; ++c)
    {
        EXPECT_TRUE(SameBits(b->state[c], a->state[c], a->vectorSize));
        EXPECT_TRUE(SameBits(b->previousState[c], a->state[c], a->vectorSize));
    }
    // A layout with one more node: matched by node number.
    std::vector<NetlistEntry> extra(AmpNetlist, AmpNetlist + AmpNetlistCount);
    extra.push_back({ 0, 8, 20, 1e6, "Rx", 0, 0, nullptr });
    extra.push_back({ 0, 20, 0, 1e6, "Ry", 0, 0, nullptr });
    const Sim d = MakeSim(extra.data(), (int32_t) extra.size(), 8, 2);
    CSim::CopyState(d.get(), a.get());
    for (int32_t node : { 1, 2, 3, 4, 5, 6, 7, 8 })
        EXPECT_EQ(V(d.get(), node, 1), V(a.get(), node, 1)) << node;
    EXPECT_EQ(V(d.get(), 0), 0.0);
}

TEST(CSim, ElementListUtilities)
{
    ElementList* list = ElementList::New();
    ASSERT_EQ(ElementList::FromNetlist(list, EqNetlist, EqNetlistCount), 0);
    CSimElement* r3 = ElementList::FindByName(list, "R3");
    ASSERT_NE(r3, nullptr);
    EXPECT_EQ(r3->node1, 5); // the first of the two
    EXPECT_EQ(ElementList::FindByName(list, "nothing"), nullptr);
    EXPECT_EQ(ElementList::FindByName(list, nullptr), nullptr);
    ElementList::FindByName(list, "P4a")->value = 1234.0;
    ElementList* copy = ElementList::Copy(list);
    EXPECT_EQ(ElementList::FindByName(copy, "P4a")->value, 1234.0);
    EXPECT_NE(ElementList::FindByName(copy, "P4a"), ElementList::FindByName(list, "P4a"));
    // Values follow position by position, up to the shorter list.
    ElementList* shorter = ElementList::New();
    ElementList::FromNetlist(shorter, EqNetlist, 8);
    ElementList::FindByName(list, "C1")->value = 5e-6;
    ElementList::CopyValues(shorter, list);
    EXPECT_EQ(ElementList::FindByName(shorter, "C1")->value, 5e-6);
    EXPECT_EQ(ElementList::FindByName(shorter, "P4a")->value, 1234.0);
    ElementList::CopyValues(list, shorter);
    EXPECT_EQ(ElementList::FindByName(list, "IC2")->value, 0.0);
    int32_t count = 0;
    for (const CSimElement* e = copy->first; e != nullptr; e = e->next)
        ++count;
    EXPECT_EQ(count, EqNetlistCount);
    EXPECT_EQ(copy->last->next, nullptr);
    ElementList::Free(list);
    ElementList::Free(copy);
    ElementList::Free(shorter);
}

// ---- The equaliser's response, computed independently ----------------------------------

namespace
{
// Transfer function V(14) / V(1) of a netlist of resistors, capacitors (as
// backward Euler admittances fs C (1 - 1/z)), one input source at node 1 and
// ideal op-amps, from its own nodal equations: unknowns are the voltages of
// the nodes 1..N, the input source's current and one current per op-amp.
std::complex<double> TransferFunction(const CSim* sim, double frequency)
{
    using C = std::complex<double>;
    const double fs = sim->sampleRate;
    const C z = std::polar(1.0, 2.0 * M_PI * frequency / fs);
    int32_t nodes = 0, amps = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        nodes = std::max({ nodes, e->node1, e->node2, e->type == csimOpAmp ? e->aux1 : 0 });
        amps += e->type == csimOpAmp ? 1 : 0;
    }
    const int32_t size = nodes + 1 + amps; // V1..VN, Jin, one J per op-amp
    std::vector<C> a((size_t) size * size, 0.0), b((size_t) size, 0.0);
    auto at = [&](int32_t r, int32_t c) -> C& { return a[(size_t) r * size + c]; };
    auto row = [](int32_t node) { return node - 1; }; // node k >= 1
    int32_t amp = 0;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        C y;
        if (e->type == csimResistor)
            y = 1.0 / e->value;
        else if (e->type == csimCapacitor)
            y = fs * e->value * (1.0 - 1.0 / z);
        else if (e->type == csimInputSource)
        {
            // Jin leaves node 1 into the source; V1 = 1.
            at(row(e->node2), nodes) += 1.0;
            at(nodes, row(e->node2)) = 1.0;
            b[nodes] = 1.0;
            continue;
        }
        else if (e->type == csimOpAmp)
        {
            const int32_t j = nodes + 1 + amp++;
            at(row(e->aux1), j) += 1.0; // its current leaves the output node
            at(j, row(e->node1)) = 1.0; // V(-) = V(+) = ground here
            continue;
        }
        else
            continue;
        const int32_t p = e->node1, q = e->node2;
        if (p > 0)
            at(row(p), row(p)) += y;
        if (q > 0)
            at(row(q), row(q)) += y;
        if (p > 0 && q > 0)
        {
            at(row(p), row(q)) -= y;
            at(row(q), row(p)) -= y;
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int32_t k = 0; k < size; ++k)
    {
        int32_t best = k;
        for (int32_t r = k + 1; r < size; ++r)
            if (std::abs(at(r, k)) > std::abs(at(best, k)))
                best = r;
        for (int32_t c = 0; c < size; ++c)
            std::swap(at(k, c), at(best, c));
        std::swap(b[k], b[best]);
        for (int32_t r = k + 1; r < size; ++r)
        {
            const C f = at(r, k) / at(k, k);
            for (int32_t c = k; c < size; ++c)
                at(r, c) -= f * at(k, c);
            b[r] -= f * b[k];
        }
    }
    for (int32_t r = size - 1; r >= 0; --r)
    {
        for (int32_t c = r + 1; c < size; ++c)
            b[r] -= at(r, c) * b[c];
        b[r] /= at(r, r);
    }
    return b[row(14)];
}
} // namespace

TEST(CSim, EqualiserFollowsItsTransferFunction)
{
    const float bands[][3] = { { 0, 0, 0 }, { 12, 0, -12 }, { -12, -12, 12 }, { 5, 9, -3 } };
    const double frequencies[] = { 60.0, 330.0, 1000.0, 3100.0, 9000.0 };
    for (const auto& setting : bands)
    {
        const Sim sim = Eq();
        SetBands(sim.get(), setting[0], setting[1], setting[2]);
        ASSERT_EQ(CSim::Prepare(sim.get()), 0);
        for (const double f : frequencies)
        {
            SCOPED_TRACE(std::to_string(f) + " Hz, bands " + std::to_string(setting[0]) + " "
                         + std::to_string(setting[1]) + " " + std::to_string(setting[2]));
            ASSERT_EQ(CSim::Prepare(sim.get()), 0);
            // 2.5 s for the input coupling (0.1 s) to settle, then a least-squares
            // fit of a sin + b cos over 0.1 s: the response is a + j b.
            const double w = 2.0 * M_PI * f / 48000.0;
            const int32_t settle = 120000, fit = 4800, block = 512;
            std::vector<double> x((size_t) block);
            double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
            for (int32_t start = 0; start < settle + fit; start += block)
            {
                for (int32_t i = 0; i < block; ++i)
                    x[i] = std::sin(w * (start + i));
                double* io[1] = { x.data() };
                ASSERT_EQ(CSim::ProcessLinear(sim.get(), io, io, block), 0);
                for (int32_t i = 0; i < block; ++i)
                {
                    const int32_t n = start + i;
                    if (n < settle)
                        continue;
                    const double s = std::sin(w * n), c = std::cos(w * n);
                    ss += s * s;
                    cc += c * c;
                    sc += s * c;
                    ys += x[i] * s;
                    yc += x[i] * c;
                }
            }
            const double det = ss * cc - sc * sc;
            const std::complex<double> measured((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
            const std::complex<double> expected = TransferFunction(sim.get(), f);
            EXPECT_LT(std::abs(measured - expected) / std::abs(expected), 1e-6)
                << "measured " << measured << " expected " << expected;
        }
    }
}
