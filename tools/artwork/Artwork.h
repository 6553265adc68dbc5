#pragma once
// Every picture the generator draws, each function one file's image.

#include "tools/artwork/Layout.h"
#include "tools/artwork/Typefaces.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
juce::Image drawPanel(const Typefaces& faces);                                // "BG.png"
juce::Image drawKnobStrip();                                                  // "KNOB65F.png"
juce::Image drawSwitchStrip();                                                // "SWITCH_ON_OFF.png"
juce::Image drawLedStrip();                                                   // "LED.png"
juce::Image drawMeterStrip(const Typefaces& faces);                           // "VU131F.png"
juce::Image drawTubeStrip();                                                  // "TubeStrip.png"
juce::Image drawMenuButtonStrip(const Typefaces& faces, const MenuItem& item); // "Kavoro_STANDARDS_TB_*.png"
juce::Image drawDisplayFont(const Typefaces& faces);                          // the bitmap font's glyph row
juce::Image drawAboutLogo(const Typefaces& faces);                            // the About window's logo

/** One image file of the editor's folder. */
struct ArtworkFile
{
    juce::String name;
    juce::Image image;
    int frames; // frames stacked in the image's column (1 for single pictures)
};

inline constexpr const char* displayFontFile = "Kavoro_STANDARDS_displayfont_blue.png";

/** Every file the editor loads, in a fixed order. */
std::vector<ArtworkFile> drawEditorFiles(const Typefaces& faces);

/** The contact sheet of the documentation: chosen frames of every strip. */
juce::Image drawContactSheet(const std::vector<ArtworkFile>& files, const Typefaces& faces);

/** The whole window as the editor shows it at the default settings. */
juce::Image drawWindowPreview(const std::vector<ArtworkFile>& files);
} // namespace artwork
