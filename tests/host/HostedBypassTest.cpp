// The host's bypass switch and the "Enable" parameter, two views of one
// record, as a host sees them through JUCE's hosting classes: each follows
// the other, the bypass's default does not bypass, and the switches' texts
// say what the audio does.

#include "tests/host/HostFixture.h"
#include "tests/support/CrossThreadMessages.h"

#include <cmath>
#include <functional>
#include <vector>

using host::Format;
using host::HostTest;

namespace
{
/** Every value the host hears from a parameter. */
struct Heard : juce::AudioProcessorParameter::Listener
{
    explicit Heard(juce::AudioProcessorParameter& p) : param(p) { param.addListener(this); }
    ~Heard() override { param.removeListener(this); }
    void parameterValueChanged(int, float v) override
    {
        const juce::ScopedLock sl(lock);
        values.push_back(v);
    }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> get()
    {
        const juce::ScopedLock sl(lock);
        return values;
    }
    juce::AudioProcessorParameter& param;
    juce::CriticalSection lock; // the plug-in's message thread may tell it
    std::vector<float> values;
};

/** Runs the host's message loop and processes a block now and then, as a
    host does, until done() holds or 10 s have passed; true when it holds. */
bool hostRunsUntil(juce::AudioProcessor& p, const std::function<bool()>& done)
{
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    for (int waited = 0; waited < 10000; waited += 10)
    {
        if (done())
            return true;
        buffer.clear();
        p.processBlock(buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return done();
}

void settle(juce::AudioProcessor& p)
{
    int rounds = 0;
    hostRunsUntil(p, [&] { return ++rounds > 30; });
}
} // namespace

class HostedBypass : public HostTest
{
};

// Bypass on makes the host read Enable 0, and the other way round. A VST2
// host switches bypass with effSetBypass and has no bypass parameter the
// plug-in could report to: there, only the Enable the host shows follows.
TEST_P(HostedBypass, HostReadsEnableAndBypassAlike)
{
    if (!crossThreadMessagesArrive())
        GTEST_SKIP() << "messages posted from other threads never arrive under Wine without a display";
    const bool vst3 = GetParam() == Format::vst3;
    auto p = load();
    ASSERT_NE(p, nullptr);
    auto* enable = find(*p, "Enable");
    auto* bypass = p->getBypassParameter(); // for VST2, JUCE's host view of effSetBypass
    ASSERT_TRUE(enable != nullptr && bypass != nullptr);
    EXPECT_EQ(bypass->getValue(), 0.0f);
    Heard heardEnable(*enable), heardBypass(*bypass);

    struct Step
    {
        const char* what;
        juce::AudioProcessorParameter* written;
        float value, enableReads, bypassReads;
    } steps[] = {
        { "bypass on", bypass, 1.0f, 0.0f, 1.0f },
        { "enable on", enable, 1.0f, 1.0f, 0.0f },
        { "enable off", enable, 0.0f, 0.0f, 1.0f },
        { "bypass off", bypass, 0.0f, 1.0f, 0.0f },
    };
    std::vector<float> enableHears, bypassHears;
    for (const Step& s : steps)
    {
        if (!vst3 && s.written == enable)
            continue;
        s.written->setValueNotifyingHost(s.value);
        auto agree = [&] { return enable->getValue() == s.enableReads && bypass->getValue() == s.bypassReads; };
        EXPECT_TRUE(hostRunsUntil(*p, agree))
            << s.what << ": the host reads Enable " << enable->getValue() << " and Bypass " << bypass->getValue();
        // And it stays so. (The pause also lets JUCE's host hand the value
        // it heard to the plug-in's controller, which it does up to 1/60 s
        // later: a write of the host's own within that time could be undone
        // by that stale value.)
        settle(*p);
        EXPECT_TRUE(agree()) << s.what << ", later: the host reads Enable " << enable->getValue() << " and Bypass "
                             << bypass->getValue();
        enableHears.push_back(s.enableReads);
        bypassHears.push_back(s.bypassReads);
    }
    // What the host's listeners heard: each change once.
    EXPECT_EQ(heardEnable.get(), enableHears);
    EXPECT_EQ(heardBypass.get(), bypassHears);
}

// The bypass's default is Enable's inverse: a host's reset to default does
// not bypass the effect. (JUCE's VST2 host gives its bypass view a default
// of its own, 0: VST2 has no parameter defaults.)
TEST_P(HostedBypass, DefaultIsNotBypassed)
{
    if (!crossThreadMessagesArrive())
        GTEST_SKIP() << "messages posted from other threads never arrive under Wine without a display";
    auto p = load();
    ASSERT_NE(p, nullptr);
    auto* bypass = p->getBypassParameter();
    auto* enable = find(*p, "Enable");
    ASSERT_TRUE(enable != nullptr && bypass != nullptr);
    EXPECT_EQ(bypass->getDefaultValue(), 0.0f);
    if (GetParam() == Format::vst3)
        EXPECT_EQ(enable->getDefaultValue(), 1.0f);
    bypass->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(hostRunsUntil(*p, [&] { return enable->getValue() == 0.0f; }));
    bypass->setValueNotifyingHost(bypass->getDefaultValue());
    EXPECT_TRUE(hostRunsUntil(*p, [&] { return enable->getValue() == 1.0f; }));
}

// A switch reads "On" whenever the effect treats it as on: every value but 0.
TEST_P(HostedBypass, SwitchTextsSayWhatTheAudioDoes)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    for (const char* name : { "Enable", "EQ Enable", "Fat" })
    {
        auto* sw = find(*p, name);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(PluginHost::textForValue(*p, *sw, 0.3f), "On") << name;
        EXPECT_EQ(PluginHost::textForValue(*p, *sw, 0.01f), "On") << name;
        EXPECT_EQ(PluginHost::textForValue(*p, *sw, 0.0f), "Off") << name;
    }

    // Enable at 0.3 processes; at 0 (after its cross-fade) it copies.
    auto* enable = find(*p, "Enable");
    auto output = [&](float enableValue) {
        enable->setValueNotifyingHost(enableValue);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(ch, i, 0.25f * std::sin(0.02f * (float) i));
            p->processBlock(buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return buffer;
    };
    auto differsFromInput = [](const juce::AudioBuffer<float>& b) {
        for (int i = 0; i < 512; ++i)
            if (b.getSample(0, i) != 0.25f * std::sin(0.02f * (float) i))
                return true;
        return false;
    };
    EXPECT_TRUE(differsFromInput(output(0.3f))) << "Enable 0.3 processes";
    EXPECT_EQ(PluginHost::textForValue(*p, *enable, enable->getValue()), "On");
    EXPECT_FALSE(differsFromInput(output(0.0f))) << "Enable 0 copies";
    EXPECT_EQ(PluginHost::textForValue(*p, *enable, enable->getValue()), "Off");
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedBypass, testing::Values(Format::vst3, Format::vst2), host::formatName);
