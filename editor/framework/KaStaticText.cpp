/*
 * Draws one line of bitmap-font text, shortened to the component's width when wanted. The setters
 * store a value and ask for a repaint. On painting, the bytes from getShownText are both measured
 * and drawn, so a shortened text is justified by its shortened width.
 */
#include "editor/framework/KaStaticText.h"

KaStaticText::KaStaticText(KaBitmapFont* f)
    : font(f), hJustify(justifyCentre), vJustify(justifyCentre), useEllipsis(true)
{
}

KaStaticText::~KaStaticText() = default;

void KaStaticText::setText(const juce::String& newText)
{
    // Setting the same text on every timer tick costs no repaint.
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void KaStaticText::setHJustify(int32_t justify)
{
    hJustify = justify;
    repaint();
}

void KaStaticText::setVJustify(int32_t justify)
{
    vJustify = justify;
    repaint();
}

void KaStaticText::setUseEllipsis(bool use)
{
    useEllipsis = use;
    repaint();
}

std::string KaStaticText::getShownText(int32_t w) const
{
    std::string shown(text.toRawUTF8());
    if (font == nullptr || !useEllipsis || font->getTextWidth(shown.c_str()) <= w)
        return shown;
    // With 8-pixel glyphs and w = 50, avail is 26: three glyphs fit and two are kept before the
    // dots. A negative avail keeps none and gives the dots alone.
    const int32_t avail = w - 3 * font->getCharWidth('.');
    int32_t x = 0;
    size_t n = 0;
    while (n < shown.size())
    {
        const int32_t advance = font->getCharWidth((signed char) shown[n]);
        if (x + advance > avail)
            break;
        x += advance;
        ++n;
    }
    // One glyph fewer than fits, and never half a character: widths are
    // measured per byte (each byte is one glyph), so the cut moves back to
    // the first byte of a UTF-8 sequence.
    size_t keep = n > 0 ? n - 1 : 0;
    while (keep > 0 && (((unsigned char) shown[keep]) & 0xC0) == 0x80)
        --keep;
    return shown.substr(0, keep) + "...";
}

void KaStaticText::paint(juce::Graphics& g)
{
    if (font == nullptr)
        return;
    const int32_t w = getWidth(), h = getHeight();
    const std::string shown = getShownText(w);
    const int32_t tw = font->getTextWidth(shown.c_str());
    const int32_t gh = font->glyphHeight;
    // With w = 100, tw = 60 centres at x = 20; an uncut text with tw = 120 starts at -10 and
    // overhangs both ends.
    const int32_t x = hJustify == justifyCentre ? (w - tw) / 2 : (hJustify == justifyEnd ? w - tw : 0);
    const int32_t y = vJustify == justifyCentre ? (h - gh) / 2 : (vJustify == justifyEnd ? h - gh : 0);
    font->drawText(g, x, y, shown.c_str());
}
