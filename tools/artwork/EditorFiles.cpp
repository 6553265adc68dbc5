/*
 * Gathers the editor's artwork into one list, pairing each file name with its drawn image and the
 * number of frames stacked in it.
 */
#include "tools/artwork/Artwork.h"

namespace artwork
{
std::vector<ArtworkFile> drawEditorFiles(const Typefaces& faces)
{
    std::vector<ArtworkFile> files;
    files.push_back({"BG.png", drawPanel(faces), 1});
    files.push_back({"KNOB65F.png", drawKnobStrip(), knobFrames});
    files.push_back({"SWITCH_ON_OFF.png", drawSwitchStrip(), switchFrames});
    files.push_back({"LED.png", drawLedStrip(), ledFrames});
    files.push_back({"VU131F.png", drawMeterStrip(faces), meterFrames});
    files.push_back({"TubeStrip.png", drawTubeStrip(), tubeFrames});
    // The preset name field has a null file and is skipped, so the ten items yield nine strips.
    for (const auto& item : menuItems)
        if (item.file != nullptr)
            files.push_back({item.file, drawMenuButtonStrip(faces, item), buttonFrames});
    files.push_back({displayFontFile, drawDisplayFont(faces), 1});
    return files;
}
} // namespace artwork
