#pragma once

#include "SpectrogramBuffer.h"

#include <array>

// The tables and small rules that fix which frequencies a voice's partials play and how loud
// each may get. Plain functions of plain data, shared by the voice and its tests.
namespace pallastra
{
using PartialArray = std::array<float, numPartials>;

// Frequency multipliers of the inharmonic harmonic mode, partial 0 first.
inline constexpr PartialArray inharmonicRatios {
    1.0f,    2.015f,  3.010f,  4.005f,  5.020f,  6.008f,  7.030f,  8.011f,  9.015f,  10.009f, 11.018f,
    12.025f, 13.007f, 14.021f, 15.030f, 16.012f, 17.028f, 18.017f, 19.022f, 20.015f, 21.030f, 22.020f,
    23.011f, 24.018f, 25.024f, 26.030f, 27.016f, 28.012f, 29.020f, 30.033f, 31.017f, 32.025f,
};

enum HarmonicMode
{
    allHarmonics = 0,
    oddNumbersSilent = 1,
    evenNumbersSilent = 2,
    inharmonic = 3,
};

// Low-note stretch of the harmonic numbers: 1 from middle C up, +1 per octave below, at most 4.
float stretchFactorForNote (int midiNoteNumber) noexcept;

// (k/31)^1.5: the share of the stretch that partial k takes.
PartialArray makeStretchExponents() noexcept;

// Level weight of each partial: (1 - k/32) + weight x (k - 16)/16.
PartialArray makePartialWeights (float partialWeight) noexcept;

// The frequency multiplier of each partial and whether the harmonic mode lets it sound.
struct PartialTable
{
    PartialArray multipliers {};
    std::array<bool, numPartials> sounding {};
};

// Harmonic mode 3 takes the voice's ratios; the other modes take the (stretched, rounded)
// harmonic numbers, and modes 1 and 2 silence odd or even numbers after stretching.
PartialTable makePartialTable (int harmonicMode, float stretchFactor, const PartialArray& stretchExponents,
                               const PartialArray& ratios) noexcept;

// What the manual gain g does to a partial's level: below 0.5 it scales by 2g, from 0.5 up it
// raises the level to at least 2(g - 0.5).
inline float applyManualGain (float level, float gain) noexcept
{
    if (gain < 0.5f)
        return level * 2.0f * gain;
    const auto floor = 2.0f * (gain - 0.5f);
    return level > floor ? level : floor;
}
}  // namespace pallastra
