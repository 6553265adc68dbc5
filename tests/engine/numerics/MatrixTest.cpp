/*
 * Exercises the square-matrix allocator, the vector copy and the two LU routines. LuDecompose
 * replaces the matrix by its factors in place and records the row exchanges in pivot;
 * LuBackSubstitute then needs exactly those factors and that pivot, and turns the right-hand side
 * into the solution. TestMatrix holds a private copy of its rows, so a test can still use the
 * unfactored values afterwards. The allocation hook and failAfter are global state that the memory
 * test must put back before it ends.
 */
#include "engine/base/Alloc.h"
#include "engine/numerics/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// A matrix of NewMatrix filled from rows, freed on destruction.
struct TestMatrix
{
    // Every row must hold at least n values, n being the number of rows; the copy loop doesn't
    // check this.
    explicit TestMatrix(const std::vector<std::vector<double>>& rows) : n((int32_t) rows.size())
    {
        a = NewMatrix(n);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                a[i][j] = rows[i][j];
    }
    // The destructor frees a, so a TestMatrix must not be copied: both copies would free the same
    // block.
    ~TestMatrix() { FreeMatrix(a); }
    int32_t n;
    double** a;
};

// Forward and back substitution without the skipped leading zeros.
std::vector<double> SolvePlain(double* const* a, int32_t n, const int32_t* pivot, std::vector<double> b)
{
    // Exchanges are applied to b on the way. With pivot {1, 1} and b {3, 5}, step 0 takes 5 from
    // b[1], moves 3 there and stores 5 in b[0]; step 1 exchanges nothing. There is no division
    // here because the lower factor has an implied diagonal of ones.
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t p = pivot[i];
        double s = b[p];
        b[p] = b[i];
        for (int32_t j = 0; j < i; ++j)
            s -= a[i][j] * b[j];
        b[i] = s;
    }
    // Runs upwards from the last row, since each row needs the unknowns after it already solved.
    for (int32_t i = n - 1; i >= 0; --i)
    {
        double s = b[i];
        for (int32_t j = i + 1; j < n; ++j)
            s -= a[i][j] * b[j];
        b[i] = s / a[i][i];
    }
    return b;
}

// Allocations that still succeed before FailingMalloc starts to fail; -1 means it doesn't fail.
// Once the count reaches 0 it stays there, so all later calls fail until a test sets it again.
int failAfter = -1;
void* FailingMalloc(size_t size)
{
    if (failAfter == 0)
        return nullptr;
    if (failAfter > 0)
        --failAfter;
    return std::malloc(size);
}
} // namespace

TEST(Matrix, NewMatrixIsOneContiguousBlock)
{
    double** a = NewMatrix(5);
    ASSERT_NE(a, nullptr);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], a[0] + 5 * i);
    // Clearing is one fill from row 0, copying one CopyVector of n * n.
    std::memset(a[0], 0, 25 * sizeof(double));
    a[4][4] = 7.0;
    double** b = NewMatrix(5);
    CopyVector(b[0], a[0], 25);
    EXPECT_EQ(b[4][4], 7.0);
    EXPECT_EQ(b[2][3], 0.0);
    FreeMatrix(a);
    FreeMatrix(b);
    FreeMatrix(nullptr);
}

// With 0 the first allocation fails; with 1 the first succeeds and the second fails. A null result
// in both rounds shows that NewMatrix makes at least two allocations and checks both.
TEST(Matrix, NewMatrixReportsMemoryShortage)
{
    KaMallocHook = FailingMalloc;
    for (int after = 0; after < 2; ++after)
    {
        failAfter = after;
        EXPECT_EQ(NewMatrix(4), nullptr) << "failing allocation " << after;
    }
    // Without this reset, later tests would go on allocating through the hook.
    failAfter = -1;
    KaMallocHook = nullptr;
}

TEST(Matrix, CopyVectorCopiesNothingForNoCount)
{
    double a[3] = { 1, 2, 3 }, b[3] = { 9, 9, 9 };
    CopyVector(b, a, 0);
    CopyVector(b, a, -2);
    EXPECT_EQ(b[0], 9.0);
    CopyVector(b, a, 2);
    EXPECT_EQ(b[1], 2.0);
    EXPECT_EQ(b[2], 9.0);
}

TEST(Matrix, SingularMatricesAreReported)
{
    const std::vector<std::vector<std::vector<double>>> cases = {
        { { 0.0 } },                                     // 1 x 1 zero
        { { 1, 2, 3 }, { 0, 0, 0 }, { 4, 5, 6 } },       // a row of zeros, found before elimination
        { { 1, 2 }, { 2, 4 } },                          // zero pivot after elimination
        { { 1, 1, 1 }, { 1, 1, 1 }, { 0, 0, 1 } },       // equal rows
    };
    // For { 1, 2 }, { 2, 4 } both rows scale to 0.5 in column 0, so the later row becomes the
    // pivot; the other is left with 2 - 0.5 * 4 = 0 exactly, and no tolerance is needed to detect
    // it.
    for (const auto& rows : cases)
    {
        TestMatrix m(rows);
        std::vector<int32_t> pivot((size_t) m.n);
        std::vector<double> scale((size_t) m.n);
        float parity = 0.0f;
        EXPECT_EQ(LuDecompose(m.a, m.n, pivot.data(), &parity, scale.data()), 0) << "size " << m.n;
    }
    // The zero row is caught before anything is touched.
    TestMatrix m({ { 1, 2, 3 }, { 0, 0, 0 }, { 4, 5, 6 } });
    int32_t pivot[3];
    double scale[3];
    float parity;
    // parity goes in uninitialised and is expected to be 1 afterwards, so it has to be set even
    // when the decomposition fails.
    LuDecompose(m.a, 3, pivot, &parity, scale);
    EXPECT_EQ(m.a[2][0], 4.0);
    EXPECT_EQ(parity, 1.0f);
}

