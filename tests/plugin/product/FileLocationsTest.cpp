// Where the editor's images and the manual are found on Linux: the first of
// $XDG_DATA_HOME (default ~/.local/share) and the folders of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) that holds Kavoro/Orvessa, and the
// first candidate when none does. On Windows: the machine-wide program-data
// folder (%ProgramData%).

#include "plugin/product/FileLocations.h"
#include "plugin/product/OrvProcessorConfig.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#if defined(_WIN32)
TEST(FileLocations, MachineWideDataIsTheProgramDataFolder)
{
    TestHome home;
    const char* programData = getenv("ProgramData");
    ASSERT_NE(programData, nullptr);
    const juce::String want(programData);
    EXPECT_EQ(getCommonAppDataFolder().getFullPathName(), want);
    EXPECT_EQ(getCommonAppDataFile("x").getFullPathName(), want + "\\x");
    EXPECT_EQ(getGuiImageFile("BG.png").getFullPathName(), want + "\\Kavoro\\Orvessa\\gui\\BG.png");
    OrvProcessorConfig config;
    EXPECT_EQ(config.getManualFile().getFullPathName(), want + "\\Kavoro\\Orvessa\\Orvessa Manual.pdf");
}
#else
#include "tests/support/ScopedEnv.h"

namespace
{
struct SearchCase
{
    const char* what;
    std::optional<std::string> dataHome;  // XDG_DATA_HOME, relative to the test folder when it starts with "@"
    std::optional<std::string> dataDirs;  // XDG_DATA_DIRS, the same; entries separated by ':'
    std::vector<std::string> holding;     // data folders (relative to the test folder) that hold Kavoro/Orvessa
    std::string want;                     // the data folder found, relative to the test folder ("/" = absolute)
};

// "@x" is the folder x inside the test's home.
std::string expand(const std::string& s, const std::string& root)
{
    std::string out;
    size_t start = 0;
    while (start <= s.size())
    {
        const size_t end = std::min(s.find(':', start), s.size());
        std::string part = s.substr(start, end - start);
        if (!part.empty() && part[0] == '@')
            part = root + "/" + part.substr(1);
        out += (start > 0 ? ":" : "") + part;
        start = end + 1;
    }
    return out;
}
} // namespace

TEST(FileLocations, MachineWideDataIsTheFirstXdgDataFolderHoldingTheProduct)
{
    const SearchCase cases[] = {
        { "data home holds it", std::string("@data"), std::string("@a:@b"), { "data", "a" }, "@data" },
        { "the first data dir that holds it", std::string("@data"), std::string("@a:@b:@c"), { "b", "c" }, "@b" },
        { "data home unset: ~/.local/share", std::nullopt, std::string("@a"), { ".local/share", "a" }, "@.local/share" },
        { "data home empty: ~/.local/share", std::string(""), std::string("@a"), { ".local/share" }, "@.local/share" },
        { "data home relative: ~/.local/share", std::string("rel"), std::string("@a"), { "a" }, "@a" },
        { "relative and empty dirs are skipped", std::string("@data"), std::string("rel::@b"), { "b" }, "@b" },
        { "none holds it: the first candidate", std::string("@data"), std::string("@a:@b"), {}, "@data" },
        { "none holds it, no data home: ~/.local/share", std::nullopt, std::string("@a"), {}, "@.local/share" },
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHome home;
        ScopedEnv env;
        env.set("XDG_DATA_HOME", c.dataHome ? std::optional<std::string>(expand(*c.dataHome, home.path)) : std::nullopt);
        env.set("XDG_DATA_DIRS", c.dataDirs ? std::optional<std::string>(expand(*c.dataDirs, home.path)) : std::nullopt);
        for (const std::string& folder : c.holding)
            ASSERT_TRUE(juce::File(juce::String(home.path + "/" + folder + "/Kavoro/Orvessa")).createDirectory());
        // A folder that holds only the maker's folder is not taken.
        juce::File(juce::String(home.path + "/a/Kavoro")).createDirectory();

        const juce::String want = expand(c.want, home.path);
        EXPECT_EQ(getCommonAppDataFolder().getFullPathName(), want);
        EXPECT_EQ(getCommonAppDataFile("x").getFullPathName(), want + "/x");
        EXPECT_EQ(getGuiImageFile("BG.png").getFullPathName(), want + "/Kavoro/Orvessa/gui/BG.png");
        OrvProcessorConfig config;
        EXPECT_EQ(config.getManualFile().getFullPathName(), want + "/Kavoro/Orvessa/Orvessa Manual.pdf");
    }
}

TEST(FileLocations, DataFoldersDefaultToTheUsualOnes)
{
    TestHome home;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("XDG_DATA_DIRS", std::nullopt);
    juce::StringArray paths;
    for (const juce::File& f : getDataFolderCandidates())
        paths.add(f.getFullPathName());
    EXPECT_EQ(paths, juce::StringArray(juce::String(home.path) + "/.local/share", "/usr/local/share", "/usr/share"));
}
#endif
