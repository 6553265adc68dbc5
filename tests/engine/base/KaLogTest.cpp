// Line building, decoration bits, the length limit, flushing and closing of
// the process-wide log.

#include "tests/support/LogCapture.h"

#include "engine/base/KaLog.h"
#include "engine/platform/Platform.h"
#include "tests/support/TargetTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
// Each pattern ends with the space that separates its part from the next. The seconds may start
// with 6, which lets a leap second through.
const char* const timeRe = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} ";
const char* const dateRe = "[01][0-9]-[0-3][0-9]-[0-9]{4} ";

// Gives an empty string when nothing was captured, so that a missing line fails the comparison
// instead of calling back() on an empty vector.
std::string LastLine(LogCapture& capture)
{
    auto lines = capture.Lines();
    return lines.empty() ? std::string() : lines.back();
}
} // namespace

TEST(KaLogTest, DecorationBitsInTheirOrder)
{
    struct Case
    {
        uint32_t decor;
        std::string pattern; // the whole line
    };
    char tid[16];
    // The lines are logged from this same thread, so its number can be put into the expected
    // patterns in advance.
    snprintf(tid, sizeof tid, "%08x ", KaCurrentThreadId());
    // 14 is 0x02 + 0x04 + 0x08: time, tag and closing newline. 0x1F adds 0x01 and 0x10, which
    // bring the date and the break in front. The parts do not follow the numeric order of their
    // bits: the thread number of 0x40 stands between the time and the tag.
    const Case cases[] = {
        { 0, "hello" },
        { 14, std::string(timeRe) + "KaProcessor hello\n" },
        { 0x1F, std::string("\n") + dateRe + timeRe + "KaProcessor hello\n" },
        { 0x20 | 0x04, " KaProcessor hello" },
        { 0x40 | 0x08, std::string(tid) + "hello\n" },
        { 0x10 | 0x20 | 0x01 | 0x02 | 0x40 | 0x80 | 0x04 | 0x08,
          std::string("\n ") + dateRe + timeRe + tid + " KaProcessor hello\n" },
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        logDecor.store(c.decor);
        KaLogInfo("KaProcessor", "%s", "hello");
        const std::string line = LastLine(capture);
        // regex_match has to match the whole line, so a surplus or missing space or newline fails
        // too.
        EXPECT_TRUE(std::regex_match(line, std::regex(c.pattern))) << "decor " << c.decor << ": [" << line << "]";
    }
}

TEST(KaLogTest, NewlineBitLooksAtTheFormatNotTheText)
{
    LogCapture capture(5, kaDecorTag | kaDecorNewline);
    KaLogInfo("KaProcessor", "prepareToPlay: samplesPerBlock %d, sampRate %f", 512, 44100.0);
    EXPECT_EQ(LastLine(capture), "KaProcessor prepareToPlay: samplesPerBlock 512, sampRate 44100.000000\n");
    KaLogInfo("KaProcessor", "ends with newline\n");
    EXPECT_EQ(LastLine(capture), "KaProcessor ends with newline\n");
    // The format is only "%s" and does not end in a newline, so one is added after the newline the
    // text brings along, giving two. In the call before, the format itself ended in one and
    // nothing was added.
    KaLogInfo("KaProcessor", "%s", "text ends with newline\n");
    EXPECT_EQ(LastLine(capture), "KaProcessor text ends with newline\n\n");
    KaLogInfo("KaProcessor", "%s", "");
    EXPECT_EQ(LastLine(capture), "KaProcessor \n");
}

TEST(KaLogTest, ThreadChangeMark)
{
    LogCapture capture(5, kaDecorThreadChange);
    // With 0 as the last thread, the first line counts as a change and gets the "!".
    logLastThreadId.store(0);
    KaLogInfo("T", "a");
    KaLogInfo("T", "b");
    // Joining before the next call fixes the order of the lines. Both "c" and "d" are marked,
    // since each comes from another thread than the line before it.
    std::thread([] { KaLogInfo("T", "c"); }).join();
    KaLogInfo("T", "d");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string> { "!a", " b", "!c", "!d" }));
}

TEST(KaLogTest, CarriageReturnsRemoved)
{
    LogCapture capture(5, kaDecorStripCR | kaDecorNewline);
    // A carriage return is dropped wherever it stands, before a newline or alone, and the newline
    // inside the text stays.
    KaLogInfo("T", "a\r\nb\rc");
    EXPECT_EQ(LastLine(capture), "a\nbc\n");
}

TEST(KaLogTest, LineLimitOf1024Characters)
{
    LogCapture capture(5, kaDecorTag | kaDecorNewline);
    // "T " takes 2 of the 1024; the message may take 1021 and its newline one more.
    const std::string fits(1021, 'x');
    KaLogInfo("T", "%s", fits.c_str());
    EXPECT_EQ(LastLine(capture), "T " + fits + "\n");

    // 2 + 1022 + 1 would make 1025, one too many. The message is then replaced as a whole, not
    // cut, and keeps its tag and newline.
    const std::string tooLong(1022, 'x');
    KaLogInfo("T", "%s", tooLong.c_str());
    EXPECT_EQ(LastLine(capture), "T *log message too large*\n");

    // A tag that eats almost all of the room: the replacement no longer fits,
    // so the line carries the decorations alone.
    const std::string longTag(1010, 't');
    // The tag and its space take 1011 characters and leave 13, too few for the 23 of the
    // replacement text. The closing newline is left out as well.
    KaLogInfo(longTag.c_str(), "%s", tooLong.c_str());
    EXPECT_EQ(LastLine(capture), longTag + " ");

    // A tag longer than the line is cut to it.
    const std::string hugeTag(2000, 't');
    KaLogInfo(hugeTag.c_str(), "m");
    EXPECT_EQ(LastLine(capture), std::string(1024, 't'));
}