TEST(Matrix, RowExchangeSolvesExactly)
{
    TestMatrix m({ { 0, 1 }, { 1, 0 } });
    int32_t pivot[2];
    double scale[2];
    float parity = 0.0f;
    ASSERT_EQ(LuDecompose(m.a, 2, pivot, &parity, scale), 1);
    // One exchange flips the sign of parity. pivot[1] = 1 below means that step 1 kept its own
    // row.
    EXPECT_EQ(parity, -1.0f);
    EXPECT_EQ(pivot[0], 1);
    EXPECT_EQ(pivot[1], 1);
    double b[2] = { 3.0, 5.0 }; // x1 = 3, x0 = 5
    LuBackSubstitute(m.a, 2, pivot, b);
    EXPECT_EQ(b[0], 5.0);
    EXPECT_EQ(b[1], 3.0);
}

TEST(Matrix, EqualScaledCandidatesPickTheLaterRow)
{
    // Column 0: every row's scaled magnitude is exactly 1; the last row wins.
    TestMatrix m({ { 2, 1, 0 }, { 4, 0, 1 }, { -8, 2, 2 } });
    int32_t pivot[3];
    double scale[3];
    float parity;
    ASSERT_EQ(LuDecompose(m.a, 3, pivot, &parity, scale), 1);
    EXPECT_EQ(pivot[0], 2);
    // A larger magnitude that scales smaller loses to the row that scales to 1.
    TestMatrix k({ { 3, 1 }, { 100, 1000 } });
    // Row 0 scales to 3 / 3 = 1 and row 1 to 100 / 1000 = 0.1, so row 0 stays although 100 is
    // larger than 3.
    ASSERT_EQ(LuDecompose(k.a, 2, pivot, &parity, scale), 1);
    EXPECT_EQ(pivot[0], 0);
}

TEST(Matrix, RandomSystemsSolveToMachinePrecision)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int32_t n = 1; n <= 20; ++n)
        for (int trial = 0; trial < 5; ++trial)
        {
            std::vector<std::vector<double>> rows((size_t) n, std::vector<double>((size_t) n));
            std::vector<double> x((size_t) n), b((size_t) n, 0.0);
            for (int32_t i = 0; i < n; ++i)
            {
                double sum = 0.0;
                for (int32_t j = 0; j < n; ++j)
                {
                    rows[i][j] = u(rng) * std::pow(10.0, 3.0 * u(rng)); // rows of mixed scale
                    sum += std::fabs(rows[i][j]);
                }
                // The large entry moves one column to the right with each trial: for n = 3 and
                // trial 1 the rows use columns 1, 2 and 0. Off the diagonal it forces row
                // exchanges.
                double& d = rows[i][(i + trial) % n];
                // Growing d away from zero keeps its sign and avoids cancellation. With d = -2 and
                // sum = 5, d becomes -8 while the other entries add up to 3.
                d += d < 0 ? -sum - 1.0 : sum + 1.0; // dominant along a permutation: well conditioned
                x[i] = u(rng);
            }
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j)
                    b[i] += rows[i][j] * x[j];
            TestMatrix m(rows);
            std::vector<int32_t> pivot((size_t) n);
            std::vector<double> scale((size_t) n);
            float parity;
            ASSERT_EQ(LuDecompose(m.a, n, pivot.data(), &parity, scale.data()), 1);
            LuBackSubstitute(m.a, n, pivot.data(), b.data());
            for (int32_t i = 0; i < n; ++i)
                EXPECT_NEAR(b[i], x[i], 1e-13 * n) << "n " << n << " trial " << trial << " i " << i;
        }
}

TEST(Matrix, SkippedLeadingZerosChangeNothing)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int32_t n = 9;
    std::vector<std::vector<double>> rows((size_t) n, std::vector<double>((size_t) n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            rows[i][j] = u(rng) + (i == j ? 4.0 : 0.0);
    TestMatrix m(rows);
    std::vector<int32_t> pivot((size_t) n);
    std::vector<double> scale((size_t) n);
    float parity;
    ASSERT_EQ(LuDecompose(m.a, n, pivot.data(), &parity, scale.data()), 1);
    // The last round, zeros == n, has no nonzero entry at all, so the skip never ends.
    for (int32_t zeros = 0; zeros <= n; ++zeros)
    {
        std::vector<double> b((size_t) n, 0.0);
        for (int32_t i = zeros; i < n; ++i)
            b[i] = u(rng);
        const std::vector<double> plain = SolvePlain(m.a, n, pivot.data(), b);
        LuBackSubstitute(m.a, n, pivot.data(), b.data());
        // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 would fail.
        EXPECT_EQ(0, std::memcmp(b.data(), plain.data(), n * sizeof(double))) << zeros << " leading zeros";
    }
    // A NaN counts as not zero: it starts the sums and spreads.
    std::vector<double> b((size_t) n, 0.0);
    b[3] = std::numeric_limits<double>::quiet_NaN();
    LuBackSubstitute(m.a, n, pivot.data(), b.data());
    // The forward pass carries the NaN to the later rows, the backward pass from there to the
    // earlier ones.
    for (int32_t i = 0; i < n; ++i)
        EXPECT_TRUE(std::isnan(b[i])) << i;
}
