/*
 * Builds the plug-in window from image strips and keeps its controls and the processor's
 * parameters in step. A user's move on a knob or switch arrives in a listener callback, which
 * finds the parameter by the control's address and writes it. The other way, a 100 ms timer reads
 * the parameters, hands their plain values to the preset manager and sets the matching controls
 * without notification, so the two paths do not feed each other. Knob drags are wrapped in change
 * gestures, and an open one is remembered per knob so that closing the window can end it.
 */
#include "editor/product/OrvEditor.h"

#include "plugin/framework/KaParameter.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"

namespace
{
// Parameter indices of the controls.
constexpr int32_t enableIndex = 0, driveIndex = 1, outGainIndex = 2, bassIndex = 3, midIndex = 4, trebleIndex = 5,
                  eqEnableIndex = 6, fatIndex = 7;

KaImageStrip loadedStrip(const char* file, int32_t frames)
{
    KaImageStrip strip;
    strip.load(getGuiImageFile(file), frames);
    return strip;
}

// An index past the last parameter gives null. The cast is unchecked, so the processor's
// parameters must be KaParameter objects; callers rule out a negative index first.
KaParameter* parameterAt(KaProcessor& processor, int32_t index)
{
    const auto& params = processor.getParameters();
    return index < params.size() ? static_cast<KaParameter*>(params[index]) : nullptr;
}
} // namespace

OrvEditor::OrvEditor(KaProcessor& p)
    : KaEditor(p),
      knobStrip(loadedStrip("KNOB65F.png", 64)),
      switchStrip(loadedStrip("SWITCH_ON_OFF.png", 2)),
      spareLedStrip(loadedStrip("LED.png", 2)),
      vuStrip(loadedStrip("VU131F.png", 131)),
      tubeStrip(loadedStrip("TubeStrip.png", 2)),
      meterLedStrip(loadedStrip("LED.png", 2)),
      drive("drive", p, driveIndex),
      bass("bass", p, bassIndex),
      mid("mid", p, midIndex),
      treb("treb", p, trebleIndex),
      output("output", p, outGainIndex),
      eqEnable("eqEnable"),
      fat("fat"),
      font(getGuiImageFile("Kavoro_STANDARDS_displayfont_blue.png")),
      presetList(productDescriptor.name, productDescriptor.version, productDescriptor.factoryPresets,
                 productDescriptor.numFactoryPresets, productDescriptor.numParams),
      pluginPresetMgr(this),
      menuBar(&pluginPresetMgr, this, &font),
      meter(p),
      background(""),
      knobs{ &drive, &bass, &mid, &treb, &output }
{
    for (KaImageKnob* knob : knobs)
    {
        addAndMakeVisible(*knob);
        knob->addListener(this);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // The knob works on the normalised value in steps of 0.001, so a parameter at 0.12345
        // shows at 0.123. The parameter keeps its finer value until the user moves the knob, which
        // then writes whole steps.
        knob->setRange(0.0, 1.0, 0.001);
        knob->setStrip(&knobStrip);
        knob->setLookAndFeel(&lookAndFeel);
    }

    // A missing background is not logged: the window is then 0 x 0.
    backgroundImage = juce::ImageFileFormat::loadFrom(getGuiImageFile("BG.png"));
    background.setImage(backgroundImage);
    addAndMakeVisible(background);
    // Added after the knobs, the background would otherwise lie over them.
    background.toBack();

    for (KaImageButton* sw : { &eqEnable, &fat })
    {
        addAndMakeVisible(*sw);
        sw->addListener(this);
        // Frame 0 of the switch strip is the "on" look.
        sw->setStrip(&switchStrip, true);
        // JUCE flips the toggle state before it calls the listeners, so buttonClicked reads the
        // new state.
        sw->setClickingTogglesState(true);
    }

    addAndMakeVisible(menuBar);
    addAndMakeVisible(meter);
    meter.setStrip(&vuStrip);
    meter.setLedStrip(&meterLedStrip);

    addAndMakeVisible(tubeGlow);
    tubeGlow.toFront(false);
    tubeGlow.setStrip(&tubeStrip);

    menuBar.presetNameText.setHJustify(KaStaticText::justifyCentre);
    menuBar.presetNameText.setVJustify(KaStaticText::justifyCentre);

    startTimer(100);

    storedWidth = backgroundImage.isValid() ? backgroundImage.getWidth() : 0;
    storedHeight = backgroundImage.isValid() ? backgroundImage.getHeight() : 0;
    setBounds(getX(), getY(), storedWidth, storedHeight);

    setKnobDragMode(processor->getKnobDragModePref());
    setShowValuePopups(processor->prefs != nullptr ? processor->prefs->getBoolValue("ShowValuePopups", true) : true);
    setInterfaceScale(processor->getInterfaceScalePref());

    // The list goes in before the constructor returns, hence before the menu bar's first tick,
    // which needs it: timer callbacks come on this same message thread.
    pluginPresetMgr.addList(&presetList);
    pluginPresetMgr.reloadUserPresets();

    setSize(storedWidth, storedHeight);

    // The controls show the parameters before the window first paints.
    timerCallback();
}

