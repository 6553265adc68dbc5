#pragma once
// The About window's content: the logo, the product line (name, version,
// plug-in format, bit width, processor family), the build date and OK. OK
// ends the window with 1; a click on the content itself (the logo or the
// background) with 0.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KaProcessor;

class AboutComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit AboutComponent(KaProcessor& processor);
    ~AboutComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    std::unique_ptr<juce::Label> productLabel;
    std::unique_ptr<juce::Label> buildDateLabel;
    std::unique_ptr<juce::TextButton> okButton;
    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutComponent)
};
