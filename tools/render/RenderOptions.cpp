/*
 * Turns the argument list into a RenderOptions in one pass, then answers queries about which
 * settings fall on a given sample. Parsing stops at the first problem with a message, and options
 * may then be partly filled, so callers use it only after a true return. The queries scan the
 * settings linearly because the list keeps command-line order and is not sorted by sample.
 */
#include "tools/render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// The whole text must be consumed, so "3dB" fails. The finite check is needed because strtod
// accepts "inf" and "nan". value may be overwritten even on failure.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseCount(const std::string& text, uint64_t& value)
{
    // strtoull would skip leading blanks and accept a sign, wrapping "-1" to a huge count, so the
    // first character must be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = v;
    return true;
}

/** NAME=VALUE into a setting. */
bool ParseAssignment(const std::string& text, RenderSetting& setting, std::string& error)
{
    // The first '=' splits, so a name cannot contain one; "Out Gain=-3" gives "Out Gain" and -3.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
    {
        error = "expected NAME=VALUE, got '" + text + "'";
        return false;
    }
    setting.name = text.substr(0, eq);
    setting.text = text.substr(eq + 1);
    if (!ParseNumber(setting.text, setting.value))
    {
        error = "value of " + setting.name + " is not a number: '" + setting.text + "'";
        return false;
    }
    return true;
}
} // namespace

const char* const renderUsage = "usage: orvessa-render [--plugin PATH] [--set NAME=VALUE]... "
                                "[--at SAMPLE:NAME=VALUE]... [--block N] [--stats] IN.wav OUT.wav";

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error)
{
    options = RenderOptions();
    std::vector<RenderSetting> timed;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--set" || arg == "--at" || arg == "--block" || arg == "--plugin";
        // Checked once here so that each args[++i] below stays in range.
        if (takesValue && i + 1 >= args.size())
        {
            error = "missing value after " + arg;
            return false;
        }
        if (arg == "--set")
        {
            RenderSetting s;
            if (!ParseAssignment(args[++i], s, error))
                return false;
            options.settings.push_back(s);
        }
        else if (arg == "--at")
        {
            const std::string& spec = args[++i];
            const size_t colon = spec.find(':');
            RenderSetting s;
            // The missing-colon test comes first, so substr never sees npos. "4800:Drive=5" gives
            // sample 4800 and leaves "Drive=5" for ParseAssignment.
            if (colon == std::string::npos || !ParseCount(spec.substr(0, colon), s.sample))
            {
                error = "expected SAMPLE:NAME=VALUE, got '" + spec + "'";
                return false;
            }
            if (!ParseAssignment(spec.substr(colon + 1), s, error))
                return false;
            timed.push_back(s);
        }
        else if (arg == "--block")
        {
            if (!ParseCount(args[++i], options.blockSize) || options.blockSize == 0)
            {
                error = "block size must be a whole number above 0, got '" + args[i] + "'";
                return false;
            }
        }
        else if (arg == "--plugin")
        {
            options.plugin = args[++i];
            if (options.plugin.empty())
            {
                error = "--plugin needs the path of a VST3 bundle or VST2 library";
                return false;
            }
        }
        else if (arg == "--stats")
        {
            options.stats = true;
        }
        else if (arg == "--help")
        {
            options.help = true;
            // Returns before the file count is checked, so --help works alone; later arguments are
            // not read.
            return true;
        }
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-")
        {
            error = "unknown option " + arg;
            return false;
        }
        else
        {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
    {
        error = std::string("expected IN.wav and OUT.wav (") + renderUsage + ")";
        return false;
    }
    options.input = files[0];
    options.output = files[1];
    // Appending these last puts "--at 0:Drive=5" after "--set Drive=3" in either command-line
    // order, so SettingsAt(0) lists 3, then 5.
    for (const RenderSetting& s : timed)
        options.settings.push_back(s);
    return true;
}

// The pointers refer into options.settings and dangle once that vector is changed or destroyed.
std::vector<const RenderSetting*> SettingsAt(const RenderOptions& options, uint64_t sample)
{
    std::vector<const RenderSetting*> due;
    for (const RenderSetting& s : options.settings)
        if (s.sample == sample)
            due.push_back(&s);
    return due;
}

// Strictly after from, so a caller stepping along always advances: with settings at 0, 100 and
// 500, from 100 gives 500.
uint64_t NextSettingSample(const RenderOptions& options, uint64_t from)
{
    uint64_t next = UINT64_MAX;
    for (const RenderSetting& s : options.settings)
        if (s.sample > from && s.sample < next)
            next = s.sample;
    return next;
}