OrvEditor::~OrvEditor()
{
    stopTimer();
    // A window closed during a drag ends the drag's gesture now, while the
    // editor is whole: a knob would otherwise end it from its own
    // destructor, into an editor whose later members are gone. From here on
    // the knobs tell this editor nothing.
    for (int i = 0; i < 5; ++i)
    {
        knobs[i]->removeListener(this);
        if (gestureOpen[i])
        {
            gestureOpen[i] = false;
            if (KaParameter* p = getParameterForSlider(knobs[i]))
                p->endChangeGesture();
        }
    }
    // No knob may refer to the look and feel while the members go.
    for (KaImageKnob* knob : knobs)
        if (&knob->getLookAndFeel() == &lookAndFeel)
            knob->setLookAndFeel(nullptr);
}

void OrvEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void OrvEditor::resized()
{
    drive.setBounds(330, 68, 64, 63);
    bass.setBounds(81, 189, 64, 63);
    mid.setBounds(199, 189, 64, 63);
    treb.setBounds(317, 189, 64, 63);
    output.setBounds(583, 189, 64, 63);
    eqEnable.setBounds(423, 191, 42, 40);
    fat.setBounds(492, 191, 42, 40);
    meter.setBounds(443, 75, 182, 96);
    menuBar.setBounds(0, 0, getWidth(), 28);
    tubeGlow.setBounds(131, 54, 105, 113);
    background.setBounds(0, 0, getWidth(), getHeight());
}

KaParameter* OrvEditor::getParameterForSlider(juce::Slider* slider) const
{
    int32_t index = -1;
    if (slider == &drive)
        index = driveIndex;
    else if (slider == &output)
        index = outGainIndex;
    else if (slider == &bass)
        index = bassIndex;
    else if (slider == &mid)
        index = midIndex;
    else if (slider == &treb)
        index = trebleIndex;
    return index < 0 ? nullptr : parameterAt(*processor, index);
}

KaParameter* OrvEditor::getParameterForButton(juce::Button* button) const
{
    int32_t index = -1;
    if (button == &eqEnable)
        index = eqEnableIndex;
    else if (button == &fat)
        index = fatIndex;
    return index < 0 ? nullptr : parameterAt(*processor, index);
}

void OrvEditor::sliderValueChanged(juce::Slider* slider)
{
    if (KaParameter* p = getParameterForSlider(slider))
    {
        const float v = (float) slider->getValue();
        p->setValue(v);
        // setValue by itself does not tell the host; in JUCE the message to the parameter's
        // listeners does.
        p->sendValueChangedMessageToListeners(v);
    }
}

// The position in knobs, which is also the knob's slot in gestureOpen, or -1 for another slider.
// It is not the parameter index: output is 4 here, but its parameter is 2.
int OrvEditor::knobIndex(const juce::Slider* slider) const
{
    for (int i = 0; i < 5; ++i)
        if (knobs[i] == slider)
            return i;
    return -1;
}

