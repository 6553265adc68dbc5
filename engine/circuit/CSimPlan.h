#pragma once
// Flat per-sample programs of a CSim (internal to the simulator).
//
// CSim::Prepare leaves the element lists and the stored matrices; the
// programs here are derived from them once per preparation so that a sample
// touches a few contiguous arrays instead of walking lists of elements:
//
// - the right side as a list of operations rhs[row] += c * (X[a] - X[b]) (or
//   rhs[row] = X[a] for an op-amp), in the element order of the stamping
//   pass, over a work vector X of the channel's state, previous state and the
//   constants 0 and 1;
// - a linear circuit's LU factors with their exact zeros dropped, and the
//   row permutation folded into the right-side operations;
// - a nonlinear circuit's factorisation split into what depends only on the
//   constant matrix (factored once here, for the pivot order the operating
//   point chooses) and a short program for what the tubes change per
//   iteration, with the substitutions over the same pattern.
//
// The programs perform the reference operations in the reference order and
// skip only products with an exact (structural) zero. Such a skip cannot
// change a bit as long as every value involved is finite and no running sum
// starts at -0, and the pivot order must be the one the reference would
// choose; the kernels test exactly that per sample (linear) or per iteration
// (Newton) and hand anything else to the element-by-element code in
// CSimSolve.cpp. Two channels run in the two lanes of one register
// (CSimLanes.h), each lane computing what the scalar code computes.

#include <cstdint>

struct CSim;
struct CSimPlan;
struct CSimNewtonProgram;
struct SplineTable;

/** A compiled linear run (CSimKernel.h) for one- or two-lane groups. */
using CSimLinearRunFn = void (*)(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                                 double* const* out, int32_t count);
/** A compiled Newton iteration: the lanes whose result is the reference's. */
using CSimIterateFn = int (*)(CSimPlan* plan, const CSimNewtonProgram* prog, double* big);

/** Statistics of one channel over one Newton run, before they are merged in
    channel order. */
struct CSimLaneStats
{
    int32_t samples;    // samples solved
    int32_t iterations; // solves of the converged samples before the first failure
    int32_t largest;    // their largest solve count
    int32_t fails;      // the failed sample and every later one
    bool failed;
};

/** A Newton run over count samples for one- or two-lane groups; a lane that
    meets a singular matrix stops (stop[lane] = its sample), lane 0 at once
    ending the run. csimOk or csimSingular. */
using CSimNewtonRunFn = int32_t (*)(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                                    double* const* out, int32_t count, CSimLaneStats* stats, int32_t* stop);

struct CSimRhsOp
{
    int32_t row;  // right-side row (the permuted row for a linear circuit)
    int32_t a, b; // work-vector indices
    int32_t set;  // 1: rhs[row] = X[a]; 0: rhs[row] += c * (X[a] - X[b])
    double c;
};

struct CSimInductorOp
{
    int32_t slot, node1, node2; // vector indices
    double denominator;         // fs * L
};

struct CSimTubeOp
{
    const SplineTable* table;
    const double* intervals; // the table's intervals widened (CSimPlan::intervalRecords), or null
    int32_t control1, control2;  // vector indices of the control nodes
    int32_t matrixStart, matrixEnd; // into tubeMatrix
    int32_t rhsStart, rhsEnd;       // into tubeRhs
};

struct CSimTubeMatrixOp
{
    int32_t position; // working-matrix position
    int32_t negative; // 1: -= g; 0: += g
};

struct CSimTubeRhsOp
{
    int32_t row;
    int32_t vectorIndex; // g * V[vectorIndex]; -1: the equivalent current ieq
    int32_t negative;
};

struct CSimLuEntry
{
    int32_t position;           // s = a[position] - sum of the terms; a[position] = s
    int32_t termStart, termEnd; // into luTermA / luTermB
};

struct CSimLuCandidate
{
    int32_t value; // slot holding the candidate's value before scaling
    int32_t row;   // its original row (for the row's largest magnitude)
};

