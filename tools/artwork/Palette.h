#pragma once
// The colours the whole face shares: a warm near-black panel, cream print,
// amber for lit things, a light blue for the display's text.

#include <juce_graphics/juce_graphics.h>

namespace artwork::palette
{
inline const juce::Colour panel{0xff2a2624};      // panel at its centre
inline const juce::Colour panelEdge{0xff191716};  // panel in the corners
inline const juce::Colour menuBar{0xff141312};    // the strip along the top
inline const juce::Colour recess{0xff0b0a0a};     // the tube's window
inline const juce::Colour print{0xffe8dcc1};      // labels
inline const juce::Colour printDim{0xffa99f8b};   // scale marks, secondary text
inline const juce::Colour amber{0xfff2a93b};      // lit captions
inline const juce::Colour alarm{0xffd23a26};      // the meter's red zone
inline const juce::Colour meterFace{0xfff1ddb0};  // the meter's backlit face
inline const juce::Colour meterInk{0xff1d1a17};   // the meter's black print
inline const juce::Colour display{0xff0a1016};    // the preset name window
inline const juce::Colour displayText{0xff9fd2ff};
inline const juce::Colour button{0xff2b2826};     // menu-bar buttons
inline const juce::Colour filament{0xffff8a2a};   // the glowing heater
} // namespace artwork::palette
