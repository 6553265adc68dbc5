/*
 * Builds paths by appending names to a root folder, without creating anything. User files start
 * from JUCE's per-user folder; machine-wide files go through getCommonAppDataFolder, which on
 * Linux and BSD probes the disk for an installed product folder. Nothing is cached, so a changed
 * environment variable or a new install counts from the next call.
 */
#include "plugin/product/FileLocations.h"

#include "plugin/product/ProductDescriptor.h"

#if !JUCE_WINDOWS
#include <unistd.h>
#endif

static const char* const makerFolder = "Kavoro";

// Relative paths are invalid in the XDG variables and are skipped, as Linux
// programs do.
static bool isAbsoluteFolder(const juce::String& path)
{
    return path.startsWithChar('/');
}

juce::Array<juce::File> getDataFolderCandidates()
{
    juce::Array<juce::File> folders;
    const juce::String home = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    // An unset variable reads as an empty string, which fails this test just as a relative path
    // does. Either branch adds one folder, so the list is never empty and getFirst below has an
    // entry to return.
    if (isAbsoluteFolder(home))
        folders.add(juce::File(home));
    else
        folders.add(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share"));

    juce::String dirs = juce::SystemStats::getEnvironmentVariable("XDG_DATA_DIRS", {});
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    // Empty entries, as in "/a::/b", fail the absolute test and drop out. A value with only
    // relative entries adds nothing, since the defaults replace only an empty variable.
    for (const juce::String& dir : juce::StringArray::fromTokens(dirs, ":", {}))
        if (isAbsoluteFolder(dir))
            folders.add(juce::File(dir));
    return folders;
}

juce::File getCommonAppDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const juce::Array<juce::File> candidates = getDataFolderCandidates();
    for (const juce::File& folder : candidates)
        if (folder.getChildFile(makerFolder).getChildFile(productDescriptor.name).isDirectory())
            return folder;
    return candidates.getFirst();
#else
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
#endif
}

juce::File getCommonAppDataFile(const juce::String& name)
{
    return getCommonAppDataFolder().getChildFile(name);
}

juce::File getGuiImageFile(const juce::String& name)
{
    return getCommonAppDataFile(makerFolder)
        .getChildFile(productDescriptor.name)
        .getChildFile("gui")
        .getChildFile(name);
}

juce::File getUserPresetsPath(const juce::String& productName)
{
    return getUserAppDataFile(makerFolder, productName).getChildFile(productName + " Presets" + ".txt");
}

juce::File getUserAppDataFile(const juce::String& name)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(name);
}

juce::File getUserAppDataFile(const juce::String& folder, const juce::String& name)
{
    return getUserAppDataFile(folder).getChildFile(name);
}

juce::String getUserLockName(const juce::String& name)
{
#if JUCE_WINDOWS
    return name;
#else
    // User id 1000 turns "x" into "x 1000"; the 64-bit cast keeps large unsigned ids from turning
    // negative.
    return name + " " + juce::String((juce::int64) getuid());
#endif
}
