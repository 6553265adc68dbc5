// Generates engine/tubepre/TubeTables.cpp: the tube characteristics PlateTable and
// GridTable as SplineTable rows (x, y, y'') on a uniform 0.05 V grid.
//
//     tube_table_gen <output.cpp>        writes the source file
//     tube_table_gen --check <file.cpp>  exit status 0 when file holds exactly
//                                        what would be written
//
// Input: the characteristic rows below (every 0.5 V, a few more at the grid
// current's onset), the end values and the slopes of the straight lines that
// continue each curve outside its range. The rows in between and the second
// derivatives are derived here, in two steps.
//
// 1. Shape. Among all C2 cubic splines on the 0.05 V grid that pass through
//    the given rows and leave the range with the continuation slopes, take
//    the smoothest (least integral of y'''^2, plus a trace of y''^2) whose
//    second derivative keeps the data's sign: the plate current is convex up
//    to one inflection knot and concave after it (the inflection is chosen
//    for least roughness), the grid current is convex throughout, exactly
//    straight up to its onset at -0.4 V and with a curvature that only grows
//    from there up to 0 V (the onset accelerates, as an onset does). A slope that starts positive and
//    only rises (or rises then falls to a positive end slope) never turns
//    negative, so the curve is monotone between the rows as well, without
//    the overshoot an unconstrained spline shows at the plate current's knee
//    and at the grid current's onset. This is a small quadratic programme
//    with sign bounds, solved by a primal-dual active-set iteration over
//    dense KKT systems.
// 2. Table. The spline's values at the grid points are rounded to float (the
//    given rows are stored as given), and the second derivatives are solved
//    again from those stored floats and the stored grid spacings, so that the
//    evaluation in SplineTable::Evaluate is C1 across every row: clamped to
//    the continuation slopes at the ends, and for the grid current held at
//    exactly 0 up to the onset (the straight part stays straight).
//
// All arithmetic is IEEE double without contraction (the target is built
// with -ffp-contract=off), so the output is the same on every build.

#include "tools/generators/GeneratedSource.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Row
{
    int32_t index; // grid index: x = x0 + 0.05 * index
    float y;       // amperes
};

struct Curve
{
    const char* tableName; // SplineTable name in the engine
    const char* rowsName;  // name of its row array
    const char* meaning;   // comment line
    int32_t firstTwentieth; // x0 = firstTwentieth / 20 volts
    int32_t count;
    std::vector<Row> rows;
    float slopeBelow;
    float slopeAbove;
    int32_t straightUpTo; // y'' is 0 at grid indices 0..straightUpTo (-1: none)
    int32_t inflectionFrom, inflectionTo; // candidate inflection indices; -1: convex throughout
    int32_t risingFrom, risingTo; // y'' non-decreasing over (risingFrom, risingTo]; -1: nowhere
};

Curve PlateCurve()
{
    Curve c;
    c.tableName = "PlateTable";
    c.rowsName = "plateRows";
    c.meaning = "plate current (A) against grid-to-cathode voltage (V)";
    c.firstTwentieth = -120;
    c.count = 221;
    const float y[] = { 3.5015197e-05f, 3.6029916e-05f, 4.059516e-05f,  5.9313617e-05f, 0.00010122327f,
                        0.00017998548f, 0.00031205287f, 0.00047820702f, 0.0007050571f,  0.0009793707f,
                        0.0012956593f,  0.0016453548f,  0.002024f,      0.002375209f,   0.0026285916f,
                        0.0028079634f,  0.002833314f,   0.0028387846f,  0.0028422922f,  0.0028443f,
                        0.0028453085f,  0.0028458424f,  0.0028461877f };
    for (int32_t i = 0; i < 23; ++i)
        c.rows.push_back({ 10 * i, y[i] });
    c.slopeBelow = 1.520137e-06f;
    c.slopeAbove = 6.195714e-07f;
    c.straightUpTo = -1;
    c.inflectionFrom = 100; // -1 V
    c.inflectionTo = 130;   // +0.5 V
    c.risingFrom = -1;
    c.risingTo = -1;
    return c;
}

