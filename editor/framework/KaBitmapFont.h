#pragma once
// A font cut from one image: the glyphs of the character codes 32..126 side
// by side in one row, each as wide as the fixed width table says and as high
// as the image. Text inside the editor's artwork is drawn with it, glyph by
// glyph at 1:1, one glyph per byte of the text.
//
// The editor owns the font; widgets keep a borrowed pointer and are destroyed
// before it. A missing image leaves every glyph invisible while widths and
// layout still follow the table.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct KaBitmapFont
{
    explicit KaBitmapFont(const juce::File& file);
    ~KaBitmapFont();

    /** code - firstChar, limited to the glyphs there are. A byte is read as a
        signed 8-bit code, so every byte of a non-ASCII character shows the
        first glyph, the space. */
    int32_t getGlyphIndex(int32_t code) const;
    /** Width of the code's glyph plus the spacing. */
    int32_t getCharWidth(int32_t code) const;
    /** The sum of glyph width plus spacing over the bytes of text. */
    int32_t getTextWidth(const char* text) const;
    int32_t getHeight() const { return glyphHeight; }
    /** One glyph with its top-left corner at (x, y). */
    void drawChar(juce::Graphics& g, int32_t x, int32_t y, int32_t code) const;
    /** The glyphs of text one after another from (x, y). */
    void drawText(juce::Graphics& g, int32_t x, int32_t y, const char* text) const;

    juce::Image glyphImage;        // every glyph in one row; null when the file gave no image
    int32_t firstChar;             // code of glyph 0 (32, the space)
    int32_t numGlyphs;             // glyphs in the image (95: codes 32..126)
    int32_t spacing;               // extra advance after every glyph, in pixels
    int32_t glyphHeight;           // height of every glyph: the image's (0 without image)
    const int32_t* glyphWidths;    // numGlyphs widths, the fixed table; not owned
    int32_t* glyphOffsets;         // numGlyphs x positions in glyphImage; owned

    JUCE_DECLARE_NON_COPYABLE(KaBitmapFont)
};
