// Generates engine/circuit/CSimKernels.cpp: the program shapes of the product's two
// circuits, for which the circuit solver compiles its per-sample kernels.
//
//     csim_kernel_gen <output.cpp>        writes the source file
//     csim_kernel_gen --check <file.cpp>  exit status 0 when file holds exactly
//                                         what would be written
//
// A shape is the index structure of a flat program (CSimPlan.h): which
// right-side operations touch which rows, the nonzero pattern of the factors,
// and for the amplifier the elimination program of one pivot order. The tool
// runs the simulator itself over the settings the effect uses (sample rates
// from 44.1 to 384 kHz, the equaliser's pots across their range, the fat
// switch both ways, the amplifier driven from quiet to far into clipping by
// tones and by broadband noise),
// collects every distinct shape that CSim::Prepare and the Newton kernels
// derive, and writes each as constants with its registry entry. At run time a
// compiled kernel serves only a plan whose arrays equal its shape, so a shape
// missing here costs speed, never a wrong result.

#include "engine/numerics/BreakpointTable.h"
#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimPlan.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/PreampCurves.h"

#include "tools/generators/GeneratedSource.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
const float sampleRates[] = { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f };

std::string Ints(const int32_t* v, int32_t count)
{
    std::string s = "{ ";
    for (int32_t i = 0; i < count; ++i)
        s += std::to_string(v[i]) + ", ";
    if (count == 0)
        s += "0 ";
    return s + "}";
}

template <class T, class F>
std::string Records(const T* v, int32_t count, F fields)
{
    std::string s = "{ ";
    for (int32_t i = 0; i < count; ++i)
        s += "{ " + fields(v[i]) + " }, ";
    if (count == 0)
        s += "{} ";
    return s + "}";
}

std::string N(int32_t x)
{
    return std::to_string(x);
}

// The members every shape has: sizes, indices, right side, inductors.
std::string CommonMembers(const CSimPlan* p)
{
    std::string s;
    s += "    static constexpr int32_t n = " + N(p->n) + ", m = " + N(p->m) + ";\n";
    s += "    static constexpr int32_t inputIndex = " + N(p->inputIndex) + ", outputIndex = " + N(p->outputIndex)
         + ";\n";
    s += "    static constexpr int32_t unknownVector[] = " + Ints(p->unknownVector, p->n) + ";\n";
    s += "    static constexpr int32_t rhsOpCount = " + N(p->rhsOpCount) + ";\n";
    s += "    static constexpr CSimShapeRhsOp rhsOps[] = "
         + Records(p->rhsOps, p->rhsOpCount,
                   [](const CSimRhsOp& o) { return N(o.row) + ", " + N(o.a) + ", " + N(o.b) + ", " + N(o.set); })
         + ";\n";
    s += "    static constexpr int32_t setOpCount = " + N(p->setOpCount) + ";\n";
    s += "    static constexpr int32_t setOps[] = " + Ints(p->setOps, p->setOpCount) + ";\n";
    s += "    static constexpr int32_t inductorCount = " + N(p->inductorCount) + ";\n";
    s += "    static constexpr CSimShapeInductor inductors[] = "
         + Records(p->inductors, p->inductorCount,
                   [](const CSimInductorOp& o) { return N(o.slot) + ", " + N(o.node1) + ", " + N(o.node2); })
         + ";\n";
    return s;
}

std::string LinearMembers(const CSimPlan* p)
{
    std::string s = CommonMembers(p);
    s += "    static constexpr int32_t lStart[] = " + Ints(p->lStart, p->n + 1) + ";\n";
    s += "    static constexpr int32_t lColumn[] = " + Ints(p->lColumn, p->lStart[p->n]) + ";\n";
    s += "    static constexpr int32_t uStart[] = " + Ints(p->uStart, p->n + 1) + ";\n";
    s += "    static constexpr int32_t uColumn[] = " + Ints(p->uColumn, p->uStart[p->n]) + ";\n";
    return s;
}

