// Flat per-sample programs of CSim: their run. The one- and two-channel
// kernels that CSim's solves call, over the programs CSimPlan::Build derived
// (CSimPlan.cpp). See CSimPlan.h for how their numbers relate to the
// reference numbers.

#include "engine/circuit/CSimPlan.h"

#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimKernel.h"
#include "engine/circuit/CSimLanes.h"
#include "engine/numerics/Matrix.h"
#include "engine/numerics/SplineTable.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// ---- Kernels ----------------------------------------------------------------

namespace
{
// The interpreting steps for L channels at once. In the per-lane work arrays entry i of lane l
// sits at i * L + l, so L fixes the layout as well as the arithmetic. LinearRun solves every
// sample of a call; Iterate does a single Newton iteration and leaves repeating it to its caller.
// Both track doubtful results as one bit per lane, so that one lane can be rejected without giving
// up the other.
template <int L>
struct Kernel : CSimLaneOps<L>
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    // Bit l stands for lane l: the mask is 1 for one lane and 3 for two.
    static constexpr int allLanes = (1 << L) - 1;
    using O::Ld;
    using O::St;
    using O::Pair;
    using O::LoadState;
    using O::StoreLane;
    using O::UpdateInductors;
    using O::CopyToPrevious;
    using O::RunRhs;
    using O::Lookup;

    // ---- Linear ----------------------------------------------------------

    static void LinearRun(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                          double* const* out, int32_t count)
    {
        const int32_t n = plan->n;
        double* w = plan->work;
        double* b = plan->rhs;
        LoadState(plan, sim, channels);
        const V zero = LN::Splat(0.0);
        for (int32_t s = 0; s < count; ++s)
        {
            for (int32_t l = 0; l < L; ++l)
                w[(size_t) plan->inputIndex * L + l] = in[channels[l]][s];
            // Operations without the set flag add to their row, so each sample has to start from a
            // cleared right side.
            for (int32_t i = 0; i < n; ++i)
                St(b, i, zero);
            RunRhs(plan, b);
            // A right side of -0 would make skipping zero products inexact.
            int bad = 0;
            // Only the set operations need this test: they copy an entry as it is, sign of zero
            // included, whereas a sum that starts from +0 cannot turn into -0.
            for (int32_t k = 0; k < plan->setOpCount; ++k)
                bad |= LN::NegativeZero(Ld(w, plan->rhsOps[plan->setOps[k]].a));
            // Forward pass in place: row i reads rows that are already finished. L has a unit
            // diagonal, so nothing is divided, and no permutation is applied here because the
            // operations wrote to permuted rows.
            for (int32_t i = 0; i < n; ++i)
            {
                V y = Ld(b, i);
                for (int32_t t = plan->lStart[i]; t < plan->lStart[i + 1]; ++t)
                    y = y - Pair(plan->lValue2, t) * Ld(b, plan->lColumn[t]);
                St(b, i, y);
            }
            // Collects finiteness without branching: a finite x adds x * 0 = 0, while an infinity
            // or NaN adds NaN, which no later addition removes. One comparison after the loop then
            // covers all n unknowns.
            V finite = zero;
            // Back pass from the last row up, since each row needs the unknowns to its right.
            // Multiplying by the stored reciprocal replaces the division by the diagonal.
            for (int32_t i = n - 1; i >= 0; --i)
            {
                V x = Ld(b, i);
                for (int32_t t = plan->uStart[i]; t < plan->uStart[i + 1]; ++t)
                    x = x - Pair(plan->uValue2, t) * Ld(b, plan->uColumn[t]);
                x = x * Pair(plan->inverseDiagonal2, i);
                St(b, i, x);
                finite = finite + x * zero;
            }
            bad |= allLanes & ~LN::EqualZero(finite);
            // A flagged lane is solved again element by element. That code works on the
            // simulator's own arrays, so the lane is stored there first, with this sample's input.
            // Its solution then replaces the lane's entries in b, and the steps below treat both
            // lanes alike.
            for (int32_t l = 0; l < L; ++l)
            {
                if ((bad & (1 << l)) == 0)
                    continue;
                StoreLane(plan, sim, l, channels[l], true);
                CSimReferenceLinearSample(sim, channels[l]);
                for (int32_t i = 0; i < n; ++i)
                    b[(size_t) i * L + l] = sim->rhs[i];
            }
            for (int32_t k = 0; k < n; ++k)
                St(w, plan->unknownVector[k], Ld(b, k));
            for (int32_t l = 0; l < L; ++l)
                out[channels[l]][s] = w[(size_t) plan->outputIndex * L + l];
            // The order matters: the inductor update needs this sample's node voltages, and the
            // copy to the previous state has to include the updated inductor entries.
            UpdateInductors(plan, allLanes);
            CopyToPrevious(plan, allLanes);
        }
        // The work area is shared by all channel groups, so the lanes go back to their channels
        // before another group loads its own.
        for (int32_t l = 0; l < L; ++l)
            StoreLane(plan, sim, l, channels[l], true);
    }

