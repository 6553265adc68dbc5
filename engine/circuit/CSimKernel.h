/*
 * Advances one or two channels in lockstep through a circuit plan, with entry i of lane l at i * L
 * + l in plan->work. That vector holds m state values, their m previous values and the constants 0
 * and 1. The linear run solves each sample directly from stored factors, while the Newton run
 * picks a starting point and iterates until every lane converges or gives up. Lanes whose numbers
 * fail a check are handed one by one to a CSimReference function, and its result replaces theirs.
 * Within a sample, inductors are updated before the state is copied over the previous state they
 * read.
 */
#pragma once
// Kernels of the circuit solver's flat programs (internal).
//
// CSimLaneOps holds the lane-generic pieces that every kernel shares. The
// interpreting kernels in CSimRun.cpp walk a plan's index arrays; the
// compiled kernels below run the same operations with the indices fixed at
// compile time, for the program shapes of the product's circuits that
// tools/generators/CSimKernelGen.cpp writes into CSimKernels.cpp. A compiled kernel is
// used only for a plan or program whose arrays equal its shape entry for
// entry (CSimMatchesLinear, CSimMatchesNewton), so it computes exactly what
// the interpreter computes: constants come from the plan as before, only the
// loops and index loads are gone. CSimNewtonRun is the sample loop of both.

#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimLanes.h"
#include "engine/circuit/CSimPlan.h"
#include "engine/numerics/SplineTable.h"

#include <cstdint>
#include <type_traits>
#include <utility>

/** The cubic of one interval from its record (CSimPlan.h): the formula of
    SplineTable::Evaluate with the divisions by the width and by 6 done when
    the record was made. */
template <class T>
inline void CSimIntervalCubic(T x, T xl, T xh, T inverseWidth, T yl, T yh, T cl, T ch, T secant, T sl, T sh,
                              T* value, T* slope)
{
    // a falls from 1 at xl to 0 at xh, and b does the opposite. Because a * a * a - a is 0 at both
    // ends, the curve passes exactly through yl and yh. Halfway, a = b = 0.5 and both cubic
    // factors are 0.125 - 0.5 = -0.375, so the value is the mean of yl and yh minus 0.375 * (cl +
    // ch).
    const T a = (xh - x) * inverseWidth;
    const T b = (x - xl) * inverseWidth;
    *value = a * yl + b * yh + ((a * a * a - a) * cl + (b * b * b - b) * ch);
    *slope = secant + ((T(3.0) * b * b - T(1.0)) * sh - (T(3.0) * a * a - T(1.0)) * sl);
}

template <int L>
struct CSimLaneOps
{
    using LN = Lanes<L>;
    using V = typename LN::V;
    // One bit per lane: 1 for a single lane, 3 for two. Bit l of every mask belongs to lane l, the
    // same l that indexes channels.
    static constexpr int allLanes = (1 << L) - 1;

    // The index counts entries, not doubles: with two lanes, entry 3 is the doubles 6 and 7, one
    // for each lane.
    static V Ld(const double* base, int32_t index) { return LN::Load(base + (size_t) index * L); }
    static void St(double* base, int32_t index, V v) { LN::Store(base + (size_t) index * L, v); }
    // A constant stored twice in a row.
    static V Pair(const double* pairs, int32_t index)
    {
        // Both copies are equal, so two lanes load the pair as a vector and need no splat, while
        // one lane reads just the first copy. Index 3 is at pairs[6] in either case, which lets
        // both lane counts share one array.
        if constexpr (L == 1)
            return pairs[2 * index];
        else
            return LN::Load(pairs + 2 * index);
    }

    // Interleaves the channels' states into plan->work: current values at entries 0 to m - 1,
    // previous values at m to 2m - 1. Everything after this works on the copy, so sim stays as it
    // was until StoreLane writes a lane back.
    static void LoadState(CSimPlan* plan, const CSim* sim, const int32_t* channels)
    {
        const int32_t m = plan->m;
        double* w = plan->work;
        for (int32_t l = 0; l < L; ++l)
        {
            const double* v = sim->state[channels[l]];
            const double* vp = sim->previousState[channels[l]];
            for (int32_t i = 0; i < m; ++i)
            {
                w[(size_t) i * L + l] = v[i];
                w[(size_t) (m + i) * L + l] = vp[i];
            }
            // The two entries after the state are fixed at 0 and 1. An operation that addresses
            // work by index can therefore name a constant like any other value, without a branch.
            w[(size_t) (2 * m) * L + l] = 0.0;
            w[(size_t) (2 * m + 1) * L + l] = 1.0;
        }
    }

    // The inverse of LoadState for one lane. With previousToo false, the channel's previous state
    // in sim stays untouched and just the current values are replaced.
    static void StoreLane(const CSimPlan* plan, CSim* sim, int32_t lane, int32_t channel, bool previousToo)
    {
        const int32_t m = plan->m;
        const double* w = plan->work;
        double* v = sim->state[channel];
        double* vp = sim->previousState[channel];
        for (int32_t i = 0; i < m; ++i)
        {
            v[i] = w[(size_t) i * L + lane];
            if (previousToo)
                vp[i] = w[(size_t) (m + i) * L + lane];
        }
    }

    // Adds the voltage between the two nodes, divided by the denominator, to the slot's value from
    // the previous sample. It needs the solved node voltages in the first m entries and the old
    // state still at m + slot, so it has to run after the solution is stored and before
    // CopyToPrevious. Lanes outside mask keep their value.
    static void UpdateInductors(const CSimPlan* plan, int mask)
    {
        double* w = plan->work;
        const int32_t m = plan->m;
        for (int32_t k = 0; k < plan->inductorCount; ++k)
        {
            const CSimInductorOp& op = plan->inductors[k];
            const V old = Ld(w, op.slot);
            const V next = Ld(w, m + op.slot) + (Ld(w, op.node1) - Ld(w, op.node2)) / LN::Splat(op.denominator);
            St(w, op.slot, mask == allLanes ? next : LN::Select(mask, next, old));
        }
    }

    // Closes a sample by making the current state the previous one. Lanes outside mask keep their
    // old previous state, so a stopped lane does not move on with the others.
    static void CopyToPrevious(const CSimPlan* plan, int mask)
    {
        double* w = plan->work;
        const int32_t m = plan->m;
        for (int32_t i = 0; i < m; ++i)
            St(w, m + i, mask == allLanes ? Ld(w, i) : LN::Select(mask, Ld(w, i), Ld(w, m + i)));
    }

    // rhs[row] += c * (X[a] - X[b]) or rhs[row] = X[a], in order.
    static void RunRhs(const CSimPlan* plan, double* rhs)
    {
        // Adding operations build on whatever rhs already holds, so the caller has to fill it
        // first. A setting operation discards what its row has gathered, which is why the order of
        // the list must not change.
        const double* w = plan->work;
        for (int32_t k = 0; k < plan->rhsOpCount; ++k)
        {
            const CSimRhsOp& op = plan->rhsOps[k];
            if (op.set != 0)
                St(rhs, op.row, Ld(w, op.a));
            else
                St(rhs, op.row, Ld(rhs, op.row) + LN::Splat(op.c) * (Ld(w, op.a) - Ld(w, op.b)));
        }
    }