struct CSimLuColumn
{
    int32_t entryStart, entryEnd;         // dynamic entries of the column, in Crout order
    int32_t candidateStart, candidateEnd; // pivot candidates other than the expected one
    int32_t pivotValue, pivotRow;         // the expected pivot; pivotValue < 0: no check needed
    int32_t recipSlot;                    // slot of 1 / pivot
    int32_t recipFrom;                    // >= 0: the reciprocal is computed here from this slot
    int32_t scaleStart, scaleEnd;         // L positions scaled by the reciprocal (into luScale)
};

struct CSimBigOp
{
    int32_t row;
    int32_t start, end; // tube-touched positions of the row (into bigPositions)
};

/** The factorisation and substitution program of a nonlinear circuit for one
    pivot order. */
struct CSimNewtonProgram
{
    int32_t valid;
    int32_t* pivots;      // n: the pivot order it is built for (its key)
    int32_t* permutation; // n: the forward pass reads rhs[permutation[i]]
    int32_t dynamicCount;
    int32_t* dynamicPositions; // restarted from templateValues every iteration
    double* templateValues;    // n*n
    int32_t columnCount;
    CSimLuColumn* columns;
    CSimLuEntry* luEntries;
    int32_t* luTermA;
    int32_t* luTermB;
    CSimLuCandidate* luCandidates;
    int32_t* luScale;
    int32_t* fStart; // n + 1: forward-pass terms (positions, columns)
    int32_t* fPosition;
    int32_t* fColumn;
    int32_t* bStart; // n + 1: back-pass terms
    int32_t* bPosition;
    int32_t* bColumn;
    int32_t* diagonalPosition; // n
    int32_t checkedCount;
    int32_t* checkedValues; // varying values whose finiteness is tested
    // Working matrices, n*n positions then constant and reciprocal slots: the
    // constant results of the elimination stay in them for the one-lane
    // (stride 1) and the two-lane (stride 2) layout.
    double* matrix1;
    double* matrix2;
    CSimIterateFn iterate1; // compiled iteration for this shape, or null
    CSimIterateFn iterate2;
};

struct CSimPlan
{
    int32_t linearReady; // the linear programs match the present preparation
    int32_t newtonReady; // the Newton programs match the present preparation

    // Sizes and capacities (fixed at CSimPlan::New).
    int32_t n, m, elementCount;
    int32_t slotCount;     // positions and slots of a working matrix
    int32_t deferCapacity; // samples of the second channel held back in a Newton pair

    // What the programs were derived from: a call whose simulator has another
    // sample rate or element value runs element by element instead.
    float sampleRate;
    double* values; // elementCount element values

    // Common.
    int32_t* unknownVector; // n: vector index of each unknown
    int32_t inputIndex, outputIndex;
    int32_t inductorCount;
    CSimInductorOp* inductors; // every inductor, element order
    int32_t rhsOpCount;
    CSimRhsOp* rhsOps;
    int32_t setOpCount;
    int32_t* setOps; // indices of the set operations in rhsOps

    // Linear: factors with exact zeros dropped, constants stored twice in a row
    // (one per lane), rows of rhsOps already permuted.
    int32_t* lStart; // n + 1
    int32_t* lColumn;
    double* lValue2;
    int32_t* uStart; // n + 1
    int32_t* uColumn;
    double* uValue2;
    double* diagonal2; // n
    CSimLinearRunFn linearRun1; // compiled run for this shape, or null
    CSimLinearRunFn linearRun2;

    // Newton: what does not depend on the pivot order.
    double* constantRhs2; // n, twice
    int32_t tubeCount;
    CSimTubeOp* tubes;
    CSimTubeMatrixOp* tubeMatrix;
    CSimTubeRhsOp* tubeRhs;
    char* touched; // n*n: positions the tubes stamp
    int32_t bigOpCount;
    CSimBigOp* bigOps;
    int32_t* bigPositions;
    double* bigConstant; // n: largest magnitude of each row's constant entries
    double* bigs1;       // n: row magnitudes, constant rows filled
    double* bigs2;       // 2n
    // Every interval of each tube table as eight doubles (x at both
    // ends, the width taken in single precision, y at both ends, y'' at both
    // ends, and one unused):
    // the values SplineTable::Evaluate widens, ready for the kernels.
    int32_t intervalTableCount;
    const SplineTable* intervalTables[8];
    double* intervalRecords[8];
    // The programs of the pivot orders met so far (the operating point's first).
    int32_t programCount;
    CSimNewtonProgram* programs;
    int32_t nextProgram;       // the slot a new pivot order replaces
    int32_t channelProgram[8]; // the program each channel used last
    CSimNewtonRunFn newtonRun1; // compiled run for this plan's shape, or null
    CSimNewtonRunFn newtonRun2;

