// The value-only preparation of a linear circuit: the structure a full
// preparation leaves is recorded, and a later preparation replays it with
// the new numbers (CSimRefresh.h).

#include "engine/circuit/CSimRefresh.h"

#include "engine/base/Alloc.h"
#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimPlan.h"
#include "engine/numerics/Matrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
bool Finite(double x)
{
    return x - x == 0.0;
}

// Products a sum of LuDecompose can take, over all its entries: sum over
// columns j and rows i of min(i, j).
size_t TermRoom(size_t n)
{
    size_t room = 0;
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i)
            room += i < j ? i : j;
    return room > 0 ? room : 1;
}

bool AllocateReplay(CSimLuReplay* r, size_t n)
{
    r->zeroMask = KaCallocArray<uint64_t>(n * n);
    r->stamped = KaCallocArray<int32_t>(n * n);
    r->rowEnd = KaCallocArray<int32_t>(n);
    r->pivots = KaCallocArray<int32_t>(n);
    r->sumStart = KaCallocArray<int32_t>(n + 1);
    r->sums = KaCallocArray<CSimLuSum>(n * n);
    r->termA = KaCallocArray<int32_t>(TermRoom(n));
    r->termB = KaCallocArray<int32_t>(TermRoom(n));
    r->candidateStart = KaCallocArray<int32_t>(n + 1);
    r->candidates = KaCallocArray<int32_t>(n * n);
    r->belowStart = KaCallocArray<int32_t>(n + 1);
    r->below = KaCallocArray<int32_t>(n * n);
    r->lowerStart = KaCallocArray<int32_t>(n + 1);
    r->lower = KaCallocArray<int32_t>(n * n);
    r->upperStart = KaCallocArray<int32_t>(n + 1);
    r->upper = KaCallocArray<int32_t>(n * n);
    return r->zeroMask != nullptr && r->stamped != nullptr && r->rowEnd != nullptr && r->pivots != nullptr
           && r->sumStart != nullptr && r->sums != nullptr && r->termA != nullptr && r->termB != nullptr
           && r->candidateStart != nullptr && r->candidates != nullptr && r->belowStart != nullptr
           && r->below != nullptr && r->lowerStart != nullptr && r->lower != nullptr && r->upperStart != nullptr
           && r->upper != nullptr;
}

void FreeReplay(CSimLuReplay* r)
{
    void* blocks[] = { r->zeroMask,   r->stamped,    r->rowEnd,     r->pivots,     r->sumStart,
                       r->sums,       r->termA,      r->termB,      r->candidateStart, r->candidates,
                       r->belowStart, r->below,      r->lowerStart, r->lower,      r->upperStart,
                       r->upper };
    for (void* block : blocks)
        KaFree(block);
}

uint64_t Bits(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

bool SamePattern(const CSimLuReplay* a, const CSimLuReplay* b, int32_t n)
{
    return std::memcmp(a->zeroMask, b->zeroMask, (size_t) n * (size_t) n * sizeof(uint64_t)) == 0;
}

// Another order of the same pattern that agrees with order k up to column j
// and takes imax there; -1 when none is known.
int32_t OrderTaking(const CSimLuReplays* replays, int32_t k, int32_t n, int32_t j, int32_t imax)
{
    const CSimLuReplay& from = replays->orders[k];
    for (int32_t q = 0; q < csimRefreshOrders; ++q)
    {
        const CSimLuReplay& r = replays->orders[q];
        if (q != k && r.valid != 0 && r.pivots[j] == imax
            && std::memcmp(r.pivots, from.pivots, (size_t) j * sizeof(int32_t)) == 0 && SamePattern(&r, &from, n))
            return q;
    }
    return -1;
}
} // namespace

CSimRefresh* CSimRefresh::New(int32_t n)
{
    if (n < 1)
        return nullptr;
    CSimRefresh* r = KaCallocArray<CSimRefresh>(1);
    if (r == nullptr)
        return nullptr;
    r->n = n;
    r->fill = KaCallocArray<char>((size_t) n * (size_t) n);
    bool ok = r->fill != nullptr;
    for (CSimLuReplays* set : { &r->dc, &r->transient })
        for (CSimLuReplay& order : set->orders)
            ok = AllocateReplay(&order, (size_t) n) && ok;
    if (!ok)
    {
        Free(r);
        return nullptr;
    }
    return r;
}

void CSimRefresh::Free(CSimRefresh* refresh)
{
    if (refresh == nullptr)
        return;
    for (CSimLuReplays* set : { &refresh->dc, &refresh->transient })
        for (CSimLuReplay& order : set->orders)
            FreeReplay(&order);
    KaFree(refresh->fill);
    KaFree(refresh);
}