    /** The inline steps of SplineTable::ValueAndSlope at vc, per lane; with
        intervals (the table's records, see CSimPlan.h) the cubic reads its
        record instead of widening the floats and dividing. */
    static CSIM_INLINE void Lookup(const SplineTable* table, const double* intervals, V vc, V* value, V* slope)
    {
        // The interval is searched with the voltage rounded to float, but the curve is evaluated
        // at the full double. FindInterval's result picks the branch: 0 for an interval inside the
        // table, negative for the line below the first point, positive for the line above the
        // last.
        if constexpr (L == 1)
        {
            int32_t lo, hi;
            const int32_t r = SplineTable::FindInterval(table, (float) vc, &lo, &hi);
            const float* p = table->points;
            if (r == 0)
            {
                if (intervals != nullptr)
                {
                    // Records lie one after another by lower point, so interval lo starts at
                    // csimIntervalRecord * lo. The ten values follow the parameter order of
                    // CSimIntervalCubic, from the two ends of the interval to the two slope terms.
                    const double* q = intervals + csimIntervalRecord * lo;
                    CSimIntervalCubic<double>(vc, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], value,
                                              slope);
                    return;
                }
                // Each point takes three floats: position, value and the coefficient that
                // SplineCubic uses for curvature. The width is subtracted in float and widened
                // afterwards; subtracting in double could change the last bits of the result.
                const float* pl = p + 3 * lo;
                const float* ph = p + 3 * hi;
                SplineCubic<double>(vc, pl[0], ph[0], (double) (ph[0] - pl[0]), pl[1], ph[1], pl[2], ph[2], value,
                                    slope);
            }
            else if (r < 0)
            {
                *slope = table->slopeBelow;
                *value = SplineLine<double>(vc, p[3 * lo], p[3 * lo + 1], *slope);
            }
            else
            {
                *slope = table->slopeAbove;
                *value = SplineLine<double>(vc, p[3 * hi], p[3 * hi + 1], *slope);
            }
        }
        else
        {
#if CSIM_LANES_SSE2
            // The vector path needs evenly spaced points, where an interval number is one
            // multiplication away, and a record for each interval. Any other table goes on to the
            // search for each lane below.
            if (intervals != nullptr && table->uniform != 0)
            {
                // Both lanes' intervals at once: the single-precision steps of
                // SplineTable::FindInterval, lane by lane the same operations.
                const float* p = table->points;
                const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_cvtpd_ps(vc.v), _mm_set1_ps(p[0])),
                                            _mm_set1_ps(table->inverseStep));
                // Values of t between -1 and 0 are let through because the truncation below turns
                // them into 0, the first interval. With 5 points the upper bound is 4, so t = 3.7
                // passes and selects interval 3. A NaN fails both comparisons and leaves this
                // path.
                const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-1.0f)),
                                                 _mm_cmplt_ps(t, _mm_set1_ps((float) (table->count - 1))));
                // The conversion from two doubles fills just the lower two floats, so only the
                // lower two mask bits mean anything. Both lanes must be inside; if one is not,
                // both take the path below.
                if ((_mm_movemask_ps(inside) & 3) == 3)
                {
                    const __m128i k = _mm_cvttps_epi32(t);
                    const double* q0 = intervals + csimIntervalRecord * _mm_cvtsi128_si32(k);
                    const double* q1 = intervals + csimIntervalRecord * _mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1));
                    V f[csimIntervalRecord];
                    // Turns two records, one for each lane, into ten vectors that each hold the
                    // same field of both lanes. Two fields are moved per step, so the record
                    // length has to be even, and at least 10 for the call below.
                    for (int32_t j = 0; j < csimIntervalRecord; j += 2)
                    {
                        const __m128d a0 = _mm_loadu_pd(q0 + j), a1 = _mm_loadu_pd(q1 + j);
                        f[j] = V(_mm_unpacklo_pd(a0, a1));
                        f[j + 1] = V(_mm_unpackhi_pd(a0, a1));
                    }
                    CSimIntervalCubic<V>(vc, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], value, slope);
                    return;
                }
            }
#endif
            const double x0 = LN::Get(vc, 0), x1 = LN::Get(vc, 1);
            int32_t lo0, hi0, lo1, hi1;
            const int32_t r0 = SplineTable::FindInterval(table, (float) x0, &lo0, &hi0);
            const int32_t r1 = SplineTable::FindInterval(table, (float) x1, &lo1, &hi1);
            // Without records, two lanes inside the table still share one vector cubic. A lane on
            // one of the end lines, or a table with records that did not take the path above, is
            // evaluated lane by lane with the one-lane version, which repeats the search.
            if (r0 == 0 && r1 == 0 && intervals == nullptr)
            {
                const float* l0 = table->points + 3 * lo0;
                const float* h0 = table->points + 3 * hi0;
                const float* l1 = table->points + 3 * lo1;
                const float* h1 = table->points + 3 * hi1;
                SplineCubic<V>(vc, LN::Make(l0[0], l1[0]), LN::Make(h0[0], h1[0]),
                               LN::Make((double) (h0[0] - l0[0]), (double) (h1[0] - l1[0])), LN::Make(l0[1], l1[1]),
                               LN::Make(h0[1], h1[1]), LN::Make(l0[2], l1[2]), LN::Make(h0[2], h1[2]), value, slope);
                return;
            }
            double v0, s0, v1, s1;
            CSimLaneOps<1>::Lookup(table, intervals, x0, &v0, &s0);
            CSimLaneOps<1>::Lookup(table, intervals, x1, &v1, &s1);
            *value = LN::Make(v0, v1);
            *slope = LN::Make(s0, s1);
        }
    }
};

// ---- Compile-time loops -------------------------------------------------------

template <int32_t Begin, class F, int32_t... I>
CSIM_INLINE void CSimUnrollImpl(F& f, std::integer_sequence<int32_t, I...>)
{
    (f(std::integral_constant<int32_t, Begin + I> {}), ...);
}

/** f(i) for every i in [Begin, End), each with i a compile-time constant. */
template <int32_t Begin, int32_t End, class F>
CSIM_INLINE void CSimUnroll(F&& f)
{
    // An empty range has to expand to nothing, since an integer sequence of negative length does
    // not compile. The comma fold runs the calls strictly in rising order, which the substitutions
    // and the ordered right-side operations rely on.
    if constexpr (End > Begin)
        CSimUnrollImpl<Begin>(f, std::make_integer_sequence<int32_t, End - Begin> {});
}

/** f(i) for i from End - 1 down to Begin. */
template <int32_t Begin, int32_t End, class F>
CSIM_INLINE void CSimUnrollDown(F&& f)
{
    // Mirrors the index: for the range 0 to 3, k = 0, 1, 2 becomes 2, 1, 0. The result is again a
    // compile-time constant, so a body can use it as a template argument or in if constexpr.
    CSimUnroll<Begin, End>([&](auto k) { f(std::integral_constant<int32_t, End - 1 - (k - Begin)> {}); });
}

// ---- Shapes -------------------------------------------------------------------
// The index structure of a plan or program, as generated constants. Arrays
// hold at least one entry; the counts say how many are real.

struct CSimShapeRhsOp
{
    // The coefficient c is left out on purpose of the shape: plans that differ just in their
    // coefficients share a kernel, which reads c from the plan at run time.
    int32_t row, a, b, set;
};

struct CSimShapeInductor
{
    // As with the right side, only the indices belong to the shape; the denominator is read from
    // the plan for each update.
    int32_t slot, node1, node2;
};

struct CSimShapeTube
{
    // The start and end fields are half-open ranges into the shape's tubeMatrix and tubeRhs lists.
    // The tube's table and its interval records are taken from the plan, so a kernel does not
    // depend on the tube's curve.
    int32_t control1, control2, matrixStart, matrixEnd, rhsStart, rhsEnd;
};

