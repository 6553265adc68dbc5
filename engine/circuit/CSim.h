#pragma once
// CSim: a modified-nodal-analysis circuit simulator that runs one netlist
// sample by sample and channel by channel.
//
// Every node whose voltage is not fixed is an unknown, and every ideal op-amp
// adds its output current as one more unknown. Capacitors and inductors become
// a conductance plus a history current (backward Euler at the sample rate);
// tube current sources are linearised through their SplineTable and solved by
// Newton-Raphson (at most iterationLimit + 1 solves per sample). The input
// sample of a channel is the voltage of the input source at node 1, the output
// sample the voltage of the output node.
//
// Use:
//     CSim* sim = CSim::Create(channels, sampleRate);
//     ElementList* list = ElementList::New();
//     ElementList::FromNetlist(list, EqNetlist, EqNetlistCount);
//     int32_t status = CSim::Init(sim, list, EqOutputNode); // sim owns list now
//     ... per block, by the circuit's kind:
//     if (sim->nonlinear == 0)          CSim::ProcessLinear(sim, in, out, n);
//     else if (sim->precomputed != 0)   CSim::ProcessNewton(sim, in, out, n);
//     else                              CSim::ProcessNewtonFull(sim, in, out, n);
//     ... to change the circuit between process calls: write element values
//     (ElementList::FindByName(sim->elements, "P4a")->value = ...) or
//     sim->sampleRate, then CSim::Prepare(sim), which resets every channel to
//     the new operating point.
//     CSim::Delete(sim);
//
// What callers may read and write directly (all plain fields of the record):
// - sampleRate (write, then CSim::Prepare), elements (element values), channels;
// - state[c][i] and previousState[c][i], c < channels, i < vectorSize: the
//   circuit's memory per channel, indexed by CSimNode::vectorIndex; two
//   simulators built from the same netlist have the same layout, so a state
//   is handed over by copying both vectors entry by entry (CSim::CopyState
//   does it, also across different layouts);
// - the statistics solves, fails, totalIterations and maxIterations (read, or
//   reset to 0).
//
// Status codes: CSimStatus.h. A failing CSim::Init leaves a simulator that
// CSim::Delete frees; when it failed before the vectors existed (node or
// memory errors), CSim::Prepare and the process functions do nothing and
// return that status (before CSim::Init they return csimNoUnknowns).
//
// Nothing is allocated after CSim::Init. All calls for one CSim come from one
// thread at a time; there are no locks.
//
// The per-sample solves run from flat programs that CSim::Prepare derives from
// the element lists and the factored matrices (CSimPlan.h); they perform the
// operations of the element-by-element stamping below, skipping products with
// exact zeros of the factors and multiplying by reciprocals where it divides,
// and fall back to the element-by-element path for any sample or iteration
// whose pivots or values they cannot vouch for, and for a whole call when an
// element value or the sample rate was changed without CSim::Prepare. Two
// channels share one register (a lane each), so a stereo call costs far less
// than two mono calls; a channel gets the same numbers either way. A linear
// solve agrees with the element-by-element one to a few units in the last
// place; a Newton sample starts from a prediction of its solution and ends,
// as there, by the convergence test or at the iteration limit, so where both
// converge the solutions agree within the test's tolerance (CSimPlan.h has
// the details; useFast and predictStart switch the differences off for
// verification).
//
// CSim::Prepare of a linear circuit whose structure stayed (only element
// values or the sample rate changed since its last full preparation, as when
// a pot turns) recomputes the numbers alone, in the same operations and
// order, and skips the structural work (CSimRefresh.h); it takes the full
// path whenever the structure could differ.

#include "engine/circuit/CSimStatus.h"
#include "engine/circuit/ElementList.h"

#include <cstdint>

struct CSimPlan;
struct CSimRefresh;

/** One per-sample coupling: rhs[unknownIndex] += conductance * V[vectorIndex],
    for a conductance between an unknown and a known node that is not a supply
    (in the product: the conductances touching the input node). */
struct CouplingCell
{
    CouplingCell* next;
    double conductance;   // siemens
    int32_t unknownIndex; // row of the unknown side
    int32_t vectorIndex;  // state index of the known, not-supply node

    /** A zeroed cell; null when memory runs out. */
    static CouplingCell* New();
};

/** A list cell standing for one element (capacitor, inductor and tube lists). */
struct ElementRefCell
{
    ElementRefCell* next;
    CSimElement* element;
};

struct ElementRefList
{
    ElementRefCell* first;
    ElementRefCell* last;
};

struct CouplingList
{
    CouplingCell* first;
    CouplingCell* last;
};

/** Freeing whole cell lists. */
struct CellList
{
    /** Frees every cell of the list and empties it. */
    static void Free(ElementRefList* list);
    static void Free(CouplingList* list);
};

