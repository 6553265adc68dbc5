// The two pictures of the documentation: a contact sheet of chosen frames of
// every strip, and the whole window put together from the files the way the
// editor draws them, at the default settings.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
const ArtworkFile& fileNamed(const std::vector<ArtworkFile>& files, const juce::String& name)
{
    for (const auto& f : files)
        if (f.name == name)
            return f;
    jassertfalse;
    return files.front();
}

int frameHeightOf(const ArtworkFile& f)
{
    return f.image.getHeight() / f.frames;
}

void drawStripFrame(juce::Graphics& g, const ArtworkFile& f, int index, int x, int y, float opacity = 1.0f)
{
    drawFrame(g, f.image, frameHeightOf(f), index, x, y, opacity);
}

/** The meter as the editor shows it: the face frame, the LED over it at its
    fixed place, cut off at the meter's edge. */
void drawMeterAt(juce::Graphics& g, const std::vector<ArtworkFile>& files, int frame, bool ledOn, int x, int y)
{
    drawStripFrame(g, fileNamed(files, "VU131F.png"), frame, x, y);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(x, y, meterWidth, meterHeight);
    drawStripFrame(g, fileNamed(files, "LED.png"), ledOn ? 1 : 0, x + ledXInMeter, y + ledYInMeter);
}

/** The tube as the editor blends it: frame 1 over frame 0 with opacity t. */
void drawTubeAt(juce::Graphics& g, const std::vector<ArtworkFile>& files, float t, int x, int y)
{
    const auto& strip = fileNamed(files, "TubeStrip.png");
    drawStripFrame(g, strip, 0, x, y);
    g.beginTransparencyLayer(t);
    drawStripFrame(g, strip, 1, x, y);
    g.endTransparencyLayer();
}

/** Text in the bitmap font, glyph by glyph as the editor's text field draws
    it. */
void drawBitmapText(juce::Graphics& g, const std::vector<ArtworkFile>& files, const char* text, int x, int y)
{
    const auto& font = fileNamed(files, displayFontFile).image;
    int offsets[numGlyphs];
    for (int i = 0, at = 0; i < numGlyphs; at += glyphWidths[i], ++i)
        offsets[i] = at;
    for (const char* c = text; *c != '\0'; ++c)
    {
        const int index = juce::jlimit(0, numGlyphs - 1, static_cast<signed char>(*c) - firstGlyph);
        g.drawImage(font, x, y, glyphWidths[index], font.getHeight(), offsets[index], 0, glyphWidths[index],
                    font.getHeight());
        x += glyphWidths[index];
    }
}

int bitmapTextWidth(const char* text)
{
    int w = 0;
    for (const char* c = text; *c != '\0'; ++c)
        w += glyphWidths[juce::jlimit(0, numGlyphs - 1, static_cast<signed char>(*c) - firstGlyph)];
    return w;
}

void caption(juce::Graphics& g, const Typefaces& faces, const juce::String& text, int x, int y)
{
    g.setColour(palette::print);
    fillText(g, fontWithCapHeight(faces.sans, 7.0f), text, static_cast<float>(x), static_cast<float>(y), Align::left);
}
} // namespace