template <class T, class U>
inline bool CSimSameArray(const T* a, const U* b, int32_t count, bool (*same)(const T&, const U&))
{
    for (int32_t i = 0; i < count; ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

// A count of 0 gives true without reading either array, which covers the one unused entry that an
// empty shape array holds.
inline bool CSimSameInts(const int32_t* a, const int32_t* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

/** The parts of a plan that every shape fixes: sizes, indices, right side and inductors. */
template <class S>
bool CSimMatchesCommon(const CSimPlan* plan)
{
    // The sizes are compared before any array is read, because the loops below run to the shape's
    // counts and would run past a shorter array of the plan.
    if (plan->n != S::n || plan->m != S::m || plan->inputIndex != S::inputIndex || plan->outputIndex != S::outputIndex
        || plan->rhsOpCount != S::rhsOpCount || plan->setOpCount != S::setOpCount
        || plan->inductorCount != S::inductorCount)
        return false;
    if (!CSimSameInts(plan->unknownVector, S::unknownVector, S::n) || !CSimSameInts(plan->setOps, S::setOps, S::setOpCount))
        return false;
    for (int32_t k = 0; k < S::rhsOpCount; ++k)
    {
        const CSimRhsOp& o = plan->rhsOps[k];
        const CSimShapeRhsOp& t = S::rhsOps[k];
        if (o.row != t.row || o.a != t.a || o.b != t.b || o.set != t.set)
            return false;
    }
    for (int32_t k = 0; k < S::inductorCount; ++k)
    {
        const CSimInductorOp& o = plan->inductors[k];
        const CSimShapeInductor& t = S::inductors[k];
        if (o.slot != t.slot || o.node1 != t.node1 || o.node2 != t.node2)
            return false;
    }
    return true;
}

template <class S>
bool CSimMatchesLinear(const CSimPlan* plan)
{
    // The order of these tests matters. Once the start arrays agree, their last entry, at index n,
    // is the number of column entries on both sides, so the column arrays can be compared over
    // that length.
    return plan->linearReady != 0 && CSimMatchesCommon<S>(plan) && CSimSameInts(plan->lStart, S::lStart, S::n + 1)
           && CSimSameInts(plan->uStart, S::uStart, S::n + 1)
           && CSimSameInts(plan->lColumn, S::lColumn, S::lStart[S::n])
           && CSimSameInts(plan->uColumn, S::uColumn, S::uStart[S::n]);
}

/** The plan-wide part of a Newton shape: sizes, right side, tube stamps, row magnitudes. */
template <class S>
bool CSimMatchesNewtonPlan(const CSimPlan* plan)
{
    if (!CSimMatchesCommon<S>(plan) || plan->tubeCount != S::tubeCount || plan->bigOpCount != S::bigOpCount)
        return false;
    for (int32_t t = 0; t < S::tubeCount; ++t)
    {
        const CSimTubeOp& o = plan->tubes[t];
        const CSimShapeTube& s = S::tubes[t];
        if (o.control1 != s.control1 || o.control2 != s.control2 || o.matrixStart != s.matrixStart
            || o.matrixEnd != s.matrixEnd || o.rhsStart != s.rhsStart || o.rhsEnd != s.rhsEnd)
            return false;
    }
    // The lists are laid out tube after tube, so the end of the last tube is the length of the
    // whole list. The loop above has already shown that the plan's ends are the same, and a shape
    // without tubes gives 0.
    const int32_t matrixOps = S::tubeCount > 0 ? S::tubes[S::tubeCount - 1].matrixEnd : 0;
    const int32_t rhsOps = S::tubeCount > 0 ? S::tubes[S::tubeCount - 1].rhsEnd : 0;
    for (int32_t k = 0; k < matrixOps; ++k)
        if (plan->tubeMatrix[k].position != S::tubeMatrix[k].position
            || plan->tubeMatrix[k].negative != S::tubeMatrix[k].negative)
            return false;
    for (int32_t k = 0; k < rhsOps; ++k)
        if (plan->tubeRhs[k].row != S::tubeRhs[k].row || plan->tubeRhs[k].vectorIndex != S::tubeRhs[k].vectorIndex
            || plan->tubeRhs[k].negative != S::tubeRhs[k].negative)
            return false;
    const int32_t bigPositions = S::bigOpCount > 0 ? S::bigOps[S::bigOpCount - 1].end : 0;
    for (int32_t k = 0; k < S::bigOpCount; ++k)
        if (plan->bigOps[k].row != S::bigOps[k].row || plan->bigOps[k].start != S::bigOps[k].start
            || plan->bigOps[k].end != S::bigOps[k].end)
            return false;
    return CSimSameInts(plan->bigPositions, S::bigPositions, bigPositions);
}

template <class S>
bool CSimMatchesNewton(const CSimPlan* plan, const CSimNewtonProgram* prog)
{
    // The plan is checked first because a program's positions refer to the matrix of that plan. A
    // program that is not valid is rejected before its arrays are read.
    if (!CSimMatchesNewtonPlan<S>(plan) || prog->valid == 0 || prog->dynamicCount != S::dynamicCount
        || prog->columnCount != S::columnCount || prog->checkedCount != S::checkedCount)
        return false;
    if (!CSimSameInts(prog->dynamicPositions, S::dynamicPositions, S::dynamicCount)
        || !CSimSameInts(prog->checkedValues, S::checkedValues, S::checkedCount)
        || !CSimSameInts(prog->permutation, S::permutation, S::n) || !CSimSameInts(prog->fStart, S::fStart, S::n + 1)
        || !CSimSameInts(prog->bStart, S::bStart, S::n + 1)
        || !CSimSameInts(prog->fPosition, S::fPosition, S::fStart[S::n])
        || !CSimSameInts(prog->fColumn, S::fColumn, S::fStart[S::n])
        || !CSimSameInts(prog->bPosition, S::bPosition, S::bStart[S::n])
        || !CSimSameInts(prog->bColumn, S::bColumn, S::bStart[S::n]))
        return false;
    // Each total ends up as the end of the last column's range, so these loops also depend on
    // columns that store their entries one after another. With no columns the totals stay 0 and
    // nothing further is compared.
    int32_t entries = 0, candidates = 0, scales = 0;
    for (int32_t c = 0; c < S::columnCount; ++c)
    {
        const CSimLuColumn& o = prog->columns[c];
        const CSimLuColumn& s = S::columns[c];
        if (o.entryStart != s.entryStart || o.entryEnd != s.entryEnd || o.candidateStart != s.candidateStart
            || o.candidateEnd != s.candidateEnd || o.pivotValue != s.pivotValue || o.pivotRow != s.pivotRow
            || o.recipSlot != s.recipSlot || o.recipFrom != s.recipFrom || o.scaleStart != s.scaleStart
            || o.scaleEnd != s.scaleEnd)
            return false;
        entries = s.entryEnd;
        candidates = s.candidateEnd;
        scales = s.scaleEnd;
    }
    const int32_t terms = entries > 0 ? S::luEntries[entries - 1].termEnd : 0;
    for (int32_t e = 0; e < entries; ++e)
        if (prog->luEntries[e].position != S::luEntries[e].position
            || prog->luEntries[e].termStart != S::luEntries[e].termStart
            || prog->luEntries[e].termEnd != S::luEntries[e].termEnd)
            return false;
    for (int32_t k = 0; k < candidates; ++k)
        if (prog->luCandidates[k].value != S::luCandidates[k].value || prog->luCandidates[k].row != S::luCandidates[k].row)
            return false;
    return CSimSameInts(prog->luTermA, S::luTermA, terms) && CSimSameInts(prog->luTermB, S::luTermB, terms)
           && CSimSameInts(prog->luScale, S::luScale, scales);
}

// ---- Compiled linear kernel -----------------------------------------------------

/** CSimPlan's linear run (CSimPlan.cpp) with the indices of shape S. The
    right side and the solution live in locals; the plan's vectors are used
    only to hand a sample to the element-by-element path. */
template <class S, int L>
void CSimCompiledLinearRun(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                           double* const* out, int32_t count)
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    constexpr int allLanes = (1 << L) - 1;
    double* w = plan->work;
    const CSimRhsOp* ops = plan->rhsOps;
    const double* lv = plan->lValue2;
    const double* uv = plan->uValue2;
    const double* dv = plan->inverseDiagonal2;
    O::LoadState(plan, sim, channels);
    const V zero = LN::Splat(0.0);
    for (int32_t s = 0; s < count; ++s)
    {
        // The inputs of all lanes are read before any output of this sample is written below, so a
        // channel may use the same buffer for input and output.
        for (int32_t l = 0; l < L; ++l)
            w[(size_t) S::inputIndex * L + l] = in[channels[l]][s];
        // Rows start at zero because adding operations read their row before they write it. The
        // unrolled calls keep the order of the list, so a setting operation still replaces what
        // came before it.
        V b[S::n];
        CSimUnroll<0, S::n>([&](auto i) { b[i] = zero; });
        CSimUnroll<0, S::rhsOpCount>([&](auto k) {
            constexpr CSimShapeRhsOp op = S::rhsOps[k];
            if constexpr (op.set != 0)
                b[op.row] = O::Ld(w, op.a);
            else
                b[op.row] = b[op.row] + LN::Splat(ops[k].c) * (O::Ld(w, op.a) - O::Ld(w, op.b));
        });
        // A lane whose setting operation copies a negative zero is marked for the reference path.
        // The mask collects these lanes along with those that fail the finiteness test after the
        // solve.
        int bad = 0;
        CSimUnroll<0, S::setOpCount>([&](auto k) { bad |= LN::NegativeZero(O::Ld(w, S::rhsOps[S::setOps[k]].a)); });
        // Forward substitution through the lower factor. There is no division because its diagonal
        // is taken as 1, and row i reads rows of b that are already solved, so b can be
        // overwritten in place.
        CSimUnroll<0, S::n>([&](auto i) {
            V y = b[i];
            CSimUnroll<S::lStart[i], S::lStart[i + 1]>([&](auto t) { y = y - O::Pair(lv, t) * b[S::lColumn[t]]; });
            b[i] = y;
        });
        // A finite number times zero is zero, but infinity or NaN times zero is NaN, and NaN
        // survives every later addition. One comparison with zero after the loop thus tests all
        // unknowns of a lane at once. This needs strict floating-point rules; a compiler allowed
        // to fold x * 0 to 0 would remove the test.
        V finite = zero;
        CSimUnrollDown<0, S::n>([&](auto i) {
            V x = b[i];
            CSimUnroll<S::uStart[i], S::uStart[i + 1]>([&](auto t) { x = x - O::Pair(uv, t) * b[S::uColumn[t]]; });
            x = x * O::Pair(dv, i);
            b[i] = x;
            finite = finite + x * zero;
        });
        bad |= allLanes & ~LN::EqualZero(finite);
        if (bad != 0)
        {
            // Both lanes are written out, the marked ones are replaced, and everything is loaded
            // again, so a good lane keeps its own result unchanged.
            CSimUnroll<0, S::n>([&](auto i) { O::St(plan->rhs, i, b[i]); });
            for (int32_t l = 0; l < L; ++l)
            {
                if ((bad & (1 << l)) == 0)
                    continue;
                // The work vector still holds the state from before this solution, plus the new
                // input, since the solution is stored further down. The reference therefore starts
                // from the same point as the kernel did, and leaves its answer in sim->rhs.
                O::StoreLane(plan, sim, l, channels[l], true);
                CSimReferenceLinearSample(sim, channels[l]);
                for (int32_t i = 0; i < S::n; ++i)
                    plan->rhs[(size_t) i * L + l] = sim->rhs[i];
            }
            CSimUnroll<0, S::n>([&](auto i) { b[i] = O::Ld(plan->rhs, i); });
        }
        // Unknown k of the solver is not entry k of the state; unknownVector gives its place. The
        // output, the inductors and the next sample all read the work vector, so this has to come
        // before them.
        CSimUnroll<0, S::n>([&](auto k) { O::St(w, S::unknownVector[k], b[k]); });
        for (int32_t l = 0; l < L; ++l)
            out[channels[l]][s] = w[(size_t) S::outputIndex * L + l];
        CSimUnroll<0, S::inductorCount>([&](auto k) {
            constexpr CSimShapeInductor op = S::inductors[k];
            O::St(w, op.slot,
                  O::Ld(w, S::m + op.slot)
                      + (O::Ld(w, op.node1) - O::Ld(w, op.node2)) / LN::Splat(plan->inductors[k].denominator));
        });
        // Comes after the inductors, whose update above still needs the previous sample's value at
        // m + slot.
        CSimUnroll<0, S::m>([&](auto i) { O::St(w, S::m + i, O::Ld(w, i)); });
    }
    for (int32_t l = 0; l < L; ++l)
        O::StoreLane(plan, sim, l, channels[l], true);
}

// ---- Compiled Newton iteration ----------------------------------------------------

/** Slots that a Newton program computes per iteration (its varying positions
    and its varying reciprocals); all others hold constants. */
template <class S>
constexpr bool CSimVaryingSlot(int32_t slot)
{
    // Evaluated by the compiler for each slot that is read. A reciprocal counts as varying when
    // recipFrom names the slot it is computed from; a negative recipFrom means it is a constant of
    // the program's matrix.
    for (int32_t k = 0; k < S::dynamicCount; ++k)
        if (S::dynamicPositions[k] == slot)
            return true;
    for (int32_t c = 0; c < S::columnCount; ++c)
        if (S::columns[c].recipFrom >= 0 && S::columns[c].recipSlot == slot)
            return true;
    return false;
}

template <class S>
constexpr int32_t CSimSlotCount()
{
    // The n * n matrix positions come first, and reciprocals and pivots may use slots beyond them.
    // With n = 3 and a recipSlot of 11, the nine positions grow to 12 slots. A pivotValue of -1
    // adds nothing.
    int32_t count = S::n * S::n;
    for (int32_t c = 0; c < S::columnCount; ++c)
    {
        const CSimLuColumn& col = S::columns[c];
        if (col.recipSlot + 1 > count)
            count = col.recipSlot + 1;
        if (col.pivotValue + 1 > count)
            count = col.pivotValue + 1;
    }
    return count;
}

/** One Newton iteration of CSimPlan (Iterate in CSimPlan.cpp) with the indices
    of shape S: the lanes whose result it vouches for. Varying values live
    in locals, constants are read from the program's working matrix, and only
    the solution is stored. */
template <class S, int L>
int CSimCompiledIterate(CSimPlan* plan, const CSimNewtonProgram* prog, double* big)
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    constexpr int allLanes = (1 << L) - 1;
    constexpr int32_t slots = CSimSlotCount<S>();
    // The matrix has one layout for each lane count, with each constant stored once or twice, so
    // that Ld can read a slot without a splat.
    const double* a = L == 1 ? prog->matrix1 : prog->matrix2;
    const double* w = plan->work;
    const double* tmpl = prog->templateValues;
    const V zero = LN::Splat(0.0);
    V var[slots];
    // Picks the source of a slot at compile time. Entries of var for constant slots are left
    // unset, so every read of a slot that might be constant has to go through here; direct reads
    // of var are for slots that the shape lists as varying.
    auto get = [&](auto slot) -> V {
        if constexpr (CSimVaryingSlot<S>(decltype(slot)::value))
            return var[slot];
        else
            return O::Ld(a, slot);
    };
    // Each iteration starts again from the template values, because elimination overwrites these
    // positions. A position stamped by a tube below must be among them, or its sum would begin
    // with an unset value.
    CSimUnroll<0, S::dynamicCount>([&](auto k) {
        constexpr int32_t p = S::dynamicPositions[k];
        var[p] = LN::Splat(tmpl[p]);
    });
    V rw[S::n];
    // The right side is copied for the same reason: rhsCopy belongs to the whole sample and is
    // read again by the next iteration.
    CSimUnroll<0, S::n>([&](auto i) { rw[i] = O::Ld(plan->rhsCopy, i); });
    CSimUnroll<0, S::tubeCount>([&](auto t) CSIM_LAMBDA_INLINE {
        constexpr CSimShapeTube tube = S::tubes[t];
        const V vc = O::Ld(w, tube.control1) - O::Ld(w, tube.control2);
        V value, slope;
        O::Lookup(plan->tubes[t].table, plan->tubes[t].intervals, vc, &value, &slope);
        // The tube is replaced by its tangent at vc: current = slope * v + ieq. With a value of 2,
        // a slope of 0.5 and vc = 3, ieq is 0.5, and the line gives 2 again at v = 3.
        const V ieq = value - slope * vc;
        CSimUnroll<tube.matrixStart, tube.matrixEnd>([&](auto k) {
            constexpr CSimTubeMatrixOp op = S::tubeMatrix[k];
            if constexpr (op.negative != 0)
                var[op.position] = var[op.position] - slope;
            else
                var[op.position] = var[op.position] + slope;
        });
        // An operation with a vectorIndex of 0 or more brings slope times a value from the work
        // vector to the right side, while -1 brings the constant part of the tangent.
        CSimUnroll<tube.rhsStart, tube.rhsEnd>([&](auto k) {
            constexpr CSimTubeRhsOp op = S::tubeRhs[k];
            V term;
            if constexpr (op.vectorIndex >= 0)
                term = slope * O::Ld(w, op.vectorIndex);
            else
                term = ieq;
            if constexpr (op.negative != 0)
                rw[op.row] = rw[op.row] - term;
            else
                rw[op.row] = rw[op.row] + term;
        });
    });

    int ok = allLanes;
    V finite = zero;
    // Finds the largest magnitude in each listed row: bigConstant covers the fixed entries and the
    // loop adds the varying ones. This must come before the elimination, which changes those
    // entries. A row whose largest magnitude is not above zero clears the lane's bit. Rows that
    // are not listed keep the value already in big.
    CSimUnroll<0, S::bigOpCount>([&](auto k) {
        constexpr CSimBigOp op = S::bigOps[k];
        V bb = LN::Splat(plan->bigConstant[op.row]);
        CSimUnroll<op.start, op.end>([&](auto q) { bb = LN::Max(bb, LN::Abs(var[S::bigPositions[q]])); });
        O::St(big, op.row, bb);
        ok &= LN::Greater(bb, zero);
        finite = finite + bb * zero;
    });

    const V floor = LN::Splat(csimPivotFloor), threshold = LN::Splat(csimPivotThreshold);
    const V tiny = LN::Splat(2.2250738585072014e-308);
    // Factors the matrix column by column in a pivot order fixed in advance, and checks on the way
    // that the order still suits the present numbers. Entries are reduced first, then the pivot is
    // tested, then the reciprocal is formed and the column scaled; later columns use the scaled
    // values as their terms.
    CSimUnroll<0, S::columnCount>([&](auto c) {
        constexpr CSimLuColumn col = S::columns[c];
        CSimUnroll<col.entryStart, col.entryEnd>([&](auto e) {
            constexpr CSimLuEntry entry = S::luEntries[e];
            V s = var[entry.position];
            CSimUnroll<entry.termStart, entry.termEnd>([&](auto t) {
                s = s - get(std::integral_constant<int32_t, S::luTermA[t]> {})
                            * get(std::integral_constant<int32_t, S::luTermB[t]> {});
            });
            var[entry.position] = s;
        });
        if constexpr (col.pivotValue >= 0)
        {
            // The pivot must win against each candidate row when both are measured relative to
            // their row's largest magnitude. The comparison is multiplied out to avoid divisions:
            // for a pivot of 2 in a row with maximum 4 and a rival of 1 in a row with maximum 8,
            // it compares 16 with 4 * csimPivotThreshold. Products at or below tiny, the smallest
            // normal double, also fail, since underflow has cost them precision.
            const V sp = LN::Abs(get(std::integral_constant<int32_t, col.pivotValue> {}));
            const V bp = O::Ld(big, col.pivotRow);
            ok &= LN::Greater(sp, bp * floor);
            CSimUnroll<col.candidateStart, col.candidateEnd>([&](auto k) {
                constexpr CSimLuCandidate cand = S::luCandidates[k];
                const V product = sp * O::Ld(big, cand.row);
                const V rival = LN::Abs(get(std::integral_constant<int32_t, cand.value> {})) * bp * threshold;
                ok &= LN::Greater(product, LN::Max(rival, tiny));
            });
        }
        if constexpr (col.recipFrom >= 0)
            var[col.recipSlot] = LN::Splat(1.0) / var[col.recipFrom];
        if constexpr (col.scaleStart < col.scaleEnd)
        {
            const V r = get(std::integral_constant<int32_t, col.recipSlot> {});
            CSimUnroll<col.scaleStart, col.scaleEnd>([&](auto k) {
                constexpr int32_t p = S::luScale[k];
                var[p] = var[p] * r;
            });
        }
    });
    // Puts selected factor entries through the same finiteness sum, so an overflow there is
    // noticed even if it does not reach the solution.
    CSimUnroll<0, S::checkedCount>([&](auto k) { finite = finite + var[S::checkedValues[k]] * zero; });

    V x[S::n];
    // The right side was built in the original row order, so the row exchanges are applied here,
    // as each value is first read. The rest is forward substitution and then back substitution,
    // with a multiplication by the stored reciprocal in place of a division.
    CSimUnroll<0, S::n>([&](auto i) {
        V y = rw[S::permutation[i]];
        CSimUnroll<S::fStart[i], S::fStart[i + 1]>(
            [&](auto t) { y = y - get(std::integral_constant<int32_t, S::fPosition[t]> {}) * x[S::fColumn[t]]; });
        x[i] = y;
    });
    CSimUnrollDown<0, S::n>([&](auto i) {
        V s = x[i];
        CSimUnroll<S::bStart[i], S::bStart[i + 1]>(
            [&](auto t) { s = s - get(std::integral_constant<int32_t, S::bPosition[t]> {}) * x[S::bColumn[t]]; });
        s = s * get(std::integral_constant<int32_t, S::columns[i].recipSlot> {});
        x[i] = s;
        finite = finite + s * zero;
    });
    // Every lane is stored, including those that failed a check, so a caller may use just the
    // lanes set in the returned mask.
    CSimUnroll<0, S::n>([&](auto i) { O::St(plan->solution, i, x[i]); });
    return ok & LN::EqualZero(finite);
}

// ---- Newton run ------------------------------------------------------------------

/** Sizes and indices of the sample-level Newton code: read from the plan... */
struct CSimVariableShape
{
    static constexpr bool fixed = false;
};

/** ...or fixed at compile time by a shape. */
template <class S>
struct CSimFixedShape
{
    static constexpr bool fixed = true;
    using Shape = S;
};

/** f(i) for i in [0, count): unrolled over a fixed shape's count N, a loop otherwise. */
template <class P, int32_t N, class F>
inline void CSimEach(int32_t count, F&& f)
{
    // A fixed shape ignores count and a variable one ignores N, so the two must be equal whenever
    // a shape is used. The callback receives a compile-time constant in the first case and a plain
    // int32_t in the second, and so has to be generic.
    if constexpr (P::fixed)
        CSimUnroll<0, N>(f);
    else
        for (int32_t i = 0; i < count; ++i)
            f(i);
}

template <class P>
struct CSimShapeOf
{
    // The sizes a fixed shape provides; a variable one takes them from the plan.
    static constexpr int32_t n = 0, m = 0, rhsOpCount = 0, inductorCount = 0;
};

template <class S>
struct CSimShapeOf<CSimFixedShape<S>>
{
    static constexpr int32_t n = S::n, m = S::m, rhsOpCount = S::rhsOpCount, inductorCount = S::inductorCount;
};

// ---- Starting points -------------------------------------------------------------

/** A channel's older solutions into lane l of plan->past, when its state
    still continues the run that stored them; how many are valid. */
template <int L>
int32_t CSimLoadPast(CSimPlan* plan, const CSim* sim, int32_t channel, int32_t lane, double* weights)
{
    // Each channel below 8 owns five blocks of n values: the last solution, three older ones and
    // the weights. With n = 3, channel 2 starts at entry 30. A higher channel has no block; its
    // pointer goes to the first one just to stay in range, and its count of 0 keeps it from being
    // read.
    const int32_t n = plan->n;
    const double* stored = plan->pastSolutions + (size_t) (channel < 8 ? channel : 0) * 5 * n;
    int32_t count = 0;
    if (channel < 8)
    {
        count = plan->pastCount[channel];
        plan->pastCount[channel] = 0; // valid again only once this run ends normally
    }
    // Bits are compared, not values, so even a change from 0.0 to -0.0 drops the history. A state
    // that was reset or edited between runs is thus not extrapolated from solutions that do not
    // belong to it.
    for (int32_t i = 0; i < n && count > 0; ++i)
        if (std::memcmp(&stored[i], &sim->state[channel][plan->unknownVector[i]], sizeof(double)) != 0)
            count = 0;
    // Without a usable history the solutions become 0 and the weights 1. The prediction still
    // computes with these numbers, and the lane's count keeps them from being chosen.
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t k = 0; k < 3; ++k)
            plan->past[((size_t) k * n + i) * L + lane] = count > 0 ? stored[(size_t) (k + 1) * n + i] : 0.0;
        weights[(size_t) i * L + lane] = count > 0 ? stored[(size_t) 4 * n + i] : 1.0;
    }
    return count;
}

