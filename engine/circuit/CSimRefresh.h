#pragma once
// The value-only preparation of a linear circuit (internal to the simulator).
//
// CSim::Prepare of a circuit without tubes stamps the operating-point matrix,
// factors it, substitutes, stamps the transient matrix, factors that, rebuilds
// the element lists and derives the flat programs (CSimPlan.h). When only
// element values or the sample rate changed since the last full preparation
// (a pot turned), the structure of all of this is the same: the same entries
// of both matrices are stamped, the factorisations choose the same pivots and
// fill in the same entries, and the programs have the same shape. The full
// preparation records that structure; a later preparation then recomputes the
// numbers alone, in the same operations and the same order, so that every
// bit is the same, and skips the rest:
//
// - each factorisation is LuDecompose with the products a[i][k] a[k][j] left
//   out where one factor is an entry that the recorded pattern and pivot
//   order keep at zero (structurally: never stamped, never filled in); a
//   few pivot orders are remembered, as a moving pot can tip a choice back
//   and forth.
//   Such a product is a signed zero, and subtracting a signed zero changes no
//   partial sum unless that sum is -0, which a sum that starts from a stamped
//   value (never -0, checked) or from +0 cannot become. Everything else (the
//   row scales, the pivot search over every candidate, the row exchanges, the
//   scaling of every entry below the pivot) is LuDecompose's own loop;
// - the element lists keep their cells and order; the couplings take their
//   new conductances;
// - the programs' numbers are derived again over the recorded shape
//   (CSimPlan::Rebuild).
//
// The preparation takes the full path instead whenever the structure could
// differ: a stamped entry that is zero where it was not (or the reverse), a
// stamped -0 or a non-finite entry, a zero resistor, a pivot choice no
// remembered order has, a zero pivot or a row without entries, a non-finite
// value inside a factorisation, or element lists that would come out
// otherwise; the programs are derived in full when their shape would change.
// The full path then records the structure anew.

#include <cstdint>

struct CSim;

/** One entry of a factorisation whose sum takes products: in the matrix
    as it stands at that step (rows exchanged so far), a[position] -= the
    products a[termA[t]] a[termB[t]], t from termStart to termEnd. */
struct CSimLuSum
{
    int32_t position;
    int32_t termStart, termEnd;
};

/** What one factorisation needs to be replayed for one pivot order: the
    pattern it starts from, the order, the sums of every column in
    LuDecompose's order, and the entries of each column that can be nonzero
    at its pivot search and below its pivot. */
struct CSimLuReplay
{
    int32_t valid;
    uint64_t* zeroMask;  // n*n: all ones where the stamped matrix must hold +0, else 0
    int32_t* stamped;    // the positions that must hold a finite value other than -0, by row
    int32_t* rowEnd;     // n: end of each row's positions in stamped
    int32_t* pivots;     // n: the row exchanged into each column
    int32_t* sumStart;   // n + 1: column j's sums (above the diagonal, then the candidates)
    CSimLuSum* sums;     // n*n at most
    int32_t* termA;      // positions, increasing k within a sum
    int32_t* termB;
    int32_t* candidateStart; // n + 1: column j's candidates that can be nonzero (rows,
    int32_t* candidates;     // increasing)
    int32_t* belowStart;     // n + 1: column j's entries below the pivot that can be nonzero,
    int32_t* below;          // after the exchange (positions)
    int32_t* lowerStart;     // n + 1: the entries of the factors that can be nonzero, by row:
    int32_t* lower;          // left of the diagonal, columns increasing,
    int32_t* upperStart;     // n + 1: and right of it, columns decreasing
    int32_t* upper;
};

/** Pivot orders remembered per factorisation: a moving pot can tip one
    column's choice between two rows and back. */
constexpr int32_t csimRefreshOrders = 4;

/** The orders of one factorisation met by full preparations. */
struct CSimLuReplays
{
    CSimLuReplay orders[csimRefreshOrders];
    int32_t last; // the order the last factorisation ended with
    int32_t next; // the slot the next new order takes
};

struct CSimRefresh
{
    int32_t n;
    int32_t ready;            // the last preparation succeeded; the replays serve
    int32_t replays;          // preparations the value-only route did (statistics; wraps around)
    CSimLuReplays dc;         // the operating point's matrix
    CSimLuReplays transient;  // the per-sample matrix
    char* fill;               // n*n: work area of the symbolic elimination

    /** Buffers for a system of n unknowns; null when memory runs out. */
    static CSimRefresh* New(int32_t n);
    static void Free(CSimRefresh* refresh);

    /** The pattern of a matrix just stamped (row-major n*n), before the full
        path factors it. */
    static void RecordPattern(CSimRefresh* refresh, CSimLuReplays* replays, const double* matrix);
    /** After LuDecompose of that matrix: its pivot order and the products of
        every entry, found by eliminating the pattern symbolically (nothing
        new when that pattern and order are known). */
    static void RecordFactorisation(CSimRefresh* refresh, CSimLuReplays* replays, const int32_t* pivots);

    /** LuDecompose (a, n, pivots, parity, scale) of a matrix with a recorded
        pattern and pivot order, bit for bit; false, with a and the outputs
        in an unfinished state, when the matrix or the factorisation leaves
        the recorded structure (see the top of this file). */
    static bool Factor(CSimLuReplays* replays, double** a, int32_t n, int32_t* pivots, float* parity,
                       double* scale);

    /** CSim::Prepare of a linear circuit by the value-only route; false when
        it cannot vouch for the result, and the full path must run (it starts
        over from the element values, so nothing of this attempt remains). */
    static bool Prepare(CSim* sim);
};
