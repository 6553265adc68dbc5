#pragma once
// What the product's texts name for the platform a test program is built
// for and its build (the same as the libraries it tests), taken from the
// compiler's target macros; and the line end its text-mode streams write.

namespace target
{
#if defined(_WIN32)
constexpr const char* platform = "Windows";
#else
constexpr const char* platform = "Linux";
#endif

#if defined(_WIN64) || defined(__x86_64__) || defined(__aarch64__)
constexpr const char* bits = "64-bit";
#else
constexpr const char* bits = "32-bit";
#endif

#if defined(NDEBUG)
constexpr const char* config = "Release";
#else
constexpr const char* config = "Debug";
#endif

/** A line end as a stream opened in text mode writes it (the log file is
    opened with "a"): CR LF on Windows, LF elsewhere. */
#if defined(_WIN32)
constexpr const char* textLineEnd = "\r\n";
#else
constexpr const char* textLineEnd = "\n";
#endif

} // namespace target
