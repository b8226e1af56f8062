#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace pallastra
{
// A one-channel topology-preserving state-variable filter with the framework filter's maths
// and interface, kept as plain data: the voice render reads and advances its state directly,
// a block at a time, which the framework class (state behind a per-sample call) cannot offer.
struct TptFilter
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptFilter() noexcept { update(); }

    // Per-sample step; the type picks the output.
    float processSample (float input) noexcept
    {
        const auto yHP = h * (input - s1 * (g + R2) - s2);
        const auto yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const auto yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        switch (filterType)
        {
            case Type::bandpass: return yBP;
            case Type::highpass: return yHP;
            case Type::lowpass:
            default: return yLP;
        }
    }

    void setType (Type newType) noexcept { filterType = newType; }
    Type getType() const noexcept { return filterType; }

    void setCutoffFrequency (float newCutoff) noexcept
    {
        cutoffFrequency = newCutoff;
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }
    double getSampleRate() const noexcept { return sampleRate; }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept { prepare (spec.sampleRate); }

    void reset() noexcept { s1 = s2 = 0.0f; }

    // g, R2 and h from the cutoff, resonance and rate, as the framework filter computes them.
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = 0.70710678f;
};

// Highest cutoff a filter at this rate stays stable with: just below half the rate.
inline float highestStableCutoff (double sampleRate) noexcept { return static_cast<float> (0.49 * sampleRate); }
}  // namespace pallastra
