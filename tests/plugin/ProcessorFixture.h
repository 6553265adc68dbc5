#pragma once
// Helpers for in-process processor tests: a processor driving the test
// effect wrapper (or none), a fresh home folder per test, the preferences
// file written before the processor starts, and the log file read after.

#include "plugin/framework/KaParameter.h"
#include "plugin/product/OrvProcessor.h"
#include "plugin/product/OrvProcessorConfig.h"
#include "tests/plugin/TestKafx.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

/** The product's configuration with the test wrapper in place of the
    product's effect wrapper. */
class TestConfig : public OrvProcessorConfig
{
public:
    explicit TestConfig(std::function<KafxC*()> make) : makeKafx(std::move(make)) {}
    KafxC* createKafx() override { return makeKafx(); }
    std::function<KafxC*()> makeKafx;
};

/** OrvProcessor over any configuration. */
class TestProcessor : public OrvProcessor
{
public:
    explicit TestProcessor(KaProcessorConfig* configToOwn) : OrvProcessor(configToOwn) {}
    testfx::TestKafx* testKafx() const { return dynamic_cast<testfx::TestKafx*>(kafx); }
};

class ProcessorTest : public testing::Test
{
protected:
    /** Writes the preferences file the next processor reads. */
    void writePrefs(const std::map<juce::String, juce::String>& values)
    {
        juce::XmlElement root("PROPERTIES");
        for (const auto& [key, value] : values)
        {
            auto* e = root.createNewChildElement("VALUE");
            e->setAttribute("name", key);
            e->setAttribute("val", value);
        }
        prefsFile().create();
        ASSERT_TRUE(root.writeTo(prefsFile()));
    }

    juce::File productFolder() const { return juce::File(juce::String(home.productFolder())); }
    juce::File prefsFile() const { return productFolder().getChildFile("Orvessa Prefs.xml"); }
    juce::File logFile() const { return productFolder().getChildFile("Orvessa log.txt"); }
    juce::String logText() const { return logFile().loadFileAsString(); }

    /** A processor over a fresh test wrapper, initialised; wrapper set to the
        wrapper it created. configure runs on the wrapper before the effect is
        created. */
    std::unique_ptr<TestProcessor> makeProcessor(std::function<void(testfx::TestKafx&)> configure = {})
    {
        auto processor = std::make_unique<TestProcessor>(new TestConfig([configure] {
            auto* k = new testfx::TestKafx;
            if (configure)
                configure(*k);
            return k;
        }));
        processor->init();
        return processor;
    }

    /** A processor whose configuration creates no wrapper. */
    std::unique_ptr<TestProcessor> makeProcessorWithoutKafx()
    {
        auto processor = std::make_unique<TestProcessor>(new TestConfig([] { return nullptr; }));
        processor->init();
        return processor;
    }

    static KaParameter* param(KaProcessor& p, int i) { return p.getParameterAt(i); }

    TestHome home;
};
