#pragma once
// Command line of orvessa-render:
//
//   orvessa-render [--plugin PATH] [--set NAME=VALUE]... [--at SAMPLE:NAME=VALUE]...
//                  [--block N] [--stats] IN.wav OUT.wav
//   orvessa-render --help
//
// Without --plugin the engine runs directly; with it, the built VST3 bundle
// or VST2 library at PATH runs in a host.

#include <cstdint>
#include <string>
#include <vector>

struct RenderSetting
{
    uint64_t sample = 0; // taken at the start of the block that begins here (0 for --set)
    std::string name;    // parameter name, e.g. "Drive" or "Out Gain"
    std::string text;    // the value as written, for messages
    double value = 0.0;  // plain value
};

struct RenderOptions
{
    std::vector<RenderSetting> settings; // --set first (sample 0), then --at, in command-line order
    uint64_t blockSize = 512;
    bool stats = false;
    bool help = false;  // --help: print the usage and render nothing
    std::string plugin; // --plugin: a VST3 bundle or VST2 library; empty for the engine
    std::string input;
    std::string output;
};

/** The usage line, as --help prints it. */
extern const char* const renderUsage;

/** Parses argv (without the program name). On failure returns false and a
    one-line message naming the problem. */
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error);

/** The settings taken at the start of the block beginning at sample, in
    order; the driver cuts its host blocks at every distinct sample. */
std::vector<const RenderSetting*> SettingsAt(const RenderOptions& options, uint64_t sample);

/** The first sample after `from` at which a setting is due, or UINT64_MAX. */
uint64_t NextSettingSample(const RenderOptions& options, uint64_t from);