Curve GridCurve()
{
    Curve c;
    c.tableName = "GridTable";
    c.rowsName = "gridRows";
    c.meaning = "grid current (A) against grid-to-cathode voltage (V)";
    c.firstTwentieth = -10;
    c.count = 211;
    c.rows = { { 0, -1.6940659e-22f }, { 1, -8.4703296e-23f }, { 2, 0.0f }, { 3, 2.0116765e-08f } };
    const float y[] = { 5.248805e-06f, 0.0002079506f, 0.0007208709f, 0.001507429f, 0.0027581078f,
                        0.004441895f,  0.0066072545f, 0.009311733f,  0.012589022f, 0.016476016f,
                        0.02100613f,   0.026211493f,  0.032122668f,  0.038768996f, 0.04617859f,
                        0.054378904f,  0.06339523f,   0.073256716f,  0.08397431f,  0.09562337f,
                        0.10753683f };
    for (int32_t i = 0; i < 21; ++i)
        c.rows.push_back({ 10 + 10 * i, y[i] });
    c.slopeBelow = 1.6940659e-21f;
    c.slopeAbove = 0.02382754f;
    c.straightUpTo = 2; // -0.4 V
    c.inflectionFrom = -1;
    c.inflectionTo = -1;
    c.risingFrom = 2; // the onset
    c.risingTo = 10;  // up to 0 V the curvature only grows
    return c;
}

// ---- Dense linear solve (Gaussian elimination, partial pivoting) -----------

bool SolveDense(std::vector<double>& a, std::vector<double>& b, int32_t n)
{
    for (int32_t col = 0; col < n; ++col)
    {
        int32_t best = col;
        for (int32_t r = col + 1; r < n; ++r)
            if (std::fabs(a[(size_t) r * n + col]) > std::fabs(a[(size_t) best * n + col]))
                best = r;
        if (a[(size_t) best * n + col] == 0.0)
            return false;
        if (best != col)
        {
            for (int32_t k = 0; k < n; ++k)
                std::swap(a[(size_t) best * n + k], a[(size_t) col * n + k]);
            std::swap(b[best], b[col]);
        }
        const double p = a[(size_t) col * n + col];
        for (int32_t r = col + 1; r < n; ++r)
        {
            const double f = a[(size_t) r * n + col] / p;
            if (f == 0.0)
                continue;
            for (int32_t k = col; k < n; ++k)
                a[(size_t) r * n + k] -= f * a[(size_t) col * n + k];
            b[r] -= f * b[col];
        }
    }
    for (int32_t r = n - 1; r >= 0; --r)
    {
        double s = b[r];
        for (int32_t k = r + 1; k < n; ++k)
            s -= a[(size_t) r * n + k] * b[k];
        b[r] = s / a[(size_t) r * n + r];
    }
    return true;
}

// ---- Step 1: the shape -----------------------------------------------------

struct Shape
{
    bool ok = false;
    double roughness = 0.0;
    std::vector<double> m; // y'' at every grid point, in scaled units
};

// Linear maps from the second derivatives to the values and slopes at the grid
// points of a cubic spline with uniform spacing h that starts at y0 with slope
// s0: y_j = y0 + s0 (x_j - x0) + sum_i valueMap[j][i] m_i, and likewise slopes.
void SplineMaps(int32_t count, double h, std::vector<std::vector<double>>& valueMap,
                std::vector<std::vector<double>>& slopeMap)
{
    valueMap.assign((size_t) count, std::vector<double>((size_t) count, 0.0));
    slopeMap.assign((size_t) count, std::vector<double>((size_t) count, 0.0));
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        // y_{j+1} = y_j + h y'_j + h^2 (2 m_j + m_{j+1}) / 6, y'_{j+1} = y'_j + h (m_j + m_{j+1}) / 2
        for (int32_t i = 0; i < count; ++i)
        {
            valueMap[j + 1][i] = valueMap[j][i] + h * slopeMap[j][i];
            slopeMap[j + 1][i] = slopeMap[j][i];
        }
        valueMap[j + 1][j] += h * h / 3.0;
        valueMap[j + 1][j + 1] += h * h / 6.0;
        slopeMap[j + 1][j] += h / 2.0;
        slopeMap[j + 1][j + 1] += h / 2.0;
    }
}

