#pragma once
// A font cut from one image: the glyphs of the character codes 32..126 side
// by side in one row, each as wide as the fixed width table says and as high
// as the image. Text inside the editor's artwork is drawn with it, glyph by
// glyph at 1:1, one glyph per character of the text (texts are UTF-8). A
// character the font has no glyph for (any outside 32..126, so every
// character outside ASCII) shows the question mark's glyph, so a name never
// shows a gap where a character is; measuring follows the same rule.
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

    /** The character shown for every character the font has no glyph for. */
    static constexpr int32_t replacementChar = '?';

    /** The glyph of a character code (a Unicode code point): code -
        firstChar for a code the font has, the replacement character's glyph
        for every other. */
    int32_t getGlyphIndex(int32_t code) const;
    /** Width of the code's glyph plus the spacing. */
    int32_t getCharWidth(int32_t code) const;
    /** The sum of glyph width plus spacing over the characters of the UTF-8
        text. */
    int32_t getTextWidth(const char* text) const;
    int32_t getHeight() const { return glyphHeight; }
    /** The code's glyph with its top-left corner at (x, y). */
    void drawChar(juce::Graphics& g, int32_t x, int32_t y, int32_t code) const;
    /** The glyphs of the UTF-8 text one after another from (x, y). */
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
