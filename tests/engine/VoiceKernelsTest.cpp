// The voice kernels' own numerical methods, on both kernel builds: the saturation's tanh, and the
// voice's output in one pass against the same steps taken one sample at a time.

#include "engine/TptFilter.h"
#include "engine/voice/VoiceKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace pallastra;
using namespace pallastra::voice;

namespace
{
// Gives the tests the builds to run: the portable one always, the wide one only where
// wideKernels() returns a pointer. Each build is held against values worked out without a kernel,
// std::tanh in double precision or a loop over single samples, and not against the other build. A
// failure prints the name of the build it came from.
std::vector<const Kernels*> kernelBuilds()
{
    std::vector<const Kernels*> builds { &portableKernels() };
    if (wideKernels() != nullptr)
        builds.push_back (wideKernels());
    return builds;
}

TEST (VoiceKernels, SaturationFollowsTanhWithinAMillionth)
{
    // Hand-picked points the even sweep below would miss: zero, tiny values, close neighbours
    // around 7.9 and very large inputs.
    std::vector<float> inputs { 0.0f, 1.0e-30f, 1.0e-6f, 0.01f, 0.1f, 0.5f, 1.0f, 2.5f, 6.88f, 7.9f, 7.91f, 8.0f, 20.0f, 1.0e30f };
    for (auto x = -10.0f; x < 10.0f; x += 0.00137f)
        inputs.push_back (x);
    // Taken before the loop appends the negatives; with inputs.size() as the limit the loop would
    // never end.
    const auto count = static_cast<int> (inputs.size());
    for (int i = 0; i < count; ++i)
        inputs.push_back (-inputs[static_cast<size_t> (i)]);
    // Rounds the length up to a multiple of 8, for example (29 + 7) / 8 * 8 = 32. The padding is
    // zero, whose tanh is zero, so it can be checked like the rest.
    inputs.resize ((inputs.size() + 7) / 8 * 8, 0.0f);
    // A factor of 1 for each sample, so that what is compared is the tanh alone.
    const std::vector<float> ones (inputs.size(), 1.0f);

    for (const auto* build : kernelBuilds())
    {
        std::vector<float> out (inputs.size());
        build->saturate (inputs.data(), ones.data(), static_cast<int> (inputs.size()), out.data());
        double worst = 0.0;
        for (size_t i = 0; i < inputs.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - std::tanh (static_cast<double> (inputs[i]))));
        EXPECT_LT (worst, 1.0e-6) << build->name;
    }
}

// The flags choose how the pass gets its inputs: a constant one is given as a null array and a
// single value, a moving one as an array.
struct OutputCase
{
    const char* name;
    TptFilter::Type type;
    float cutoff, resonance;
    bool constantShares, draws, constantGains, stereo;
    // The default lies far past the 256 samples, so the amplitude moves throughout unless a case
    // sets this.
    int steadyAmplitudeFrom = 1 << 30;  // the envelope's amplitude stands still from this sample on
};

class VoiceOutputPass : public ::testing::TestWithParam<OutputCase>
{
};