    // One Newton iteration from rhsCopy at the present state; the solution in
    // plan->solution. The lanes whose result it vouches for.
    static int Iterate(CSimPlan* plan, const CSimNewtonProgram* prog, double* big)
    {
        // The two layouts have separate matrices because the constant results of the elimination
        // stay in them between iterations.
        double* a = L == 1 ? prog->matrix1 : prog->matrix2;
        const int32_t n = plan->n;
        const double* w = plan->work;
        double* rw = plan->rhs;
        double* x = plan->solution;
        const V zero = LN::Splat(0.0);
        // The last iteration left tube stamps and eliminated values at these positions. Without
        // the restart, the stamps below would add to old factors.
        for (int32_t k = 0; k < prog->dynamicCount; ++k)
        {
            const int32_t p = prog->dynamicPositions[k];
            St(a, p, LN::Splat(prog->templateValues[p]));
        }
        // The tube stamps alter the right side, so they go into a copy; rhsCopy stays intact for
        // the sample's next iteration.
        for (int32_t i = 0; i < n; ++i)
            St(rw, i, Ld(plan->rhsCopy, i));
        for (int32_t t = 0; t < plan->tubeCount; ++t)
        {
            const CSimTubeOp& tube = plan->tubes[t];
            const V vc = Ld(w, tube.control1) - Ld(w, tube.control2);
            V value, slope;
            Lookup(tube.table, tube.intervals, vc, &value, &slope);
            // The tangent at vc written as a conductance plus a constant current: i(v) = slope * v
            // + ieq. With value 2, slope 0.5 and vc 3, ieq is 0.5, and at v = 3 the line gives 1.5
            // + 0.5 = 2 again.
            const V ieq = value - slope * vc;
            for (int32_t k = tube.matrixStart; k < tube.matrixEnd; ++k)
            {
                const CSimTubeMatrixOp& op = plan->tubeMatrix[k];
                St(a, op.position, op.negative != 0 ? Ld(a, op.position) - slope : Ld(a, op.position) + slope);
            }
            for (int32_t k = tube.rhsStart; k < tube.rhsEnd; ++k)
            {
                const CSimTubeRhsOp& op = plan->tubeRhs[k];
                const V term = op.vectorIndex >= 0 ? slope * Ld(w, op.vectorIndex) : ieq;
                St(rw, op.row, op.negative != 0 ? Ld(rw, op.row) - term : Ld(rw, op.row) + term);
            }
        }

        int ok = allLanes;
        V finite = zero;
        // Row magnitudes for the pivot tests, taken after the stamps and before the elimination
        // overwrites the entries. Each starts from the row's constant part, so only tube-touched
        // positions are scanned. A row with no entry above zero rejects its lane.
        for (int32_t k = 0; k < plan->bigOpCount; ++k)
        {
            const CSimBigOp& op = plan->bigOps[k];
            V bb = LN::Splat(plan->bigConstant[op.row]);
            for (int32_t q = op.start; q < op.end; ++q)
                bb = LN::Max(bb, LN::Abs(Ld(a, plan->bigPositions[q])));
            St(big, op.row, bb);
            ok &= LN::Greater(bb, zero);
            finite = finite + bb * zero;
        }

        const V floor = LN::Splat(csimPivotFloor), threshold = LN::Splat(csimPivotThreshold);
        const V tiny = LN::Splat(DBL_MIN);
        // Each column runs in a fixed order: eliminate its entries, test the pivot, form the
        // reciprocal, scale the entries of L. Later columns read the scaled values, so neither the
        // columns nor these steps can be swapped.
        for (int32_t c = 0; c < prog->columnCount; ++c)
        {
            const CSimLuColumn& col = prog->columns[c];
            for (int32_t e = col.entryStart; e < col.entryEnd; ++e)
            {
                const CSimLuEntry& entry = prog->luEntries[e];
                V s = Ld(a, entry.position);
                for (int32_t t = entry.termStart; t < entry.termEnd; ++t)
                    s = s - Ld(a, prog->luTermA[t]) * Ld(a, prog->luTermB[t]);
                St(a, entry.position, s);
            }
            if (col.pivotValue >= 0)
            {
                // The expected pivot serves while its |s| / big stays above the
                // threshold times every other candidate's (and clear of zero).
                const V sp = LN::Abs(Ld(a, col.pivotValue));
                const V bp = Ld(big, col.pivotRow);
                // Rejects a zero or vanishing pivot. The lane is only marked, and the arithmetic
                // goes on, because the other lane may still be good.
                ok &= LN::Greater(sp, bp * floor);
                for (int32_t k = col.candidateStart; k < col.candidateEnd; ++k)
                {
                    const CSimLuCandidate& cand = prog->luCandidates[k];
                    // The scaled comparison sp / bp > 0.1 * |value| / big[row] is multiplied out
                    // to avoid divisions. With sp = 2, bp = 4 and a rival of 3 in a row of
                    // magnitude 1, the test is 2 > 1.2 and the pivot serves; with sp = 1 it would
                    // fail.
                    const V product = sp * Ld(big, cand.row);
                    const V rival = LN::Abs(Ld(a, cand.value)) * bp * threshold;
                    // The lower bound DBL_MIN rejects a product that has underflowed, where
                    // comparing the two sides would no longer mean anything.
                    ok &= LN::Greater(product, LN::Max(rival, tiny));
                }
            }
            // With a negative recipFrom the slot is used as it stands. Otherwise the reciprocal
            // has to be written before the scaling below and the back pass read it.
            if (col.recipFrom >= 0)
                St(a, col.recipSlot, LN::Splat(1.0) / Ld(a, col.recipFrom));
            if (col.scaleStart < col.scaleEnd)
            {
                const V r = Ld(a, col.recipSlot);
                for (int32_t k = col.scaleStart; k < col.scaleEnd; ++k)
                    St(a, prog->luScale[k], Ld(a, prog->luScale[k]) * r);
            }
        }
        for (int32_t k = 0; k < prog->checkedCount; ++k)
            finite = finite + Ld(a, prog->checkedValues[k]) * zero;

        // Unlike the linear run, the permutation is applied here, because it belongs to the
        // program and changes with the pivot order. The result goes to x, so rows of rw still to
        // be read are not overwritten.
        for (int32_t i = 0; i < n; ++i)
        {
            V y = Ld(rw, prog->permutation[i]);
            for (int32_t t = prog->fStart[i]; t < prog->fStart[i + 1]; ++t)
                y = y - Ld(a, prog->fPosition[t]) * Ld(x, prog->fColumn[t]);
            St(x, i, y);
        }
        for (int32_t i = n - 1; i >= 0; --i)
        {
            V s = Ld(x, i);
            for (int32_t t = prog->bStart[i]; t < prog->bStart[i + 1]; ++t)
                s = s - Ld(a, prog->bPosition[t]) * Ld(x, prog->bColumn[t]);
            s = s * Ld(a, prog->columns[i].recipSlot);
            St(x, i, s);
            finite = finite + s * zero;
        }
        // A lane's bit survives only if every row magnitude and pivot test passed and all
        // collected values were finite. The solution is written for rejected lanes too, so the
        // caller has to consult the mask before using it.
        return ok & LN::EqualZero(finite);
    }
};

} // namespace

