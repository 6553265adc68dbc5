#pragma once
// One open editor's preset machinery, as the product's window holds it: a
// processor, an editor over it, the main preset list and the plug-in preset
// manager with the list added and the user presets file read. tick() is the
// window's 100 ms poll (every parameter's plain value into the manager);
// turn() moves a knob the way the window's knobs do.
//
// Every rig of a test run shares the run's user presets file; clearUserFiles
// removes it (and its backup) so that a test starts without user presets.

#include "editor/framework/KaEditor.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/presets/KaPluginPresetMgr.h"
#include "plugin/presets/KaPresetMgr.h"
#include "plugin/product/FileLocations.h"
#include "plugin/product/ProductDescriptor.h"
#include "tests/editor/EditorFixture.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace presettest
{
inline juce::File userFile()
{
    return getUserPresetsPath(productDescriptor.name);
}

inline juce::File backupFile()
{
    return juce::File(userFile().getFullPathName() + ".bak");
}

inline void clearUserFiles()
{
    userFile().deleteFile();
    backupFile().deleteFile();
}

/** Writes text as the user presets file (or another file). */
inline void writeFile(const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(juce::String::fromUTF8(text.c_str()), false, false, "\n"));
}

inline std::string readFile(const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

struct Rig
{
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();
    KaEditor editor { *processor };
    KaPresetMgr list { productDescriptor.name, productDescriptor.version, productDescriptor.factoryPresets,
                       productDescriptor.numFactoryPresets, productDescriptor.numParams };
    KaPluginPresetMgr mgr { &editor };

    Rig()
    {
        mgr.addList(&list);
        mgr.reloadUserPresets();
        tick();
    }

    void tick()
    {
        for (int32_t i = 0; i < processor->getNumParams(); ++i)
            mgr.paramChanged(i, processor->getParameterAt(i)->getPlainValue(), true);
    }

    /** A knob turned to a plain value, then the next poll. */
    void turn(int32_t index, float plain)
    {
        editor.setParameterPlainValue(index, plain);
        tick();
    }

    float plain(int32_t index) const { return processor->getParameterAt(index)->getPlainValue(); }

    std::vector<float> plainValues() const
    {
        std::vector<float> v;
        for (int32_t i = 0; i < processor->getNumParams(); ++i)
            v.push_back(plain(i));
        return v;
    }

    std::string shownName() { return list.getName(); }

    std::vector<std::string> userNames()
    {
        std::vector<std::string> names;
        for (Preset* p : list.getUserList())
            names.emplace_back(p->name);
        return names;
    }
};

inline std::vector<float> factoryValues(int32_t index)
{
    const float* v = productDescriptor.factoryPresets[index].values;
    return std::vector<float>(v, v + productDescriptor.numParams);
}

/** Plain values equal within what the round trip through a normalised host
    value leaves (a few float steps). */
inline testing::AssertionResult sameValues(const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " values instead of " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::fabs(actual[i] - expected[i]) > 1e-4f)
            return testing::AssertionFailure() << "value " << i << " is " << actual[i] << ", not " << expected[i];
    return testing::AssertionSuccess();
}

/** A user preset file record in the text format. */
inline std::string record(const std::string& name, const std::vector<float>& values, const char* plug = "Orvessa")
{
    std::string text = "preset name = \"" + name + "\", plug = " + plug + ", version = 106, numparam = " +
                       std::to_string(values.size()) + "\n";
    for (size_t i = 0; i < values.size(); ++i)
    {
        char number[32];
        snprintf(number, sizeof number, "%g", (double) values[i]);
        text += number;
        text += (i % 6 == 5 || i + 1 == values.size()) ? "\n" : " ";
    }
    return text;
}
} // namespace presettest
