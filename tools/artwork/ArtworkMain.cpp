// orvessa-artwork: draws every image file of the editor into a folder.
//
//     orvessa-artwork <gui folder> [--logo <file.png>] [--preview <folder>]
//
// The gui folder receives the files the editor loads; --logo writes the
// About window's logo (which is compiled into the library, not loaded from
// the folder); --preview writes the documentation's pictures artwork.png
// and window-preview.png. The same program always writes the same bytes.

#include "tools/artwork/Artwork.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    // Written beside the target and moved into place, so a failed run leaves
    // no half-written file behind.
    juce::TemporaryFile temp(file);
    {
        juce::FileOutputStream out(temp.getFile());
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool writeInto(const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "orvessa-artwork: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return false;
    }
    const auto file = folder.getChildFile(name);
    if (!writePng(image, file))
    {
        std::fprintf(stderr, "orvessa-artwork: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}

int run(int argc, char** argv)
{
    juce::String guiFolder, logoFile, previewFolder;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--logo" && i + 1 < argc)
            logoFile = argv[++i];
        else if (arg == "--preview" && i + 1 < argc)
            previewFolder = argv[++i];
        else if (!arg.startsWith("-") && guiFolder.isEmpty())
            guiFolder = arg;
        else
            usage = true;
    }
    if (usage || guiFolder.isEmpty())
    {
        std::fprintf(stderr, "usage: orvessa-artwork <gui folder> [--logo <file.png>] [--preview <folder>]\n");
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    artwork::Typefaces faces;
    juce::String error;
    if (!artwork::loadTypefaces(juce::File(ORVESSA_DEJAVU_DIR), faces, error))
    {
        std::fprintf(stderr, "orvessa-artwork: %s (package fonts-dejavu-core)\n", error.toRawUTF8());
        return 1;
    }

    const auto files = artwork::drawEditorFiles(faces);
    for (const auto& f : files)
        if (!writeInto(cwd.getChildFile(guiFolder), f.name, f.image))
            return 1;
    if (logoFile.isNotEmpty())
    {
        const auto logo = cwd.getChildFile(logoFile);
        if (!writeInto(logo.getParentDirectory(), logo.getFileName(), artwork::drawAboutLogo(faces)))
            return 1;
    }
    if (previewFolder.isNotEmpty())
    {
        const auto folder = cwd.getChildFile(previewFolder);
        if (!writeInto(folder, "artwork.png", artwork::drawContactSheet(files, faces))
            || !writeInto(folder, "window-preview.png", artwork::drawWindowPreview(files)))
            return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return run(argc, argv);
}
