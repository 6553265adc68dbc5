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
// - a linear circuit's LU factors with their exact zeros dropped, the row
//   permutation folded into the right-side operations and the reciprocals of
//   the diagonal stored for the back pass; and, when its right side reads the
//   previous state only through differences of pairs of entries (capacitor
//   voltages, inductor currents), its state-space form: those differences
//   are the state z, and a sample is z' = F [z; inputs; 1] and
//   y = f [z; inputs; 1], with F and f the substitutions applied once here to
//   each column, and the node voltages solved from z only at the end of a
//   call;
// - a nonlinear circuit's factorisation split into what depends only on the
//   constant matrix (factored once here, for the pivot order the operating
//   point chooses) and a short program for what the tubes change per
//   iteration, with the substitutions over the same pattern.
//
// The programs perform the reference operations and skip only products with
// an exact (structural) zero; they differ from the reference by rounding
// where they multiply by reciprocals it divides by (each diagonal in the back
// pass, which also takes a row's terms from the last column down; the tube
// lookups' interval widths and the cubic's factor 1/6, both in per-interval
// records; the convergence test's previous iterate, whose reciprocal is
// computed when it is set), where a linear circuit runs in state-space form,
// and where the pivot order is not the reference's choice but one within the
// pivoting threshold (csimPivotThreshold). The kernels test the pivots (and
// finiteness) per sample (linear) or per iteration (Newton) and hand anything
// else to the element-by-element code in CSimSolve.cpp. Two channels run in
// the two lanes of one register (CSimLanes.h), each lane computing what the
// one-lane kernels compute for its channel.
//
// The Newton run also chooses each sample's starting point (CSimNewtonRun in
// CSimKernel.h): the previous solution, or its linear or quadratic
// extrapolation from the samples before, whichever would have predicted the
// previous sample best; and a tube whose characteristic has a cut-off region
// (no current below a threshold) has its control voltage taken at most
// csimConductionStep beyond that threshold, or beyond the point of the previous
// linearisation, before the next iteration. Linearised in cut-off, such a tube
// carries no current and the solve overshoots far into conduction, from where
// Newton's method creeps back for more solves than the limit allows. Every
// sample still ends by the convergence test on an unmodified iterate or at
// the iteration limit, so a converged sample is the solution the reference
// converges to, within the test's tolerance.

#include <cstdint>

struct CSim;
struct CSimPlan;
struct CSimNewtonProgram;
struct CSimLuReplay;
struct SplineTable;

/** A compiled linear run (CSimKernel.h) for one- or two-lane groups. */
using CSimLinearRunFn = void (*)(CSimPlan* plan, CSim* sim, const int32_t* channels, const double* const* in,
                                 double* const* out, int32_t count);
/** A compiled Newton iteration: the lanes whose result it vouches for (every
    pivot within the threshold, everything finite). */
using CSimIterateFn = int (*)(CSimPlan* plan, const CSimNewtonProgram* prog, double* big);

/** Statistics of one channel over one Newton run, before they are merged in
    channel order. */
struct CSimLaneStats
{
    int32_t samples;    // samples solved
    int32_t iterations; // solves of the converged samples
    int32_t largest;    // their largest solve count
    int32_t fails;      // samples that ended at the iteration limit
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
    const double* intervals; // the table's interval records (CSimPlan::intervalRecords), or null
    int32_t control1, control2;  // vector indices of the control nodes
    int32_t matrixStart, matrixEnd; // into tubeMatrix
    int32_t rhsStart, rhsEnd;       // into tubeRhs
};

/** A tube whose characteristic is cut off below a threshold: the control
    voltage an iterate may rise to is limited (see the top of this file). */
struct CSimTubeLimit
{
    int32_t control1, control2; // vector indices of the control nodes
    int32_t moved;              // the vector index that is moved: control1 or control2
    double threshold;           // control voltage up to which the table carries no current
};

/** Doubles per interval record: x at both ends, 1 / width (the width taken
    in single precision), y at both ends, y'' h^2 / 6 at both ends, the
    secant slope (y1 - y0) / h and y'' h / 6 at both ends. */
constexpr int32_t csimIntervalRecord = 10;

/** Threshold pivoting: a program's pivot serves while its scaled magnitude
    (|value| / the row's largest magnitude) is above this fraction of every
    other candidate's; below it the element-by-element iteration takes over
    and the pivot order it chooses (the largest) is learnt. Pivot orders then
    change only when a tube's slope moves by an order of magnitude, not at
    every crossing of two candidates, and elimination growth stays bounded
    by 1 + 1 / threshold per step. */
constexpr double csimPivotThreshold = 0.1;
/** The expected pivot must stand clear of underflow in the reference's scaled
    magnitude. */
constexpr double csimPivotFloor = 1e-290;

/** States and columns of a state-space form, at most. */
constexpr int32_t csimMaxStates = 16;
constexpr int32_t csimMaxStateColumns = 24;

/** Tubes with a cut-off region that a Newton run limits, at most. */
constexpr int32_t csimMaxLimits = 8;

