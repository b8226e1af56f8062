/*
 * Works out the frequency multiplier, audibility and level weight of a voice's partials. The note
 * gives a stretch factor, which makePartialTable spreads over the partials using the shares from
 * makeStretchExponents. The weights are computed independently of both.
 */
#include "VoiceTables.h"

#include <algorithm>
#include <cmath>

namespace pallastra
{
float stretchFactorForNote (int midiNoteNumber) noexcept
{
    // Note 48 gives 2 and note 24 gives 4; note 72 gives 0, which the clamp lifts to 1.
    return std::clamp (static_cast<float> (midiNoteNumber - 60) * -3.0f / 36.0f + 1.0f, 1.0f, 4.0f);
}

PartialArray makeStretchExponents() noexcept
{
    PartialArray exponents {};
    for (int k = 0; k < numPartials; ++k)
        exponents[static_cast<size_t> (k)] = std::pow (static_cast<float> (k) / 31.0f, 1.5f);
    return exponents;
}

PartialArray makePartialWeights (float partialWeight) noexcept
{
    // Partial 16 stays at 0.5 whatever the weight. Nothing is clamped: a weight above 1 makes
    // partial 0 negative.
    PartialArray weights {};
    for (int k = 0; k < numPartials; ++k)
        weights[static_cast<size_t> (k)] = (1.0f - static_cast<float> (k) / 32.0f)
                                           + partialWeight * static_cast<float> (k - 16) / 16.0f;
    return weights;
}

PartialTable makePartialTable (int harmonicMode, float stretchFactor, const PartialArray& stretchExponents,
                               const PartialArray& ratios) noexcept
{
    PartialTable table;
    for (size_t k = 0; k < static_cast<size_t> (numPartials); ++k)
    {
        if (harmonicMode == inharmonic)
        {
            table.multipliers[k] = ratios[k];
            table.sounding[k] = true;
            continue;
        }

        const auto harmonic = static_cast<float> (partialHarmonicTable[k]);
        auto multiplier = harmonic;
        if (stretchFactor > 1.01f)
        {
            const auto share = stretchExponents[k];
            // Rounding keeps the number whole for the parity test below. At stretch 2, partial 8
            // (harmonic 9, share about 0.131) gives 10.18, so 10, and counts as even.
            multiplier = std::round ((1.0f - share) * harmonic + stretchFactor * harmonic * share);
        }

        const auto odd = (static_cast<long> (multiplier) % 2) != 0;
        table.multipliers[k] = multiplier;
        table.sounding[k] = ! ((harmonicMode == oddNumbersSilent && odd) || (harmonicMode == evenNumbersSilent && ! odd));
    }
    return table;
}
}  // namespace pallastra
