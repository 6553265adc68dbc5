#pragma once
// Dense linear algebra for the circuit solver: square matrices of doubles
// addressed through row pointers, an LU decomposition (Crout's method with
// implicit, row-scaled partial pivoting) and the matching forward and back
// substitution. The routines run per sample and per Newton iteration on the
// audio thread: only NewMatrix allocates, everything else works in the
// caller's arrays.
//
// A matrix is the row-pointer array returned by NewMatrix: row i points at
// row 0 plus i * n doubles of one contiguous block, so a matrix is cleared by
// one zero-fill of n * n doubles from row 0 and copied by one CopyVector of
// n * n doubles from row 0 to row 0.

#include <cstdint>

/** A new n x n matrix (n at least 1): the block of n * n doubles is allocated
    through the allocation hooks without clearing, the row-pointer array
    through KaCalloc. Null when either allocation fails. */
double** NewMatrix(int32_t n);

/** Frees a matrix of NewMatrix: the block (through row 0), then the
    row-pointer array. Null is ignored. */
void FreeMatrix(double** a);

/** Copies n doubles from source to destination; nothing for n <= 0. */
void CopyVector(double* destination, const double* source, int32_t n);

/** Exchanges the n entries of a and b (two rows of a matrix). */
void SwapVectors(double* a, double* b, int32_t n);

/** Factors a in place into L (unit diagonal, not stored) and U, with row
    exchanges chosen by the largest scaled magnitude (the later row on a tie).
    pivot (n entries) receives in entry j the row exchanged with row j in step
    j; parity becomes +1 or -1 (even or odd number of exchanges); scale (n
    doubles) is workspace. 1 when factored; 0 when the matrix is singular (a
    row of zeros or an exactly zero pivot), and then a is partly overwritten
    and must not be used for substitution. */
int32_t LuDecompose(double** a, int32_t n, int32_t* pivot, float* parity, double* scale);

/** Solves A x = b with the factors of LuDecompose; b (n doubles) is replaced
    by x. Leading zeros of the permuted right side are skipped in the forward
    pass. */
void LuBackSubstitute(double* const* a, int32_t n, const int32_t* pivot, double* b);