// ---- State-space run ----------------------------------------------------------

namespace
{
/** The pairwise sum of p[Begin, End): a tree, so that a sample is a product
    and a few additions deep. */
template <int32_t Begin, int32_t End, class V>
CSIM_INLINE V TreeSum(const V* p)
{
    if constexpr (End - Begin == 1)
        return p[Begin];
    else
    {
        // Five terms split at 2 and give (p0 + p1) + (p2 + (p3 + p4)), three additions deep
        // instead of four. The grouping affects rounding, so it is part of the result.
        constexpr int32_t mid = Begin + (End - Begin) / 2;
        return TreeSum<Begin, mid>(p) + TreeSum<mid, End>(p);
    }
}

/** A linear circuit's samples from its state-space form (CSimPlan.h), NC
    columns: z' = F v and y = f v with v = [z; inputs; 1], the node voltages
    of the last sample into the state at the end. OneInput: the input node is
    the only input, so the NC - 2 states are known here and their rows are
    unrolled. */
template <int32_t NC, int L, bool OneInput>
void StateRun(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in, double* const* out,
              int32_t count)
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    if (count <= 0)
        return;
    const int32_t ns = plan->stateCount, first = ns; // the input node's column
    const int32_t m = plan->m;
    const double* F = plan->stateMatrix2;
    const double* f = plan->stateOutput2;
    double lane[L];
    // Two vectors of columns taking turns: a sample reads one and writes
    // the next states into the other, which the next sample reads.
    V va[NC], vb[NC];
    // The states from the previous state: between calls the state is the
    // circuit's whole memory.
    for (int32_t j = 0; j < ns; ++j)
    {
        const int32_t a = plan->statePairs[2 * j], b = plan->statePairs[2 * j + 1];
        for (int32_t l = 0; l < L; ++l)
        {
            const double* vp = sim->previousState[channels[l]];
            lane[l] = b >= 0 ? vp[a] - vp[b] : vp[a];
        }
        va[j] = LN::Load(lane);
    }
    for (int32_t i = 1; i < plan->stateInputCount; ++i)
    {
        for (int32_t l = 0; l < L; ++l)
            lane[l] = sim->state[channels[l]][plan->stateInputs[i]];
        va[first + i] = LN::Load(lane);
    }
    va[NC - 1] = LN::Splat(1.0);
    for (int32_t c = ns; c < NC; ++c)
        vb[c] = va[c];
    auto sample = [&](V* v, V* next, int32_t s) CSIM_LAMBDA_INLINE {
        for (int32_t l = 0; l < L; ++l)
            lane[l] = in[channels[l]][s];
        v[first] = LN::Load(lane);
        V p[NC];
        CSimUnroll<0, NC>([&](auto c) { p[c] = O::Pair(f, c) * v[c]; });
        LN::Store(lane, TreeSum<0, NC>(p));
        for (int32_t l = 0; l < L; ++l)
            out[channels[l]][s] = lane[l];
        auto state = [&](int32_t j) CSIM_LAMBDA_INLINE {
            const double* row = F + (size_t) 2 * j * NC;
            CSimUnroll<0, NC>([&](auto c) { p[c] = O::Pair(row, c) * v[c]; });
            next[j] = TreeSum<0, NC>(p);
        };
        if constexpr (OneInput)
            CSimUnroll<0, NC - 2>([&](auto j) { state(j); });
        else
            for (int32_t j = 0; j < ns; ++j)
                state(j);
    };
    int32_t s = 0;
    for (; s + 1 < count; s += 2)
    {
        sample(va, vb, s);
        sample(vb, va, s + 1);
    }
    if (s < count)
        sample(va, vb, s);
    const V* last = count % 2 == 0 ? vb : va; // the columns of the last sample
    // The last sample's node voltages, its input and the inductor currents
    // after it: the state and the previous state of every lane's channel. The
    // node voltages come from the right side and the substitutions, as the
    // per-sample kernels solve them, not from the explicit inverse; the lanes
    // go through them together.
    const int32_t n = plan->n;
    double* b = plan->rhs; // n entries of L lanes
    const V zero = LN::Splat(0.0);
    for (int32_t i = 0; i < n; ++i)
        O::St(b, i, zero);
    for (int32_t k = 0; k < plan->rhsOpCount; ++k)
    {
        const CSimRhsOp& op = plan->rhsOps[k];
        const int32_t c = plan->opColumns[k];
        const V value = c >= 0 ? last[c] : zero;
        O::St(b, op.row, op.set != 0 ? value : O::Ld(b, op.row) + LN::Splat(op.c) * value);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        V y = O::Ld(b, i);
        for (int32_t t = plan->lStart[i]; t < plan->lStart[i + 1]; ++t)
            y = y - O::Pair(plan->lValue2, t) * O::Ld(b, plan->lColumn[t]);
        O::St(b, i, y);
    }
    for (int32_t i = n - 1; i >= 0; --i)
    {
        V y = O::Ld(b, i);
        for (int32_t t = plan->uStart[i]; t < plan->uStart[i + 1]; ++t)
            y = y - O::Pair(plan->uValue2, t) * O::Ld(b, plan->uColumn[t]);
        O::St(b, i, y * O::Pair(plan->inverseDiagonal2, i));
    }
    for (int32_t l = 0; l < L; ++l)
    {
        double* x = sim->state[channels[l]];
        for (int32_t k = 0; k < n; ++k)
            x[plan->unknownVector[k]] = b[(size_t) k * L + l];
        x[plan->inputIndex] = LN::Get(last[first], l);
        for (int32_t i = 0; i < plan->inductorCount; ++i)
        {
            const CSimInductorOp& op = plan->inductors[i];
            x[op.slot] = LN::Get(last[plan->stateSlots[2 * i + 1]], l) + (x[op.node1] - x[op.node2]) / op.denominator;
        }
        CopyVector(sim->previousState[channels[l]], x, m);
    }
}