/** Lane l's older solutions back to its channel, with its last solution (the
    lane's state, which goes back to the channel after the run) to recognise
    the state by. */
template <int L>
void CSimStorePast(CSimPlan* plan, int32_t channel, int32_t lane, int32_t count, const double* weights)
{
    const int32_t n = plan->n;
    if (channel >= 8)
        return;
    double* stored = plan->pastSolutions + (size_t) channel * 5 * n;
    for (int32_t i = 0; i < n; ++i)
    {
        // The current solution is taken from the work vector, so this has to be called after the
        // last sample, while the vector still holds that lane's final state.
        stored[i] = plan->work[(size_t) plan->unknownVector[i] * L + lane];
        for (int32_t k = 0; k < 3; ++k)
            stored[(size_t) (k + 1) * n + i] = plan->past[((size_t) k * n + i) * L + lane];
        stored[(size_t) 4 * n + i] = weights[(size_t) i * L + lane];
    }
    plan->pastCount[channel] = count;
}

/** The limited tubes' control voltages at the point in the work vector. */
template <int L>
CSIM_INLINE void CSimControlVoltages(const CSimPlan* plan, typename Lanes<L>::V* voltages)
{
    using O = CSimLaneOps<L>;
    // The caller provides room for csimMaxLimits voltages, so limitCount must not exceed that.
    for (int32_t t = 0; t < plan->limitCount; ++t)
        voltages[t] = O::Ld(plan->work, plan->limits[t].control1) - O::Ld(plan->work, plan->limits[t].control2);
}

