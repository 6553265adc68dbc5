// Operating points and the per-sample solves of CSim.
//
// The functions here are the element-by-element form of every solve. The
// process functions hand each sample (or each Newton iteration) to the flat
// programs of CSimPlan when they are available; those compute the same
// numbers to rounding (CSimPlan.h) and leave a sample they cannot vouch for
// to the code here.

#include "engine/circuit/CSim.h"

#include "engine/circuit/CSimPlan.h"
#include "engine/circuit/CSimRefresh.h"
#include "engine/numerics/Matrix.h"

#include <cmath>
#include <cstring>

// ---- Helpers ---------------------------------------------------------------

bool CSim::Converged(const CSim* sim, const double* solution)
{
    // The sum is of squared errors, so sumTolerance bounds a squared quantity across all the
    // unknowns together, not each unknown alone.
    const double* p = sim->previousIterate;
    const double tolerance = sim->absoluteTolerance;
    double sum = 0.0;
    for (int32_t k = 0; k < sim->unknowns; ++k)
    {
        // An unknown whose last value is below the tolerance is judged by its absolute change,
        // since dividing by a value near zero would blow up; the others are judged by relative
        // change. Going from 2.0 to 2.002 gives d = 0.001 and adds 1e-6.
        const double d = std::fabs(p[k]) < tolerance ? solution[k] - p[k] : solution[k] / p[k] - 1.0;
        sum += d * d;
    }
    // A NaN in the solution makes this comparison false, so such a solve counts as not converged
    // and runs on to the iteration limit.
    return sum < sim->sumTolerance;
}

// Backward Euler step: new current = previous current + voltage / (fs * L). With 1 V across 0.5 H
// at 48000 Hz the current grows by 1/24000 A. It reads the node voltages from the new state and
// the old current from previousState, so it must run after the solution is written and before the
// state is copied to previousState.
void CSim::UpdateInductorCurrents(CSim* sim, int32_t channel)
{
    double* v = sim->state[channel];
    const double* vp = sim->previousState[channel];
    const double fs = sim->sampleRate;
    for (const CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        if (e->type != csimInductor)
            continue;
        const int32_t slot = e->auxRec->vectorIndex;
        v[slot] = vp[slot] + (v[e->node1Rec->vectorIndex] - v[e->node2Rec->vectorIndex]) / (fs * e->value);
    }
}

// Same step as UpdateInductorCurrents, but without a type test: the list must hold inductors
// alone, because auxRec is used unchecked as the current's slot.
void CSim::UpdateInductorCurrentsFromList(CSim* sim, int32_t channel)
{
    double* v = sim->state[channel];
    const double* vp = sim->previousState[channel];
    const double fs = sim->sampleRate;
    for (const ElementRefCell* cell = sim->inductors.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        const int32_t slot = e->auxRec->vectorIndex;
        v[slot] = vp[slot] + (v[e->node1Rec->vectorIndex] - v[e->node2Rec->vectorIndex]) / (fs * e->value);
    }
}

// The solution (unknown order) into a state vector.
static void WriteUnknowns(const CSim* sim, double* v, const double* solution)
{
    // Slots that are not unknowns, such as the input and the inductor currents, keep their values.
    for (int32_t k = 0; k < sim->unknowns; ++k)
        v[sim->unknownTable[k]->vectorIndex] = solution[k];
}

// Inverse of WriteUnknowns; it gives the Newton loops their starting iterate from the present
// state.
static void ReadUnknowns(const CSim* sim, const double* v, double* unknowns)
{
    for (int32_t k = 0; k < sim->unknowns; ++k)
        unknowns[k] = v[sim->unknownTable[k]->vectorIndex];
}

// ---- Operating points ------------------------------------------------------