std::string NewtonMembers(const CSimPlan* p, const CSimNewtonProgram* g)
{
    std::string s = CommonMembers(p);
    s += "    // pivot order " + Ints(g->pivots, p->n) + "\n";
    s += "    static constexpr int32_t tubeCount = " + N(p->tubeCount) + ";\n";
    s += "    static constexpr CSimShapeTube tubes[] = "
         + Records(p->tubes, p->tubeCount,
                   [](const CSimTubeOp& t) {
                       return N(t.control1) + ", " + N(t.control2) + ", " + N(t.matrixStart) + ", " + N(t.matrixEnd)
                              + ", " + N(t.rhsStart) + ", " + N(t.rhsEnd);
                   })
         + ";\n";
    const int32_t matrixOps = p->tubeCount > 0 ? p->tubes[p->tubeCount - 1].matrixEnd : 0;
    const int32_t rhsOps = p->tubeCount > 0 ? p->tubes[p->tubeCount - 1].rhsEnd : 0;
    s += "    static constexpr CSimTubeMatrixOp tubeMatrix[] = "
         + Records(p->tubeMatrix, matrixOps,
                   [](const CSimTubeMatrixOp& o) { return N(o.position) + ", " + N(o.negative); })
         + ";\n";
    s += "    static constexpr CSimTubeRhsOp tubeRhs[] = "
         + Records(p->tubeRhs, rhsOps,
                   [](const CSimTubeRhsOp& o) { return N(o.row) + ", " + N(o.vectorIndex) + ", " + N(o.negative); })
         + ";\n";
    s += "    static constexpr int32_t bigOpCount = " + N(p->bigOpCount) + ";\n";
    s += "    static constexpr CSimBigOp bigOps[] = "
         + Records(p->bigOps, p->bigOpCount,
                   [](const CSimBigOp& o) { return N(o.row) + ", " + N(o.start) + ", " + N(o.end); })
         + ";\n";
    const int32_t bigPositions = p->bigOpCount > 0 ? p->bigOps[p->bigOpCount - 1].end : 0;
    s += "    static constexpr int32_t bigPositions[] = " + Ints(p->bigPositions, bigPositions) + ";\n";
    s += "    static constexpr int32_t dynamicCount = " + N(g->dynamicCount) + ";\n";
    s += "    static constexpr int32_t dynamicPositions[] = " + Ints(g->dynamicPositions, g->dynamicCount) + ";\n";
    s += "    static constexpr int32_t columnCount = " + N(g->columnCount) + ";\n";
    s += "    static constexpr CSimLuColumn columns[] = "
         + Records(g->columns, g->columnCount,
                   [](const CSimLuColumn& c) {
                       return N(c.entryStart) + ", " + N(c.entryEnd) + ", " + N(c.candidateStart) + ", "
                              + N(c.candidateEnd) + ", " + N(c.pivotValue) + ", " + N(c.pivotRow) + ", "
                              + N(c.recipSlot) + ", " + N(c.recipFrom) + ", " + N(c.scaleStart) + ", "
                              + N(c.scaleEnd);
                   })
         + ";\n";
    const int32_t entries = g->columnCount > 0 ? g->columns[g->columnCount - 1].entryEnd : 0;
    const int32_t candidates = g->columnCount > 0 ? g->columns[g->columnCount - 1].candidateEnd : 0;
    const int32_t scales = g->columnCount > 0 ? g->columns[g->columnCount - 1].scaleEnd : 0;
    const int32_t terms = entries > 0 ? g->luEntries[entries - 1].termEnd : 0;
    s += "    static constexpr CSimLuEntry luEntries[] = "
         + Records(g->luEntries, entries,
                   [](const CSimLuEntry& e) { return N(e.position) + ", " + N(e.termStart) + ", " + N(e.termEnd); })
         + ";\n";
    s += "    static constexpr int32_t luTermA[] = " + Ints(g->luTermA, terms) + ";\n";
    s += "    static constexpr int32_t luTermB[] = " + Ints(g->luTermB, terms) + ";\n";
    s += "    static constexpr CSimLuCandidate luCandidates[] = "
         + Records(g->luCandidates, candidates,
                   [](const CSimLuCandidate& c) { return N(c.value) + ", " + N(c.row); })
         + ";\n";
    s += "    static constexpr int32_t luScale[] = " + Ints(g->luScale, scales) + ";\n";
    s += "    static constexpr int32_t checkedCount = " + N(g->checkedCount) + ";\n";
    s += "    static constexpr int32_t checkedValues[] = " + Ints(g->checkedValues, g->checkedCount) + ";\n";
    s += "    static constexpr int32_t permutation[] = " + Ints(g->permutation, p->n) + ";\n";
    s += "    static constexpr int32_t fStart[] = " + Ints(g->fStart, p->n + 1) + ";\n";
    s += "    static constexpr int32_t fPosition[] = " + Ints(g->fPosition, g->fStart[p->n]) + ";\n";
    s += "    static constexpr int32_t fColumn[] = " + Ints(g->fColumn, g->fStart[p->n]) + ";\n";
    s += "    static constexpr int32_t bStart[] = " + Ints(g->bStart, p->n + 1) + ";\n";
    s += "    static constexpr int32_t bPosition[] = " + Ints(g->bPosition, g->bStart[p->n]) + ";\n";
    s += "    static constexpr int32_t bColumn[] = " + Ints(g->bColumn, g->bStart[p->n]) + ";\n";
    return s;
}

