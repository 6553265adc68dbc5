#pragma once
// Test glyph rows for the bitmap font: every pixel of glyph i has the colour
// (i + 1, tint, 255), so a drawn pixel tells which glyph, and with the tint
// which font, it came from.

#include "editor/framework/KaBitmapFont.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace glyphtest
{
constexpr int glyphHeight = 12;

/** Writes the glyph row as a PNG file of that name into folder. */
inline juce::File writeGlyphRow(const juce::File& folder, const juce::String& name = "font.png",
                                juce::uint8 tint = 0)
{
    KaBitmapFont layout{ juce::File() };
    juce::Image row(juce::Image::ARGB, 567, glyphHeight, true);
    for (int i = 0; i < 95; ++i)
        row.clear({ layout.glyphOffsets[i], 0, layout.glyphWidths[i], glyphHeight },
                  juce::Colour((juce::uint8) (i + 1), tint, 255));
    juce::File file = folder.getChildFile(name);
    juce::FileOutputStream out(file);
    out.setPosition(0);
    out.truncate();
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(row, out));
    return file;
}

/** The glyph index drawn at (x, y) of the image, or -1 for no glyph. */
inline int glyphAt(const juce::Image& image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    return c.getAlpha() == 0 ? -1 : (int) c.getRed() - 1;
}

/** Glyph indices drawn along row y, one entry per glyph run. */
inline std::vector<int> glyphsAlong(const juce::Image& image, int y, int* firstX = nullptr)
{
    std::vector<int> glyphs;
    int last = -2;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const int g = glyphAt(image, x, y);
        if (g >= 0 && glyphs.empty() && firstX != nullptr)
            *firstX = x;
        if (g >= 0 && g != last)
            glyphs.push_back(g);
        last = g;
    }
    return glyphs;
}
} // namespace glyphtest