/** Takes the limited tubes' control voltages in the lanes of mask at most
    csimConductionStep beyond the larger of their threshold and from (their
    voltages at the previous linearisation point), moving one control node. */
template <int L>
CSIM_INLINE void CSimLimitControls(CSimPlan* plan, const typename Lanes<L>::V* from, int mask)
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    double* w = plan->work;
    // Voltages are read afresh for each tube, so if two tubes share a node, the later one sees the
    // move made for the earlier one. The order of the limits therefore affects the result.
    for (int32_t t = 0; t < plan->limitCount; ++t)
    {
        const CSimTubeLimit& limit = plan->limits[t];
        const V vn = O::Ld(w, limit.control1) - O::Ld(w, limit.control2);
        // Only a rise beyond this bound is cut; a fall, or any voltage below the bound, passes
        // unchanged. With a threshold of -2 and a previous voltage of -5, the bound is -2 +
        // csimConductionStep, so a tube can reach conduction in one step but not go far into it.
        const V reach = LN::Max(from[t], LN::Splat(limit.threshold)) + LN::Splat(csimConductionStep);
        const int over = LN::Greater(vn, reach) & mask;
        if (over == 0)
            continue;
        // Either way, control1 - control2 equals reach afterwards: the first node is raised to the
        // second plus reach, or the second is set to the first minus reach.
        const V moved = limit.moved == limit.control1 ? O::Ld(w, limit.control2) + reach
                                                      : O::Ld(w, limit.control1) - reach;
        O::St(w, limit.moved, LN::Select(over, moved, O::Ld(w, limit.moved)));
    }
}