// Smoothest sign-bounded spline, in units where the largest |y| is 1. The
// second derivatives are m = T z for variables z >= 0 (the active-set
// iteration keeps the bounds): sign[i] = +1 makes m_i = z_i >= 0, -1 makes
// m_i = -z_i <= 0, 0 fixes m_i = 0; over the grid indices (rising, risingTo]
// the variables are instead the steps m_i - m_{i-1} >= 0, so that y'' only
// grows there (m_rising must be fixed at 0).
Shape SolveShape(const Curve& c, double scale, const std::vector<int32_t>& sign, int32_t rising,
                 int32_t risingTo)
{
    const int32_t n = c.count;
    const double h = 0.05;
    const double y0 = c.rows.front().y / scale;
    const double s0 = c.slopeBelow / scale;
    const double sN = c.slopeAbove / scale;
    std::vector<std::vector<double>> valueMap, slopeMap;
    SplineMaps(n, h, valueMap, slopeMap);

    std::vector<double> t((size_t) n * n, 0.0); // m = T z
    std::vector<char> fixed((size_t) n, 0);
    for (int32_t i = 0; i < n; ++i)
    {
        if (i > rising && i <= risingTo)
            for (int32_t k = rising + 1; k <= i; ++k)
                t[(size_t) i * n + k] = 1.0;
        else if (sign[i] != 0)
            t[(size_t) i * n + i] = sign[i];
        else
            fixed[i] = 1;
    }

    // Equality constraints: every given row after the first, and the end slope.
    std::vector<std::vector<double>> e;
    std::vector<double> f;
    auto addConstraint = [&](const std::vector<double>& map, double target) -> bool {
        std::vector<double> coefficients((size_t) n, 0.0);
        bool any = false;
        for (int32_t k = 0; k < n; ++k)
        {
            double sum = 0.0;
            for (int32_t i = 0; i < n; ++i)
                sum += map[i] * t[(size_t) i * n + k];
            coefficients[k] = sum;
            any = any || sum != 0.0;
        }
        if (!any) // a row on the straight part: the line must already pass through it
            return std::fabs(target) <= 1e-12;
        e.push_back(coefficients);
        f.push_back(target);
        return true;
    };
    for (const Row& row : c.rows)
        if (row.index != 0 && !addConstraint(valueMap[row.index], row.y / scale - (y0 + s0 * h * row.index)))
            return Shape();
    addConstraint(slopeMap[n - 1], sN - s0);
    const int32_t q = (int32_t) e.size();

    // Objective 1/2 m' Q m: the integral of the third derivative squared (first
    // differences of m over h) plus a trace of the integral of the second
    // derivative squared; in the variables, H = T' Q T.
    const double trace = 1e-4;
    std::vector<double> qm((size_t) n * n, 0.0);
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        const double w = 1.0 / h;
        qm[(size_t) i * n + i] += w;
        qm[(size_t) (i + 1) * n + i + 1] += w;
        qm[(size_t) i * n + i + 1] -= w;
        qm[(size_t) (i + 1) * n + i] -= w;
    }
    for (int32_t i = 0; i < n; ++i)
        qm[(size_t) i * n + i] += trace * h;
    std::vector<double> qt((size_t) n * n, 0.0); // Q T
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
        {
            const double a = qm[(size_t) i * n + j];
            if (a == 0.0)
                continue;
            for (int32_t k = 0; k < n; ++k)
                qt[(size_t) i * n + k] += a * t[(size_t) j * n + k];
        }
    std::vector<double> hq((size_t) n * n, 0.0); // T' Q T
    for (int32_t i = 0; i < n; ++i)
        for (int32_t l = 0; l < n; ++l)
        {
            const double a = t[(size_t) i * n + l];
            if (a == 0.0)
                continue;
            for (int32_t k = 0; k < n; ++k)
                hq[(size_t) l * n + k] += a * qt[(size_t) i * n + k];
        }

    // Primal-dual active set: z_i = 0 on the active set, the bound multiplier
    // lambda_i = (H z + E' nu)_i = 0 off it; a variable joins when it would go
    // negative and leaves when its multiplier would.
    std::vector<char> active = fixed;
    std::vector<double> z((size_t) n, 0.0);
    std::vector<double> nu((size_t) q, 0.0);
    for (int32_t iteration = 0; iteration < 200; ++iteration)
    {
        std::vector<int32_t> freeVars;
        for (int32_t i = 0; i < n; ++i)
            if (!active[i])
                freeVars.push_back(i);
        const int32_t p = (int32_t) freeVars.size();
        const int32_t size = p + q;
        std::vector<double> kkt((size_t) size * size, 0.0);
        std::vector<double> rhs((size_t) size, 0.0);
        for (int32_t a = 0; a < p; ++a)
        {
            for (int32_t b = 0; b < p; ++b)
                kkt[(size_t) a * size + b] = hq[(size_t) freeVars[a] * n + freeVars[b]];
            for (int32_t k = 0; k < q; ++k)
            {
                kkt[(size_t) a * size + p + k] = e[k][freeVars[a]];
                kkt[(size_t) (p + k) * size + a] = e[k][freeVars[a]];
            }
        }
        for (int32_t k = 0; k < q; ++k)
            rhs[p + k] = f[k];
        if (!SolveDense(kkt, rhs, size))
            return Shape();
        std::fill(z.begin(), z.end(), 0.0);
        for (int32_t a = 0; a < p; ++a)
            z[freeVars[a]] = rhs[a];
        for (int32_t k = 0; k < q; ++k)
            nu[k] = rhs[p + k];

        bool changed = false;
        for (int32_t i = 0; i < n; ++i)
        {
            if (fixed[i])
                continue;
            double lambda = 0.0;
            if (active[i])
            {
                for (int32_t j = 0; j < n; ++j)
                    lambda += hq[(size_t) i * n + j] * z[j];
                for (int32_t k = 0; k < q; ++k)
                    lambda += e[k][i] * nu[k];
            }
            const char next = (active[i] ? lambda > 0.0 : z[i] < 0.0) ? 1 : 0;
            changed = changed || next != active[i];
            active[i] = next;
        }
        if (!changed)
        {
            Shape shape;
            shape.ok = true;
            shape.m.assign((size_t) n, 0.0);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t k = 0; k < n; ++k)
                    shape.m[i] += t[(size_t) i * n + k] * z[k];
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j)
                    shape.roughness += 0.5 * z[i] * hq[(size_t) i * n + j] * z[j];
            return shape;
        }
    }
    return Shape();
}