// The widest form that gets its own instance of StateRun; wider ones have no state-space run.
constexpr int32_t stateRunColumns = 12;

// Whether a call suits the state-space form: every input and every state it
// starts from finite and far from overflow. The form multiplies every
// column, zeros of F included, so a non-finite or huge value would spread
// where the per-sample solves keep it to the nodes it reaches; such a call
// runs on the per-sample kernels instead.
bool StateRunFits(const CSimPlan* plan, const CSim* sim, const int32_t* channels, int32_t lanes,
                  const double* const* in, int32_t count)
{
    constexpr double largest = 1e200;
    bool fits = true;
    for (int32_t l = 0; l < lanes; ++l)
    {
        // Every sample tested, two at a time and without a branch each (a
        // NaN fails too).
        using LN = Lanes<2>;
        const double* x = in[channels[l]];
        const LN::V limit = LN::Splat(largest);
        int inputs = 3;
        int32_t s = 0;
        for (; s + 1 < count; s += 2)
            inputs &= LN::NotAbove(LN::Abs(LN::Load(x + s)), limit);
        if (s < count && !(std::fabs(x[s]) <= largest))
            inputs = 0;
        fits = fits && inputs == 3;
        const double* v = sim->state[channels[l]];
        const double* vp = sim->previousState[channels[l]];
        for (int32_t j = 0; j < plan->stateCount; ++j)
        {
            fits = fits && std::fabs(vp[plan->statePairs[2 * j]]) <= largest;
            if (plan->statePairs[2 * j + 1] >= 0)
                fits = fits && std::fabs(vp[plan->statePairs[2 * j + 1]]) <= largest;
        }
        for (int32_t i = 1; i < plan->stateInputCount; ++i)
            fits = fits && std::fabs(v[plan->stateInputs[i]]) <= largest;
    }
    return fits;
}

