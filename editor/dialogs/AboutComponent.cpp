#include "editor/dialogs/AboutComponent.h"

#include "AboutLogoData.h"

#include "editor/dialogs/DialogLabelStyle.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/product/ProductTexts.h"

AboutComponent::AboutComponent(KaProcessor& processor)
{
    productLabel = std::make_unique<juce::Label>("product");
    addAndMakeVisible(productLabel.get());
    styleDialogLabel(*productLabel);
    productLabel->setJustificationType(juce::Justification::topLeft);
    productLabel->setBounds(32, 146, 300, 24);

    buildDateLabel = std::make_unique<juce::Label>("new label");
    addAndMakeVisible(buildDateLabel.get());
    styleDialogLabel(*buildDateLabel);
    buildDateLabel->setJustificationType(juce::Justification::topLeft);
    buildDateLabel->setBounds(32, 168, 300, 24);

    okButton = std::make_unique<juce::TextButton>("okButton");
    okButton->setButtonText(TRANS("OK"));
    addAndMakeVisible(okButton.get());
    okButton->addListener(this);
    okButton->setBounds(137, 232, 79, 24);

    // Decoded here, not through JUCE's image cache: the cache's timer would
    // still be running when the last instance of the library shuts JUCE
    // down (on the host's thread), which a timer must not be.
    logo = juce::ImageFileFormat::loadFrom(AboutLogoData::AboutLogo_png, AboutLogoData::AboutLogo_pngSize);

    productLabel->setText(getProductDescription(processor), juce::dontSendNotification);
    buildDateLabel->setText("Build date: " + getBuildDate(), juce::dontSendNotification);
    setSize(348, 272);
}

AboutComponent::~AboutComponent()
{
    okButton.reset();
    buildDateLabel.reset();
    productLabel.reset();
}

void AboutComponent::mouseDown(const juce::MouseEvent&)
{
    // Only clicks on the content itself arrive here, not those on its labels
    // or its button.
    if (auto* window = getParentComponent())
        window->exitModalState(0);
}

void AboutComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF323E44));
    // Images are drawn with the current colour's opacity, so an opaque colour shows the logo at
    // full strength.
    g.setColour(juce::Colours::black);
    // Centred placement keeps the logo's proportions inside the 254 by 132 box, which ends at y =
    // 136, above the product line at 146.
    g.drawImageWithin(logo, 44, 4, 254, 132, juce::RectanglePlacement::centred, false);
}

void AboutComponent::resized() {}

void AboutComponent::buttonClicked(juce::Button* button)
{
    if (button == okButton.get())
        if (auto* window = getTopLevelComponent())
            window->exitModalState(1);
}
