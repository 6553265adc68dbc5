/*
 * Checks the channel copy, add and float/double conversion routines on small buffers passed as
 * arrays of channel pointers. The tests keep copies of the inputs or compute the expected values
 * apart, then compare exactly, without a tolerance. Source and destination are also made to
 * coincide or overlap, so the results depend on the order in which samples and channels are
 * handled.
 */
#include "engine/dsp/ChannelOps.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Neighbouring values differ by 1, so a sample written to the wrong index shows up in a
// comparison.
std::vector<float> Ramp(size_t n, float start)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + (float) i;
    return v;
}
} // namespace

TEST(CopyChannelsF, SameBufferAndDisjointBuffers)
{
    std::vector<float> a = Ramp(37, 1.0f), b = Ramp(37, 100.0f);
    const std::vector<float> a0 = a, b0 = b;
    float* same[2] = { a.data(), b.data() };
    CopyChannelsF(same, same, 2, 37);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);

    std::vector<float> da(37), db(37);
    float* dst[2] = { da.data(), db.data() };
    const float* src[2] = { a.data(), b.data() };
    CopyChannelsF(dst, src, 2, 37);
    EXPECT_EQ(da, a0);
    EXPECT_EQ(db, b0);
}

// Overlapping buffers copy as if through a temporary buffer, whichever side
// the destination lies on.
TEST(CopyChannelsF, OverlappingBuffersCopyAsThroughATemporary)
{
    for (const int offset : { -17, -3, -1, 1, 3, 17 })
    {
        SCOPED_TRACE(offset);
        const size_t n = 40;
        // The 80 elements leave 20 on either side of the source: offset -17 writes indices 3 to
        // 42, offset 17 writes 37 to 76.
        std::vector<float> buffer = Ramp(n + 40, 0.0f);
        float* source = buffer.data() + 20;
        float* destination = source + offset;
        std::vector<float> expected = buffer;
        const std::vector<float> temporary(source, source + n);
        // Elements outside the destination range keep their ramp values, so the comparison also
        // catches stray writes.
        std::copy(temporary.begin(), temporary.end(), expected.begin() + 20 + offset);

        float* dst[1] = { destination };
        const float* src[1] = { source };
        CopyChannelsF(dst, src, 1, n);
        EXPECT_EQ(buffer, expected);
    }
}

TEST(ChannelOps, AddAndConvert)
{
    const size_t n = 37;
    std::vector<float> fa = Ramp(n, 1.0f), fb = Ramp(n, 0.5f);
    float* fdst[2] = { fa.data(), fb.data() };
    const float* fsrc[2] = { fb.data(), fb.data() }; // channel 1 adds itself
    const std::vector<float> fa0 = fa, fb0 = fb;
    // Channel 0 must be added before channel 1 doubles fb in place; in the reverse order fa would
    // receive twice fb0.
    AddChannelsF(fdst, fsrc, 2, n);
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(fa[i], fa0[i] + fb0[i]);
        EXPECT_EQ(fb[i], fb0[i] + fb0[i]);
    }

    std::vector<double> da(n, 0.25), db(n);
    for (size_t i = 0; i < n; ++i)
        db[i] = 1e-3 * (double) i;
    double* ddst[1] = { da.data() };
    const double* dsrc[1] = { db.data() };
    AddChannelsD(ddst, dsrc, 1, n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(da[i], 0.25 + 1e-3 * (double) i);

    // Widening is exact; narrowing rounds to nearest, ties to even.
    const double narrow[] = { 1.0 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-40, 1.0 + 3 * 0x1p-24, -0.1, 1e-50 };
    // Floats just above 1 are 2^-23 apart, so the first input is a tie and goes to 1. The extra
    // 2^-40 tips the second upwards, and the third ties between 1 + 2^-23 and 1 + 2^-22, taking
    // the even one. 1e-50 is below half the smallest subnormal float and becomes 0.
    const float narrowed[] = { 1.0f, 1.0f + 0x1p-23f, 1.0f + 0x1p-22f, -0.1f, 0.0f };
    std::vector<float> f(5);
    float* fout[1] = { f.data() };
    const double* din[1] = { narrow };
    DoubleToFloat(fout, din, 1, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f[i], narrowed[i]) << i;

    std::vector<double> wide(n);
    double* wout[1] = { wide.data() };
    const float* win[1] = { fa.data() };
    FloatToDouble(wout, win, 1, n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(wide[i], (double) fa[i]);
}

TEST(ChannelOps, NoChannelsDoNothing)
{
    std::vector<float> a = Ramp(8, 1.0f), b = Ramp(8, 50.0f);
    std::vector<double> d(8, 7.0);
    const std::vector<float> a0 = a;
    float* fdst[1] = { a.data() };
    const float* fsrc[1] = { b.data() };
    double* ddst[1] = { d.data() };
    const double* dsrc[1] = { d.data() };
    // The count is signed, so -1 must behave like 0 and not as a huge unsigned count.
    for (const int32_t channels : { 0, -1 })
    {
        CopyChannelsF(fdst, fsrc, channels, 8);
        AddChannelsF(fdst, fsrc, channels, 8);
        AddChannelsD(ddst, dsrc, channels, 8);
        FloatToDouble(ddst, fsrc, channels, 8);
        DoubleToFloat(fdst, dsrc, channels, 8);
    }
    EXPECT_EQ(a, a0);
    EXPECT_EQ(d, std::vector<double>(8, 7.0));
}