CSim* MakeSim(const NetlistEntry* netlist, int32_t count, int32_t outputNode, float rate)
{
    CSim* sim = CSim::Create(2, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, netlist, count);
    if (sim == nullptr || list == nullptr || CSim::Init(sim, list, outputNode) != csimOk)
        return nullptr;
    return sim;
}

void SetPot(CSim* sim, const char* first, const char* second, const BreakpointTable* taper, float x, float total)
{
    const float a = BreakpointTable::Lookup(taper, x);
    ElementList::FindByName(sim->elements, first)->value = a;
    ElementList::FindByName(sim->elements, second)->value = total - a;
}

bool CollectLinear(std::set<std::string>& shapes)
{
    const float bands[] = { -12.0f, -6.0f, 0.0f, 6.0f, 12.0f };
    for (const float rate : sampleRates)
    {
        CSim* sim = MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, rate);
        if (sim == nullptr)
            return false;
        for (const float bass : bands)
            for (const float mid : bands)
                for (const float treble : bands)
                {
                    SetPot(sim, "P4a", "P4b", &BassTaper, bass, 100000.0f);
                    SetPot(sim, "P5a", "P5b", &MidTaper, mid, 100000.0f);
                    SetPot(sim, "P7a", "P7b", &TrebleTaper, treble, 500000.0f);
                    if (CSim::Prepare(sim) == csimOk && sim->plan->linearReady != 0)
                        shapes.insert(LinearMembers(sim->plan));
                }
        CSim::Delete(sim);
    }
    return true;
}

