// The generated artwork as the editor will read it: a second run of the
// generator writes the same bytes as the build did, every file has the name,
// frame count and frame size the editor expects, the pictures leave what
// must stay clear clear, the display font spaces its glyphs evenly, and the
// library's logo is the drawn one.

#include "AboutLogoData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>
#include <string>

namespace
{
struct Box
{
    int x, y, w, h;
};

struct ExpectedFile
{
    const char* name;
    int frameWidth, frameHeight, frames;
};

// The editor's files with their frame sizes and counts (the background and
// the font row are checked on their own below).
const ExpectedFile strips[] = {
    {"KNOB65F.png", 64, 63, 64},
    {"SWITCH_ON_OFF.png", 42, 40, 2},
    {"LED.png", 20, 20, 2},
    {"VU131F.png", 182, 96, 131},
    {"TubeStrip.png", 105, 113, 2},
    {"Kavoro_STANDARDS_TB_BYPASS.png", 52, 20, 4},
    {"Kavoro_STANDARDS_TB_UNDO.png", 52, 20, 4},
    {"Kavoro_STANDARDS_TB_COPY.png", 52, 20, 4},
    {"Kavoro_STANDARDS_TB_CACHE_A.png", 20, 20, 4},
    {"Kavoro_STANDARDS_TB_CACHE_B.png", 20, 20, 4},
    {"Kavoro_STANDARDS_TB_PREVIOUS.png", 20, 20, 4},
    {"Kavoro_STANDARDS_TB_NEXT.png", 20, 20, 4},
    {"Kavoro_STANDARDS_TB_PRESET_2st.png", 52, 20, 4},
    {"Kavoro_STANDARDS_TB_TOOLS_2st.png", 52, 20, 4},
};
const char* const background = "BG.png";
const char* const fontFile = "Kavoro_STANDARDS_displayfont_blue.png";

// Where the editor puts things over the background, and what shows through
// there: knobs and switches have alpha, so the panel under them must be bare.
struct Placement
{
    const char* what;
    Box box;
};
const Placement placements[] = {
    {"drive", {330, 68, 64, 63}},   {"bass", {81, 189, 64, 63}},       {"mid", {199, 189, 64, 63}},
    {"treb", {317, 189, 64, 63}},   {"output", {583, 189, 64, 63}},    {"eqEnable", {423, 191, 42, 40}},
    {"fat", {492, 191, 42, 40}},    {"meter", {443, 75, 182, 96}},     {"tubeGlow", {131, 54, 105, 113}},
    {"presetName", {215, 10, 174, 16}}, {"menu bar buttons", {4, 7, 508, 20}},
};

const int glyphWidths[95] = {6, 3, 5, 9, 7, 8, 8, 3, 5, 5, 7, 7, 4, 6, 3, 8, 6, 6, 6, 6, 6, 6, 6, 6,
                             6, 6, 3, 4, 8, 6, 8, 7, 10, 6, 6, 6, 6, 6, 6, 6, 6, 5, 7, 6, 6, 7, 7, 6,
                             6, 6, 6, 6, 5, 6, 7, 7, 7, 7, 6, 4, 8, 4, 7, 6, 4, 6, 6, 6, 6, 6, 6, 6,
                             6, 3, 4, 6, 3, 7, 6, 6, 6, 6, 4, 6, 5, 6, 7, 7, 7, 6, 6, 6, 3, 6, 9};

class GeneratedArtwork : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The test run's own temporary home folder, so parallel runs never
        // share a folder.
        scratch = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("artwork");
        ASSERT_TRUE(scratch.createDirectory());
        juce::ChildProcess generator;
        ASSERT_TRUE(generator.start(juce::StringArray{ORVESSA_ARTWORK_PROGRAM, scratch.getChildFile("gui").getFullPathName(),
                                                      "--logo", scratch.getChildFile("AboutLogo.png").getFullPathName()}));
        const auto output = generator.readAllProcessOutput();
        ASSERT_TRUE(generator.waitForProcessToFinish(120000));
        ASSERT_EQ(generator.getExitCode(), 0u) << output;
    }

    static void TearDownTestSuite() { scratch.deleteRecursively(); }

    static juce::File fresh(const juce::String& name) { return scratch.getChildFile("gui").getChildFile(name); }
    static juce::File built(const juce::String& name) { return juce::File(ORVESSA_GUI_DIR).getChildFile(name); }

    static juce::Image decode(const juce::File& file)
    {
        auto image = juce::ImageFileFormat::loadFrom(file);
        EXPECT_TRUE(image.isValid()) << file.getFullPathName();
        return image;
    }

    static juce::File scratch;
};