// The one-pass output against mix, std::tanh, the per-sample filter and the pan write in turn.
TEST_P (VoiceOutputPass, MatchesTheSamplesTakenOneByOne)
{
    const auto& c = GetParam();
    constexpr int samples = 256;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f), share (0.0f, 1.0f);
    std::vector<float> base (samples), partials (samples), low (samples), high (samples), lowShares (samples), highShares (samples),
        amplitudes (samples), leftGains (samples), rightGains (samples);
    std::vector<int> bits (samples);
    for (int n = 0; n < samples; ++n)
    {
        const auto i = static_cast<size_t> (n);
        base[i] = signal (random);
        // Times the mix gain of 0.1 this reaches 1.2, where tanh gives about 0.83, so the
        // saturation clearly bends the signal.
        partials[i] = 12.0f * signal (random);
        low[i] = signal (random);
        high[i] = signal (random);
        // Constant shares fill the array too. The loop below then needs no second path, and
        // element 0 serves as the single value for the kernel.
        lowShares[i] = c.constantShares ? 0.4f : share (random);
        highShares[i] = c.constantShares ? 0.7f : share (random);
        amplitudes[i] = n < c.steadyAmplitudeFrom ? 0.8f * share (random) : 0.55f;
        leftGains[i] = c.constantGains ? 0.6f : share (random);
        rightGains[i] = c.constantGains ? 0.8f : share (random);
        bits[i] = static_cast<int> (random());
    }

    TptFilter filter;
    filter.prepare (48000.0);
    filter.setType (c.type);
    filter.setCutoffFrequency (c.cutoff);
    filter.setResonance (c.resonance);
    // A start from a state other than zero shows that the pass takes up the filter where the block
    // before left it.
    filter.s1 = 0.3f;
    filter.s2 = -0.2f;
    FilterBlockForm form;
    // Reads the filter's coefficients, so it must come after the type, cutoff and resonance are
    // set.
    makeFilterBlockForm (filter.g, filter.h, filter.R2, c.type == TptFilter::Type::bandpass ? 1 : c.type == TptFilter::Type::highpass ? 2 : 0, form);

    // Sample by sample.
    const auto noiseGain = 0.05f, noiseLevel = c.draws ? 0.3f : 0.0f;
    // Both channels start from a value other than zero, so a pass that overwrote the output
    // instead of adding to it would fail.
    std::vector<float> expectedLeft (samples, 0.25f), expectedRight (samples, -0.25f);
    // Works on a copy, so filter keeps the start state that each build begins from.
    auto reference = filter;
    for (size_t i = 0; i < static_cast<size_t> (samples); ++i)
    {
        auto mix = 0.1f * base[i] + 0.1f * partials[i] + noiseGain * (low[i] * lowShares[i] + high[i] * highShares[i]);
        // The unsigned cast makes the shift bring in zeros. The 24 bits left fit a float exactly
        // and give 0 up to just below 1: bits of -1 become 16777215 / 16777216. The next line
        // spreads this over -1 to 1.
        const auto uniform = static_cast<float> (static_cast<uint32_t> (bits[i]) >> 8) / 16777216.0f;
        mix += noiseLevel * (2.0f * uniform - 1.0f);
        // The order matters: saturation first, then the envelope, then the filter. Neither the
        // tanh nor the filter's state would come out the same with the steps swapped.
        const auto y = reference.processSample (static_cast<float> (std::tanh (static_cast<double> (mix)) * amplitudes[i]));
        expectedLeft[i] += y * leftGains[i];
        expectedRight[i] += y * rightGains[i];
    }

    for (const auto* build : kernelBuilds())
    {
        std::vector<float> left (samples, 0.25f), right (samples, -0.25f);
        // A fresh copy for each build, since the pass writes the end state back into it.
        float state[2] = { filter.s1, filter.s2 };
        VoiceOutput output;
        output.samples = samples;
        output.base = base.data();
        output.partials = partials.data();
        output.lowNoise = low.data();
        output.highNoise = high.data();
        output.lowShares = c.constantShares ? nullptr : lowShares.data();
        output.highShares = c.constantShares ? nullptr : highShares.data();
        // Read by the pass when the array is null. In the moving cases it is just the first random
        // share, beside an array that is given.
        output.lowShare = lowShares[0];
        output.highShare = highShares[0];
        output.noiseGain = noiseGain;
        output.randomBits = c.draws ? bits.data() : nullptr;
        output.noiseLevel = noiseLevel;
        // Past the moving samples the pass must take the steady value, not the array.
        auto given = amplitudes;
        // With a steady start at 72, elements 72 to 255 become 9 while the expected output used
        // 0.55, so reading even one of them would show. The std::min keeps the default of 1 << 30
        // from pointing past the end.
        for (auto n = static_cast<size_t> (std::min (c.steadyAmplitudeFrom, samples)); n < given.size(); ++n)
            given[n] = 9.0f;
        output.amplitudes = given.data();
        // May be larger than the block, as with the default, or 0, where the pass must take the
        // steady value from the first sample on.
        output.amplitudeSamples = c.steadyAmplitudeFrom;
        output.amplitude = 0.55f;
        output.filter = &form;
        output.filterState = state;
        output.leftGains = c.constantGains ? nullptr : leftGains.data();
        output.rightGains = c.constantGains ? nullptr : rightGains.data();
        output.leftGain = leftGains[0];
        output.rightGain = rightGains[0];
        output.left = left.data();
        // A null right channel stands for a mono bus; the left gain still applies.
        output.right = c.stereo ? right.data() : nullptr;
        build->renderOutput (output);

        double worst = 0.0;
        for (size_t i = 0; i < static_cast<size_t> (samples); ++i)
        {
            worst = std::max (worst, static_cast<double> (std::abs (left[i] - expectedLeft[i])));
            if (c.stereo)
                worst = std::max (worst, static_cast<double> (std::abs (right[i] - expectedRight[i])));
            else
                EXPECT_EQ (right[i], -0.25f);
        }
        EXPECT_LT (worst, 2.0e-6) << build->name;
        // The end state matters as much as the samples, because the next block goes on from it.
        EXPECT_NEAR (state[0], reference.s1, 2.0e-6) << build->name;
        EXPECT_NEAR (state[1], reference.s2, 2.0e-6) << build->name;
    }
}

// Spreads the three filter types over cutoffs from 20 Hz to 20 kHz and over different mixes of
// constant and moving inputs. The last two cases let the envelope stand still from sample 72 and
// from the start.
INSTANTIATE_TEST_SUITE_P (Cases, VoiceOutputPass,
                          ::testing::Values (OutputCase { "LowPassSteadyShares", TptFilter::Type::lowpass, 1200.0f, 0.7071f, true, true, true, true },
                                             OutputCase { "LowPassMovingShares", TptFilter::Type::lowpass, 300.0f, 2.0f, false, true, false, true },
                                             OutputCase { "LowPassNearlyOpen", TptFilter::Type::lowpass, 20000.0f, 0.7071f, false, false, true, true },
                                             OutputCase { "LowPassLowest", TptFilter::Type::lowpass, 20.0f, 0.7071f, true, true, false, true },
                                             OutputCase { "BandPassMono", TptFilter::Type::bandpass, 2500.0f, 4.0f, true, true, true, false },
                                             OutputCase { "HighPassWithoutDraws", TptFilter::Type::highpass, 800.0f, 1.0f, false, false, false, true },
                                             OutputCase { "SteadyEnvelopeAfterItsSteps", TptFilter::Type::lowpass, 1200.0f, 0.7071f, true, true, true, true, 72 },
                                             OutputCase { "SteadyEnvelopeThroughout", TptFilter::Type::highpass, 800.0f, 1.0f, false, true, false, false, 0 }),
                          [] (const ::testing::TestParamInfo<OutputCase>& tested) { return std::string (tested.param.name); });
}  // namespace
