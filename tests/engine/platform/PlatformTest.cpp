// The platform layer, on whichever system the tests were built for (the
// POSIX branch on Linux, the Windows branch under Wine): the re-entrant
// lock, local time, thread ids, the performance counter, opening a file by a
// UTF-8 path, flushing a stream and the denormal mode.

#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

TEST(PlatformTest, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    KaCriticalSection section;
    std::atomic<bool> otherInside { false };
    section.Enter();
    section.Enter(); // the holder enters again without blocking
    std::thread other([&] {
        KaScopedLock lock(section);
        otherInside.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherInside.load()) << "entered while held twice";
    section.Leave();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherInside.load()) << "entered while still held once";
    section.Leave();
    other.join();
    EXPECT_TRUE(otherInside.load());
}

TEST(PlatformTest, LocalTimeIsTheClockOfTheCRuntime)
{
    const time_t before = time(nullptr);
    KaLocalTime now;
    KaGetLocalTime(&now);
    const time_t after = time(nullptr);

    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 59);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);

    // The same moment, read back through the C runtime's local time.
    tm local = {};
    local.tm_year = now.year - 1900;
    local.tm_mon = now.month - 1;
    local.tm_mday = now.day;
    local.tm_hour = now.hour;
    local.tm_min = now.minute;
    local.tm_sec = now.second;
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, after + 1);
}

TEST(PlatformTest, ThreadIdsAreStableAndDistinct)
{
    const uint32_t mine = KaCurrentThreadId();
    EXPECT_EQ(KaCurrentThreadId(), mine);
    uint32_t others[2] = {};
    std::atomic<int> started { 0 };
    std::atomic<bool> release { false };
    auto body = [&](int i) {
        others[i] = KaCurrentThreadId();
        started.fetch_add(1);
        while (!release.load()) // both alive at once: their ids cannot be reused
            std::this_thread::yield();
    };
    std::thread a(body, 0), b(body, 1);
    while (started.load() < 2)
        std::this_thread::yield();
    release.store(true);
    a.join();
    b.join();
    EXPECT_NE(others[0], mine);
    EXPECT_NE(others[1], mine);
    EXPECT_NE(others[0], others[1]);
}

TEST(PlatformTest, PerformanceCounterAdvancesInItsOwnTicksPerSecond)
{
    const int64_t frequency = KaPerformanceFrequency();
    ASSERT_GT(frequency, 0);
    int64_t last = KaPerformanceCounter();
    for (int i = 0; i < 1000; ++i)
    {
        const int64_t t = KaPerformanceCounter();
        ASSERT_GE(t, last);
        last = t;
    }
    // A sleep of 20 ms measures at least 15 ms in the counter's seconds
    // (and far less than a minute): the frequency belongs to the counter.
    const int64_t t0 = KaPerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = (double) (KaPerformanceCounter() - t0) / (double) frequency;
    EXPECT_GE(seconds, 0.015);
    EXPECT_LT(seconds, 60.0);
}

// A file and its folder named outside ASCII, by their UTF-8 path: written,
// appended to and read back, and the name the system keeps is that text.
// (Windows' narrow fopen reads such bytes in the local code page.)
TEST(PlatformTest, OpenFileTakesAUtf8Path)
{
    namespace fs = std::filesystem;
    const fs::path folder
        = fs::temp_directory_path() / fs::u8path("orvessa-open-" + std::to_string(KaCurrentThreadId()) + " Zoë ✓");
    fs::create_directories(folder);
    const fs::path file = folder / fs::u8path("Zoë ✓.txt");
    const std::string path = file.u8string();

    FILE* out = KaOpenFile(path.c_str(), "w");
    ASSERT_NE(out, nullptr) << "errno " << errno;
    fputs("first\n", out);
    EXPECT_EQ(fclose(out), 0);
    out = KaOpenFile(path.c_str(), "a");
    ASSERT_NE(out, nullptr) << "errno " << errno;
    fputs("second\n", out);
    EXPECT_EQ(fclose(out), 0);
    EXPECT_TRUE(fs::is_regular_file(file));

    FILE* in = KaOpenFile(path.c_str(), "r");
    ASSERT_NE(in, nullptr) << "errno " << errno;
    char text[32] = {};
    EXPECT_EQ(fread(text, 1, sizeof text - 1, in), 13u);
    EXPECT_STREQ(text, "first\nsecond\n");
    fclose(in);
    fs::remove_all(folder);
}

TEST(PlatformTest, OpenFileFailuresSetErrno)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "orvessa-no-such-folder" / "x.txt").u8string();
    const struct
    {
        const char* what;
        const char* path;
        const char* mode;
        int error;
    } cases[] = {
        { "a missing folder", missing.c_str(), "r", ENOENT },
        { "no path", nullptr, "r", EINVAL },
        { "no mode", missing.c_str(), nullptr, EINVAL },
#if defined(_WIN32)
        // Bytes that are no UTF-8 text, and a mode that is not fopen's.
        { "a path that is not UTF-8", "C:\\orvessa-\xff.txt", "r", EILSEQ },
        { "a mode outside ASCII", missing.c_str(), "r\xc3\xa9", EINVAL },
#endif
    };
    for (const auto& c : cases)
    {
        errno = 0;
        FILE* stream = KaOpenFile(c.path, c.mode);
        EXPECT_EQ(stream, nullptr) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        if (stream != nullptr)
            fclose(stream);
    }
}

TEST(PlatformTest, FlushToDiskHandsTheBufferToTheFile)
{
    const std::string path
        = (std::filesystem::temp_directory_path() / ("orvessa-flush-" + std::to_string(KaCurrentThreadId()))).string();
    FILE* stream = fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    static char buffer[1 << 16];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer); // nothing leaves by itself
    fputs("line\n", stream);
    EXPECT_EQ(KaFlushToDisk(stream), 0);
    // Another stream sees the bytes while the first is still open.
    FILE* reader = fopen(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    char text[16] = {};
    EXPECT_EQ(fread(text, 1, sizeof text - 1, reader), 5u);
    EXPECT_STREQ(text, "line\n");
    fclose(reader);
    fclose(stream);
    remove(path.c_str());
}

TEST(PlatformTest, NoDenormalsSetsFlushToZeroAndRestoresTheControlWord)
{
    const unsigned int before = KaGetFpControl();
    if (before == 0)
        GTEST_SKIP() << "no floating-point control word on this processor";
    {
        KaScopedNoDenormals noDenormals;
        EXPECT_EQ(KaGetFpControl() & kaDenormalControlBits, kaDenormalControlBits);
        volatile float tiny = 1e-38f; // normal; half of it is a denormal
        volatile float half = tiny * 0.5f;
        EXPECT_EQ(half, 0.0f);
    }
    EXPECT_EQ(KaGetFpControl(), before);
    if ((before & kaDenormalControlBits) == 0)
    {
        volatile float tiny = 1e-38f;
        volatile float half = tiny * 0.5f;
        EXPECT_GT(half, 0.0f) << "denormals are back after the scope";
    }
}
