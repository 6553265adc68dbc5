// Element stamps of the nodal equations and the stamping passes.
//
// Row k of the system is unknown k: Kirchhoff's current law at a node (the
// currents leaving through conductances on the matrix side, the injected
// currents on the right side), or an op-amp's input constraint. Known
// voltages are never unknowns; a conductance's term towards a known node
// moves to the right side.

#include "engine/circuit/CSim.h"

#include "engine/numerics/SplineTable.h"

#include <cstring>

namespace
{
// Conductance g between the element's two nodes.
void StampConductance(CSim* sim, const CSimElement* e, double g, const double* v)
{
    double** a = sim->matrix;
    double* rhs = sim->rhs;
    if (e->node1Unknown != 0 && e->node2Unknown != 0)
    {
        if (sim->stampMatrix != 0)
        {
            const int32_t u1 = e->node1Index, u2 = e->node2Index;
            a[u1][u1] += g;
            a[u2][u2] += g;
            a[u1][u2] -= g;
            a[u2][u1] -= g;
        }
        return;
    }
    const CSimNode* known = e->node1Unknown != 0 ? e->node2Rec : e->node1Rec;
    const int32_t u = e->node1Unknown != 0 ? e->node1Index : e->node2Index;
    if (sim->stampMatrix != 0)
        a[u][u] += g;
    // In the constant part a varying neighbour enters per sample (couplings).
    if (sim->stampRhs != 0 && (sim->stampConstant == 0 || known->supply != 0))
        rhs[u] += g * v[known->vectorIndex];
}

// Tube: i = f(vc) linearised at the present state as ieq + g vc.
void StampTube(CSim* sim, const CSimElement* e, const double* v)
{
    if (e->table == nullptr)
        return; // no characteristic: no current
    const double vc = v[e->auxRec->vectorIndex] - v[e->aux2Rec->vectorIndex];
    double g;
    const double i = SplineTable::ValueAndSlope(e->table, vc, &g);
    const double ieq = i - g * vc;
    double** a = sim->matrix;
    double* rhs = sim->rhs;
    const bool mat = sim->stampMatrix != 0;
    const bool right = sim->stampRhs != 0;
    const double v1 = v[e->auxRec->vectorIndex];
    const double v2 = v[e->aux2Rec->vectorIndex];
    if (e->node1Unknown != 0)
    {
        const int32_t u = e->node1Index;
        if (e->auxUnknown != 0)
        {
            if (mat)
                a[u][e->auxIndex] += g;
        }
        else if (right)
            rhs[u] -= g * v1;
        if (e->aux2Unknown != 0)
        {
            if (mat)
                a[u][e->aux2Index] -= g;
        }
        else if (right)
            rhs[u] += g * v2;
        if (right)
            rhs[u] -= ieq;
    }
    if (e->node2Unknown != 0)
    {
        const int32_t u = e->node2Index;
        if (e->auxUnknown != 0)
        {
            if (mat)
                a[u][e->auxIndex] -= g;
        }
        else if (right)
            rhs[u] += g * v1;
        if (e->aux2Unknown != 0)
        {
            if (mat)
                a[u][e->aux2Index] += g;
        }
        else if (right)
            rhs[u] -= g * v2;
        if (right)
            rhs[u] += ieq;
    }
}

// Op-amp: row x (its current) reads V(node1) - V(node2) = 0, and the current
// x leaves the output node into the op-amp. Entries are set, not added.
void StampOpAmp(CSim* sim, const CSimElement* e, const double* v)
{
    const int32_t x = e->aux2Index;
    if (e->aux2Unknown == 0)
        return;
    if (sim->stampMatrix != 0)
    {
        double** a = sim->matrix;
        if (e->node1Unknown != 0)
            a[x][e->node1Index] = 1.0;
        if (e->node2Unknown != 0)
            a[x][e->node2Index] = -1.0;
        if (e->auxUnknown != 0)
            a[e->auxIndex][x] = 1.0;
    }
    if (sim->stampRhs != 0 && e->node2Unknown == 0)
        sim->rhs[x] = v[e->node2Rec->vectorIndex];
}

// Clears what the pass stamps, walks every element in order and ends at the
// first non-zero status.
int32_t StampPass(CSim* sim, int32_t channel, int32_t matrix, int32_t right, int32_t constant,
                  int32_t dc)
{
    sim->stampMatrix = matrix;
    sim->stampRhs = right;
    sim->stampConstant = constant;
    sim->stampDC = dc;
    const int32_t n = sim->unknowns;
    if (matrix != 0)
        std::memset(sim->matrix[0], 0, (size_t) n * (size_t) n * sizeof(double));
    if (right != 0)
        std::memset(sim->rhs, 0, (size_t) n * sizeof(double));
    for (CSimElement* e = sim->elements->first; e != nullptr; e = e->next)
    {
        const int32_t status = CSim::StampElement(sim, e, channel);
        if (status != csimOk)
            return status;
    }
    return csimOk;
}
} // namespace

