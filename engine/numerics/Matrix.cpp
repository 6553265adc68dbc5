/*
 * Solves dense linear systems in two stages: a matrix is factored in place, and its factors can
 * then serve several right sides. The factors and the row exchanges pass between the stages in the
 * caller's arrays, with no state kept here. Substitution needs the matrix and pivot array of the
 * same successful factorisation.
 */
#include "engine/numerics/Matrix.h"

#include "engine/base/Alloc.h"

#include <cmath>
#include <cstring>

double** NewMatrix(int32_t n)
{
    if (n < 1)
        return nullptr;
    double** rows = KaCallocArray<double*>((size_t) n);
    if (rows == nullptr)
        return nullptr;
    double* block = static_cast<double*>(KaMalloc((size_t) n * (size_t) n * sizeof(double)));
    if (block == nullptr)
    {
        KaFree(rows);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        rows[i] = block + (size_t) i * (size_t) n;
    return rows;
}

void FreeMatrix(double** a)
{
    if (a == nullptr)
        return;
    // Row exchanges move entries, not row pointers, so a[0] still marks the start of the block. It
    // must be read before the pointer array goes.
    KaFree(a[0]);
    KaFree(a);
}

void CopyVector(double* destination, const double* source, int32_t n)
{
    if (n <= 0)
        return;
    std::memmove(destination, source, (size_t) n * sizeof(double));
}

void SwapVectors(double* a, double* b, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const double t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}

int32_t LuDecompose(double** a, int32_t n, int32_t* pivot, float* parity, double* scale)
{
    *parity = 1.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        double big = 0.0;
        const double* row = a[i];
        for (int32_t j = 0; j < n; ++j)
        {
            const double t = std::fabs(row[j]);
            if (t > big)
                big = t;
        }
        // A row holding only NaNs also ends here, since NaN > big is false.
        if (big == 0.0)
            return 0;
        // For rows (2, 8) and (1, 1) the scales are 1/8 and 1, so in column 0 the candidates weigh
        // 0.25 and 1 and the second row becomes the pivot.
        scale[i] = 1.0 / big;
    }

    for (int32_t j = 0; j < n; ++j)
    {
        // Upper part of column j: a[i][j] -= sum over k < i of a[i][k] a[k][j].
        for (int32_t i = 0; i < j; ++i)
        {
            double* row = a[i];
            double s = row[j];
            for (int32_t k = 0; k < i; ++k)
                s -= row[k] * a[k][j];
            row[j] = s;
        }
        // Diagonal and below, choosing the pivot on the way. The comparison
        // is >=, so the last of equally large candidates wins.
        double big = 0.0;
        int32_t imax = j;
        for (int32_t i = j; i < n; ++i)
        {
            double* row = a[i];
            double s = row[j];
            for (int32_t k = 0; k < j; ++k)
                s -= row[k] * a[k][j];
            row[j] = s;
            const double d = scale[i] * std::fabs(s);
            if (d >= big)
            {
                big = d;
                imax = i;
            }
        }
        if (imax != j)
        {
            SwapVectors(a[imax], a[j], n);
            *parity = -*parity;
            // A one-way copy is enough: later steps look only at rows below j, so the pivot row's
            // scale is finished with.
            scale[imax] = scale[j];
        }
        pivot[j] = imax;
        if (a[j][j] == 0.0)
            return 0;
        if (j < n - 1)
        {
            const double r = 1.0 / a[j][j];
            for (int32_t i = j + 1; i < n; ++i)
                a[i][j] *= r;
        }
    }
    return 1;
}

void LuBackSubstitute(double* const* a, int32_t n, const int32_t* pivot, double* b)
{
    int32_t first = -1; // first row whose permuted right side is not zero
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t p = pivot[i];
        double s = b[p];
        // Replays the exchanges in factoring order. As p is never below i, entries already solved
        // stay untouched.
        b[p] = b[i];
        if (first >= 0)
        {
            const double* row = a[i];
            for (int32_t j = first; j < i; ++j)
                s -= row[j] * b[j];
        }
        else if (s != 0.0) // true for a NaN too
            first = i;
        b[i] = s;
    }
    // Runs upwards because each unknown needs those after it; the divisors are the non-zero
    // pivots.
    for (int32_t i = n - 1; i >= 0; --i)
    {
        const double* row = a[i];
        double s = b[i];
        for (int32_t j = i + 1; j < n; ++j)
            s -= row[j] * b[j];
        b[i] = s / row[i];
    }
}