struct CSim
{
    float sampleRate;    // hertz; the companion conductances use it
    int32_t channels;    // 1 to 8
    int32_t precomputed; // 1 from creation: a nonlinear circuit keeps a constant matrix and
                         // right side (CSim::ProcessNewton); 0 selects CSim::ProcessNewtonFull
    ElementList* elements; // owned from CSim::Init on
    int32_t unknowns;      // n, the size of the system
    int32_t vectorSize;    // m, the number of node records (ground, op-amp currents and
                           // inductor slots included)
    double** state;         // channels x m: node voltages, op-amp currents, inductor currents;
                            // during a sample the Newton estimate
    double** previousState; // channels x m: the solution of the previous sample
    double* rhs;            // n: the right side; a substitution replaces it by the solution
    double* constantRhs;    // n: the stored constant part of the right side (nonlinear)
    double* rhsCopy;        // n: the present sample's right side before the tube stamps
    double* previousIterate; // n: the unknowns before the last solve (convergence test)
    double** matrix;         // n x n (Matrix.h); for a linear circuit its LU factors from
                             // CSim::Prepare
    double** constantMatrix; // n x n: the stored constant part (nonlinear)
    int32_t* pivots;         // n: of the LU factorisation
    double* rowScales;       // n: LU workspace
    CSimNode* nodes;         // node list, sorted by number, ground first
    int32_t inputNode;       // always 1
    int32_t inputIndex;      // its vector index
    int32_t outputNode;      // node number of the output
    int32_t outputIndex;     // its vector index
    CSimNode** unknownTable; // n: unknown index -> node record
    int32_t nonlinear;       // the netlist holds a tube
    ElementRefList capacitors;  // built by CSim::BuildElementLists for the per-sample solves
    ElementRefList inductors;
    CouplingList couplings;
    ElementRefList tubes;
    ElementRefList elementRefPool; // free cells, one per element, allocated at CSim::Init
    CouplingList couplingPool;     // free cells, one per element
    int32_t stampMatrix;      // stamp flags of the running pass: write matrix terms,
    int32_t stampRhs;         // write right-side terms,
    int32_t stampConstant;    // constant part only (no history, tubes or couplings),
    int32_t stampDC;          // operating point (capacitors open, inductors 1e9 S)
    int32_t solves;           // samples solved by any path, plus nonlinear operating points
    int32_t fails;            // samples that ended at the iteration limit unconverged
    int32_t totalIterations;  // solves of the converged samples
    int32_t maxIterations;    // largest solve count of a converged sample
    double absoluteTolerance; // 1e-6: below it the convergence test compares absolutely
    double sumTolerance;      // 1e-12: limit of the sum of squared changes
    int32_t iterationLimit;   // 10: a sample fails after iterationLimit + 1 solves

    // Implementation.
    CSimPlan* plan;     // flat per-sample programs (CSimPlan.cpp); owned
    int32_t initStatus; // status of CSim::Init when it failed before the vectors existed
    int32_t useFast;    // 1 from creation; 0 makes every solve take the element-by-element
                        // path (verification only)
    int32_t predictStart; // 1 from creation: the flat Newton run starts each sample from a
                          // prediction and limits cut-off tubes' steps (CSimPlan.h); 0 starts
                          // from the previous solution, as the element-by-element path
                          // (verification only)
    CSimRefresh* refresh;  // the structure of the last full preparation of a linear circuit,
                           // for the value-only route (CSimRefresh.h); owned, null otherwise
    int32_t refreshValues; // 1 from creation: CSim::Prepare of a linear circuit recomputes only
                           // the numbers while the structure stays (the same bits); 0 takes the
                           // full path every time (verification only)

    // ---- Life cycle and per-sample solves --------------------------------

    /** A new simulator: everything zero, tolerances 1e-6 and 1e-12, iteration
        limit 10, precomputed 1. Null when memory runs out. */
    static CSim* Create(int32_t channels, float sampleRate);

    /** Takes the element list (owned from here on, also on failure), builds
        nodes and unknowns, allocates vectors, matrices and cells, then
        prepares. The status of CSim::BuildNodes when it fails, csimNoMemory
        when an allocation fails (or the simulator has no channel), else that
        of CSim::Prepare. */
    static int32_t Init(CSim* sim, ElementList* elements, int32_t outputNode);

    /** Operating point, state of every channel, stored matrices and element
        lists from the present element values and sample rate. csimOk,
        csimZeroResistor or csimSingular. */
    static int32_t Prepare(CSim* sim);

    /** Solves count samples of every channel of a circuit without tubes; in
        and out are arrays of channels sample pointers and may be the same
        buffers. 0. */
    static int32_t ProcessLinear(CSim* sim, const double* const* in, double* const* out,
                                 int32_t count);

    /** Newton solve per sample from the stored constant matrix and right side.
        0, or csimSingular at once (the rest of the channel and the later
        channels not written, the state holding the interrupted iteration). */
    static int32_t ProcessNewton(CSim* sim, const double* const* in, double* const* out,
                                 int32_t count);