    // Work areas.
    double* work;            // 2 x (2m + 2): the channels' state, previous state, 0, 1
    double* rhs;             // 2 x n
    double* rhsCopy;         // 2 x n
    double* previousIterate; // 2 x n
    double* solution;        // 2 x n
    double* laneSolution;    // n: one lane's solution while the other lane's program runs
    double* snapshot;        // 2m: the second channel's state at the start of a call
    double* deferred;        // deferCapacity: outputs of the second channel of a pair
    double* scratch;         // 4 n^2: derivation
    char* scratchFlags;      // 3 n^2: derivation
    int32_t* scratchInts;    // 2 n: derivation

    /** Buffers sized for the simulator's netlist (after CSim::BuildNodes);
        null when memory runs out. */
    static CSimPlan* New(const CSim* sim);
    static void Free(CSimPlan* plan);
    /** Marks the programs stale (at the start of CSim::Prepare). */
    static void Invalidate(CSimPlan* plan);
    /** Derives the programs after a successful CSim::Prepare. */
    static void Build(CSimPlan* plan, CSim* sim);

    /** The programs match the simulator's present sample rate and element
        values (a walk over the element list). */
    static bool Current(const CSimPlan* plan, const CSim* sim);
    static bool LinearReady(const CSimPlan* plan) { return plan != nullptr && plan->linearReady != 0; }
    static bool NewtonReady(const CSimPlan* plan) { return plan != nullptr && plan->newtonReady != 0; }

    /** CSim::ProcessLinear and CSim::ProcessNewton over the flat programs. */
    static int32_t ProcessLinear(CSimPlan* plan, CSim* sim, const double* const* in, double* const* out,
                                 int32_t count);
    static int32_t ProcessNewton(CSimPlan* plan, CSim* sim, const double* const* in, double* const* out,
                                 int32_t count);
};

// Element-by-element steps the kernels fall back on (CSimSolve.cpp).

/** One linear sample of a channel whose V(input) is set: right-side stamp,
    substitution, unknowns into the state. */
void CSimReferenceLinearSample(CSim* sim, int32_t channel);
/** One Newton iteration of a channel from sim->rhs (the sample's right side):
    constant matrix, tube stamps at the present state, factorisation and
    substitution; the solution in sim->rhs. False when the matrix is singular. */
bool CSimReferenceNewtonIteration(CSim* sim, int32_t channel);
/** The interpreting Newton iteration (CSimPlan.cpp) for one and two lanes. */
int CSimInterpretIterate1(CSimPlan* plan, const CSimNewtonProgram* prog, double* big);
int CSimInterpretIterate2(CSimPlan* plan, const CSimNewtonProgram* prog, double* big);
/** After an element-by-element iteration of a channel (sim->matrix factored,
    sim->pivots its order): the program of that order, derived now when it is
    new; -1 when there is none. Overwrites sim->rhs. */
int32_t CSimLearnProgram(CSimPlan* plan, CSim* sim, int32_t channel);
/** The program a channel starts a run with (its last one when still valid);
    -1 when there is none. */
int32_t CSimUsableProgram(const CSimPlan* plan, int32_t channel);
/** Remembers the program a channel ended a run with. */
void CSimKeepProgram(CSimPlan* plan, int32_t channel, int32_t program);
/** Adds without overflow trouble: the statistics wrap around. */
inline int32_t CSimAddCount(int32_t a, int32_t b)
{
    return (int32_t) ((uint32_t) a + (uint32_t) b);
}