TEST(KaLogTest, EntryPointsCarryTheirLevels)
{
    LogCapture capture;
    KaLogAlways("T", "0");
    KaLogCritical("T", "1");
    KaLogError("T", "2");
    KaLogInfo("T", "3");
    KaLogDebug("T", "4");
    KaLogDetailed("T", "5");
    EXPECT_EQ(capture.Levels(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST(KaLogTest, NothingIsFormattedWithoutADestination)
{
    // The test needs a closed log, so every test before it in the process must have closed its
    // own.
    ASSERT_EQ(logSink.load(), nullptr);
    const uint32_t before = logLastThreadId.load();
    // Building a line stores the calling thread's id here, so a made-up value that survives the
    // call shows that the line was never built.
    logLastThreadId.store(12345);
    KaLogInfo("T", "dropped");
    EXPECT_EQ(logLastThreadId.load(), 12345u) << "the line was built although nothing receives it";
    logLastThreadId.store(before);
}

namespace
{
// An empty file with a unique name, removed at the end of the scope. mkstemp writes the name into
// the pattern in place, and its descriptor is closed at once because the tests open the path
// themselves.
struct TempLogFile
{
    TempLogFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvessa-log-XXXXXX").string();
        const int fd = mkstemp(&pattern[0]);
        close(fd);
        path = pattern;
    }
    ~TempLogFile() { remove(path.c_str()); }
    std::string Read() const
    {
        // A fresh stream sees only what has reached the file, not what still waits in the writer's
        // buffer. Binary mode keeps the line ends as they were written.
        FILE* f = fopen(path.c_str(), "rb");
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
        return text;
    }
    std::string path;
};
} // namespace

TEST(KaLogTest, LinesAtOrBelowTheFlushLevelReachTheFileAtOnce)
{
    TempLogFile file;
    FILE* stream = fopen(file.path.c_str(), "a");
    ASSERT_NE(stream, nullptr);
    // The buffer has to outlive the stream that uses it, hence static. Its 64 KiB are far more
    // than the test writes, so only a flush or the close can empty it.
    static char buffer[1 << 16];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer); // nothing leaves by itself
    const int32_t savedFlush = logFlushLevel.load();
    const uint32_t savedDecor = logDecor.exchange(kaDecorNewline);
    logFlushLevel.store(2);
    KaLogOpenStream(stream);

    KaLogInfo("T", "info");
    EXPECT_EQ(file.Read(), "") << "a level-3 line is not flushed at flush level 2";
    // Level 2 is at the flush level, so the stream is flushed, and the "info" line still waiting
    // in the buffer goes out first.
    KaLogError("T", "error");
    EXPECT_EQ(file.Read(), std::string("info") + target::textLineEnd + "error" + target::textLineEnd);

    EXPECT_EQ(KaLogClose(), 0);
    EXPECT_EQ(logFile.load(), nullptr);
    EXPECT_EQ(logSink.load(), nullptr);
    logFlushLevel.store(savedFlush);
    logDecor.store(savedDecor);
}

TEST(KaLogTest, BannerIsDecoratedWhateverTheSettings)
{
    // Decoration 0 would leave the banner bare. The plain "next" after it shows that the setting
    // is back at 0 once the banner is written.
    LogCapture capture(3, 0);
    KaLogBanner();
    KaLogInfo("T", "next");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("\n") + dateRe + timeRe
                                                      + "KaLog ============================== Log started at level 3\n")))
        << lines[0];
    EXPECT_EQ(lines[1], "next");
}

// Closing the log while other threads write: no line may reach the closed
// stream (AddressSanitizer reports a write through a freed FILE), and nothing
// is written after the close returns.
TEST(KaLogTest, CloseWhileOtherThreadsWriteIsSafe)
{
    const int32_t savedLevel = logLevel.exchange(5);
    // At flush level 0 the level-2 lines of the writers are not flushed one by one, so KaLogClose
    // also has to write out what is still buffered.
    const int32_t savedFlush = logFlushLevel.exchange(0);
    const uint32_t savedDecor = logDecor.exchange(kaDecorTag | kaDecorNewline);
    for (int round = 0; round < 20; ++round)
    {
        TempLogFile file;
        FILE* stream = fopen(file.path.c_str(), "a");
        ASSERT_NE(stream, nullptr);
        KaLogOpenStream(stream);
        std::atomic<bool> stop { false };
        std::atomic<int> written { 0 };
        std::thread writers[3];
        for (auto& w : writers)
            w = std::thread([&] {
                while (!stop.load())
                {
                    KaLogError("Writer", "line %d", written.fetch_add(1));
                }
            });
        // The counter rises before each logging call, so at 50 the writers are known to be busy
        // when the close comes.
        while (written.load() < 50)
            std::this_thread::yield();
        KaLogClose();
        const std::string afterClose = file.Read();
        // Gives the writers, which keep logging until told to stop, time to make calls after the
        // close.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop.store(true);
        // The threads use stop and written by reference, so they must end before this round's
        // variables do.
        for (auto& w : writers)
            w.join();
        EXPECT_EQ(file.Read(), afterClose) << "a line reached the file after the close";
        // Every line in the file is whole.
        size_t pos = 0;
        // A torn or mixed line would lack its newline or the 12 characters of "Writer line ". The
        // numbers are not checked, as threads may take them in one order and write in another.
        while (pos < afterClose.size())
        {
            const size_t end = afterClose.find('\n', pos);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(afterClose.compare(pos, 12, "Writer line "), 0);
            pos = end + 1;
        }
    }
    logLevel.store(savedLevel);
    logFlushLevel.store(savedFlush);
    logDecor.store(savedDecor);
}
