// The bitmap font and the static text: glyph layout and measures, drawing at
// 1:1 from the glyph row, justification and the ellipsis rule, characters
// outside the font, and a missing font image.

#include "editor/framework/KaBitmapFont.h"
#include "editor/framework/KaStaticText.h"
#include "tests/editor/framework/GlyphRowFont.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using glyphtest::glyphAt;
using glyphtest::glyphHeight;
using glyphtest::glyphsAlong;
using glyphtest::writeGlyphRow;

namespace
{
struct BitmapFontTest : testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F(BitmapFontTest, GlyphLayoutAndMeasuresFollowTheWidthTable)
{
    KaBitmapFont font(writeGlyphRow(folder));
    EXPECT_EQ(font.glyphHeight, glyphHeight);
    EXPECT_EQ(font.getHeight(), glyphHeight);
    EXPECT_EQ(font.firstChar, 32);
    EXPECT_EQ(font.numGlyphs, 95);
    EXPECT_EQ(font.glyphOffsets['A' - 32], 200);
    EXPECT_EQ(font.glyphOffsets['a' - 32], 394);
    EXPECT_EQ(font.glyphOffsets['~' - 32], 558);
    EXPECT_EQ(font.glyphOffsets[94] + font.glyphWidths[94], 567);
    EXPECT_EQ(font.getTextWidth(""), 0);
    EXPECT_EQ(font.getTextWidth("..."), 9);
    EXPECT_EQ(font.getTextWidth("Default"), 38);
    // Codes the font has no glyph for show the question mark's glyph, and
    // a character outside ASCII counts once, whatever its length in bytes.
    for (int code : { 10, 31, 127, 0xe9, -61 })
        EXPECT_EQ(font.getGlyphIndex(code), '?' - 32) << code;
    EXPECT_EQ(font.getGlyphIndex(' '), 0);
    EXPECT_EQ(font.getTextWidth("\xc3\xa9"), 7);
    font.spacing = 2;
    EXPECT_EQ(font.getCharWidth('A'), 8);
    EXPECT_EQ(font.getTextWidth("..."), 15);
}

TEST_F(BitmapFontTest, DrawsEachGlyphOneToOneFromItsCell)
{
    KaBitmapFont font(writeGlyphRow(folder));
    juce::Image canvas(juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g(canvas);
        font.drawText(g, 3, 4, "Ab~");
    }
    int firstX = -1;
    EXPECT_EQ(glyphsAlong(canvas, 4, &firstX), (std::vector<int>{ 'A' - 32, 'b' - 32, '~' - 32 }));
    EXPECT_EQ(firstX, 3);
    EXPECT_EQ(glyphAt(canvas, 3 + 6 + 6 + 9 - 1, 4 + glyphHeight - 1), '~' - 32);
    EXPECT_EQ(glyphAt(canvas, 3 + 6 + 6 + 9, 4), -1);
    EXPECT_EQ(glyphAt(canvas, 3, 3), -1);
    EXPECT_EQ(glyphAt(canvas, 3, 4 + glyphHeight), -1);
}

TEST_F(BitmapFontTest, ACharacterOutsideTheFontDrawsOneReplacementGlyph)
{
    // Drawn and measured as the same text with a question mark for each
    // character outside the font: two, three and four UTF-8 bytes, and codes
    // below the space and above the tilde.
    KaBitmapFont font(writeGlyphRow(folder));
    KaStaticText text(&font), same(&font);
    for (KaStaticText* t : { &text, &same })
        t->setBounds(0, 0, 174, 16);
    const std::pair<const char*, const char*> cases[] = {
        { "H\xc3\xa9llo w\xc3\xb6rld", "H?llo w?rld" },
        { "\xe2\x82\xac" "5", "?5" },
        { "\xf0\x9d\x84\x9e", "?" },
        { "a\tb\x7f", "a?b?" },
    };
    for (const auto& [utf8, shown] : cases)
    {
        text.setText(juce::String::fromUTF8(utf8));
        same.setText(shown);
        EXPECT_EQ(font.getTextWidth(text.getText().toRawUTF8()), font.getTextWidth(shown)) << shown;
        const juce::Image a = guitest::snapshot(text), b = guitest::snapshot(same);
        bool equal = true;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                equal = equal && a.getPixelAt(x, y) == b.getPixelAt(x, y);
        EXPECT_TRUE(equal) << shown;
    }
    // "H?llo w?rld": two replacement glyphs, never a space in their place.
    text.setText(juce::String::fromUTF8("H\xc3\xa9llo w\xc3\xb6rld"));
    const auto glyphs = glyphsAlong(guitest::snapshot(text), 2);
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), '?' - 32), 2);
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), 0), 1);
    // drawText draws the same.
    juce::Image canvas(juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g(canvas);
        font.drawText(g, 0, 0, "\xc3\xa9\xe2\x82\xac");
    }
    EXPECT_EQ(glyphsAlong(canvas, 0), (std::vector<int>{ '?' - 32 }));
    EXPECT_EQ(glyphAt(canvas, 13, 0), '?' - 32);
    EXPECT_EQ(glyphAt(canvas, 14, 0), -1);
}

