#pragma once
// Where the product's files live: the maker's folder "Kavoro", then the
// product's own folder, under the user's or the machine-wide application-data
// folder.
//
// The machine-wide folder is JUCE's on Windows. On Linux JUCE's is /opt,
// which a user who installs the plug-ins into ~/.vst3 cannot write, so there
// it is found the way Linux programs find their data: the first of
// $XDG_DATA_HOME (default ~/.local/share) and the folders of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) that holds Kavoro/<product>.

#include <juce_core/juce_core.h>

/** The machine-wide application-data folder, then name. */
juce::File getCommonAppDataFile(const juce::String& name);
/** The machine-wide application-data folder: on Linux the first data folder
    that holds Kavoro/<product>, or the first candidate when none does (so a
    missing file is reported under the folder a user would install to). */
juce::File getCommonAppDataFolder();
/** The Linux data folders in the order they are searched: $XDG_DATA_HOME
    (when unset, empty or relative: $HOME/.local/share), then every absolute
    entry of $XDG_DATA_DIRS (when unset or empty: /usr/local/share and
    /usr/share). */
juce::Array<juce::File> getDataFolderCandidates();
/** An editor image: machine-wide application data / Kavoro / product / gui / name. */
juce::File getGuiImageFile(const juce::String& name);
/** The user presets file: user application data / Kavoro / product /
    "<product> Presets.txt". */
juce::File getUserPresetsPath(const juce::String& productName);
/** The user's application-data folder, then name. */
juce::File getUserAppDataFile(const juce::String& name);
/** The user's application-data folder, then folder, then name. */
juce::File getUserAppDataFile(const juce::String& folder, const juce::String& name);
/** The name of an inter-process lock shared by the processes of one user.
    JUCE keeps a POSIX lock in a machine-wide file named after the lock (in
    /var/tmp on Linux), so on POSIX systems the user's id is part of the name:
    a lock file that another user made could not be opened, and JUCE would
    then go on without the lock. (The id, not the user name: looking the name
    up is not thread-safe, and processors start on several threads at once.)
    On Windows JUCE's lock is a named mutex, and the name stays as given. */
juce::String getUserLockName(const juce::String& name);