// Values of the shape at every grid point, in amperes.
std::vector<double> ShapeValues(const Curve& c, double scale, const Shape& shape)
{
    const int32_t n = c.count;
    const double h = 0.05;
    std::vector<double> y((size_t) n);
    double value = c.rows.front().y / scale;
    double slope = c.slopeBelow / scale;
    y[0] = value * scale;
    for (int32_t j = 0; j + 1 < n; ++j)
    {
        value += h * slope + h * h * (2.0 * shape.m[j] + shape.m[j + 1]) / 6.0;
        slope += h * (shape.m[j] + shape.m[j + 1]) / 2.0;
        y[j + 1] = value * scale;
    }
    return y;
}

// ---- Step 2: the table -----------------------------------------------------

// Second derivatives of the cubic spline through (x, y) on indices lo..hi:
// the slope at each end is given (clamped) or, when the slope pointer is null,
// the second derivative there is 0. Tridiagonal solve in double.
void SolveSecondDerivatives(const std::vector<float>& x, const std::vector<float>& y, int32_t lo, int32_t hi,
                            const double* slopeLo, const double* slopeHi, std::vector<double>& m)
{
    const int32_t n = hi - lo + 1;
    std::vector<double> sub((size_t) n, 0.0), diag((size_t) n, 0.0), sup((size_t) n, 0.0), r((size_t) n, 0.0);
    auto step = [&](int32_t i) { return (double) (x[i + 1] - x[i]); }; // as SplineTable::Evaluate takes it
    auto secant = [&](int32_t i) { return ((double) y[i + 1] - (double) y[i]) / step(i); };
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t i = lo + k;
        if (k == 0)
        {
            if (slopeLo != nullptr)
            {
                diag[k] = step(i) / 3.0;
                sup[k] = step(i) / 6.0;
                r[k] = secant(i) - *slopeLo;
            }
            else
                diag[k] = 1.0;
        }
        else if (k == n - 1)
        {
            if (slopeHi != nullptr)
            {
                sub[k] = step(i - 1) / 6.0;
                diag[k] = step(i - 1) / 3.0;
                r[k] = *slopeHi - secant(i - 1);
            }
            else
                diag[k] = 1.0;
        }
        else
        {
            sub[k] = step(i - 1) / 6.0;
            diag[k] = (step(i - 1) + step(i)) / 3.0;
            sup[k] = step(i) / 6.0;
            r[k] = secant(i) - secant(i - 1);
        }
    }
    for (int32_t k = 1; k < n; ++k)
    {
        const double w = sub[k] / diag[k - 1];
        diag[k] -= w * sup[k - 1];
        r[k] -= w * r[k - 1];
    }
    m[hi] = r[n - 1] / diag[n - 1];
    for (int32_t k = n - 2; k >= 0; --k)
        m[lo + k] = (r[k] - sup[k] * m[lo + k + 1]) / diag[k];
}

