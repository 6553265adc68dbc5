#pragma once
// The geometry the artwork has to match: where the editor places each image,
// the frame counts and sizes it reads, the meter's scale marks and the bitmap
// font's glyph widths. The editor code holds the same numbers; everything the
// generator draws is positioned from here.

namespace artwork
{
struct Rect
{
    int x, y, w, h;
};

// The window: the background image's size is the editor's size.
constexpr int windowWidth = 728;
constexpr int windowHeight = 300;
constexpr int menuBarHeight = 28;

// Knob strip: 64 frames of 64 x 63, the pointer sweeping 270 degrees.
constexpr int knobFrames = 64;
constexpr int knobWidth = 64;
constexpr int knobHeight = 63;
constexpr float knobStartDegrees = -135.0f;
constexpr float knobEndDegrees = 135.0f;

// Toggle switch: 2 frames of 42 x 40, frame 0 the "on" look.
constexpr int switchFrames = 2;
constexpr int switchWidth = 42;
constexpr int switchHeight = 40;

// Peak LED: 2 frames (off, on), drawn by the meter at its own size with its
// top-left corner at (147, -4) in the meter's coordinates, so its top four
// rows are cut off by the meter's edge.
constexpr int ledFrames = 2;
constexpr int ledSize = 20;
constexpr int ledXInMeter = 147;
constexpr int ledYInMeter = -4;
// Centre of the LED's lens inside its frame, low enough that the lit LED's
// glow ends above the frame's bottom and below the meter's bezel (the
// frame's rows 4 to 6 lie over the meter's top three rows).
constexpr float ledLensX = 10.0f;
constexpr float ledLensY = 13.0f;
// The dark seat the meter's face has under the LED; the glow fills it and
// goes no further.
constexpr float ledSeatRadius = 5.8f;

// VU meter face: 131 frames of 182 x 96; frame k shows the needle at
// position k / 131 of the arc.
constexpr int meterFrames = 131;
constexpr int meterWidth = 182;
constexpr int meterHeight = 96;

// The meter's scale: the frame at which each labelled mark lies.
struct MeterMark
{
    float db;
    int frame;
};
constexpr MeterMark meterMarks[] = {{-30, 0}, {-20, 20}, {-10, 44}, {-7, 55}, {-3, 73},
                                    {-1, 91}, {0, 100},  {1, 114},  {2, 130}};
constexpr int numMeterMarks = 9;

// Tube: 2 frames of 105 x 113 (cold, glowing); the editor blends frame 1
// over frame 0 with Drive as opacity.
constexpr int tubeFrames = 2;
constexpr int tubeWidth = 105;
constexpr int tubeHeight = 113;

// Menu-bar buttons: 4 frames each (off, off pressed, on, on pressed).
constexpr int buttonFrames = 4;

// The editor's layout, in window coordinates.
constexpr Rect driveKnob{330, 68, knobWidth, knobHeight};
constexpr Rect bassKnob{81, 189, knobWidth, knobHeight};
constexpr Rect midKnob{199, 189, knobWidth, knobHeight};
constexpr Rect trebleKnob{317, 189, knobWidth, knobHeight};
constexpr Rect outputKnob{583, 189, knobWidth, knobHeight};
constexpr Rect eqSwitch{423, 191, switchWidth, switchHeight};
constexpr Rect fatSwitch{492, 191, switchWidth, switchHeight};
constexpr Rect meter{443, 75, meterWidth, meterHeight};
constexpr Rect tube{131, 54, tubeWidth, tubeHeight};

// The menu bar's items, in the menu bar's (= the window's) coordinates.
struct MenuItem
{
    const char* file; // image file, or nullptr for the preset name field
    const char* caption;
    Rect bounds;
};
constexpr MenuItem menuItems[] = {
    {"Kavoro_STANDARDS_TB_BYPASS.png", "BYPASS", {4, 7, 52, 20}},
    {"Kavoro_STANDARDS_TB_UNDO.png", "UNDO", {54, 7, 52, 20}},
    {"Kavoro_STANDARDS_TB_COPY.png", "COPY", {104, 7, 52, 20}},
    {"Kavoro_STANDARDS_TB_CACHE_A.png", "A", {154, 7, 20, 20}},
    {"Kavoro_STANDARDS_TB_CACHE_B.png", "B", {174, 7, 20, 20}},
    {"Kavoro_STANDARDS_TB_PREVIOUS.png", "<", {194, 7, 20, 20}},
    {nullptr, nullptr, {215, 10, 174, 16}},
    {"Kavoro_STANDARDS_TB_NEXT.png", ">", {390, 7, 20, 20}},
    {"Kavoro_STANDARDS_TB_PRESET_2st.png", "PRESET", {410, 7, 52, 20}},
    {"Kavoro_STANDARDS_TB_TOOLS_2st.png", "TOOLS", {460, 7, 52, 20}},
};
constexpr int numMenuItems = 10;
constexpr Rect presetNameField = menuItems[6].bounds;

// Bitmap font: glyphs for codes 32..126 side by side, each exactly as wide
// as this table says.
constexpr int firstGlyph = 32;
constexpr int numGlyphs = 95;
constexpr int glyphWidths[numGlyphs] = {
    6,  3, 5, 9, 7, 8, 8, 3, 5, 5, 7, 7, 4, 6, 3, 8, // space .. /
    6,  6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 8, 6, 8, 7, // 0..9 : ; < = > ?
    10, 6, 6, 6, 6, 6, 6, 6, 6, 5, 7, 6, 6, 7, 7, 6, // @ A..O
    6,  6, 6, 6, 5, 6, 7, 7, 7, 7, 6, 4, 8, 4, 7, 6, // P..Z [ \ ] ^ _
    4,  6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 6, 3, 7, 6, 6, // ` a..o
    6,  6, 4, 6, 5, 6, 7, 7, 7, 6, 6, 6, 3, 6, 9,    // p..z { | } ~
};
constexpr int glyphRowWidth = 567;
// One height for every glyph; the name field is 16 pixels high.
constexpr int glyphHeight = 14;

// The About window's logo.
constexpr int logoWidth = 254;
constexpr int logoHeight = 114;
} // namespace artwork
