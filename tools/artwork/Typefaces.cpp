/*
 * Reads four DejaVu fonts from a folder into memory and turns them into typefaces, then sizes
 * fonts by the height of their capitals. Loading stops at the first failure and reports it through
 * the error string.
 */
#include "tools/artwork/Typefaces.h"

namespace artwork
{
namespace
{
juce::Typeface::Ptr loadFace(const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.getSize() == 0)
    {
        error = "cannot read " + file.getFullPathName();
        return nullptr;
    }
    auto face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (face == nullptr)
        error = "not a font: " + file.getFullPathName();
    return face;
}
} // namespace

// Each load depends on the previous face being non-null, so error keeps the first failure's
// message and a non-null mono stands for all four. This relies on the faces being null on entry.
bool loadTypefaces(const juce::File& folder, Typefaces& faces, juce::String& error)
{
    faces.sans = loadFace(folder.getChildFile("DejaVuSans.ttf"), error);
    if (faces.sans != nullptr)
        faces.sansBold = loadFace(folder.getChildFile("DejaVuSans-Bold.ttf"), error);
    if (faces.sansBold != nullptr)
        faces.serif = loadFace(folder.getChildFile("DejaVuSerif.ttf"), error);
    if (faces.serif != nullptr)
        faces.mono = loadFace(folder.getChildFile("DejaVuSansMono.ttf"), error);
    return faces.mono != nullptr;
}

juce::Font fontWithCapHeight(const juce::Typeface::Ptr& face, float capHeight, float hScale)
{
    // The face's cap height as a fraction of JUCE's font height (ascent plus
    // descent), measured on the outline of "H".
    const float probeHeight = 100.0f;
    juce::GlyphArrangement probe;
    probe.addLineOfText(juce::Font(face).withHeight(probeHeight), "H", 0.0f, 0.0f);
    juce::Path outline;
    probe.createPath(outline);
    // If "H" measures 60 at height 100, the ratio is 0.6, and a cap height of 6 needs font height
    // 10.
    const float capRatio = outline.getBounds().getHeight() / probeHeight;
    return juce::Font(face).withHeight(capHeight / capRatio).withHorizontalScale(hScale);
}
} // namespace artwork