void CSimRefresh::RecordPattern(CSimRefresh* refresh, CSimLuReplays* replays, const double* matrix)
{
    // Into the slot a new order takes, which is not valid until the
    // factorisation is recorded too.
    const int32_t n = refresh->n;
    CSimLuReplay* replay = &replays->orders[replays->next];
    replay->valid = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t j = 0; j < n; ++j)
        {
            const int32_t p = i * n + j;
            const bool stamped = Bits(matrix[p]) != 0; // not +0
            replay->zeroMask[p] = stamped ? 0 : ~(uint64_t) 0;
            if (stamped)
                replay->stamped[count++] = p;
        }
        replay->rowEnd[i] = count;
    }
}

void CSimRefresh::RecordFactorisation(CSimRefresh* refresh, CSimLuReplays* replays, const int32_t* pivots)
{
    const int32_t n = refresh->n;
    CSimLuReplay* replay = &replays->orders[replays->next];
    for (int32_t q = 0; q < csimRefreshOrders; ++q)
    {
        const CSimLuReplay& known = replays->orders[q];
        if (known.valid != 0 && std::memcmp(known.pivots, pivots, (size_t) n * sizeof(int32_t)) == 0
            && SamePattern(&known, replay, n))
        {
            replays->last = q;
            return;
        }
    }

    // LuDecompose's loops over the pattern: an entry is nonzero when it was
    // stamped or a product of two nonzero entries enters its sum; rows are
    // exchanged as the pivots say. Only sums with products are kept.
    char* nz = refresh->fill;
    for (int32_t p = 0; p < n * n; ++p)
        nz[p] = replay->zeroMask[p] == 0 ? 1 : 0;
    std::memcpy(replay->pivots, pivots, (size_t) n * sizeof(int32_t));
    int32_t sums = 0, terms = 0, candidates = 0, below = 0;
    for (int32_t j = 0; j < n; ++j)
    {
        replay->sumStart[j] = sums;
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t kEnd = i < j ? i : j;
            const int32_t first = terms;
            for (int32_t k = 0; k < kEnd; ++k)
                if (nz[i * n + k] != 0 && nz[k * n + j] != 0)
                {
                    replay->termA[terms] = i * n + k;
                    replay->termB[terms] = k * n + j;
                    ++terms;
                }
            if (terms > first)
            {
                nz[i * n + j] = 1;
                replay->sums[sums++] = { i * n + j, first, terms };
            }
        }
        replay->candidateStart[j] = candidates;
        for (int32_t i = j; i < n; ++i)
            if (nz[i * n + j] != 0)
                replay->candidates[candidates++] = i;
        const int32_t p = pivots[j];
        if (p != j)
            for (int32_t k = 0; k < n; ++k)
            {
                const char t = nz[p * n + k];
                nz[p * n + k] = nz[j * n + k];
                nz[j * n + k] = t;
            }
        replay->belowStart[j] = below;
        for (int32_t i = j + 1; i < n; ++i)
            if (nz[i * n + j] != 0)
                replay->below[below++] = i * n + j;
    }
    replay->sumStart[n] = sums;
    replay->candidateStart[n] = candidates;
    replay->belowStart[n] = below;
    int32_t lower = 0, upper = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        replay->lowerStart[i] = lower;
        for (int32_t j = 0; j < i; ++j)
            if (nz[i * n + j] != 0)
                replay->lower[lower++] = j;
        replay->upperStart[i] = upper;
        for (int32_t j = n - 1; j > i; --j)
            if (nz[i * n + j] != 0)
                replay->upper[upper++] = j;
    }
    replay->lowerStart[n] = lower;
    replay->upperStart[n] = upper;
    replay->valid = 1;
    replays->last = replays->next;
    replays->next = (replays->next + 1) % csimRefreshOrders;
}

