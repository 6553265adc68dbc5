#pragma once
// The outline fonts every picture is lettered with, read from the DejaVu
// files by path so the result does not depend on the machine's font
// configuration.

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
struct Typefaces
{
    juce::Typeface::Ptr sans;     // DejaVu Sans
    juce::Typeface::Ptr sansBold; // DejaVu Sans Bold
    juce::Typeface::Ptr serif;    // DejaVu Serif
    juce::Typeface::Ptr mono;     // DejaVu Sans Mono
};

/** Loads the four faces from folder. On failure error names the file. */
bool loadTypefaces(const juce::File& folder, Typefaces& faces, juce::String& error);

/** A font of face whose capital letters are capHeight pixels tall, squeezed
    horizontally by hScale. */
juce::Font fontWithCapHeight(const juce::Typeface::Ptr& face, float capHeight, float hScale = 1.0f);
} // namespace artwork
