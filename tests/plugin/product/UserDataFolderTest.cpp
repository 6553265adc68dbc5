// The product's own files in a user's application-data folder whose path
// holds characters outside ASCII, as a profile such as C:\Users\Zoë gives
// it: the preferences, a user preset and a log line are written by one
// processor and its editor's preset manager, and read back by the next.
//
// Windows' C runtime reads a narrow (char) path in the ANSI code page, so
// UTF-8 text naming such a folder names another folder there, and every open
// by it fails. On Linux the test moves HOME into a folder "Zoë ✓" itself.
// Under Wine the Windows builds' UserDataFolderOutsideAscii test moves the
// run's AppData folder there (tests/windows/CMakeLists.txt), and the test
// checks that the narrow C runtime really cannot reach the folder: with an
// ANSI code page of UTF-8 it could, and the test would prove nothing.

#include "editor/framework/KaEditor.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/OrvProcessor.h"
#include "plugin/product/ProductDescriptor.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#if !defined(_WIN32)
#include "tests/support/ScopedEnv.h"
#endif

namespace
{
bool outsideAscii(const juce::String& text)
{
    for (const char* p = text.toRawUTF8(); *p != '\0'; ++p)
        if ((unsigned char) *p >= 0x80)
            return true;
    return false;
}

/** A processor with an editor's preset machinery over it, the user presets
    file read, as an open plug-in window holds them. */
struct Instance
{
    std::unique_ptr<OrvProcessor> processor = [] {
        auto p = std::make_unique<OrvProcessor>();
        p->init();
        return p;
    }();
    KaEditor editor { *processor };
    KaPresetMgr list { productDescriptor };
    KaPluginPresetMgr mgr { &editor };

    Instance()
    {
        mgr.addList(&list);
        mgr.reloadUserPresets();
    }
};

class UserDataFolder : public testing::Test
{
protected:
    void SetUp() override
    {
#if !defined(_WIN32)
        env.set("HOME", home.path + "/Zoë ✓");
#endif
        folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                     .getChildFile("Kavoro")
                     .getChildFile(productDescriptor.name);
        if (!outsideAscii(folder.getFullPathName()))
        {
            if (getenv("ORVESSA_WINE_APPDATA") != nullptr)
                FAIL() << "the run's application-data folder was to be moved outside ASCII: "
                       << folder.getFullPathName();
            GTEST_SKIP() << "the application-data folder is ASCII here (the Windows builds' "
                            "UserDataFolderOutsideAscii test moves it)";
        }
    }

    TestHome home;
#if !defined(_WIN32)
    ScopedEnv env;
#endif
    juce::File folder;
};
} // namespace

TEST_F(UserDataFolder, FilesOutsideAsciiAreWrittenAndReadBack)
{
    const juce::File prefsFile = folder.getChildFile("Orvessa Prefs.xml");
    const juce::File presetsFile = getUserPresetsPath(productDescriptor.name);
    const juce::File logFile = folder.getChildFile("Orvessa log.txt");
    ASSERT_EQ(presetsFile.getParentDirectory(), folder);
    {
        Instance first;
        ASSERT_TRUE(prefsFile.existsAsFile()) << prefsFile.getFullPathName();
#if defined(_WIN32)
        FILE* narrow = fopen(prefsFile.getFullPathName().toRawUTF8(), "r");
        if (narrow != nullptr)
            fclose(narrow);
        ASSERT_EQ(narrow, nullptr) << "the C runtime opens UTF-8 paths here (an ANSI code page of UTF-8?): "
                                      "this run cannot show the fault";
#endif
        first.processor->setInterfaceScalePref(150);
        first.processor->setLogLevelPref(3);
        first.editor.setParameterPlainValue(1, 7.5f);
        first.mgr.paramChanged(1, first.processor->getParameterAt(1)->getPlainValue(), true);
        first.mgr.saveAsUserPreset("Zoë ✓ crunch");
        EXPECT_TRUE(presetsFile.existsAsFile()) << presetsFile.getFullPathName();
    } // the preferences are saved as the processor goes

    {
        // The first processor of the process again: it opens the log.
        Instance next;
        EXPECT_EQ(next.processor->getInterfaceScalePref(), 150);
        EXPECT_EQ(next.processor->getLogLevelPref(), 3);
        const juce::Array<Preset*>& user = next.list.getUserList();
        EXPECT_EQ(user.size(), 1);
        if (!user.isEmpty())
        {
            EXPECT_STREQ(user[0]->name, "Zoë ✓ crunch");
            EXPECT_NEAR(user[0]->values[1], 7.5f, 1e-4f);
        }
    } // the log is closed as the last processor goes

    const juce::String log = logFile.loadFileAsString();
    EXPECT_TRUE(log.contains("Log started at level 3")) << logFile.getFullPathName() << ":\n" << log;
    EXPECT_TRUE(log.contains("KaEditor constructor")) << log;
}
