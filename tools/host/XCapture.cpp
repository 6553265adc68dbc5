// orvessa-xcapture X Y W H OUT.png [REFERENCE.png [TOLERANCE [EX EY EW EH]]]
//
// Writes what the X server ($DISPLAY) shows in the area as a PNG. With a
// reference picture of the area's size, the exit status tells whether every
// channel of every pixel lies within TOLERANCE (3 by default) of it: 0 when
// it does, 1 when not (with the largest difference), 2 on any other error.
// EX EY EW EH (in the area's coordinates) is a rectangle left out of the
// comparison.

#include "tools/host/X11Screen.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 6 || (argc > 8 && argc != 12))
    {
        std::fprintf(stderr, "usage: orvessa-xcapture X Y W H OUT.png [REFERENCE.png [TOLERANCE [EX EY EW EH]]]\n");
        return 2;
    }
    const juce::Rectangle<int> area(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::Image shot = X11Screen::capture(area);
    if (!shot.isValid())
    {
        std::fprintf(stderr, "orvessa-xcapture: no display to read\n");
        return 2;
    }
    const juce::File out = cwd.getChildFile(argv[5]);
    out.deleteFile();
    {
        juce::FileOutputStream stream(out);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(shot, stream))
        {
            std::fprintf(stderr, "orvessa-xcapture: cannot write %s\n", out.getFullPathName().toRawUTF8());
            return 2;
        }
    }
    if (argc < 7)
        return 0;
    const juce::Image ref = juce::ImageFileFormat::loadFrom(cwd.getChildFile(argv[6]));
    const int tolerance = argc > 7 ? std::atoi(argv[7]) : 3;
    const juce::Rectangle<int> except = argc == 12 ? juce::Rectangle<int>(std::atoi(argv[8]), std::atoi(argv[9]),
                                                                            std::atoi(argv[10]), std::atoi(argv[11]))
                                                   : juce::Rectangle<int>();
    if (!ref.isValid() || ref.getWidth() != shot.getWidth() || ref.getHeight() != shot.getHeight())
    {
        std::fprintf(stderr, "orvessa-xcapture: no reference of %d x %d\n", shot.getWidth(), shot.getHeight());
        return 2;
    }
    int worst = 0, differing = 0;
    for (int y = 0; y < ref.getHeight(); ++y)
        for (int x = 0; x < ref.getWidth(); ++x)
        {
            if (except.contains(x, y))
                continue;
            const juce::Colour a = ref.getPixelAt(x, y), b = shot.getPixelAt(x, y);
            const int d = juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                     std::abs(a.getBlue() - b.getBlue()));
            worst = juce::jmax(worst, d);
            differing += d > tolerance ? 1 : 0;
        }
    std::printf("orvessa-xcapture: largest difference %d, %d pixels beyond %d\n", worst, differing, tolerance);
    return worst <= tolerance ? 0 : 1;
}
