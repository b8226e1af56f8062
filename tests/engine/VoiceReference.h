#pragma once

#include "engine/SimpleSynthVoice.h"

namespace pallastra::test
{
// The voice rendered the plain way: every step for every sample, one double-precision sine per
// partial on phases that are never wrapped. It shares the voice's state and note handling, so
// the optimised render can be compared with it sample by sample, and the benchmark can time it.
class ReferenceVoice : public SimpleSynthVoice
{
public:
    using SimpleSynthVoice::SimpleSynthVoice;

    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using SimpleSynthVoice::renderNextBlock;

    // The next uniform draw in [0, 1) for the second white noise, as the optimised render draws it.
    static float uniformFromBits (int bits) noexcept
    {
        return static_cast<float> (static_cast<uint32_t> (bits) >> 8) * (1.0f / 16777216.0f);
    }

private:
    float renderSample (const pallastra::Grid& spectrum, const pallastra::Grid& noise, int sampleInBlock, double sampleRate);
    void quickFadeReachedZero();
};
}  // namespace pallastra::test