template <int32_t NC>
constexpr CSimLinearRunFn StateRunOf(int32_t lanes, bool oneInput)
{
    if (oneInput)
        return lanes == 1 ? &StateRun<NC, 1, true> : &StateRun<NC, 2, true>;
    return lanes == 1 ? &StateRun<NC, 1, false> : &StateRun<NC, 2, false>;
}

template <int32_t... C>
CSimLinearRunFn StateRunIn(int32_t columns, int32_t lanes, bool oneInput, std::integer_sequence<int32_t, C...>)
{
    CSimLinearRunFn run = nullptr;
    ((run = columns == C + 2 ? StateRunOf<C + 2>(lanes, oneInput) : run), ...);
    return run;
}
} // namespace

CSimLinearRunFn CSimStateRunFor(int32_t states, int32_t inputs, int32_t lanes)
{
    const int32_t columns = states + inputs + 1;
    if (states < 1 || inputs < 1 || columns > stateRunColumns || (lanes != 1 && lanes != 2))
        return nullptr;
    return StateRunIn(columns, lanes, inputs == 1, std::make_integer_sequence<int32_t, stateRunColumns - 1> {});
}

// The lane count also sets the stride, so the plan's work arrays and big have to be in the
// one-lane layout.
int CSimInterpretIterate1(CSimPlan* plan, const CSimNewtonProgram* prog, double* big)
{
    return Kernel<1>::Iterate(plan, prog, big);
}

