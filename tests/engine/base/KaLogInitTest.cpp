// Opening the log from the preferences and the shared logger's reference
// count. Every test runs in its own temporary home folder.

#include "engine/base/KaLog.h"
#include "engine/base/KaLogInit.h"
#include "tests/support/TargetTexts.h"
#include "tests/support/TestHome.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
// Saves the process-wide log settings before a test and puts them back afterwards, because
// KaLogInit overwrites them and later tests in the same process would see the change. The
// temporary home is a member, so it exists before SetUp asks JUCE for the application data folder.
class KaLogInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                     .getChildFile("Kavoro")
                     .getChildFile("Orvessa");
        // A fatal failure here skips the test body, so no test goes on to write a log or
        // preferences outside the temporary home.
        ASSERT_EQ(folder.getFullPathName(), juce::String(home.productFolder()));
        ASSERT_TRUE(folder.createDirectory());
        savedDecor = logDecor.load();
        savedFlush = logFlushLevel.load();
        savedLevel = logLevel.load();
    }

    void TearDown() override
    {
        // A test that stopped half-way may still hold shared references, so they are released
        // until none is left. KaLogClose then covers the tests that opened the log through
        // KaLogInit directly.
        while (KaLogSharedRefs() > 0)
            KaLogReleaseShared();
        KaLogClose();
        logDecor.store(savedDecor);
        logFlushLevel.store(savedFlush);
        logLevel.store(savedLevel);
    }

    /** Preferences holding the given integer keys, read from a real file. */
    std::unique_ptr<juce::PropertiesFile> Prefs(const std::map<std::string, int>& values)
    {
        const juce::File file = folder.getChildFile("Orvessa Prefs.xml");
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        for (const auto& kv : values)
            xml << "  <VALUE name=\"" << kv.first << "\" val=\"" << kv.second << "\"/>\n";
        xml << "</PROPERTIES>\n";
        // The file must be complete before the PropertiesFile is made, as its constructor loads
        // the values. A later call replaces the same file, but an object made earlier keeps what
        // it has loaded.
        EXPECT_TRUE(file.replaceWithText(xml));
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        return std::make_unique<juce::PropertiesFile>(file, options);
    }

    juce::File LogFile() const { return folder.getChildFile("Orvessa log.txt"); }

    TestHome home;
    juce::File folder;
    uint32_t savedDecor = 0;
    int32_t savedFlush = 0, savedLevel = 0;
};
} // namespace

TEST_F(KaLogInitTest, LevelZeroOpensNothing)
{
    // 14 differs from the 3 in the preferences, so an unwanted read of LogDecor would show.
    // LogLevel is missing from these preferences and counts as 0.
    logDecor.store(14);
    auto prefs = Prefs({ { "LogDecor", 3 } });
    KaLogInit(*prefs, "Orvessa");
    EXPECT_EQ(logLevel.load(), 0);
    EXPECT_EQ(logSink.load(), nullptr);
    EXPECT_FALSE(LogFile().exists());
    EXPECT_EQ(logDecor.load(), 14u) << "LogDecor is not read when the log stays closed";

    // A level below the range is clamped to 0 and so opens nothing either.
    auto negative = Prefs({ { "LogLevel", -2 } });
    KaLogInit(*negative, "Orvessa");
    EXPECT_EQ(logLevel.load(), 0);
    EXPECT_FALSE(LogFile().exists());
}

TEST_F(KaLogInitTest, LevelsAreClampedAndTheBannerWritten)
{
    struct Case
    {
        int level, flush;
        int32_t expectedLevel, expectedFlush;
    };
    // Both settings are held to 0 to 5: level 9 becomes 5, flush level -3 becomes 0 and 8 becomes
    // 5, while 1 and 2 pass unchanged.
    const Case cases[] = { { 9, -3, 5, 0 }, { 3, 8, 3, 5 }, { 1, 2, 1, 2 } };
    for (const Case& c : cases)
    {
        // The log is appended to an existing file, so the one from the previous case has to go
        // before the whole text can be compared.
        LogFile().deleteFile();
        auto prefs = Prefs({ { "LogLevel", c.level }, { "LogFlushLevel", c.flush }, { "LogDecor", 0x04 } });
        KaLogInit(*prefs, "Orvessa");
        EXPECT_EQ(logLevel.load(), c.expectedLevel);
        EXPECT_EQ(logFlushLevel.load(), c.expectedFlush);
        EXPECT_EQ(logDecor.load(), 0x04u) << "the banner restores the configured decoration";
        ASSERT_NE(logSink.load(), nullptr);
        // Level 0 is always flushed: the banner is on disk already.
        const juce::String text = LogFile().loadFileAsString();
        // Decoration 0x04 asks for the tag alone, yet the text starts and ends with a line break:
        // the banner is written under its own decoration.
        EXPECT_TRUE(text.startsWith(target::textLineEnd)) << text;
        EXPECT_TRUE(text.endsWith("KaLog ============================== Log started at level "
                                  + juce::String(c.expectedLevel) + target::textLineEnd))
            << text;
        KaLogClose();
    }
}