struct Table
{
    std::vector<float> x, y, m;
    std::string error;
};

Table MakeTable(const Curve& c)
{
    Table t;
    const int32_t n = c.count;
    double scale = 0.0;
    for (const Row& row : c.rows)
        scale = std::fmax(scale, std::fabs((double) row.y));

    std::vector<int32_t> sign((size_t) n, 1);
    for (int32_t i = 0; i <= c.straightUpTo; ++i)
        sign[i] = 0;
    Shape best;
    if (c.inflectionFrom < 0)
        best = SolveShape(c, scale, sign, c.risingFrom, c.risingTo);
    else
        for (int32_t f = c.inflectionFrom; f <= c.inflectionTo; ++f)
        {
            for (int32_t i = 0; i < n; ++i)
                sign[i] = i <= f ? 1 : -1;
            Shape shape = SolveShape(c, scale, sign, -1, -1);
            if (shape.ok && (!best.ok || shape.roughness < best.roughness))
                best = shape;
        }
    if (!best.ok)
    {
        t.error = std::string(c.tableName) + ": no sign-preserving spline through the rows";
        return t;
    }

    const std::vector<double> values = ShapeValues(c, scale, best);
    t.x.resize((size_t) n);
    t.y.resize((size_t) n);
    t.m.resize((size_t) n);
    for (int32_t i = 0; i < n; ++i)
    {
        t.x[i] = (float) ((double) (c.firstTwentieth + i) / 20.0);
        t.y[i] = (float) values[i];
    }
    for (const Row& row : c.rows)
    {
        // The shape meets the rows to solver precision; the table holds them as given.
        if (std::fabs(values[row.index] - row.y) > 1e-9 * scale)
        {
            t.error = std::string(c.tableName) + ": the shape misses a given row";
            return t;
        }
        t.y[row.index] = row.y;
    }

    std::vector<double> m((size_t) n, 0.0);
    const double below = c.slopeBelow, above = c.slopeAbove;
    if (c.straightUpTo < 0)
        SolveSecondDerivatives(t.x, t.y, 0, n - 1, &below, &above, m);
    else
        SolveSecondDerivatives(t.x, t.y, c.straightUpTo, n - 1, nullptr, &above, m);
    for (int32_t i = 0; i < n; ++i)
        t.m[i] = (float) m[i];
    return t;
}

// ---- Output ----------------------------------------------------------------

std::string FloatLiteral(float v)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", (double) v);
    std::string s(text);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "f";
}

bool Render(std::string& out)
{
    const Curve curves[] = { PlateCurve(), GridCurve() };
    out = "// Generated by tools/generators/TubeTableGen.cpp (target tube_table_gen) from the tube\n"
          "// characteristic rows, end values and continuation slopes held in that tool.\n"
          "// Do not edit; regenerate with: tube_table_gen engine/tubepre/TubeTables.cpp\n"
          "\n"
          "#include \"engine/tubepre/TubeTables.h\"\n"
          "\n"
          "namespace\n"
          "{\n";
    std::string records;
    for (const Curve& c : curves)
    {
        const Table t = MakeTable(c);
        if (!t.error.empty())
        {
            std::fprintf(stderr, "tube_table_gen: %s\n", t.error.c_str());
            return false;
        }
        out += "// " + std::string(c.meaning) + ": rows of x, y, y''\n";
        out += "const float " + std::string(c.rowsName) + "[" + std::to_string(c.count) + " * 3] = {\n";
        for (int32_t i = 0; i < c.count; ++i)
            out += "    " + FloatLiteral(t.x[i]) + ", " + FloatLiteral(t.y[i]) + ", " + FloatLiteral(t.m[i])
                   + ",\n";
        out += "};\n\n";
        records += "const SplineTable " + std::string(c.tableName) + " = { " + c.rowsName + ", "
                   + std::to_string(c.count) + ", 1, 20.0f, " + FloatLiteral(c.slopeBelow) + ", "
                   + FloatLiteral(c.slopeAbove) + " };\n";
    }
    out += "} // namespace\n\n" + records;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return RunGenerator("tube_table_gen", "the generated tables", argc, argv, &Render);
}
