#pragma once
// The product's window: a fixed layout over the background image with five
// image-strip knobs (Drive, Bass, Mid, Treble, Out Gain), the EQ and Fat
// switches, the VU meter with its peak LED, the tube whose glow follows
// Drive, and the menu bar along the top. It owns the window's preset list
// and plug-in preset manager.
//
// It registers no parameter listener: a 100 ms timer copies every parameter
// into the controls and into the preset manager, and the knobs and switches
// write their parameters directly when the user moves them (knob drags
// framed by the parameter's change gestures).
//
// Message thread only.

#include "editor/framework/KaBitmapFont.h"
#include "editor/framework/KaEditor.h"
#include "editor/framework/KaImageButton.h"
#include "editor/framework/KaImageKnob.h"
#include "editor/framework/KaImageStrip.h"
#include "editor/framework/KaImageStripBlendComponent.h"
#include "editor/framework/KaLookAndFeel.h"
#include "editor/framework/KaPluginMenuBar.h"
#include "editor/product/OrvImageMeter.h"
#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OrvEditor : public KaEditor,
                  public juce::Slider::Listener,
                  public juce::Timer,
                  public juce::Button::Listener
{
public:
    explicit OrvEditor(KaProcessor& processor);
    ~OrvEditor() override;

    //==========================================================================
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The knob's value (normalised) into its parameter; the host is told. */
    void sliderValueChanged(juce::Slider* slider) override;
    /** A drag begins or ends the parameter's change gesture. */
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    /** A switch, already toggled by the click, writes 1 or 0; no gesture. */
    void buttonClicked(juce::Button* button) override;
    /** Every parameter into the preset manager's active bank and into its
        control, without notifications; the tube glow from Drive. */
    void timerCallback() override;

    /** 0 circular, 1 horizontal, 3 horizontal and vertical; anything else
        vertical. */
    void setKnobDragMode(int32_t mode) override;
    /** The knobs' value bubbles while dragging and on hover (2 s). */
    void setShowValuePopups(bool show) override;

    /** The parameter of a knob (Drive 1, Out Gain 2, Bass 3, Mid 4, Treble
        5), or null for any other slider or a parameter the processor does
        not have. */
    KaParameter* getParameterForSlider(juce::Slider* slider) const;
    /** The parameter of a switch (EQ Enable 6, Fat 7), or null. */
    KaParameter* getParameterForButton(juce::Button* button) const;

    //==========================================================================
    // Constructed in this order and destroyed in reverse: what the widgets
    // draw with (the strips, the look and feel, the font) outlives them.
    KaImageStrip knobStrip;      // "KNOB65F.png", 64 frames
    KaImageStrip switchStrip;    // "SWITCH_ON_OFF.png", 2 frames (frame 0 is on)
    KaImageStrip spareLedStrip;  // "LED.png", 2 frames; loaded, not drawn
    KaImageStrip vuStrip;        // "VU131F.png", 131 frames: the meter face
    KaImageStrip tubeStrip;      // "TubeStrip.png", 2 frames: dark, glowing
    KaImageStrip meterLedStrip;  // "LED.png", 2 frames: the meter's peak LED
    // Used by the five knobs and by the value bubbles they show (children of
    // this editor, owned by their knob), so it goes after the knobs.
    KaLookAndFeel lookAndFeel;
    KaImageKnob drive, bass, mid, treb, output;
    KaImageButton eqEnable, fat;
    KaBitmapFont font;                   // "Kavoro_STANDARDS_displayfont_blue.png"
    KaPresetMgr presetList;              // the window's (main) preset list
    KaPluginPresetMgr pluginPresetMgr;   // banks, undo and user presets of this window
    KaPluginMenuBar menuBar;
    OrvImageMeter meter;
    KaImageStripBlendComponent tubeGlow;
    juce::ImageComponent background;
    juce::Image backgroundImage;         // "BG.png"; its size is the window's

private:
    /** The place of a knob in knobs, or -1. */
    int knobIndex(const juce::Slider* slider) const;

    KaImageKnob* knobs[5];       // drive, bass, mid, treb, output: the order of every knob loop
    bool gestureOpen[5] = {};    // the knob's drag has begun its parameter's gesture and not ended it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvEditor)
};
