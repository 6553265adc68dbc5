#pragma once
// The VST2 interface, from Debian's fst-dev, under the names JUCE includes.
//
// fst was written without the original interface and leaves gaps that JUCE's
// VST2 code (plug-in and host side) falls into; they are closed here:
// - Records smaller than the interface defines them. VstSpeakerArrangement:
//   fst declares speakers as a flexible array, the interface's record holds
//   8 speakers, and JUCE allocates and fills arrangements on that basis.
//   VstPinProperties: fst ends the record at shortLabel, the interface keeps
//   48 reserved bytes behind it, into which JUCE writes the terminator of an
//   8-character short label ("Output 0").
// - Constants fst does not know, which it numbers 100000 and above (opcodes)
//   or 0 (flags): a host's effSetBypass (44) would never reach the plug-in's
//   bypass, its tail-size question (52) would go unanswered, and every pin
//   would be reported inactive. The constants JUCE's VST2 code uses for a
//   mono or stereo plug-in get the interface's values.
// fst's versions are renamed while fst is read; the interface's own are
// declared under the real names afterwards.

#define VstSpeakerArrangement orvessaFstFlexibleSpeakerArrangement
#define VstPinProperties orvessaFstShortPinProperties
#define effSetBypass orvessaFstUnknown_effSetBypass
#define effGetTailSize orvessaFstUnknown_effGetTailSize
#define effKeysRequired orvessaFstUnknown_effKeysRequired
#define effGetNumMidiInputChannels orvessaFstUnknown_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels orvessaFstUnknown_effGetNumMidiOutputChannels
#define audioMasterIOChanged orvessaFstUnknown_audioMasterIOChanged
#define audioMasterVendorSpecific orvessaFstUnknown_audioMasterVendorSpecific
#define audioMasterUpdateDisplay orvessaFstUnknown_audioMasterUpdateDisplay
#define kVstPinIsActive orvessaFstUnknown_kVstPinIsActive
#define kVstPinIsStereo orvessaFstUnknown_kVstPinIsStereo
#define kVstPinUseSpeaker orvessaFstUnknown_kVstPinUseSpeaker
#define kSpeakerC orvessaFstUnknown_kSpeakerC
#include "/usr/include/pluginterfaces/fst/aeffect.h"
#undef VstSpeakerArrangement
#undef VstPinProperties
#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker
#undef kSpeakerC

typedef struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;

// Plug-in opcodes and host opcodes, typed as fst's opcode enumerations.
constexpr t_fstPluginOpcode effSetBypass = static_cast<t_fstPluginOpcode>(44);
constexpr t_fstPluginOpcode effGetTailSize = static_cast<t_fstPluginOpcode>(52);
constexpr t_fstPluginOpcode effKeysRequired = static_cast<t_fstPluginOpcode>(57);
constexpr t_fstPluginOpcode effGetNumMidiInputChannels = static_cast<t_fstPluginOpcode>(78);
constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = static_cast<t_fstPluginOpcode>(79);
constexpr t_fstHostOpcode audioMasterIOChanged = static_cast<t_fstHostOpcode>(13);
constexpr t_fstHostOpcode audioMasterVendorSpecific = static_cast<t_fstHostOpcode>(35);
constexpr t_fstHostOpcode audioMasterUpdateDisplay = static_cast<t_fstHostOpcode>(42);

// VstPinProperties flags.
constexpr int kVstPinIsActive = 1 << 0;
constexpr int kVstPinIsStereo = 1 << 1;
constexpr int kVstPinUseSpeaker = 1 << 2;

// The centre speaker: the one speaker of a mono arrangement.
constexpr int kSpeakerC = 3;

static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties must have the interface's size");
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties),
              "VstSpeakerArrangement must hold 8 speakers");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties must have the interface's size");
