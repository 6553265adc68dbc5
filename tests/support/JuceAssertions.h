#pragma once
// Makes JUCE's own assertions fail the tests. A build with
// JUCE_LOG_ASSERTIONS (the Debug build has it) writes every jassert that
// fails as one line, "JUCE Assertion failure in FILE:LINE", through JUCE's
// logger, which with no logger set writes it to std::cerr. Every copy of JUCE
// in the process writes there: the test program's own and the one inside
// each plug-in library it loads (a module of its own, whose logger the
// program cannot reach), since all of them share the C++ runtime's
// std::cerr. So std::cerr goes through a filter that passes everything on
// and turns each such line into a failure of the test that is running,
// naming the file and line, with the stack that hit it. An assertion outside
// every test fails the run: before or between the tests, or while JUCE shuts
// down (finish), and at exit (JUCE's leak detector) by ending the process
// with status 1. Child processes are the tests' own business (their stderr
// is theirs).
//
// Without JUCE_LOG_ASSERTIONS (the Release builds) nothing is ever written,
// and the filter only passes std::cerr on.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>

namespace juceassertions
{
/** The std::cerr filter. It lives until the process ends. */
class Filter : public std::streambuf
{
public:
    explicit Filter(std::streambuf* target) : out(target) {}

    /** Assertions seen while no test was running. */
    int outsideTests() const { return outside.load(); }
    /** From now on an assertion ends the process with status 1. */
    void endOfRun() { runOver.store(true); }

protected:
    int overflow(int c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            out->sputn(s, n);
        }
        // Lines are collected per thread, so that two threads' lines never
        // mix. Plain storage: JUCE still writes here at exit, after the
        // thread's objects with destructors have gone. A line's head is
        // enough to find the mark.
        thread_local char line[512];
        thread_local size_t length = 0;
        for (std::streamsize i = 0; i < n; ++i)
        {
            if (s[i] != '\n')
            {
                if (length < sizeof line - 1)
                    line[length++] = s[i];
                continue;
            }
            line[length] = '\0';
            length = 0;
            check(line);
        }
        return n;
    }

    int sync() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return out->pubsync();
    }

private:
    void check(const char* text)
    {
        static constexpr char mark[] = "JUCE Assertion failure in ";
        const char* at = std::strstr(text, mark);
        // A failure report of its own is never looked at again.
        thread_local bool reporting = false;
        if (at == nullptr || reporting)
            return;
        const char* where = at + sizeof mark - 1;
        if (runOver.load())
        {
            std::lock_guard<std::mutex> lock(mutex);
            char note[600];
            const int length = std::snprintf(note, sizeof note, "JUCE assertion failed after the tests, at %s\n", where);
            out->sputn(note, length < (int) sizeof note ? length : (int) sizeof note - 1);
            out->pubsync();
            std::_Exit(1);
        }
        if (testing::UnitTest::GetInstance()->current_test_info() == nullptr)
        {
            ++outside;
            return;
        }
        reporting = true;
        ADD_FAILURE() << "JUCE assertion failed at " << where << "\n" << juce::SystemStats::getStackBacktrace();
        reporting = false;
    }

    std::streambuf* out;
    std::mutex mutex;
    std::atomic<int> outside { 0 };
    std::atomic<bool> runOver { false };
};

/** Puts the filter in front of std::cerr (once; later calls return the
    same filter). */
inline Filter& install()
{
    static Filter* filter = [] {
        auto* f = new Filter(std::cerr.rdbuf());
        std::cerr.rdbuf(f);
        return f;
    }();
    return *filter;
}

/** The test program's status: result, or 1 when an assertion failed outside
    every test. Call it last in main, after JUCE has shut down; assertions
    after it end the process. */
inline int finish(int result)
{
    Filter& filter = install();
    filter.endOfRun();
    if (const int n = filter.outsideTests(); n > 0)
    {
        std::cerr << n << " JUCE assertion(s) failed outside the tests (see above)" << std::endl;
        return 1;
    }
    return result;
}
} // namespace juceassertions