int CSimInterpretIterate2(CSimPlan* plan, const CSimNewtonProgram* prog, double* big)
{
    return Kernel<2>::Iterate(plan, prog, big);
}


namespace
{
bool Overlap(const double* p, const double* q, int32_t count)
{
    // Compared as integers, since ordering pointers into unrelated arrays is unspecified. The
    // ranges are half open: with 8 samples, buffers starting at bytes 0 and 64 only touch and do
    // not overlap.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
    const uintptr_t bytes = (uintptr_t) count * sizeof(double);
    return a < b + bytes && b < a + bytes;
}

// Two channels may share the kernel when neither writes where the other reads
// or writes; with deferredSecond the second channel's output is written at the
// end, so it must be its own input buffer or apart from it.
bool PairSafe(const double* const* in, double* const* out, int32_t c, int32_t count, bool deferredSecond)
{
    // Run one by one, channel c would finish before c + 1 starts; as a pair their reads and writes
    // interleave. A channel's own input and output are not compared in this test.
    if (Overlap(out[c], in[c + 1], count) || Overlap(out[c], out[c + 1], count)
        || Overlap(out[c + 1], in[c], count))
        return false;
    return !deferredSecond || out[c + 1] == in[c + 1] || !Overlap(out[c + 1], in[c + 1], count);
}
} // namespace

