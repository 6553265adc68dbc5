#pragma once
// A fresh home for a test: the user's application-data folder, where the
// product keeps its preferences, presets and log, holds nothing of the
// product's for the object's lifetime, and what the test writes there is
// removed after.
//
// On Linux HOME and XDG_CONFIG_HOME point into a fresh temporary folder for
// the object's lifetime, and the folder is removed after. JUCE 7.0.5 on Linux
// finds the user's application-data folder as $HOME/.config (it reads no
// XDG_CONFIG_HOME variable, only a line of that name in
// $HOME/.config/user-dirs.dirs), so HOME is what keeps the tests out of the
// real home folder; XDG_CONFIG_HOME is set to the same place for any code
// that does read it.
//
// On Windows JUCE asks the shell for the folder (the profile's
// AppData\Roaming), which no variable of the process redirects. The Windows
// test programs therefore run each in a Wine prefix of its own, made for the
// run in a temporary folder and removed after (tools/windows/wine-run.sh,
// which sets ORVESSA_WINE_TEST_RUN); TestHome refuses to run anywhere else,
// so that it never touches a real user's files, and empties the maker's
// folder in application data when it starts and when it ends.

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <filesystem>
#else
#include <ftw.h>
#include <unistd.h>
#endif

class TestHome
{
public:
#if defined(_WIN32)
    TestHome()
    {
        userAppData = variable(L"APPDATA");
        if (getenv("ORVESSA_WINE_TEST_RUN") == nullptr || userAppData.empty())
        {
            fprintf(stderr, "TestHome: run the Windows tests through tools/windows/wine-run.sh\n");
            abort();
        }
        path = variable(L"USERPROFILE");
        if (path.empty())
            path = userAppData;
        clear();
    }

    ~TestHome() { clear(); }
#else
    TestHome()
    {
        if (const char* old = getenv("HOME"))
            oldHome = old, hadHome = true;
        if (const char* old = getenv("XDG_CONFIG_HOME"))
            oldConfig = old, hadConfig = true;
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvessa-test-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            abort();
        path = pattern;
        userAppData = path + "/.config";
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", userAppData.c_str(), 1);
    }

    ~TestHome()
    {
        nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
#endif

    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    /** The product's folder in the user's application-data folder. */
    std::string productFolder() const { return userAppData + separator + "Kavoro" + separator + "Orvessa"; }

    /** The home folder (on Windows the user's profile folder), as UTF-8. */
    std::string path;
    /** The user's application-data folder as the system names it: $HOME/.config
        on Linux, %APPDATA% on Windows; UTF-8 text. */
    std::string userAppData;

#if defined(_WIN32)
    static constexpr const char* separator = "\\";
#else
    static constexpr const char* separator = "/";
#endif

private:
#if defined(_WIN32)
    // A variable as UTF-8 text, read by its wide-character value: getenv
    // gives it in the local code page, which cannot hold every folder name.
    static std::string variable(const wchar_t* name)
    {
        const wchar_t* value = _wgetenv(name);
        return value != nullptr ? std::filesystem::path(value).u8string() : std::string();
    }

    void clear()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(userAppData) / "Kavoro", ignored);
    }
#else
    std::string oldHome, oldConfig;
    bool hadHome = false, hadConfig = false;
#endif
};
