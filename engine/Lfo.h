#pragma once

#include <cstdint>

// One low-frequency oscillator. The processor keeps five: the user LFO and the four tape
// modulators of the delay. All start from the same generator state on purpose, so the random
// tape modulators draw the same sequence, each at its own rate.
struct LFO
{
    int wave = 0;  // 0 sine, 1 triangle, 2 saw, 3 square, 4 random glide
    float frequency = 1.0f;
    double sampleRate = 44100.0;
    float phase = 0.0f;
    float output = 0.0f;
    uint32_t randomState = 12345;
    float previousRandom = 0.0f;
    float nextRandom = 0.0f;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0f;
        output = 0.0f;
        previousRandom = 0.0f;
        nextRandom = nextRandomValue();
    }

    // Uniform in [-1, 1): the LCG state read as a signed 32-bit number.
    float nextRandomValue() noexcept
    {
        randomState = randomState * 1664525u + 1013904223u;
        return static_cast<float> (static_cast<int32_t> (randomState)) * (1.0f / 2147483648.0f);
    }
};