// ---- Newton run ------------------------------------------------------------------

/** The Newton run of CSimPlan::ProcessNewton for one group of L channels (see
    CSimNewtonRunFn), with its sample-level loops over shape P. */
template <class P, int L>
int32_t CSimNewtonRun(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                      double* const* out, int32_t count, CSimLaneStats* stats, int32_t* stop)
{
    using O = CSimLaneOps<L>;
    using LN = Lanes<L>;
    using V = typename LN::V;
    using Z = CSimShapeOf<P>;
    constexpr int allLanes = (1 << L) - 1;
    const int32_t n = plan->n;
    const int32_t m = plan->m;
    const int32_t* unknownVector = plan->unknownVector;
    auto vectorOf = [&](auto k) -> int32_t {
        if constexpr (P::fixed)
            return P::Shape::unknownVector[k];
        else
            return unknownVector[k];
    };
    double* w = plan->work;
    double* big = L == 1 ? plan->bigs1 : plan->bigs2;
    // Keeps the second channel's state from before the run. Lane 0 can end the whole call early,
    // and lane 1 has then been advanced only part of the way.
    if (L == 2)
    {
        for (int32_t i = 0; i < m; ++i)
        {
            plan->snapshot[i] = sim->state[channels[L - 1]][i];
            plan->snapshot[m + i] = sim->previousState[channels[L - 1]][i];
        }
    }
    O::LoadState(plan, sim, channels);
    int32_t program[L];
    // A negative index means that there is no program for the channel. Its first iteration then
    // goes to the reference, which may supply one.
    for (int32_t l = 0; l < L; ++l)
        program[l] = CSimUsableProgram(plan, channels[l]);
    const V tolerance = LN::Splat(sim->absoluteTolerance);
    const V sumTolerance = LN::Splat(sim->sumTolerance);
    const V one = LN::Splat(1.0);
    const V zero = LN::Splat(0.0);
    int live = allLanes;
    int32_t status = csimOk;
    const int32_t inputIndex = plan->inputIndex, outputIndex = plan->outputIndex;

    // Starting points: each lane's older solutions (past[k n + i] is the
    // solution k + 2 samples back) and the weights that make their changes
    // relative (the reciprocals of the convergence test at the end of the
    // previous sample).
    const bool predict = sim->predictStart != 0;
    double* past = plan->past;
    double* weights = plan->previousInverse;
    int32_t pastCount[L];
    for (int32_t l = 0; l < L; ++l)
    {
        // Loading also clears the stored count, and a run without prediction clears it directly.
        // Either way, history from before this run cannot be taken up later unless the end of this
        // run stores it again.
        pastCount[l] = predict ? CSimLoadPast<L>(plan, sim, channels[l], l, weights) : 0;
        if (!predict && channels[l] < 8)
            plan->pastCount[channels[l]] = 0;
    }
    V controls[csimMaxLimits];
    // Zero also switches off the voltage limiting inside the Newton loop, which thus takes place
    // only in runs with prediction.
    const int32_t limits = predict ? plan->limitCount : 0;
    // 1 / p for the convergence test, or 1 where it compares absolutely.
    auto setPrevious = [&](auto i, V p) {
        // For p = 4, above the tolerance, the weight is 0.25, so a change of 0.1 counts as 0.025.
        // A value smaller than the tolerance gets weight 1; its reciprocal is still computed but
        // not selected, so p = 0 does no harm.
        O::St(plan->previousIterate, i, p);
        O::St(plan->previousInverse, i, LN::LessSelect(LN::Abs(p), tolerance, one, one / p));
    };

    // One iteration of the lanes in active, each with its channel's program:
    // one pass when they share it, else one pass per lane.
    auto run = [&](int32_t p) -> int {
        const CSimNewtonProgram* prog = &plan->programs[p];
        const CSimIterateFn compiled = L == 1 ? prog->iterate1 : prog->iterate2;
        if (compiled != nullptr)
            return compiled(plan, prog, big);
        return L == 1 ? CSimInterpretIterate1(plan, prog, big) : CSimInterpretIterate2(plan, prog, big);
    };
    auto iterateLanes = [&](int active) -> int {
        const int32_t p0 = program[0], p1 = program[L - 1];
        // One pass is enough if the lanes share a program or just one of them is active; it then
        // uses the program of an active lane. The result may have bits set for inactive lanes,
        // which the caller masks out.
        if (L == 1 || p0 == p1 || (active & 2) == 0 || (active & 1) == 0)
        {
            const int32_t p = (active & 1) != 0 ? p0 : p1;
            return p >= 0 ? run(p) : 0;
        }
        // Each pass computes both lanes and overwrites plan->solution, but its result holds for
        // just the lane that owns the program. Lane 0 is therefore set aside before the second
        // pass and put back after it.
        int ok = 0;
        if (p0 >= 0)
        {
            ok |= run(p0) & 1;
            for (int32_t i = 0; i < n; ++i)
                plan->laneSolution[i] = plan->solution[(size_t) i * L];
        }
        if (p1 >= 0)
            ok |= run(p1) & 2;
        if (p0 >= 0)
            for (int32_t i = 0; i < n; ++i)
                plan->solution[(size_t) i * L] = plan->laneSolution[i];
        return ok;
    };

    for (int32_t s = 0; s < count && live != 0; ++s)
    {
        for (int32_t l = 0; l < L; ++l)
            if ((live & (1 << l)) != 0)
                w[(size_t) inputIndex * L + l] = in[channels[l]][s];
        if (predict)
        {
            // The previous solution, or its linear or quadratic extrapolation:
            // whichever would have predicted the previous sample best.
            V hold = zero, linear = zero, quadratic = zero;
            CSimEach<P, Z::n>(n, [&](auto i) {
                const V x1 = O::Ld(w, vectorOf(i)), x2 = O::Ld(past, i), x3 = O::Ld(past, n + i);
                const V x4 = O::Ld(past, 2 * n + i), r = O::Ld(weights, i);
                // At this point the work vector still holds the last solution, x1. d0, d1 and d2
                // are its weighted distances from x2, from the line through x2 and x3, and from
                // the parabola through x2, x3 and x4. For 16, 9, 4, 1 with weight 1 they are 7, 2
                // and 0, so the quadratic wins, and the guess below is 16 + 7 + (7 - 5) = 25.
                const V d0 = (x1 - x2) * r, d1 = d0 - (x2 - x3) * r, d2 = d1 - ((x2 - x3) - (x3 - x4)) * r;
                hold = hold + d0 * d0;
                linear = linear + d1 * d1;
                quadratic = quadratic + d2 * d2;
            });
            int useLinear = LN::Less(linear, hold);
            int useQuadratic = LN::Less(quadratic, hold) & LN::Less(quadratic, linear);
            // The linear rule needs two older solutions and the quadratic one three. With fewer,
            // the unused entries hold placeholder values, and a low error computed from them must
            // not decide.
            for (int32_t l = 0; l < L; ++l)
            {
                if (pastCount[l] < 2)
                    useLinear &= ~(1 << l);
                if (pastCount[l] < 3)
                    useQuadratic &= ~(1 << l);
            }
            useLinear &= ~useQuadratic & live;
            useQuadratic &= live;
            if ((useLinear | useQuadratic) != 0)
            {
                // Has to be read before the guess replaces the solution, because the limiter below
                // measures the tubes' rise from these voltages.
                CSimControlVoltages<L>(plan, controls);
                CSimEach<P, Z::n>(n, [&](auto i) {
                    const int32_t vi = vectorOf(i);
                    const V x1 = O::Ld(w, vi), x2 = O::Ld(past, i), x3 = O::Ld(past, n + i);
                    const V step = x1 - x2;
                    const V guess = LN::Select(useQuadratic, x1 + step + (step - (x2 - x3)), x1 + step);
                    O::St(w, vi, LN::Select(useLinear | useQuadratic, guess, x1));
                });
                CSimLimitControls<L>(plan, controls, useLinear | useQuadratic);
            }
            // The older solutions move back by one; the solution before this
            // sample is the nearest of them.
            CSimEach<P, Z::n>(n, [&](auto i) {
                // The oldest entry is overwritten first; the other way round, one solution would
                // be copied into all three places. The newest comes from the previous state at m +
                // vi, because the work vector may already hold the guess at vi.
                const int32_t vi = vectorOf(i);
                O::St(past, 2 * n + i, O::Ld(past, n + i));
                O::St(past, n + i, O::Ld(past, i));
                O::St(past, i, O::Ld(w, m + vi));
            });
            for (int32_t l = 0; l < L; ++l)
                if ((live & (1 << l)) != 0 && pastCount[l] < 3)
                    ++pastCount[l];
        }
        // Must follow the prediction: it replaces the weights that the error sums above read from
        // the previous sample.
        CSimEach<P, Z::n>(n, [&](auto k) { setPrevious(k, O::Ld(w, vectorOf(k))); });
        // The right side is built once for each sample and stays fixed during the iterations,
        // which work on their own copies. It starts from the plan's constant part, because the
        // operations after it add to their rows.
        CSimEach<P, Z::n>(n, [&](auto i) { O::St(plan->rhsCopy, i, O::Pair(plan->constantRhs2, i)); });
        CSimEach<P, Z::rhsOpCount>(plan->rhsOpCount, [&](auto k) {
            const CSimRhsOp& op = plan->rhsOps[k];
            if constexpr (P::fixed)
            {
                constexpr CSimShapeRhsOp shape = P::Shape::rhsOps[k];
                O::St(plan->rhsCopy, shape.row,
                      O::Ld(plan->rhsCopy, shape.row) + LN::Splat(op.c) * (O::Ld(w, shape.a) - O::Ld(w, shape.b)));
            }
            else
                O::St(plan->rhsCopy, op.row,
                      O::Ld(plan->rhsCopy, op.row) + LN::Splat(op.c) * (O::Ld(w, op.a) - O::Ld(w, op.b)));
        });

        int active = live;
        for (int32_t k = 1;; ++k)
        {
            // These are the active lanes whose result the program did not vouch for, be it for a
            // weak pivot, a number that is not finite or the lack of a program.
            const int fallback = active & ~iterateLanes(active);
            if (fallback != 0)
                for (int32_t l = 0; l < L; ++l)
                {
                    if ((fallback & (1 << l)) == 0)
                        continue;
                    // Hands over the lane's present iterate and the sample's right side. The
                    // reference solves this one iteration and leaves the solution in sim->rhs,
                    // from where it takes the lane's place in plan->solution.
                    O::StoreLane(plan, sim, l, channels[l], false);
                    for (int32_t i = 0; i < n; ++i)
                        sim->rhs[i] = plan->rhsCopy[(size_t) i * L + l];
                    if (!CSimReferenceNewtonIteration(sim, channels[l]))
                    {
                        // Even the reference could not solve the lane, so it stops at sample s.
                        // For lane 0 the call returns at once, without keeping programs or
                        // history. If lane 1 stops, lane 0 runs on to the end, but the status
                        // still reports the failure.
                        stop[l] = s;
                        live &= ~(1 << l);
                        active &= ~(1 << l);
                        status = csimSingular;
                        if (l == 0)
                            return status;
                        continue;
                    }
                    for (int32_t i = 0; i < n; ++i)
                        plan->solution[(size_t) i * L + l] = sim->rhs[i];
                    // Follow the reference to its pivot order for the next iterations.
                    const int32_t learnt = CSimLearnProgram(plan, sim, channels[l]);
                    if (learnt >= 0)
                        program[l] = learnt;
                }
            if (active == 0)
                break;
            // Taken before the new solution is stored, since these are the voltages at which the
            // tubes were just linearised.
            if (limits > 0)
                CSimControlVoltages<L>(plan, controls);
            // The solution into the state, and the convergence test of each lane.
            V sum = zero;
            CSimEach<P, Z::n>(n, [&](auto i) {
                const V x = O::Ld(plan->solution, i);
                const int32_t vi = vectorOf(i);
                // A lane that has already converged must keep its solution while the other goes
                // on, so only active lanes are replaced.
                O::St(w, vi, active == allLanes ? x : LN::Select(active, x, O::Ld(w, vi)));
                const V d = (x - O::Ld(plan->previousIterate, i)) * O::Ld(plan->previousInverse, i);
                sum = sum + d * d;
            });
            // The sum of squared weighted changes is compared, not the largest change. A NaN sum
            // compares as false, so such a lane does not count as converged.
            const int converged = LN::Less(sum, sumTolerance) & active;
            int done = 0;
            for (int32_t l = 0; l < L; ++l)
            {
                if ((active & (1 << l)) == 0)
                    continue;
                CSimLaneStats& st = stats[l];
                if ((converged & (1 << l)) != 0)
                {
                    st.iterations = CSimAddCount(st.iterations, k);
                    if (st.largest < k)
                        st.largest = k;
                    done |= 1 << l;
                }
                else if (k > sim->iterationLimit)
                {
                    st.fails = CSimAddCount(st.fails, 1);
                    done |= 1 << l;
                }
            }
            // Finished lanes are removed before the limiter runs, so an accepted solution is not
            // altered afterwards.
            active &= ~done;
            if (active == 0)
                break;
            if (limits > 0)
                CSimLimitControls<L>(plan, controls, active);
            // Reads the work vector, not plan->solution, because the limiter may have moved a
            // node. The next change has to be measured from the point at which the tubes are
            // really linearised.
            CSimEach<P, Z::n>(n, [&](auto i) { setPrevious(i, O::Ld(w, vectorOf(i))); });
        }
        for (int32_t l = 0; l < L; ++l)
            if ((live & (1 << l)) != 0)
                stats[l].samples = CSimAddCount(stats[l].samples, 1);
        // The same update as UpdateInductors, unrolled for a fixed shape; it also has to come
        // before the copy to the previous state at the end of the sample. Stopped lanes are left
        // as they were.
        CSimEach<P, Z::inductorCount>(plan->inductorCount, [&](auto k) {
            const CSimInductorOp& op = plan->inductors[k];
            const V old = O::Ld(w, op.slot);
            const V next = O::Ld(w, m + op.slot) + (O::Ld(w, op.node1) - O::Ld(w, op.node2)) / LN::Splat(op.denominator);
            O::St(w, op.slot, live == allLanes ? next : LN::Select(live, next, old));
        });
        if ((live & 1) != 0)
            out[channels[0]][s] = w[(size_t) outputIndex * L];
        // The second lane's output is held back in plan->deferred, so nothing of it has reached
        // its channel's buffer if lane 0 ends the call early.
        if (L == 2 && (live & 2) != 0)
            plan->deferred[s] = w[(size_t) outputIndex * L + L - 1];
        CSimEach<P, Z::m>(m, [&](auto i) {
            O::St(w, m + i, live == allLanes ? O::Ld(w, i) : LN::Select(live, O::Ld(w, i), O::Ld(w, m + i)));
        });
    }
    // The final state is not written to sim here; it stays in plan->work, and the caller has to
    // store it. Of the histories, only those of lanes that ran to the end are kept, so a stopped
    // lane begins its next run without one.
    for (int32_t l = 0; l < L; ++l)
        CSimKeepProgram(plan, channels[l], program[l]);
    if (predict)
        for (int32_t l = 0; l < L; ++l)
            if ((live & (1 << l)) != 0)
                CSimStorePast<L>(plan, channels[l], l, pastCount[l], weights);
    return status;
}

// ---- Registry (CSimKernels.cpp) ---------------------------------------------------

struct CSimLinearKernel
{
    // Tests whether the plan has this kernel's shape. It has to return true before run1, for one
    // channel, or run2, for two channels together, may be used with that plan.
    bool (*matches)(const CSimPlan* plan);
    CSimLinearRunFn run1, run2;
};

struct CSimNewtonKernel
{
    // The shape is tested at two levels. matches covers plan and program, and is the condition for
    // iterate1 and iterate2, whose indices depend on the pivot order.
    bool (*matches)(const CSimPlan* plan, const CSimNewtonProgram* prog);
    CSimIterateFn iterate1, iterate2;
    // Covers the plan alone, which is enough for run1 and run2: their unrolled loops use sizes and
    // plan indices but no program positions. A run can therefore keep its compiled sample loop
    // while a lane changes to a program that has no compiled iteration.
    bool (*matchesPlan)(const CSimPlan* plan); // the sample-level part of the shape
    CSimNewtonRunFn run1, run2;
};

extern const CSimLinearKernel csimLinearKernels[];
extern const int32_t csimLinearKernelCount;
extern const CSimNewtonKernel csimNewtonKernels[];
extern const int32_t csimNewtonKernelCount;