juce::File GeneratedArtwork::scratch;

std::set<juce::String> allNames()
{
    std::set<juce::String> names{background, fontFile};
    for (const auto& s : strips)
        names.insert(s.name);
    return names;
}

TEST_F(GeneratedArtwork, WritesExactlyTheEditorsFiles)
{
    std::set<juce::String> written;
    for (const auto& f : scratch.getChildFile("gui").findChildFiles(juce::File::findFilesAndDirectories, false))
        written.insert(f.getFileName());
    EXPECT_EQ(written, allNames());
}

TEST_F(GeneratedArtwork, SecondRunGivesTheBuildsBytes)
{
    for (const auto& name : allNames())
    {
        SCOPED_TRACE(name.toStdString());
        juce::MemoryBlock a, b;
        ASSERT_TRUE(fresh(name).loadFileAsData(a));
        ASSERT_TRUE(built(name).loadFileAsData(b));
        EXPECT_TRUE(a == b);
    }
    juce::MemoryBlock a, b;
    ASSERT_TRUE(scratch.getChildFile("AboutLogo.png").loadFileAsData(a));
    ASSERT_TRUE(juce::File(ORVESSA_ABOUT_LOGO).loadFileAsData(b));
    EXPECT_TRUE(a == b);
}

TEST_F(GeneratedArtwork, StripsHaveTheFrameSizesAndCounts)
{
    for (const auto& s : strips)
    {
        SCOPED_TRACE(s.name);
        const auto image = decode(fresh(s.name));
        EXPECT_EQ(image.getWidth(), s.frameWidth);
        EXPECT_EQ(image.getHeight(), s.frameHeight * s.frames);
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST_F(GeneratedArtwork, StripsAreTransparentInTheirCorners)
{
    // Every control is drawn over the panel: nothing of a frame's box may
    // hide the panel but the control itself. The meter face is the one
    // opaque picture.
    for (const auto& s : strips)
    {
        if (juce::String(s.name) == "VU131F.png")
            continue;
        SCOPED_TRACE(s.name);
        const auto image = decode(fresh(s.name));
        for (int f = 0; f < s.frames; ++f)
        {
            const int top = f * s.frameHeight, bottom = top + s.frameHeight - 1, right = s.frameWidth - 1;
            EXPECT_EQ(image.getPixelAt(0, top).getAlpha(), 0) << "frame " << f;
            EXPECT_EQ(image.getPixelAt(right, top).getAlpha(), 0) << "frame " << f;
            EXPECT_EQ(image.getPixelAt(0, bottom).getAlpha(), 0) << "frame " << f;
            EXPECT_EQ(image.getPixelAt(right, bottom).getAlpha(), 0) << "frame " << f;
        }
    }
}

TEST_F(GeneratedArtwork, BackgroundHoldsEveryPlacementAndLeavesThemBare)
{
    const auto image = decode(fresh(background));
    EXPECT_EQ(image.getWidth(), 728); // the window's size
    EXPECT_EQ(image.getHeight(), 300);
    for (const auto& p : placements)
    {
        SCOPED_TRACE(p.what);
        ASSERT_LE(p.box.x + p.box.w, image.getWidth());
        ASSERT_LE(p.box.y + p.box.h, image.getHeight());
        if (juce::String(p.what) == "menu bar buttons")
            continue; // the buttons overlap the display's bezel and each other
        // Bare panel, recess or display: no print and no edge inside the
        // box, only the grain and the slow fall of the vignette (up to about
        // 13 levels across a knob's box; print is well over 100 levels
        // brighter than the panel).
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (int y = p.box.y; y < p.box.y + p.box.h; ++y)
            for (int x = p.box.x; x < p.box.x + p.box.w; ++x)
            {
                const auto c = image.getPixelAt(x, y);
                const int v[3] = {c.getRed(), c.getGreen(), c.getBlue()};
                for (int k = 0; k < 3; ++k)
                    lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(hi[k] - lo[k], 18) << "channel " << k;
    }
}

TEST_F(GeneratedArtwork, FontSetsEvenGapsBetweenTheInksOfNeighbouringGlyphs)
{
    const auto image = decode(fresh(fontFile));
    int total = 0;
    for (int w : glyphWidths)
        total += w;
    ASSERT_EQ(total, 567);
    EXPECT_GE(image.getWidth(), total);
    EXPECT_GE(image.getHeight(), 8);
    EXPECT_LE(image.getHeight(), 16); // fits the 16-pixel name field
    EXPECT_TRUE(image.hasAlphaChannel());
    // Each glyph's first and last column holding ink of at least that alpha,
    // in its cell.
    struct Ink
    {
        int first[95], last[95];
    };
    const auto inkOf = [&](int minAlpha) {
        Ink ink;
        for (int i = 0, x = 0; i < 95; x += glyphWidths[i], ++i)
        {
            ink.first[i] = ink.last[i] = -1;
            for (int cx = 0; cx < glyphWidths[i]; ++cx)
                for (int y = 0; y < image.getHeight(); ++y)
                    if (image.getPixelAt(x + cx, y).getAlpha() >= minAlpha)
                    {
                        if (ink.first[i] < 0)
                            ink.first[i] = cx;
                        ink.last[i] = cx;
                    }
        }
        return ink;
    };
    // Text as the editor sets it, cell after cell: between the inks of any
    // two neighbours at least one blank column, and the gaps along a line
    // within a pixel of each other; both for any ink at all and for the
    // columns at least half covered, where the eye sees a glyph's edge.
    for (int minAlpha : {1, 128})
    {
        const Ink ink = inkOf(minAlpha);
        EXPECT_EQ(ink.first[0], -1) << "the space has ink";
        for (int i = 1; i < 95; ++i)
            ASSERT_GE(ink.first[i], 0) << "no ink in glyph " << static_cast<char>(32 + i);
        for (const char* text : {"Default", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789",
                                 "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"})
        {
            SCOPED_TRACE(juce::String(text) + ", ink from alpha " + juce::String(minAlpha));
            std::string gaps;
            int narrowest = 1000, widest = -1;
            for (const char* c = text; c[1] != '\0'; ++c)
            {
                const int a = c[0] - 32, b = c[1] - 32;
                const int gap = glyphWidths[a] - 1 - ink.last[a] + ink.first[b];
                gaps += std::to_string(gap) + " ";
                narrowest = std::min(narrowest, gap);
                widest = std::max(widest, gap);
            }
            EXPECT_GE(narrowest, 1) << "gaps " << gaps;
            EXPECT_LE(widest - narrowest, 1) << "gaps " << gaps;
        }
    }
    // Nothing beyond the last cell.
    for (int cx = total; cx < image.getWidth(); ++cx)
        for (int y = 0; y < image.getHeight(); ++y)
            EXPECT_EQ(image.getPixelAt(cx, y).getAlpha(), 0);
}

TEST_F(GeneratedArtwork, MeterPrintAndBezelStayClearOfTheRestingNeedleAndTheLedsLight)
{
    // At rest (frame 0) the needle lies on the -30 mark; it must end short
    // of that mark's "30" and keep off the minus sign: there the rest frame
    // shows the face as frame 130 does, with the needle at the other end.
    const auto face = decode(fresh("VU131F.png"));
    const int frameHeight = 96;
    const Box clear[] = {{24, 37, 11, 8}, {52, 47, 8, 4}}; // "30", minus sign (meter pixels)
    for (const auto& b : clear)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                EXPECT_EQ(face.getPixelAt(x, y).getARGB(), face.getPixelAt(x, 130 * frameHeight + y).getARGB())
                    << "needle at rest over print at " << x << "," << y;
    // The meter draws the LED with its top-left corner 4 rows above its own
    // top, so the LED's rows 4 to 6 lie over the meter's bezel: both frames,
    // the lit one's glow included, leave those rows (and the ones above,
    // cut off) untouched.
    const auto led = decode(fresh("LED.png"));
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 20; ++x)
                EXPECT_EQ(led.getPixelAt(x, f * 20 + y).getAlpha(), 0) << "frame " << f << " at " << x << "," << y;
}

TEST_F(GeneratedArtwork, LibraryHoldsTheDrawnLogo)
{
    juce::MemoryBlock drawn;
    ASSERT_TRUE(juce::File(ORVESSA_ABOUT_LOGO).loadFileAsData(drawn));
    ASSERT_EQ(static_cast<size_t>(AboutLogoData::AboutLogo_pngSize), drawn.getSize());
    EXPECT_EQ(std::memcmp(AboutLogoData::AboutLogo_png, drawn.getData(), drawn.getSize()), 0);
    const auto logo = juce::ImageFileFormat::loadFrom(AboutLogoData::AboutLogo_png,
                                                      static_cast<size_t>(AboutLogoData::AboutLogo_pngSize));
    EXPECT_EQ(logo.getWidth(), 254);
    EXPECT_EQ(logo.getHeight(), 114);
    EXPECT_TRUE(logo.hasAlphaChannel());
}
} // namespace
