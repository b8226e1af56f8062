// Every effect unit, fed on its own with hostile input, must come back to finite output as
// soon as its input is finite again: no NaN or infinity may latch in its state.
#include "helpers/StandaloneMasterSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using pallastra::MasterSettings;
using pallastra::test::StandaloneMasterSection;

namespace
{
constexpr int blockSize = 256;

enum class Signal
{
    silence,
    fullScaleNoise,
    spikes,    // ±1e5
    nanBurst,  // NaN and infinities amid noise
};

// Overwrites the whole buffer. A random value is drawn for each sample even where the signal
// discards it, and spikes draw once more for their sign, so the sequence depends on the signals
// used before.
void fill (juce::AudioBuffer<float>& buffer, Signal signal, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            auto x = random.nextFloat() * 2.0f - 1.0f;
            switch (signal)
            {
                case Signal::silence: x = 0.0f; break;
                case Signal::fullScaleNoise: break;
                // Seven spikes per channel in a block of 256, at samples 0, 37 and so on up to
                // 222, with zeros between them.
                case Signal::spikes: x = (i % 37 == 0) ? (random.nextBool() ? 1.0e5f : -1.0e5f) : 0.0f; break;
                case Signal::nanBurst:
                    // Multiples of 5 are tested first, so sample 55 is NaN and not infinite. Of
                    // the other multiples of 11, even ones such as 22 give +infinity and odd ones
                    // such as 11 give -infinity.
                    if (i % 5 == 0)
                        x = std::numeric_limits<float>::quiet_NaN();
                    else if (i % 11 == 0)
                        x = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
                    break;
            }
            buffer.setSample (ch, i, x);
        }
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

using Unit = std::function<void (StandaloneMasterSection&, juce::AudioBuffer<float>&, const MasterSettings&)>;

struct NamedUnit
{
    const char* name;
    Unit run;
};

// Each entry adapts one stage to a common signature, so the test can run it without its
// neighbours. State latched in one stage then cannot be hidden or cleaned up by another, and the
// last entry checks them together.
const NamedUnit units[] = {
    { "tape delay",
      [] (StandaloneMasterSection& fx, juce::AudioBuffer<float>& b, const MasterSettings& s) {
          fx.section().processTapeDelay (b, s, fx.delayTarget (s), 1.0f);
      } },
    { "reverb",
      [] (StandaloneMasterSection& fx, juce::AudioBuffer<float>& b, const MasterSettings&) {
          fx.section().processReverb (b, pallastra::lastSoundingSample (b), 1.0f);
      } },
    { "master gain",
      [] (StandaloneMasterSection& fx, juce::AudioBuffer<float>& b, const MasterSettings& s) {
          fx.section().applyMasterGain (b, pallastra::masterGainFor (s.masterGainDb));
      } },
    { "whole section", [] (StandaloneMasterSection& fx, juce::AudioBuffer<float>& b, const MasterSettings& s) { fx.processBlock (b, s); } },
};

MasterSettings hardSettings()
{
    MasterSettings s;  // a long reverb and nearly full, unfiltered-ish feedback on a short delay
    s.reverbSize = 1.0f;
    s.reverbTime = 0.0f;
    s.reverbMix = 0.5f;
    s.delayTime = 20.0f;
    // The delay line keeps 95% on each pass, so a bad value once stored would go round for a long
    // time instead of fading quickly.
    s.delayFeedback = 0.95f;
    s.delayMix = 0.5f;
    s.dropoutAmount = 0.5f;
    s.masterGainDb = 12.0f;
    return s;
}

TEST (EffectRobustness, OutputIsFiniteAgainOnceTheInputIsAndSilenceStaysSilent)
{
    const auto settings = hardSettings();

    for (int channels : { 1, 2 })
    {
        for (const auto& unit : units)
        {
            for (auto signal : { Signal::silence, Signal::fullScaleNoise, Signal::spikes, Signal::nanBurst })
            {
                SCOPED_TRACE (testing::Message() << unit.name << ", signal " << static_cast<int> (signal) << ", channels " << channels);
                // A new section for each combination of unit, signal and channel count, so nothing
                // left by one run can affect the next.
                StandaloneMasterSection fx (48000.0, blockSize, channels);
                fx.updateParameters (settings);
                // The fixed seed makes a failure repeatable.
                juce::Random random (42);
                juce::AudioBuffer<float> buffer (channels, blockSize);

                for (int block = 0; block < 200; ++block)
                {
                    fill (buffer, signal, random);
                    unit.run (fx, buffer, settings);
                    if (signal == Signal::silence)
                    {
                        // Exact zero, not merely quiet: from a fresh state, silence in must give
                        // silence out, with no offset or noise of the unit's own.
                        ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "block " << block;
                    }
                    else if (signal != Signal::nanBurst)
                    {
                        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
                    }
                }

                // Then ordinary input: the very first block must already be finite.
                for (int block = 0; block < 400; ++block)
                {
                    // The silent blocks in between let the unit's stored state be heard on its
                    // own, where a latched NaN or infinity would show without fresh input.
                    fill (buffer, block % 2 == 0 ? Signal::fullScaleNoise : Signal::silence, random);
                    unit.run (fx, buffer, settings);
                    ASSERT_TRUE (allFinite (buffer)) << "recovery block " << block;
                }
            }
        }
    }
}
}  // namespace