bool CSimRefresh::Factor(CSimLuReplays* replays, double** a, int32_t n, int32_t* pivot, float* parity,
                         double* scale)
{
    int32_t k = replays->last;
    const CSimLuReplay* replay = &replays->orders[k];
    if (replay->valid == 0)
        return false;
    // The rows are one block (NewMatrix), exchanged by value: a flat position
    // names the same entry at every step.
    double* x = a[0];
    *parity = 1.0f;

    // The matrix must hold the recorded pattern: +0 off it, finite values
    // other than -0 on it (an exponent of all ones is an infinity or a NaN;
    // shifted left, a signed zero is 0). The rows' largest magnitudes are
    // then those of their stamped entries.
    uint64_t off = 0;
    for (int32_t p = 0; p < n * n; ++p)
        off |= Bits(x[p]) & replay->zeroMask[p];
    if (off != 0)
        return false;
    int32_t q = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        double big = 0.0;
        for (; q < replay->rowEnd[i]; ++q)
        {
            const uint64_t bits = Bits(x[replay->stamped[q]]);
            if ((bits << 1) == 0 || ((bits >> 52) & 0x7ff) == 0x7ff)
                return false;
            const double t = std::fabs(x[replay->stamped[q]]);
            if (t > big)
                big = t;
        }
        if (big == 0.0)
            return false;
        scale[i] = 1.0 / big;
        if (!Finite(scale[i]))
            return false; // a zero candidate's weight must be 0
    }

    for (int32_t j = 0; j < n; ++j)
    {
        // The sums with products (the others keep their value there too).
        for (int32_t e = replay->sumStart[j]; e < replay->sumStart[j + 1]; ++e)
        {
            const CSimLuSum& sum = replay->sums[e];
            double s = x[sum.position];
            for (int32_t t = sum.termStart; t < sum.termEnd; ++t)
                s -= x[replay->termA[t]] * x[replay->termB[t]];
            if (!Finite(s))
                return false;
            x[sum.position] = s;
        }
        // The pivot search. A candidate that is +0 weighs 0 and is taken
        // (>=, the last of equals) only while every one before it weighs 0;
        // a later one of weight above 0 replaces it, and if none comes the
        // pivot is 0, a singular matrix either way. So the candidates that
        // can be nonzero choose as all of them do.
        double big = 0.0;
        int32_t imax = j;
        for (int32_t c = replay->candidateStart[j]; c < replay->candidateStart[j + 1]; ++c)
        {
            const int32_t i = replay->candidates[c];
            const double d = scale[i] * std::fabs(x[(size_t) i * n + j]);
            if (d >= big)
            {
                big = d;
                imax = i;
            }
        }
        if (big == 0.0)
            return false;
        if (imax != replay->pivots[j])
        {
            // Up to here the matrix is what any order with the same pattern
            // and the same pivots so far makes of it.
            k = OrderTaking(replays, k, n, j, imax);
            if (k < 0)
                return false;
            replay = &replays->orders[k];
        }
        if (imax != j)
        {
            SwapVectors(x + (size_t) imax * n, x + (size_t) j * n, n);
            *parity = -*parity;
            scale[imax] = scale[j];
        }
        pivot[j] = imax;
        const double d = x[(size_t) j * n + j];
        if (d == 0.0)
            return false;
        if (j < n - 1)
        {
            // The entries below the pivot times its reciprocal; one that is
            // +0 becomes a zero of the reciprocal's sign, and stays +0 under
            // a positive one. The entries left out of later sums must stay
            // signed zeros, so the reciprocal must be finite.
            const double r = 1.0 / d;
            if (!Finite(r))
                return false;
            if (r > 0.0)
                for (int32_t b = replay->belowStart[j]; b < replay->belowStart[j + 1]; ++b)
                    x[replay->below[b]] *= r;
            else
                for (int32_t i = j + 1; i < n; ++i)
                    x[(size_t) i * n + j] *= r;
        }
    }
    replays->last = k;
    return true;
}

bool CSimRefresh::Prepare(CSim* sim)
{
    CSimRefresh* refresh = sim->refresh;
    if (refresh == nullptr || refresh->ready == 0 || sim->nonlinear != 0 || refresh->n != sim->unknowns)
        return false;
    const int32_t n = sim->unknowns;
    float parity;

    // The operating point, as CSim::SolveLinearOperatingPoint finds it.
    CSim::SetSourceVoltages(sim);
    if (CSim::StampDC(sim) != csimOk
        || !Factor(&refresh->dc, sim->matrix, n, sim->pivots, &parity, sim->rowScales))
        return false;
    CSimLinearOperatingPointSolution(sim);
    CSim::CopyStateToChannels(sim);

    // The per-sample matrix.
    if (CSim::StampMatrix(sim, 0) != csimOk
        || !Factor(&refresh->transient, sim->matrix, n, sim->pivots, &parity, sim->rowScales))
        return false;

    if (!CSim::RefreshCouplings(sim))
        return false;
    if (!CSimPlan::Rebuild(sim->plan, sim, &refresh->transient.orders[refresh->transient.last]))
        CSimPlan::Build(sim->plan, sim);
    refresh->replays = CSimAddCount(refresh->replays, 1);
    return true;
}
