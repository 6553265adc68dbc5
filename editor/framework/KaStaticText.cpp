/*
 * Shows one line of text in a bitmap font by working out, on each paint, what fits and where it
 * goes. The setters store their value and ask for a repaint; paint takes the shown form from
 * getShownText, then justifies by that form's width, not the full text's.
 */
#include "editor/framework/KaStaticText.h"

KaStaticText::KaStaticText(KaBitmapFont* f)
    : font(f), hJustify(justifyCentre), vJustify(justifyCentre), useEllipsis(true)
{
}

KaStaticText::~KaStaticText() = default;

void KaStaticText::setText(const juce::String& newText)
{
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
    // With every glyph 10 wide and w = 100, avail is 70: seven characters fit, six are kept, and
    // with the dots the result takes 90. When at most one character fits, the dots come back
    // alone, even where they are wider than w.
    const int32_t avail = w - 3 * font->getCharWidth('.');
    // Walk the characters while they fit; keep one fewer than fit. The cut
    // is counted in bytes, at a character's end.
    int32_t x = 0;
    size_t fitBytes = 0, keepBytes = 0;
    for (juce::CharPointer_UTF8 p(shown.c_str()); !p.isEmpty();)
    {
        const int32_t advance = font->getCharWidth((int32_t) p.getAndAdvance());
        if (x + advance > avail)
            break;
        x += advance;
        keepBytes = fitBytes;
        fitBytes = (size_t) (p.getAddress() - shown.c_str());
    }
    return shown.substr(0, keepBytes) + "...";
}

void KaStaticText::paint(juce::Graphics& g)
{
    if (font == nullptr)
        return;
    const int32_t w = getWidth(), h = getHeight();
    const std::string shown = getShownText(w);
    const int32_t tw = font->getTextWidth(shown.c_str());
    const int32_t gh = font->glyphHeight;
    const int32_t x = hJustify == justifyCentre ? (w - tw) / 2 : (hJustify == justifyEnd ? w - tw : 0);
    const int32_t y = vJustify == justifyCentre ? (h - gh) / 2 : (vJustify == justifyEnd ? h - gh : 0);
    font->drawText(g, x, y, shown.c_str());
}