TEST_F(KaLogInitTest, TrimsToTheLastMebibyteAtALineStart)
{
    auto prefs = Prefs({ { "LogLevel", 3 } });
    const int64_t limit = 1048576;

    // Exactly the limit: unchanged (the banner is appended after it).
    juce::MemoryBlock exact((size_t) limit, false);
    memset(exact.getData(), 'a', (size_t) limit);
    // If a file of exactly the limit were trimmed, the cut would fall at this break and the first
    // ten bytes would be lost.
    static_cast<char*>(exact.getData())[10] = '\n';
    ASSERT_TRUE(LogFile().replaceWithData(exact.getData(), exact.getSize()));
    KaLogInit(*prefs, "Orvessa");
    KaLogClose();
    juce::MemoryBlock afterExact;
    LogFile().loadFileAsData(afterExact);
    // Shows that the banner follows the old text, and keeps the comparison below from reading past
    // the end of the loaded data.
    ASSERT_GT((int64_t) afterExact.getSize(), limit);
    EXPECT_EQ(memcmp(afterExact.getData(), exact.getData(), (size_t) limit), 0);

    // One byte more: cut from the first line break at or after the start of
    // the last 1 MiB, that line break included.
    const int64_t size = limit + 1;
    juce::MemoryBlock big((size_t) size, false);
    memset(big.getData(), 'b', (size_t) size);
    char* bytes = static_cast<char*>(big.getData());
    bytes[0] = '\n';      // before the kept part: dropped
    bytes[100] = '\n';    // the first break inside the last MiB
    ASSERT_TRUE(LogFile().replaceWithData(big.getData(), big.getSize()));
    KaLogInit(*prefs, "Orvessa");
    KaLogClose();
    juce::MemoryBlock afterBig;
    LogFile().loadFileAsData(afterBig);
    const char* kept = static_cast<const char*>(afterBig.getData());
    // With 1048577 bytes the last MiB starts at offset 1, so the break at 0 lies just outside it.
    // The cut falls at offset 100 and 1048477 old bytes stay, followed by the banner.
    ASSERT_GE((int64_t) afterBig.getSize(), size - 100);
    EXPECT_EQ(kept[0], '\n');
    EXPECT_EQ(memcmp(kept, bytes + 100, (size_t) (size - 100)), 0);
}

TEST_F(KaLogInitTest, SharedLoggerOpensOnFirstAcquireAndClosesOnLastRelease)
{
    auto first = Prefs({ { "LogLevel", 3 } });
    KaSharedLogger* a = KaLogAcquireShared(*first, "Orvessa");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(logSink.load(), nullptr);

    // Asks for level 5 while the logger is already open at level 3, so the level shows whose
    // preferences were used.
    auto second = Prefs({ { "LogLevel", 5 } });
    KaSharedLogger* b = KaLogAcquireShared(*second, "Orvessa");
    EXPECT_EQ(a, b);
    EXPECT_EQ(KaLogSharedRefs(), 2u);
    EXPECT_EQ(logLevel.load(), 3) << "only the first acquire reads the preferences";

    // The count goes from 2 to 1 and the log stays open. The next release takes it to 0, which
    // closes the log and clears both the sink and the file.
    KaLogReleaseShared();
    EXPECT_NE(logSink.load(), nullptr);
    KaLogReleaseShared();
    EXPECT_EQ(KaLogSharedRefs(), 0u);
    EXPECT_EQ(logSink.load(), nullptr);
    EXPECT_EQ(logFile.load(), nullptr);

    // A new instance after all are gone initialises again with its own
    // preferences and appends a second banner.
    KaLogAcquireShared(*second, "Orvessa");
    EXPECT_EQ(logLevel.load(), 5);
    KaLogReleaseShared();
    const juce::String text = LogFile().loadFileAsString();
    EXPECT_TRUE(text.contains("Log started at level 3"));
    EXPECT_TRUE(text.contains("Log started at level 5"));

    KaLogReleaseShared(); // one release too many changes nothing
    EXPECT_EQ(KaLogSharedRefs(), 0u);
}

TEST_F(KaLogInitTest, MissingFolderLeavesTheLogClosed)
{
    auto prefs = Prefs({ { "LogLevel", 3 } });
    // The folder goes only after Prefs has written and loaded its file, so the level still comes
    // from memory and only the opening of the log fails. The level is stored even then, so a level
    // above 0 does not prove that a log is open.
    folder.deleteRecursively();
    KaLogInit(*prefs, "Orvessa");
    EXPECT_EQ(logSink.load(), nullptr);
    EXPECT_EQ(logLevel.load(), 3);
}
