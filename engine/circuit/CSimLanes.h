#pragma once
// Lane arithmetic for the circuit solver's flat kernels (internal): the same
// kernel code runs on one channel (Lanes<1>, plain doubles) or on two
// channels at once (Lanes<2>, one SSE2 register holding a double per channel).
// Every lane operation is the IEEE operation of its scalar form, so a channel
// computes the same bits in either kernel; only the throughput differs (two
// channels share every instruction, divisions included).

#include <cmath>
#include <cstdint>
#include <cstring>

// Kernel pieces the compiler must not leave out of line: their calls sit in
// the per-iteration dependency chains.
#if defined(__GNUC__) || defined(__clang__)
#define CSIM_INLINE inline __attribute__((always_inline))
#define CSIM_LAMBDA_INLINE __attribute__((always_inline))
#elif defined(_MSC_VER)
#define CSIM_INLINE __forceinline
#define CSIM_LAMBDA_INLINE
#else
#define CSIM_INLINE inline
#define CSIM_LAMBDA_INLINE
#endif

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CSIM_LANES_SSE2 1
#endif

template <int L>
struct Lanes;

template <>
struct Lanes<1>
{
    using V = double;
    static V Load(const double* p) { return *p; }
    static void Store(double* p, V v) { *p = v; }
    static V Splat(double x) { return x; }
    static V Abs(V a) { return std::fabs(a); }
    // Larger of two values neither of which is NaN.
    static V Max(V a, V b) { return a > b ? a : b; }
    /** Bit l set when the comparison holds in lane l. */
    static int Greater(V a, V b) { return a > b ? 1 : 0; }
    static int Less(V a, V b) { return a < b ? 1 : 0; }
    /** a <= b; false for a NaN. */
    static int NotAbove(V a, V b) { return a <= b ? 1 : 0; }
    static int EqualZero(V a) { return a == 0.0 ? 1 : 0; }
    /** Lanes whose value is -0. */
    static int NegativeZero(V a) { return a == 0.0 && std::signbit(a) ? 1 : 0; }
    /** Lane-wise mask ? a : b. */
    static V Select(int mask, V a, V b) { return (mask & 1) != 0 ? a : b; }
    /** Lane-wise x < y ? a : b. */
    static V LessSelect(V x, V y, V a, V b) { return x < y ? a : b; }
    static double Get(V v, int) { return v; }
    static void Put(V* v, int, double x) { *v = x; }
    static V Make(double lane0, double) { return lane0; }
};

#if CSIM_LANES_SSE2
struct DoublePair
{
    __m128d v;
    DoublePair() = default;
    explicit DoublePair(double x) : v(_mm_set1_pd(x)) {}
    explicit DoublePair(__m128d x) : v(x) {}
};
inline DoublePair operator+(DoublePair a, DoublePair b) { return DoublePair(_mm_add_pd(a.v, b.v)); }
inline DoublePair operator-(DoublePair a, DoublePair b) { return DoublePair(_mm_sub_pd(a.v, b.v)); }
inline DoublePair operator*(DoublePair a, DoublePair b) { return DoublePair(_mm_mul_pd(a.v, b.v)); }
inline DoublePair operator/(DoublePair a, DoublePair b) { return DoublePair(_mm_div_pd(a.v, b.v)); }