int32_t CSim::SolveLinearOperatingPoint(CSim* sim)
{
    float parity;
    StampDC(sim); // a zero resistor ends the pass; the rest goes on with what was stamped
    // The structure for the value-only route of a later preparation.
    CSimRefresh* refresh = sim->refresh;
    // The pattern has to be recorded before the decomposition, which replaces the matrix with its
    // factors in place.
    if (refresh != nullptr)
        CSimRefresh::RecordPattern(refresh, &refresh->dc, sim->matrix[0]);
    if (LuDecompose(sim->matrix, sim->unknowns, sim->pivots, &parity, sim->rowScales) == 0)
        return csimSingular;
    if (refresh != nullptr)
        CSimRefresh::RecordFactorisation(refresh, &refresh->dc, sim->pivots);
    CSimLinearOperatingPointSolution(sim);
    return csimOk;
}

// Needs the factors and pivots in sim and a freshly stamped right side. The substitution works in
// place, so rhs holds the solution afterwards and cannot be used for a second solve.
void CSimLinearOperatingPointSolution(CSim* sim)
{
    LuBackSubstitute(sim->matrix, sim->unknowns, sim->pivots, sim->rhs);
    WriteUnknowns(sim, sim->state[0], sim->rhs);
    CSim::UpdateInductorCurrents(sim, 0);
}

// Newton iteration on channel 0. Each solve yields the complete new voltages rather than a
// correction, because the tubes are stamped as a tangent line with its offset.
int32_t CSim::SolveNonlinearDC(CSim* sim)
{
    const int32_t n = sim->unknowns;
    float parity;
    ReadUnknowns(sim, sim->state[0], sim->previousIterate);
    StampDC(sim);
    if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
        return csimSingular;
    // k counts solves. The limit is tested after the solve and the convergence check, so a limit
    // of 10 allows an 11th solve before the loop gives up.
    for (int32_t k = 1;; ++k)
    {
        LuBackSubstitute(sim->matrix, n, sim->pivots, sim->rhs);
        WriteUnknowns(sim, sim->state[0], sim->rhs);
        if (Converged(sim, sim->rhs))
        {
            if (sim->maxIterations < k)
                sim->maxIterations = k;
            sim->totalIterations = CSimAddCount(sim->totalIterations, k);
            break;
        }
        if (k > sim->iterationLimit)
        {
            // Missing convergence is not an error to the caller: the last iterate stays in the
            // state, the function still returns csimOk, and fails is the only trace.
            sim->fails = CSimAddCount(sim->fails, 1);
            break;
        }
        // The solution must be saved first, since StampDC clears rhs and builds the next right
        // side in it.
        CopyVector(sim->previousIterate, sim->rhs, n);
        StampDC(sim); // the tubes linearised at the new state
        if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
            return csimSingular;
    }
    sim->solves = CSimAddCount(sim->solves, 1);
    UpdateInductorCurrents(sim, 0);
    return csimOk;
}

int32_t CSim::SolveOperatingPoint(CSim* sim)
{
    return sim->nonlinear != 0 ? SolveNonlinearDC(sim) : SolveLinearOperatingPoint(sim);
}

// ---- Linear circuits -------------------------------------------------------

void CSimReferenceLinearSample(CSim* sim, int32_t channel)
{
    // This pass leaves the matrix alone, so the factors already in sim->matrix serve every sample.
    // It reads the input from state and the histories from previousState.
    CSim::StampRhs(sim, channel); // a zero resistor cannot occur after a good Prepare
    LuBackSubstitute(sim->matrix, sim->unknowns, sim->pivots, sim->rhs);
    WriteUnknowns(sim, sim->state[channel], sim->rhs);
}