juce::Image drawContactSheet(const std::vector<ArtworkFile>& files, const Typefaces& faces)
{
    constexpr int width = 800, height = 612, margin = 16;
    juce::Image sheet(juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(palette::panel);

    // Knob, switch, LED.
    int y = 22;
    caption(g, faces, "KNOB65F.png  frames 0, 16, 32, 48, 63", margin, y);
    caption(g, faces, "SWITCH_ON_OFF.png  0 on, 1 off", 440, y);
    caption(g, faces, "LED.png  0 off, 1 on", 640, y);
    y += 8;
    const int knobFramesShown[] = {0, 16, 32, 48, 63};
    for (int i = 0; i < 5; ++i)
        drawStripFrame(g, fileNamed(files, "KNOB65F.png"), knobFramesShown[i], margin + i * 80, y);
    for (int i = 0; i < 2; ++i)
        drawStripFrame(g, fileNamed(files, "SWITCH_ON_OFF.png"), i, 440 + i * 60, y + 12);
    for (int i = 0; i < 2; ++i)
    {
        g.setColour(palette::meterFace);
        g.fillRect(640 + i * 40, y + 22, ledSize, ledSize);
        drawStripFrame(g, fileNamed(files, "LED.png"), i, 640 + i * 40, y + 22);
    }

    // The meter, with the LED lit from 0 dB up as the editor lights it.
    y += 63 + 26;
    caption(g, faces, "VU131F.png  frames 0, 73, 100, 130 (-30, -3, 0, +2 dB), with the peak LED", margin, y);
    y += 10;
    const int meterFramesShown[] = {0, 73, 100, 130};
    for (int i = 0; i < 4; ++i)
        drawMeterAt(g, files, meterFramesShown[i], meterFramesShown[i] >= 100, margin + i * (meterWidth + 10), y);

    // The tube cold, hot and half way, over the panel's recess colour.
    y += meterHeight + 26;
    caption(g, faces, "TubeStrip.png  0, 1, blend 0.5", margin, y);
    caption(g, faces, "Menu-bar buttons  frames 0 off, 1 off pressed, 2 on, 3 on pressed", 380, y);
    y += 10;
    for (int i = 0; i < 3; ++i)
    {
        const int x = margin + i * (tubeWidth + 8);
        g.setColour(palette::recess);
        g.fillRect(x, y, tubeWidth, tubeHeight);
        if (i < 2)
            drawStripFrame(g, fileNamed(files, "TubeStrip.png"), i, x, y);
        else
            drawTubeAt(g, files, 0.5f, x, y);
    }
    // Each button's four frames side by side, on the menu bar's colour.
    {
        int row = 0;
        for (const auto& item : menuItems)
        {
            if (item.file == nullptr)
                continue;
            const int by = y + row * 24 - 2;
            g.setColour(palette::menuBar);
            g.fillRect(380, by, 4 * 60, 24);
            for (int f = 0; f < buttonFrames; ++f)
                drawStripFrame(g, fileNamed(files, item.file), f, 384 + f * 60, by + 2);
            ++row;
        }
    }

    // The font: its glyph row 1:1 and twice as large, and a line set in it.
    y += 9 * 24 + 22;
    caption(g, faces, "Kavoro_STANDARDS_displayfont_blue.png  (1:1, then 2x)", margin, y);
    y += 8;
    const auto& font = fileNamed(files, displayFontFile).image;
    g.setColour(palette::display);
    g.fillRect(margin, y, width - 2 * margin, font.getHeight() + 8 + 2 * 2 * font.getHeight() + 12);
    g.drawImageAt(font, margin + 4, y + 4);
    // The glyph row at 2x in two lines, split before "P".
    int half = 0;
    for (int i = 0; i < 'P' - firstGlyph; ++i)
        half += glyphWidths[i];
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImage(font, margin + 4, y + font.getHeight() + 10, half * 2, font.getHeight() * 2, 0, 0, half,
                font.getHeight());
    g.drawImage(font, margin + 4, y + 3 * font.getHeight() + 14, (glyphRowWidth - half) * 2, font.getHeight() * 2,
                half, 0, glyphRowWidth - half, font.getHeight());
    return sheet;
}

juce::Image drawWindowPreview(const std::vector<ArtworkFile>& files)
{
    juce::Image window(juce::Image::RGB, windowWidth, windowHeight, true, juce::SoftwareImageType());
    juce::Graphics g(window);
    g.drawImageAt(fileNamed(files, "BG.png").image, 0, 0);
    // Default settings: every knob at 0.5 (frame 32), EQ on, Fat off, bank
    // A lit, the "Default" preset; the meter at -3 dB.
    const int knobFrame = juce::jmin(static_cast<int>(knobFrames * 0.5f), knobFrames - 1);
    for (const auto* knob : {&driveKnob, &bassKnob, &midKnob, &trebleKnob, &outputKnob})
        drawStripFrame(g, fileNamed(files, "KNOB65F.png"), knobFrame, knob->x, knob->y);
    drawStripFrame(g, fileNamed(files, "SWITCH_ON_OFF.png"), 0, eqSwitch.x, eqSwitch.y);
    drawStripFrame(g, fileNamed(files, "SWITCH_ON_OFF.png"), 1, fatSwitch.x, fatSwitch.y);
    drawMeterAt(g, files, 73, false, meter.x, meter.y);
    drawTubeAt(g, files, 0.5f, tube.x, tube.y);
    for (const auto& item : menuItems)
        if (item.file != nullptr)
            drawStripFrame(g, fileNamed(files, item.file), juce::String(item.caption) == "A" ? 2 : 0, item.bounds.x,
                           item.bounds.y);
    const char* name = "Default";
    const auto field = presetNameField;
    drawBitmapText(g, files, name, field.x + (field.w - bitmapTextWidth(name)) / 2,
                   field.y + (field.h - glyphHeight) / 2);
    return window;
}
} // namespace artwork