/** Volts by which an iterate may take a cut-off tube's control voltage beyond
    its threshold, or beyond its previous linearisation point, in one step. */
constexpr double csimConductionStep = 0.9;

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
    CSimLuColumn* columns; // column j's recipSlot holds 1 / (row j's diagonal) for the back pass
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
    int32_t rebuildable; // the last Build derived a linear circuit's programs: shape holds their
                         // shape, for CSimPlan::Rebuild
    int32_t* shape;      // the right-side operations without factors, the setOps and the factors'
                         // pattern, as the last Build derived them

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
    int32_t* vectorUnknown; // m: unknown of each vector index, or -1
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
    double* inverseDiagonal2; // n: 1 / each diagonal, twice
    CSimLinearRunFn linearRun1; // compiled run for this shape, or null
    CSimLinearRunFn linearRun2;

    // Linear, state-space form (see the top of this file); stateCount 0 when
    // the circuit has none. Columns are the states, the inputs, then 1.
    int32_t stateShaped;         // the structure of the state-space form was found (its numbers may not)
    int32_t stateCount;          // ns
    int32_t stateInputCount;     // known entries of the state read per sample, the input node's first
    int32_t* statePairs;         // 2 ns: vector indices (a, b) of z_j = Vp[a] - Vp[b]; b -1 for z_j = Vp[a]
    int32_t* stateInputs;        // stateInputCount vector indices
    double* stateMatrix2;        // ns rows of the columns, each entry twice: z'
    double* stateOutput2;        // the columns, each entry twice: the output
    double* stateSolution;       // n rows of the columns: the unknowns of a sample (derivation)
    int32_t stateSlotCount;      // inductor slots and the states that carry their currents
    int32_t* stateSlots;         // 2 per inductor (plan->inductors order): vector index, state
    CSimLinearRunFn stateRun1;   // the state-space run for one and two lanes, or null
    CSimLinearRunFn stateRun2;
    // Its derivation per column (StateSpaceColumns): the right-side operations
    // of each column, and the products of each row's substitutions that can
    // be nonzero there (indices into lColumn and uColumn).
    int32_t* columnOpStart; // columns + 1
    int32_t* columnOps;
    int32_t* columnLStart;  // columns x (n + 1): row i's forward terms from [i] to [i + 1]
    int32_t* columnLTerms;
    int32_t* columnUStart;  // columns x (n + 1): the back pass's step s (row n - 1 - s) from [s] to [s + 1]
    int32_t* columnUTerms;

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
    // Every interval of each tube table as a record of csimIntervalRecord
    // doubles, ready for the kernels.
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
    // Tubes with a cut-off region, and each channel's solutions of the samples
    // before its last one: 5 n per channel, the last solution as it was stored
    // (to tell whether the state still continues it), the three before, and
    // the weights that make their changes relative.
    int32_t limitCount;
    CSimTubeLimit* limits;
    double* pastSolutions;   // 8 channels x 5 n (the weights of their changes last)
    int32_t pastCount[8];    // how many of a channel's three older solutions are valid

    // Work areas.
    double* work;            // 2 x (2m + 2): the channels' state, previous state, 0, 1
    double* rhs;             // 2 x n
    double* rhsCopy;         // 2 x n
    double* previousIterate; // 2 x n
    double* previousInverse; // 2 x n: 1 / previousIterate, or 1 where the test compares absolutely
    double* past;            // 2 x 3n: the lanes' older solutions during a run
    double* solution;        // 2 x n
    double* laneSolution;    // n: one lane's solution while the other lane's program runs
    double* snapshot;        // 2m: the second channel's state at the start of a call
    double* deferred;        // deferCapacity: outputs of the second channel of a pair
    double* scratch;         // 4 n^2: derivation
    int32_t* opColumns;      // the right-side operations' state-space columns: derivation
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
    /** Derives again the numbers of a linear circuit's programs, after a
        preparation that kept their structure (the same pivot order and
        element lists), in the operations Build performs; factors names the
        entries of the factors that can be nonzero (CSimRefresh.h). False
        when the last Build derived none or the shape would come out
        otherwise, and Build must run. */
    static bool Rebuild(CSimPlan* plan, CSim* sim, const CSimLuReplay* factors);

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
/** The linear operating point from the factored operating-point matrix and
    its right side: substitution, the solution into channel 0's state, the
    inductor currents of channel 0. */
void CSimLinearOperatingPointSolution(CSim* sim);
/** One Newton iteration of a channel from sim->rhs (the sample's right side):
    constant matrix, tube stamps at the present state, factorisation and
    substitution; the solution in sim->rhs. False when the matrix is singular. */
bool CSimReferenceNewtonIteration(CSim* sim, int32_t channel);
/** The state-space run (CSimRun.cpp) for states states, inputs inputs and
    lanes lanes. */
CSimLinearRunFn CSimStateRunFor(int32_t states, int32_t inputs, int32_t lanes);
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