int32_t CSim::ProcessLinear(CSim* sim, const double* const* in, double* const* out, int32_t count)
{
    if (sim->initStatus != csimOk)
        return sim->initStatus;
    // The plan must be both ready and current for this sim; otherwise the loop below does the
    // work.
    if (sim->useFast != 0 && CSimPlan::LinearReady(sim->plan) && CSimPlan::Current(sim->plan, sim))
        return CSimPlan::ProcessLinear(sim->plan, sim, in, out, count);
    const int32_t m = sim->vectorSize;
    for (int32_t c = 0; c < sim->channels; ++c)
    {
        double* v = sim->state[c];
        double* vp = sim->previousState[c];
        const double* x = in[c];
        double* y = out[c];
        for (int32_t s = 0; s < count; ++s)
        {
            // The input is a known voltage that reaches the right side through the conductances
            // attached to it, so it must be in the state before stamping.
            v[sim->inputIndex] = x[s];
            CSimReferenceLinearSample(sim, c);
            y[s] = v[sim->outputIndex];
            UpdateInductorCurrents(sim, c);
            // The finished state becomes the history of the next sample. Copying before the
            // inductor update would leave the old currents in vp, and the next sample would start
            // from them.
            CopyVector(vp, v, m);
            if (sim->maxIterations < 1)
                sim->maxIterations = 1;
            sim->totalIterations = CSimAddCount(sim->totalIterations, 1);
            sim->solves = CSimAddCount(sim->solves, 1);
        }
    }
    return csimOk;
}

// ---- Nonlinear circuits ----------------------------------------------------

// Statistics of one Newton sample: k solves, converged or not. Only a sample
// that itself ends at the iteration limit counts as failed.
static void RecordSample(CSim* sim, bool converged, int32_t k)
{
    // The iterations of a failed sample enter neither the maximum nor the total, so k is ignored
    // for it.
    if (converged)
    {
        if (sim->maxIterations < k)
            sim->maxIterations = k;
        sim->totalIterations = CSimAddCount(sim->totalIterations, k);
    }
    else
        sim->fails = CSimAddCount(sim->fails, 1);
}

// rhs = constant right side plus the capacitor and inductor histories and the
// couplings of channel c.
static void BuildSampleRhs(CSim* sim, int32_t channel)
{
    const int32_t n = sim->unknowns;
    const double* v = sim->state[channel];
    const double* vp = sim->previousState[channel];
    const double fs = sim->sampleRate;
    double* rhs = sim->rhs;
    CopyVector(rhs, sim->constantRhs, n);
    for (const ElementRefCell* cell = sim->capacitors.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        // The capacitor acts as a conductance fs * C with a source from its previous voltage. At
        // 48000 Hz, 1 uF gives 0.048 S, and a previous 2 V gives h = 0.096 A into node 1 and out
        // of node 2.
        const double h = fs * e->value * (vp[e->node1Rec->vectorIndex] - vp[e->node2Rec->vectorIndex]);
        if (e->node1Unknown != 0)
            rhs[e->node1Index] += h;
        if (e->node2Unknown != 0)
            rhs[e->node2Index] -= h;
    }
    for (const ElementRefCell* cell = sim->inductors.first; cell != nullptr; cell = cell->next)
    {
        const CSimElement* e = cell->element;
        // The signs are opposite to the capacitor's: the stored current flows out of node 1 and
        // into node 2.
        const double current = vp[e->auxRec->vectorIndex];
        if (e->node1Unknown != 0)
            rhs[e->node1Index] -= current;
        if (e->node2Unknown != 0)
            rhs[e->node2Index] += current;
    }
    // These are the terms StampConductance leaves out of the constant part: known neighbours that
    // are not supplies. They use the present state v, so the input sample must already be written
    // there.
    for (const CouplingCell* cell = sim->couplings.first; cell != nullptr; cell = cell->next)
        rhs[cell->unknownIndex] += cell->conductance * v[cell->vectorIndex];
}