    /** As ProcessNewton, stamping every element in every iteration. */
    static int32_t ProcessNewtonFull(CSim* sim, const double* const* in, double* const* out,
                                     int32_t count);

    /** Two info lines (tag "CSim") with the statistics, at log level 3. */
    static void LogStats(const CSim* sim);

    /** Frees the simulator and everything it owns; null is ignored. */
    static void Delete(CSim* sim);

    // ---- Steps of Init and Prepare ---------------------------------------

    /** Node list, unknown flags and indices, input and output indices. */
    static int32_t BuildNodes(CSim* sim);
    /** Allocates and fills unknownTable; csimNoMemory when it cannot. */
    static int32_t BuildUnknownTable(CSim* sim);
    /** Steps 1-3 of Prepare: channel 0's state 0, the voltage sources' values
        at their nodes, previous state = state. */
    static void SetSourceVoltages(CSim* sim);
    /** Channel 0's previous state = its state; every other channel's state
        and previous state = channel 0's state. */
    static void CopyStateToChannels(CSim* sim);
    /** The operating point into channel 0: SolveNonlinearDC for a circuit
        with tubes, else SolveLinearOperatingPoint. */
    static int32_t SolveOperatingPoint(CSim* sim);
    /** StampDC, factor (csimSingular), substitute, the solution into channel
        0's state, inductor currents of channel 0. */
    static int32_t SolveLinearOperatingPoint(CSim* sim);
    /** Newton iteration of the operating point on channel 0; csimSingular or 0. */
    static int32_t SolveNonlinearDC(CSim* sim);
    /** Rebuilds the capacitor, inductor, tube and coupling lists from the
        pools; csimZeroResistor at once for a resistor of 0 ohms. */
    static int32_t BuildElementLists(CSim* sim);
    /** The coupling cells' conductances from the present element values,
        in the lists that CSim::BuildElementLists built; false when the lists
        would come out otherwise (a zero resistor, another coupling). */
    static bool RefreshCouplings(CSim* sim);

    // ---- Stamping --------------------------------------------------------

    /** Stamps one element for one channel under the four stamp flags;
        csimZeroResistor for a resistor of 0 ohms (nothing stamped). */
    static int32_t StampElement(CSim* sim, CSimElement* element, int32_t channel);
    /** Operating-point pass on channel 0 (matrix and right side, DC). */
    static int32_t StampDC(CSim* sim);
    /** Constant-part pass (matrix and right side, constant only). */
    static int32_t StampConstant(CSim* sim, int32_t channel);
    /** Full transient pass (matrix and right side). */
    static int32_t StampAll(CSim* sim, int32_t channel);
    /** Transient right side only. */
    static int32_t StampRhs(CSim* sim, int32_t channel);
    /** Transient matrix only. */
    static int32_t StampMatrix(CSim* sim, int32_t channel);

    // ---- Solver helpers --------------------------------------------------

    /** Sum over the unknowns of d^2 (d = x - p when |p| < absoluteTolerance,
        else x / p - 1) is below sumTolerance; p is previousIterate. */
    static bool Converged(const CSim* sim, const double* solution);
    /** Statistics of one solve: csimNotConverged counts a fail, anything else
        adds iterations and raises maxIterations; the solve is counted. */
    static void CountSolve(CSim* sim, int32_t status, int32_t iterations);
    /** V(slot) = Vp(slot) + (V(node1) - V(node2)) / (fs L) for every inductor
        of the element list, on one channel. */
    static void UpdateInductorCurrents(CSim* sim, int32_t channel);
    /** The same over the inductor list. */
    static void UpdateInductorCurrentsFromList(CSim* sim, int32_t channel);
    /** Copies another simulator's state into this one: by vector index when
        both have the same node layout, else by node number (op-amp currents
        and inductor slots, which have no number of their own, are then left
        alone); each value goes to state and previous state, for the channels
        both have. */
    static void CopyState(CSim* sim, const CSim* from);

    // ---- Node list -------------------------------------------------------

    /** The first node with this number (0 finds ground); null when none. */
    static CSimNode* FindNode(const CSim* sim, int32_t number);
    /** Inserts node after every node whose number is less than or equal. */
    static void InsertNode(CSim* sim, CSimNode* node);
    /** Frees the node list. */
    static void FreeNodes(CSim* sim);

    // ---- Cell pools ------------------------------------------------------

    /** A cell from the coupling pool; null when the pool is empty. */
    static CouplingCell* TakeCouplingCell(CSim* sim);
    static void ReleaseCouplingCell(CSim* sim, CouplingCell* cell);
    /** Moves every cell of the list back to the pool and empties the list. */
    static void ReleaseCouplingList(CSim* sim, CouplingList* list);
    static ElementRefCell* TakeElementRefCell(CSim* sim);
    static void ReleaseElementRefCell(CSim* sim, ElementRefCell* cell);
    static void ReleaseElementRefList(CSim* sim, ElementRefList* list);
};