template <>
struct Lanes<2>
{
    using V = DoublePair;
    static V Load(const double* p) { return V(_mm_loadu_pd(p)); }
    static void Store(double* p, V v) { _mm_storeu_pd(p, v.v); }
    static V Splat(double x) { return V(x); }
    static V Abs(V a) { return V(_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)); }
    static V Max(V a, V b) { return V(_mm_max_pd(a.v, b.v)); }
    static int Greater(V a, V b) { return _mm_movemask_pd(_mm_cmpgt_pd(a.v, b.v)); }
    static int Less(V a, V b) { return _mm_movemask_pd(_mm_cmplt_pd(a.v, b.v)); }
    static int NotAbove(V a, V b) { return _mm_movemask_pd(_mm_cmple_pd(a.v, b.v)); }
    static int EqualZero(V a) { return _mm_movemask_pd(_mm_cmpeq_pd(a.v, _mm_setzero_pd())); }
    static int NegativeZero(V a)
    {
        return _mm_movemask_pd(_mm_cmpeq_pd(a.v, _mm_setzero_pd())) & _mm_movemask_pd(a.v);
    }
    static V Select(int mask, V a, V b)
    {
        const __m128d m = _mm_castsi128_pd(_mm_set_epi64x((mask & 2) != 0 ? -1 : 0, (mask & 1) != 0 ? -1 : 0));
        return V(_mm_or_pd(_mm_and_pd(m, a.v), _mm_andnot_pd(m, b.v)));
    }
    static V LessSelect(V x, V y, V a, V b)
    {
        const __m128d m = _mm_cmplt_pd(x.v, y.v);
        return V(_mm_or_pd(_mm_and_pd(m, a.v), _mm_andnot_pd(m, b.v)));
    }
    static double Get(V v, int lane)
    {
        double x[2];
        _mm_storeu_pd(x, v.v);
        return x[lane];
    }
    static void Put(V* v, int lane, double x)
    {
        double t[2];
        _mm_storeu_pd(t, v->v);
        t[lane] = x;
        v->v = _mm_loadu_pd(t);
    }
    static V Make(double lane0, double lane1) { return V(_mm_set_pd(lane1, lane0)); }
};
#else
struct DoublePair
{
    double v[2];
    DoublePair() = default;
    explicit DoublePair(double x) : v { x, x } {}
};
inline DoublePair operator+(DoublePair a, DoublePair b) { DoublePair r; r.v[0] = a.v[0] + b.v[0]; r.v[1] = a.v[1] + b.v[1]; return r; }
inline DoublePair operator-(DoublePair a, DoublePair b) { DoublePair r; r.v[0] = a.v[0] - b.v[0]; r.v[1] = a.v[1] - b.v[1]; return r; }
inline DoublePair operator*(DoublePair a, DoublePair b) { DoublePair r; r.v[0] = a.v[0] * b.v[0]; r.v[1] = a.v[1] * b.v[1]; return r; }
inline DoublePair operator/(DoublePair a, DoublePair b) { DoublePair r; r.v[0] = a.v[0] / b.v[0]; r.v[1] = a.v[1] / b.v[1]; return r; }

template <>
struct Lanes<2>
{
    using V = DoublePair;
    static V Load(const double* p) { DoublePair r; r.v[0] = p[0]; r.v[1] = p[1]; return r; }
    static void Store(double* p, V v) { p[0] = v.v[0]; p[1] = v.v[1]; }
    static V Splat(double x) { return V(x); }
    static V Abs(V a) { DoublePair r; r.v[0] = std::fabs(a.v[0]); r.v[1] = std::fabs(a.v[1]); return r; }
    static V Max(V a, V b) { DoublePair r; r.v[0] = a.v[0] > b.v[0] ? a.v[0] : b.v[0]; r.v[1] = a.v[1] > b.v[1] ? a.v[1] : b.v[1]; return r; }
    static int Greater(V a, V b) { return (a.v[0] > b.v[0] ? 1 : 0) | (a.v[1] > b.v[1] ? 2 : 0); }
    static int Less(V a, V b) { return (a.v[0] < b.v[0] ? 1 : 0) | (a.v[1] < b.v[1] ? 2 : 0); }
    static int NotAbove(V a, V b) { return (a.v[0] <= b.v[0] ? 1 : 0) | (a.v[1] <= b.v[1] ? 2 : 0); }
    static int EqualZero(V a) { return (a.v[0] == 0.0 ? 1 : 0) | (a.v[1] == 0.0 ? 2 : 0); }
    static int NegativeZero(V a)
    {
        return (a.v[0] == 0.0 && std::signbit(a.v[0]) ? 1 : 0) | (a.v[1] == 0.0 && std::signbit(a.v[1]) ? 2 : 0);
    }
    static V Select(int mask, V a, V b) { DoublePair r; r.v[0] = (mask & 1) ? a.v[0] : b.v[0]; r.v[1] = (mask & 2) ? a.v[1] : b.v[1]; return r; }
    static V LessSelect(V x, V y, V a, V b) { DoublePair r; r.v[0] = x.v[0] < y.v[0] ? a.v[0] : b.v[0]; r.v[1] = x.v[1] < y.v[1] ? a.v[1] : b.v[1]; return r; }
    static double Get(V v, int lane) { return v.v[lane]; }
    static void Put(V* v, int lane, double x) { v->v[lane] = x; }
    static V Make(double lane0, double lane1) { DoublePair r; r.v[0] = lane0; r.v[1] = lane1; return r; }
};
#endif