TEST_F(BitmapFontTest, AMissingImageDrawsNothingButKeepsTheLayout)
{
    KaBitmapFont font(folder.getChildFile("missing.png"));
    EXPECT_FALSE(font.glyphImage.isValid());
    EXPECT_EQ(font.glyphHeight, 0);
    EXPECT_EQ(font.getTextWidth("Default"), 38);
    juce::Image canvas(juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g(canvas);
        font.drawText(g, 0, 0, "Default");
    }
    EXPECT_TRUE(glyphsAlong(canvas, 0).empty());
}

TEST_F(BitmapFontTest, StaticTextJustifiesInItsBounds)
{
    KaBitmapFont font(writeGlyphRow(folder));
    KaStaticText text(&font);
    text.setSize(174, 16);
    text.setText("Default");
    struct Case
    {
        int h, v, x, y;
    };
    // "Default" is 38 wide: centred at (174 - 38) / 2 = 68, (16 - 12) / 2 = 2.
    for (const Case c : { Case{ 1, 1, 68, 2 }, Case{ 0, 0, 0, 0 }, Case{ 2, 2, 136, 4 }, Case{ 7, -3, 0, 0 } })
    {
        text.setHJustify(c.h);
        text.setVJustify(c.v);
        const juce::Image shot = guitest::snapshot(text);
        int firstX = -1;
        const auto glyphs = glyphsAlong(shot, c.y, &firstX);
        EXPECT_EQ(firstX, c.x) << c.h << "/" << c.v;
        EXPECT_EQ(glyphs.size(), 7u);
        if (c.y > 0)
            EXPECT_TRUE(glyphsAlong(shot, c.y - 1).empty());
    }
    // An empty text draws nothing.
    text.setText("");
    EXPECT_TRUE(glyphsAlong(guitest::snapshot(text), 2).empty());
}

TEST_F(BitmapFontTest, EllipsisKeepsOneCharacterToSpare)
{
    KaBitmapFont font(writeGlyphRow(folder));
    KaStaticText text(&font);
    EXPECT_TRUE(text.getUseEllipsis());
    struct Case
    {
        const char* text;
        int width;
        std::string shown;
    };
    const Case cases[] = {
        { "Default", 38, "Default" },      // exactly the width: whole
        { "Default", 37, "Def..." },       // avail 28: "Defa" fits (24), keep one fewer
        { "Default", 11, "..." },          // avail 2: not even "D" fits beside the dots
        { "Default", 9, "..." },           // avail 0
        { "", 0, "" },
        // "é" is one replacement glyph, 7 wide; a cut never keeps half of it.
        { "ab\xc3\xa9" "cdef", 28, "ab..." },  // avail 19: "abé" fits
        { "ab\xc3\xa9" "cdef", 34, "ab\xc3\xa9..." },  // avail 25: "abéc" fits

    };
    for (const Case& c : cases)
    {
        text.setText(juce::String::fromUTF8(c.text));
        EXPECT_EQ(text.getShownText(c.width), c.shown) << c.text << " in " << c.width;
    }

    text.setUseEllipsis(false);
    text.setText("Default");
    EXPECT_EQ(text.getShownText(10), "Default");
    // Centred and too wide: it starts left of the component and is cut on both sides.
    text.setSize(20, 16);
    int firstX = -1;
    const auto glyphs = glyphsAlong(guitest::snapshot(text), 2, &firstX);
    EXPECT_EQ(firstX, 0);
    EXPECT_EQ(glyphs.front(), 'e' - 32);  // "D" lies at -9..-4
}