bool CollectNewton(std::set<std::string>& shapes)
{
    const double amplitudes[] = { 0.01, 0.05, 0.2, 0.6, 2.0, 6.0 };
    for (const float rate : sampleRates)
        for (const double fat : { 2.2e-5, 1e-9 })
        {
            CSim* sim = MakeSim(AmpNetlist, AmpNetlistCount, AmpOutputNode, rate);
            if (sim == nullptr)
                return false;
            ElementList::FindByName(sim->elements, "Ck1")->value = fat;
            if (CSim::Prepare(sim) != csimOk)
                continue;
            const int32_t block = 256;
            std::vector<double> left((size_t) block), right((size_t) block);
            int64_t t = 0;
            uint32_t seed = 0x2545F491u;
            auto uniform = [&] {
                seed = seed * 1664525u + 1013904223u;
                return (double) (seed >> 8) / 16777216.0 - 0.5;
            };
            auto collect = [&] {
                double* io[2] = { left.data(), right.data() };
                CSim::ProcessNewton(sim, io, io, block);
                for (int32_t k = 0; k < sim->plan->programCount; ++k)
                    if (sim->plan->programs[k].valid != 0)
                        shapes.insert(NewtonMembers(sim->plan, &sim->plan->programs[k]));
            };
            for (const double amplitude : amplitudes)
                for (int32_t b = 0; b < 40; ++b)
                {
                    for (int32_t i = 0; i < block; ++i, ++t)
                    {
                        const double phase = 2.0 * M_PI * (double) t / rate;
                        left[i] = amplitude * (std::sin(220.0 * phase) + 0.3 * std::sin(1870.0 * phase));
                        right[i] = amplitude * std::sin(330.0 * phase + 1.0);
                    }
                    collect();
                }
            // Broadband noise driven hard (the treble boosted at full drive):
            // the second stage jumps between cut-off and grid current.
            for (const double amplitude : { 2.0, 8.0 })
                for (int32_t b = 0; b < 40; ++b)
                {
                    for (int32_t i = 0; i < block; ++i)
                    {
                        left[i] = amplitude * uniform();
                        right[i] = amplitude * uniform();
                    }
                    collect();
                }
            CSim::Delete(sim);
        }
    return true;
}

bool Render(std::string& out)
{
    std::set<std::string> linear, newton;
    if (!CollectLinear(linear) || !CollectNewton(newton))
    {
        std::fprintf(stderr, "csim_kernel_gen: the product's circuits do not initialise\n");
        return false;
    }
    out = "// Generated by tools/generators/CSimKernelGen.cpp (target csim_kernel_gen) from the\n"
          "// product's netlists (engine/tubepre/Netlists.cpp) and the circuit solver's plan\n"
          "// derivation (engine/circuit/CSimPlan.cpp). Do not edit; regenerate with:\n"
          "//     csim_kernel_gen engine/circuit/CSimKernels.cpp\n"
          "\n"
          "#include \"engine/circuit/CSimKernel.h\"\n"
          "\n"
          "namespace\n"
          "{\n";
    int32_t k = 0;
    for (const std::string& members : linear)
        out += "struct LinearShape" + N(k++) + "\n{\n" + members + "};\n\n";
    k = 0;
    for (const std::string& members : newton)
        out += "struct NewtonShape" + N(k++) + "\n{\n" + members + "};\n\n";
    out += "} // namespace\n\n";
    out += "const CSimLinearKernel csimLinearKernels[] = {\n";
    for (k = 0; k < (int32_t) linear.size(); ++k)
        out += "    { &CSimMatchesLinear<LinearShape" + N(k) + ">, &CSimCompiledLinearRun<LinearShape" + N(k)
               + ", 1>, &CSimCompiledLinearRun<LinearShape" + N(k) + ", 2> },\n";
    if (linear.empty())
        out += "    { nullptr, nullptr, nullptr },\n";
    out += "};\nconst int32_t csimLinearKernelCount = " + N((int32_t) linear.size()) + ";\n\n";
    out += "const CSimNewtonKernel csimNewtonKernels[] = {\n";
    for (k = 0; k < (int32_t) newton.size(); ++k)
    {
        const std::string shape = "NewtonShape" + N(k);
        out += "    { &CSimMatchesNewton<" + shape + ">, &CSimCompiledIterate<" + shape + ", 1>, &CSimCompiledIterate<"
               + shape + ", 2>,\n      &CSimMatchesNewtonPlan<" + shape + ">, &CSimNewtonRun<CSimFixedShape<" + shape
               + ">, 1>, &CSimNewtonRun<CSimFixedShape<" + shape + ">, 2> },\n";
    }
    if (newton.empty())
        out += "    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },\n";
    out += "};\nconst int32_t csimNewtonKernelCount = " + N((int32_t) newton.size()) + ";\n";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return RunGenerator("csim_kernel_gen", "the generated shapes", argc, argv, &Render);
}