// Hosts expect begin and end in pairs, so a second start while the knob's gesture is open is
// ignored, as is an end without a start. The flag also tells the destructor which gestures it must
// end.
void OrvEditor::sliderDragStarted(juce::Slider* slider)
{
    const int i = knobIndex(slider);
    KaParameter* p = getParameterForSlider(slider);
    if (i < 0 || p == nullptr || gestureOpen[i])
        return;
    gestureOpen[i] = true;
    p->beginChangeGesture();
}

void OrvEditor::sliderDragEnded(juce::Slider* slider)
{
    const int i = knobIndex(slider);
    KaParameter* p = getParameterForSlider(slider);
    if (i < 0 || p == nullptr || !gestureOpen[i])
        return;
    gestureOpen[i] = false;
    p->endChangeGesture();
}

void OrvEditor::buttonClicked(juce::Button* button)
{
    if (KaParameter* p = getParameterForButton(button))
    {
        const float v = button->getToggleState() ? 1.0f : 0.0f;
        p->setValue(v);
        p->sendValueChangedMessageToListeners(v);
    }
}

// Also called once by the constructor. The preset manager gets the plain value, the controls the
// normalised one; a null parameter ends the walk.
void OrvEditor::timerCallback()
{
    for (int32_t i = 0; i < processor->getNumParams(); ++i)
    {
        KaParameter* param = parameterAt(*processor, i);
        if (param == nullptr)
            break;
        const float v = param->getValue();
        pluginPresetMgr.paramChanged(i, param->getPlainValue(), true);
        switch (i)
        {
            case enableIndex:
                // The button shows bypass while the parameter means enabled, so the state is
                // inverted: 0 lights the button, any other value releases it.
                menuBar.bypassButton.setToggleState(v == 0.0f, juce::dontSendNotification);
                break;
            case driveIndex:
                // A notification here would come back through sliderValueChanged and write the
                // value, rounded to the knob's step, over the parameter.
                drive.setValue(v, juce::dontSendNotification);
                if (tubeGlow.strip != nullptr && v != tubeGlow.position)
                {
                    tubeGlow.position = juce::jlimit(0.0f, 1.0f, v);
                    // The position becomes a whole frame plus the remainder towards the next one.
                    // With 2 frames, 0.25 gives t = 0.25, so frame 0 and fraction 0.25; 1.0 gives
                    // frame 1 and fraction 0, so the frame number stays within the strip.
                    const float t = (float) (tubeGlow.strip->getNumFrames() - 1) * tubeGlow.position;
                    tubeGlow.frame = (int32_t) t;
                    tubeGlow.fraction = t - (float) tubeGlow.frame;
                    tubeGlow.repaint();
                }
                break;
            case outGainIndex:
                output.setValue(v, juce::dontSendNotification);
                break;
            case bassIndex:
                bass.setValue(v, juce::dontSendNotification);
                break;
            case midIndex:
                mid.setValue(v, juce::dontSendNotification);
                break;
            case trebleIndex:
                treb.setValue(v, juce::dontSendNotification);
                break;
            case eqEnableIndex:
                eqEnable.setToggleState(v != 0.0f, juce::dontSendNotification);
                break;
            case fatIndex:
                fat.setToggleState(v != 0.0f, juce::dontSendNotification);
                break;
            default:
                break;
        }
    }
}

void OrvEditor::setKnobDragMode(int32_t mode)
{
    // Mode 2 and any value not listed, negative ones included, give vertical dragging, so an
    // unexpected preference still leaves a usable knob. Mode 0 follows the mouse's circular
    // movement round the knob.
    const auto style = mode == 0   ? juce::Slider::Rotary
                       : mode == 1 ? juce::Slider::RotaryHorizontalDrag
                       : mode == 3 ? juce::Slider::RotaryHorizontalVerticalDrag
                                   : juce::Slider::RotaryVerticalDrag;
    for (KaImageKnob* knob : knobs)
        knob->setSliderStyle(style);
}

void OrvEditor::setShowValuePopups(bool show)
{
    // The bubble appears on dragging and hovering alike, as a child of this editor instead of a
    // desktop window of its own; one shown by hovering goes after 2000 ms.
    for (KaImageKnob* knob : knobs)
        knob->setPopupDisplayEnabled(show, show, this, 2000);
}
