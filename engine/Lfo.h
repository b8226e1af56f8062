#pragma once

#include "HostPosition.h"
#include "Parameters.h"
#include "PhaseRun.h"

#include <array>
#include <cmath>
#include <cstdint>

// One low-frequency oscillator. The processor keeps five: the user LFO and the four tape
// modulators of the delay. All start from the same generator state on purpose, so the random
// tape modulators draw the same sequence, each at its own rate.
struct LFO
{
    enum Wave
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3,
        randomGlide = 4
    };

    int wave = sine;
    float frequency = 1.0f;  // Hz
    double sampleRate = 44100.0;
    float phase = 0.0f;  // 0 to 1
    float output = 0.0f;
    uint32_t randomState = 12345;
    float previousRandom = 0.0f;
    float nextRandom = 0.0f;

    // Restarts the wave and draws a new random target. A rate that is not a finite number
    // above 0 is not taken: the phase step must stay finite.
    void prepare (double newSampleRate) noexcept;

    // One sample step; returns the new output. Inline: the delay steps four of these per sample.
    inline float process() noexcept;

    // Exactly what `samples` calls of process() leave behind (phase, random draws, output),
    // without computing the outputs before the last; returns the last. At least one sample.
    float advance (int samples) noexcept;

    // Uniform in [-1, 1): the generator state read as a signed 32-bit number.
    float nextRandomValue() noexcept;
};

namespace pallastra
{
// Beats per user-LFO cycle by LFO_TEMPO_SYNC; index 0 is free running.
inline constexpr std::array<double, 7> lfoSyncBeats { 0.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };

// The shape of the four deterministic waves at a phase; any other wave answers `otherwise`.
inline float lfoWaveAt (int wave, float phase, float otherwise) noexcept
{
    switch (wave)
    {
        case LFO::sine: return std::sin (juce::MathConstants<float>::twoPi * phase);
        case LFO::triangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case LFO::saw: return 2.0f * phase - 1.0f;
        case LFO::square: return phase < 0.5f ? 1.0f : -1.0f;
        default: return otherwise;
    }
}

struct UserLfoSettings
{
    int wave = LFO::sine;   // LFO_WAVE
    float speedHz = 1.0f;   // LFO_SPEED
    int tempoSync = 0;      // LFO_TEMPO_SYNC
};

UserLfoSettings readUserLfoSettings (const ParameterRefs& params) noexcept;

// The user LFO's value for a block of n samples. Synced (a sync choice, a host tempo and a
// playing transport) it follows the host position at the end of the block; otherwise it runs
// free, n steps at LFO_SPEED.
float userLfoBlockValue (LFO& lfo, const UserLfoSettings& settings, const HostPosition& position, double sampleRate,
                         int numSamples) noexcept;

// What the block's LFO value f does to the voices.
struct LfoModulation
{
    float animationSpeed;        // frames per sample
    float pitch;                 // f × LFO_PITCH_AMT
    float filter;                // f × LFO_FILTER_AMT
    float value;                 // f
    float partialLevelsAmount;   // LFO_PARTIAL_LEVELS_AMT
};

LfoModulation lfoModulation (float f, const ParameterRefs& params) noexcept;
}  // namespace pallastra

float LFO::process() noexcept
{
    const auto oldPhase = phase;
    phase += static_cast<float> (frequency / sampleRate);
    if (phase >= 1.0f)
        phase -= 1.0f;
    if (! std::isfinite (phase))
        phase = 0.0f;

    if (wave == randomGlide)
    {
        if (phase < oldPhase)
        {
            previousRandom = nextRandom;
            nextRandom = nextRandomValue();
        }
        output = previousRandom + (nextRandom - previousRandom) * phase;
    }
    else
    {
        output = pallastra::lfoWaveAt (wave, phase, output);
    }
    return output;
}
