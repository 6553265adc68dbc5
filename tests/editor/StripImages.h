#pragma once
// Test strips whose frames can be told apart in a drawing: frame i of a
// strip is one flat colour with red = i, so the red of a pixel that a
// widget drew 1:1 names the frame it drew. The files go to a temporary
// folder that is removed with the object.

#include "editor/framework/KaImageStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace striptest
{
/** The colour of frame i (i below 256): red i, green 255 - i, blue 160,
    opaque. */
inline juce::Colour frameColour(int i)
{
    return juce::Colour((juce::uint8) i, (juce::uint8) (255 - i), (juce::uint8) 160);
}

/** The frame a pixel of a 1:1 drawing shows, or -1 when the pixel is not
    one of the strip colours (nothing, or a blend, was drawn). */
inline int frameAt(const juce::Image& image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    if (c.getAlpha() != 255 || c.getGreen() != 255 - c.getRed() || c.getBlue() != 160)
        return -1;
    return c.getRed();
}

/** Whether every pixel of the image is fully transparent. */
inline bool isBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

/** A fresh folder under the test run's home, removed with the object. */
class TempFolder
{
public:
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getNonexistentChildFile("strips", ""))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    /** Writes a one-column strip of frames frames of w x h as a PNG file. */
    juce::File writeStrip(const juce::String& name, int frames, int w, int h) const
    {
        juce::Image image(juce::Image::ARGB, w, h * frames, true);
        {
            juce::Graphics g(image);
            for (int i = 0; i < frames; ++i)
            {
                g.setColour(frameColour(i));
                g.fillRect(0, i * h, w, h);
            }
        }
        return writeImage(name, image);
    }

    juce::File writeImage(const juce::String& name, const juce::Image& image) const
    {
        const juce::File file = folder.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return file;
    }

    /** A strip loaded from a written file. */
    KaImageStrip strip(const juce::String& name, int frames, int w, int h) const
    {
        KaImageStrip s;
        s.load(writeStrip(name, frames, w, h), frames);
        return s;
    }

    juce::File folder;

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};
} // namespace striptest
