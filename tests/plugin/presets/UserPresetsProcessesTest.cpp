// The user presets file shared by several processes (hosts that run each
// plug-in in a process of its own, two hosts open at once): saves of two
// processes at once keep both processes' presets, and a process killed at
// any moment of its saves leaves the file complete, with nothing of its
// temporary files left once the next save has run. The second process is
// presets_writer (PresetsWriter.cpp), in the test's home folder.

#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/PresetsOnDisk.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#if !JUCE_WINDOWS
namespace
{
juce::File userFile()
{
    return getUserPresetsPath(productDescriptor.name);
}

/** Temporary files of the user presets file and of its backup, as a write
    leaves them when its process is killed. */
int temporaryFiles()
{
    return userFile().getParentDirectory().findChildFiles(juce::File::findFiles, false, ".Orvessa Presets*_temp*").size();
}

/** An open editor's preset machinery without its window. */
struct Machinery
{
    KaPresetMgr list { productDescriptor };
    KaPluginPresetMgr mgr { nullptr };
    Machinery()
    {
        mgr.addList(&list);
        mgr.reloadUserPresets();
    }
};

struct Writer
{
    juce::ChildProcess process;
    juce::File ready;

    Writer(const juce::File& readyFile, const juce::String& prefix, int count) : ready(readyFile)
    {
        ready.deleteFile();
        juce::StringArray command { juce::String(ORVESSA_PRESETS_WRITER), ready.getFullPathName(), prefix,
                                    juce::String(count) };
        started = process.start(command);
    }
    bool waitUntilReady()
    {
        for (int waited = 0; !ready.exists() && waited < 30000 && process.isRunning(); waited += 1)
            juce::Thread::sleep(1);
        return ready.exists();
    }
    bool started = false;
};

using UserPresetsProcessesTest = ProcessorTest;
} // namespace

TEST_F(UserPresetsProcessesTest, TwoProcessesSavingAtOnceKeepEveryPreset)
{
    userFile().getParentDirectory().createDirectory();
    // This process's editor is open before the other process saves anything.
    Machinery here;
    Writer other(productFolder().getChildFile("writer ready"), "Other ", 50);
    ASSERT_TRUE(other.started);
    ASSERT_TRUE(other.waitUntilReady());
    for (int i = 1; i <= 50; ++i)
        here.mgr.saveAsUserPreset(("Here " + std::to_string(i)).c_str());
    EXPECT_TRUE(other.process.waitForProcessToFinish(60000));
    // Its report is its last line: a Debug build's JUCE greets with its
    // version first, and would report a failed assertion of its own.
    const juce::String output = other.process.readAllProcessOutput().trim();
    EXPECT_EQ(output.fromLastOccurrenceOf("\n", false, false).trim(), "saved 50") << output;
    EXPECT_FALSE(output.contains("JUCE Assertion failure")) << output;

    const PresetsOnDisk disk = presetsOnDisk(userFile());
    const std::vector<std::string>& names = disk.names;
    EXPECT_TRUE(disk.complete);
    std::set<std::string> want;
    for (int i = 1; i <= 50; ++i)
        want.insert({ "Here " + std::to_string(i), "Other " + std::to_string(i) });
    EXPECT_EQ(names.size(), 100u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
}

TEST_F(UserPresetsProcessesTest, AProcessKilledWhileSavingLeavesTheFileCompleteAndTheNextSaveTidies)
{
    // Enough presets that every write takes a while.
    userFile().getParentDirectory().createDirectory();
    {
        Machinery first;
        for (int i = 1; i <= 200; ++i)
            first.list.addUserPreset(NewPreset(("Kept " + std::to_string(i)).c_str(), productDescriptor.name,
                                               productDescriptor.version, productDescriptor.numParams),
                                     false);
        first.mgr.saveUserPresets();
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(0, 40);
    size_t before = 200;
    int killsLeavingATemporaryFile = 0;
    for (int kill = 0; kill < 100; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Writer writer(productFolder().getChildFile("writer ready"), "Kill " + juce::String(kill) + "/", 1000000);
        ASSERT_TRUE(writer.started);
        ASSERT_TRUE(writer.waitUntilReady());
        juce::Thread::sleep(delayMs(random));
        ASSERT_TRUE(writer.process.kill());
        writer.process.waitForProcessToFinish(10000);

        const PresetsOnDisk disk = presetsOnDisk(userFile());
        ASSERT_TRUE(disk.complete);
        const size_t now = disk.names.size();
        EXPECT_GE(now, before);
        before = now;
        // At most the one this kill left: the writer's first save removed
        // what the kill before had left.
        EXPECT_LE(temporaryFiles(), 1);
        if (temporaryFiles() > 0)
            ++killsLeavingATemporaryFile;
    }
    // The kills landed inside writes.
    EXPECT_GT(killsLeavingATemporaryFile, 0);
    RecordProperty("killsLeavingATemporaryFile", killsLeavingATemporaryFile);
    RecordProperty("temporaryFilesBeforeTheNextSave", temporaryFiles());

    Machinery next;
    next.mgr.saveAsUserPreset("After the kills");
    const PresetsOnDisk disk = presetsOnDisk(userFile());
    EXPECT_EQ(disk.names.size(), before + 1);
    EXPECT_TRUE(disk.complete);
    EXPECT_EQ(temporaryFiles(), 0);
}
#endif
