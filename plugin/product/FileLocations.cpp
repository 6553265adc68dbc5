#include "plugin/product/FileLocations.h"

#include "plugin/product/ProductDescriptor.h"

static const char* const makerFolder = "Kavoro";

juce::File getCommonAppDataFile(const juce::String& name)
{
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory).getChildFile(name);
}

juce::File getGuiImageFile(const juce::String& name)
{
    return getCommonAppDataFile(makerFolder)
        .getChildFile(productDescriptor.name)
        .getChildFile("gui")
        .getChildFile(name);
}

juce::File getUserPresetsPath(const juce::String& productName)
{
    return getUserAppDataFile(makerFolder, productName).getChildFile(productName + " Presets" + ".txt");
}

juce::File getUserAppDataFile(const juce::String& name)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(name);
}

juce::File getUserAppDataFile(const juce::String& folder, const juce::String& name)
{
    return getUserAppDataFile(folder).getChildFile(name);
}
