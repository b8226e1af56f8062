#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace pallastra
{
// A block holding a sample that is not a finite number never reaches the host: it is
// silenced whole. Answers whether it was.
inline bool silenceIfNotFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    // x * 0 is 0 for every finite x and NaN otherwise; the sum stays 0 only when all are finite.
    float probe = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            probe += samples[i] * 0.0f;
    }

    if (probe == 0.0f)
        return false;
    buffer.clear();
    return true;
}
}  // namespace pallastra
