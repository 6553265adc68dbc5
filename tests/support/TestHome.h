#pragma once
// A temporary home folder for a test: HOME and XDG_CONFIG_HOME point into a
// fresh folder for the object's lifetime, and the folder is removed after.
// JUCE 7.0.5 on Linux finds the user's application-data folder as
// $HOME/.config (it reads no XDG_CONFIG_HOME variable, only a line of that
// name in $HOME/.config/user-dirs.dirs), so HOME is what keeps the tests out
// of the real home folder; XDG_CONFIG_HOME is set to the same place for any
// code that does read it.

#include <cstdlib>
#include <string>

#include <ftw.h>
#include <unistd.h>

class TestHome
{
public:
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
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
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

    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    /** The product's folder in the user's application-data folder. */
    std::string productFolder() const { return path + "/.config/Kavoro/Orvessa"; }

    std::string path;

private:
    std::string oldHome, oldConfig;
    bool hadHome = false, hadConfig = false;
};
