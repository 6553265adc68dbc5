/*
 * Draws and measures text with glyphs cut from one image row. The constructor turns the width
 * table into the x position of each glyph; after that every lookup goes through getGlyphIndex, so
 * measuring and drawing agree on the glyph for any code. drawText advances by getCharWidth, hence
 * a text ends exactly getTextWidth pixels after its start.
 */
#include "editor/framework/KaBitmapFont.h"

namespace
{
// Widths of the glyphs of codes 32..126, in pixels; they sum to 567.
const int32_t displayFontWidths[95] = {
    6, 3, 5, 9, 7, 8, 8, 3, 5, 5, 7, 7, 4, 6, 3, 8,     //  !"#$%&'()*+,-./
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 8, 6, 8, 7,     // 0-9 :;<=>?
    10, 6, 6, 6, 6, 6, 6, 6, 6, 5, 7, 6, 6, 7, 7, 6,    // @A-O
    6, 6, 6, 6, 5, 6, 7, 7, 7, 7, 6, 4, 8, 4, 7, 6,     // P-Z [\]^_
    4, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 6, 3, 7, 6, 6,     // `a-o
    6, 6, 4, 6, 5, 6, 7, 7, 7, 6, 6, 6, 3, 6, 9,        // p-z {|}~
};
} // namespace

KaBitmapFont::KaBitmapFont(const juce::File& file)
    : glyphImage(juce::ImageFileFormat::loadFrom(file)),
      firstChar(32),
      numGlyphs(95),
      spacing(0),
      glyphHeight(glyphImage.isValid() ? glyphImage.getHeight() : 0),
      glyphWidths(displayFontWidths),
      glyphOffsets(new int32_t[95])
{
    // Running sum of the widths before each glyph: 6, 3, 5 give the offsets 0, 6, 9. The spacing
    // is left out, as it is no part of the image.
    int32_t x = 0;
    for (int32_t i = 0; i < numGlyphs; ++i)
    {
        glyphOffsets[i] = x;
        x += glyphWidths[i];
    }
}

KaBitmapFont::~KaBitmapFont()
{
    delete[] glyphOffsets;
}

int32_t KaBitmapFont::getGlyphIndex(int32_t code) const
{
    const int32_t i = code - firstChar;
    if (i >= 0 && i < numGlyphs)
        return i;
    // '?' gives 63 - 32 = 31; the clamp keeps the index inside the tables for a font that lacks
    // it.
    return juce::jlimit(0, numGlyphs - 1, replacementChar - firstChar);
}

int32_t KaBitmapFont::getCharWidth(int32_t code) const
{
    return glyphWidths[getGlyphIndex(code)] + spacing;
}

int32_t KaBitmapFont::getTextWidth(const char* text) const
{
    int32_t w = 0;
    for (juce::CharPointer_UTF8 p(text); !p.isEmpty();)
        w += getCharWidth((int32_t) p.getAndAdvance());
    return w;
}

void KaBitmapFont::drawChar(juce::Graphics& g, int32_t x, int32_t y, int32_t code) const
{
    if (!glyphImage.isValid())
        return;
    const int32_t i = getGlyphIndex(code);
    const int32_t w = glyphWidths[i];
    g.drawImage(glyphImage, x, y, w, glyphHeight, glyphOffsets[i], 0, w, glyphHeight);
}

void KaBitmapFont::drawText(juce::Graphics& g, int32_t x, int32_t y, const char* text) const
{
    for (juce::CharPointer_UTF8 p(text); !p.isEmpty();)
    {
        const auto code = (int32_t) p.getAndAdvance();
        drawChar(g, x, y, code);
        x += getCharWidth(code);
    }
}