// Takes the channels in order, in pairs where the buffers permit, and prefers the state-space run,
// then a compiled run, then the interpreting kernel. StateRun and LinearRun both leave the state
// and the previous state behind, so the choice may change from call to call.
int32_t CSimPlan::ProcessLinear(CSimPlan* plan, CSim* sim, const double* const* in, double* const* out,
                                int32_t count)
{
    if (count <= 0)
        return csimOk;
    int32_t c = 0;
    while (c < sim->channels)
    {
        // For the last channel the second index lies past the end; the one-lane kernels read only
        // the first.
        const int32_t channels[2] = { c, c + 1 };
        if (c + 1 < sim->channels && PairSafe(in, out, c, count, false))
        {
            // The pair is judged as a whole: one channel with an unsuitable value sends both to
            // the per-sample kernels.
            if (plan->stateRun2 != nullptr && StateRunFits(plan, sim, channels, 2, in, count))
                plan->stateRun2(plan, sim, channels, in, out, count);
            else if (plan->linearRun2 != nullptr)
                plan->linearRun2(plan, sim, channels, in, out, count);
            else
                Kernel<2>::LinearRun(plan, sim, channels, in, out, count);
            c += 2;
        }
        else
        {
            if (plan->stateRun1 != nullptr && StateRunFits(plan, sim, channels, 1, in, count))
                plan->stateRun1(plan, sim, channels, in, out, count);
            else if (plan->linearRun1 != nullptr)
                plan->linearRun1(plan, sim, channels, in, out, count);
            else
                Kernel<1>::LinearRun(plan, sim, channels, in, out, count);
            c += 1;
        }
    }
    // A linear sample counts as one solve and one iteration, so 64 samples of two channels add 128
    // to each counter. The unsigned product wraps instead of overflowing.
    const int32_t total = (int32_t) ((uint32_t) count * (uint32_t) sim->channels);
    if (sim->maxIterations < 1)
        sim->maxIterations = 1;
    sim->totalIterations = CSimAddCount(sim->totalIterations, total);
    sim->solves = CSimAddCount(sim->solves, total);
    return csimOk;
}

int32_t CSimPlan::ProcessNewton(CSimPlan* plan, CSim* sim, const double* const* in, double* const* out,
                                int32_t count)
{
    if (count <= 0)
        return csimOk;
    int32_t c = 0;
    while (c < sim->channels)
    {
        const int32_t channels[2] = { c, c + 1 };
        const bool pair = c + 1 < sim->channels && count <= plan->deferCapacity && PairSafe(in, out, c, count, true);
        CSimLaneStats stats[2] = {};
        int32_t stop[2] = { count, count };
        int32_t status;
        int32_t lanes;
        if (pair)
        {
            status = plan->newtonRun2 != nullptr
                         ? plan->newtonRun2(plan, sim, channels, in, out, count, stats, stop)
                         : CSimNewtonRun<CSimVariableShape, 2>(plan, sim, channels, in, out, count, stats, stop);
            if (stop[0] < count)
            {
                // Channel 0 met a singular matrix: the second channel is left as
                // if it had not been reached.
                Kernel<2>::StoreLane(plan, sim, 0, c, true);
                CopyVector(sim->state[c + 1], plan->snapshot, plan->m);
                CopyVector(sim->previousState[c + 1], plan->snapshot + plan->m, plan->m);
                lanes = 1;
            }
            else
            {
                Kernel<2>::StoreLane(plan, sim, 0, c, true);
                Kernel<2>::StoreLane(plan, sim, 1, c + 1, true);
                CopyVector(out[c + 1], plan->deferred, stop[1]);
                lanes = 2;
            }
        }
        else
        {
            status = plan->newtonRun1 != nullptr
                         ? plan->newtonRun1(plan, sim, channels, in, out, count, stats, stop)
                         : CSimNewtonRun<CSimVariableShape, 1>(plan, sim, channels, in, out, count, stats, stop);
            Kernel<1>::StoreLane(plan, sim, 0, c, true);
            lanes = 1;
        }
        for (int32_t l = 0; l < lanes; ++l)
        {
            const CSimLaneStats& st = stats[l];
            sim->solves = CSimAddCount(sim->solves, st.samples);
            sim->totalIterations = CSimAddCount(sim->totalIterations, st.iterations);
            if (sim->maxIterations < st.largest)
                sim->maxIterations = st.largest;
            sim->fails = CSimAddCount(sim->fails, st.fails);
        }
        if (status != csimOk)
            return status;
        c += pair ? 2 : 1;
    }
    return csimOk;
}

