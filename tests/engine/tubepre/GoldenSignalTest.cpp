// The sound of the effect, pinned: each golden case rendered now must match
// the reference rendered when the case was committed, within 1e-6.

#include "tools/golden/GoldenSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Reads raw floats in the machine's own byte order. A file that can't be opened gives an empty
// vector, which the callers' checks on size or peak then report.
std::vector<float> ReadReference(const std::string& path)
{
    std::vector<float> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return data;
    float buffer[4096];
    size_t n;
    // fread counts whole floats, so a short last block adds just n values and stray bytes at the
    // end are dropped.
    while ((n = fread(buffer, sizeof(float), 4096, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    fclose(f);
    return data;
}
} // namespace

TEST(GoldenSignalTest, RenderingsMatchTheCommittedReferences)
{
    for (const GoldenCase& c : GoldenCases())
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> reference =
            ReadReference(std::string(ORVESSA_SOURCE_DIR) + "/tests/data/golden/" + c.name + ".f32");
        // Channels are stored one after another, each with c.frames samples. A failed ASSERT ends
        // the whole test, so later cases are not rendered; the EXPECT on the difference lets them
        // run.
        ASSERT_EQ(reference.size(), (size_t) c.channels * c.frames) << "reference missing or of the wrong size";
        const std::vector<float> rendered = RenderGolden(c);
        ASSERT_EQ(rendered.size(), reference.size());
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < rendered.size(); ++i)
        {
            const double d = std::fabs((double) rendered[i] - (double) reference[i]);
            if (!(d <= worst)) // NaN counts as worst
            {
                worst = d;
                worstAt = i;
            }
        }
        // With 1000 frames, index 1250 is sample 250 of channel 1.
        EXPECT_LE(worst, 1e-6) << "largest difference at sample " << worstAt % c.frames << " of channel "
                               << worstAt / c.frames;
    }
}

// The references themselves carry sound: not silence, not clipped garbage.
TEST(GoldenSignalTest, ReferencesAreAudio)
{
    for (const GoldenCase& c : GoldenCases())
    {
        const std::vector<float> reference =
            ReadReference(std::string(ORVESSA_SOURCE_DIR) + "/tests/data/golden/" + c.name + ".f32");
        double peak = 0.0;
        for (float v : reference)
        {
            // Checked before the maximum is taken, because std::max(peak, NaN) returns peak and
            // would hide the NaN.
            ASSERT_TRUE(std::isfinite(v)) << c.name;
            peak = std::max(peak, (double) std::fabs(v));
        }
        // A missing reference fails here too: with no samples the peak stays 0.
        EXPECT_GT(peak, 0.01) << c.name;
        EXPECT_LT(peak, 4.0) << c.name;
    }
}