int32_t CSim::StampElement(CSim* sim, CSimElement* e, int32_t channel)
{
    if (e->node1Unknown == 0 && e->node2Unknown == 0)
        return csimOk;
    const double* v = sim->state[channel];
    const double* vp = sim->previousState[channel];
    const double fs = sim->sampleRate;
    double* rhs = sim->rhs;
    double g;
    switch (e->type)
    {
    case csimResistor:
        if (e->value == 0.0)
            return csimZeroResistor;
        g = 1.0 / e->value;
        break;
    case csimCapacitor:
        if (sim->stampDC != 0)
            return csimOk;
        g = fs * e->value;
        if (sim->stampConstant == 0 && sim->stampRhs != 0)
        {
            const double h = g * (vp[e->node1Rec->vectorIndex] - vp[e->node2Rec->vectorIndex]);
            if (e->node1Unknown != 0)
                rhs[e->node1Index] += h;
            if (e->node2Unknown != 0)
                rhs[e->node2Index] -= h;
        }
        break;
    case csimInductor:
        if (sim->stampDC != 0)
            g = 1e9;
        else
        {
            g = 1.0 / (fs * e->value);
            if (sim->stampConstant == 0 && sim->stampRhs != 0)
            {
                const double current = vp[e->auxRec->vectorIndex];
                if (e->node1Unknown != 0)
                    rhs[e->node1Index] -= current;
                if (e->node2Unknown != 0)
                    rhs[e->node2Index] += current;
            }
        }
        break;
    case csimCurrentSource:
        if (sim->stampRhs != 0)
        {
            if (e->node1Unknown != 0)
                rhs[e->node1Index] -= e->value;
            if (e->node2Unknown != 0)
                rhs[e->node2Index] += e->value;
        }
        return csimOk;
    case csimTube:
        if (sim->stampConstant == 0)
            StampTube(sim, e, v);
        return csimOk;
    case csimOpAmp:
        StampOpAmp(sim, e, v);
        return csimOk;
    default: // the voltage sources and unknown types
        return csimOk;
    }
    StampConductance(sim, e, g, v);
    return csimOk;
}

int32_t CSim::StampDC(CSim* sim)
{
    return StampPass(sim, 0, 1, 1, 0, 1);
}

int32_t CSim::StampConstant(CSim* sim, int32_t channel)
{
    return StampPass(sim, channel, 1, 1, 1, 0);
}

int32_t CSim::StampAll(CSim* sim, int32_t channel)
{
    return StampPass(sim, channel, 1, 1, 0, 0);
}

int32_t CSim::StampRhs(CSim* sim, int32_t channel)
{
    return StampPass(sim, channel, 0, 1, 0, 0);
}

int32_t CSim::StampMatrix(CSim* sim, int32_t channel)
{
    return StampPass(sim, channel, 1, 0, 0, 0);
}