// Expects the sample's right side in sim->rhs and leaves the new iterate there. On false the
// matrix was singular and rhs holds no solution.
bool CSimReferenceNewtonIteration(CSim* sim, int32_t channel)
{
    const int32_t n = sim->unknowns;
    float parity;
    // The decomposition destroys the matrix, so every iteration starts again from the constant
    // part; the rows lie contiguously from matrix[0].
    CopyVector(sim->matrix[0], sim->constantMatrix[0], n * n);
    // The flags are set by hand because StampElement is called directly. A StampPass would clear
    // the matrix and right side just prepared, and with stampConstant set the tubes would add
    // nothing.
    sim->stampMatrix = 1;
    sim->stampRhs = 1;
    sim->stampConstant = 0;
    sim->stampDC = 0;
    for (const ElementRefCell* cell = sim->tubes.first; cell != nullptr; cell = cell->next)
        CSim::StampElement(sim, cell->element, channel);
    if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
        return false;
    LuBackSubstitute(sim->matrix, n, sim->pivots, sim->rhs);
    return true;
}

// The Newton loop shared by both nonlinear solves; full selects the
// every-element stamping of ProcessNewtonFull.
static int32_t ProcessNonlinear(CSim* sim, const double* const* in, double* const* out, int32_t count,
                                bool full)
{
    if (sim->initStatus != csimOk)
        return sim->initStatus;
    const int32_t n = sim->unknowns;
    const int32_t m = sim->vectorSize;
    if (!full && sim->useFast != 0 && CSimPlan::NewtonReady(sim->plan) && CSimPlan::Current(sim->plan, sim))
        return CSimPlan::ProcessNewton(sim->plan, sim, in, out, count);
    float parity;
    for (int32_t c = 0; c < sim->channels; ++c)
    {
        double* v = sim->state[c];
        double* vp = sim->previousState[c];
        const double* x = in[c];
        double* y = out[c];
        for (int32_t s = 0; s < count; ++s)
        {
            v[sim->inputIndex] = x[s];
            // The state still holds the previous sample's solution, which serves as the first
            // guess.
            ReadUnknowns(sim, v, sim->previousIterate);
            if (!full)
            {
                // The histories and the input do not change during a sample's iterations, so this
                // part is built once. The copy is kept because each substitution overwrites rhs
                // with the solution.
                BuildSampleRhs(sim, c);
                CopyVector(sim->rhsCopy, sim->rhs, n);
            }
            for (int32_t k = 1;; ++k)
            {
                if (full)
                {
                    CSim::StampAll(sim, c);
                    // A singular matrix ends the whole call: the remaining samples and channels
                    // get no output, and previousState stays at the last finished sample.
                    if (LuDecompose(sim->matrix, n, sim->pivots, &parity, sim->rowScales) == 0)
                        return csimSingular;
                    LuBackSubstitute(sim->matrix, n, sim->pivots, sim->rhs);
                }
                else if (!CSimReferenceNewtonIteration(sim, c))
                    return csimSingular;
                // The next iteration linearises the tubes at this state, so it is written even
                // when the iterate has not converged.
                WriteUnknowns(sim, v, sim->rhs);
                if (CSim::Converged(sim, sim->rhs))
                {
                    RecordSample(sim, true, k);
                    break;
                }
                if (k > sim->iterationLimit)
                {
                    RecordSample(sim, false, k);
                    break;
                }
                // Order matters: rhs is still the solution here, and the next copy turns it back
                // into the sample's right side.
                CopyVector(sim->previousIterate, sim->rhs, n);
                if (!full)
                    CopyVector(sim->rhs, sim->rhsCopy, n);
            }
            sim->solves = CSimAddCount(sim->solves, 1);
            CSim::UpdateInductorCurrents(sim, c);
            // A sample that hit the limit still delivers its last iterate and becomes the history
            // of the next one.
            y[s] = v[sim->outputIndex];
            CopyVector(vp, v, m);
        }
    }
    return csimOk;
}

int32_t CSim::ProcessNewton(CSim* sim, const double* const* in, double* const* out, int32_t count)
{
    return ProcessNonlinear(sim, in, out, count, false);
}

int32_t CSim::ProcessNewtonFull(CSim* sim, const double* const* in, double* const* out, int32_t count)
{
    // Passing true bypasses the plan and restamps every element in each iteration, without using
    // the constant matrix or the element lists.
    return ProcessNonlinear(sim, in, out, count, true);
}
