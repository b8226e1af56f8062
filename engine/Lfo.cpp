/*
 * Steps one oscillator sample by sample or in bulk, and derives a block's value for the user LFO.
 * readUserLfoSettings gathers the parameters, userLfoBlockValue takes the phase from the host
 * position or advances it freely, and lfoModulation scales the result by the amounts. Phase and
 * random targets live in the LFO, so both routes share them.
 */
#include "Lfo.h"

#include <cmath>

void LFO::prepare (double newSampleRate) noexcept
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    phase = 0.0f;
    output = 0.0f;
    previousRandom = 0.0f;
    nextRandom = nextRandomValue();
}

float LFO::nextRandomValue() noexcept
{
    // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus.
    randomState = randomState * 1664525u + 1013904223u;
    return static_cast<float> (static_cast<int32_t> (randomState)) * (1.0f / 2147483648.0f);
}

float LFO::advance (int samples) noexcept
{
    // Jumps over all steps but the last, which process() takes: 64 samples give 63 here and one
    // there.
    const auto run = pallastra::runPhase (phase, static_cast<float> (frequency / sampleRate), samples - 1);
    phase = run.phase;
    if (wave == randomGlide)
    {
        for (int i = 0; i < run.wraps; ++i)
        {
            previousRandom = nextRandom;
            nextRandom = nextRandomValue();
        }
    }
    return process();
}

namespace pallastra
{
UserLfoSettings readUserLfoSettings (const ParameterRefs& params) noexcept
{
    return { params.rawInt (Param::lfoWave), params.raw (Param::lfoSpeed), params.rawInt (Param::lfoTempoSync) };
}

namespace
{
bool isSynced (const UserLfoSettings& settings, const HostPosition& position) noexcept
{
    return settings.tempoSync > 0 && settings.tempoSync < static_cast<int> (lfoSyncBeats.size())
           && sanitise (position).bpm.has_value() && position.isPlaying;
}

// The synced phase stands for the end of the block.
float syncedPhase (const UserLfoSettings& settings, const HostPosition& position, double sampleRate, int numSamples) noexcept
{
    const auto beats = lfoSyncBeats[static_cast<size_t> (settings.tempoSync)];
    const auto tempo = tempoOrDefault (position);
    // In beats: from 1.2 at 120 bpm, 480 samples at 48 kHz add 0.02. With 0.5 beats per cycle,
    // 1.22 leaves 0.22, so the phase is 0.44.
    const auto end = positionOrZero (position) + tempo / (60.0 * sampleRate) * numSamples;
    const auto phase = juce::jlimit (0.0, 1.0, positiveModulo (end, beats) / beats);
    return std::isfinite (phase) ? static_cast<float> (phase) : 0.0f;
}
}  // namespace

float userLfoBlockValue (LFO& lfo, const UserLfoSettings& settings, const HostPosition& position, double sampleRate,
                         int numSamples) noexcept
{
    lfo.wave = settings.wave;

    if (isSynced (settings, position) && std::isfinite (sampleRate) && sampleRate > 0.0)
    {
        lfo.phase = syncedPhase (settings, position, sampleRate, numSamples);
        // The random glide takes one step from there, so it draws only when that step wraps.
        if (lfo.wave == LFO::randomGlide)
            return lfo.process();
        return lfoWaveAt (lfo.wave, lfo.phase, lfo.output);
    }

    lfo.frequency = settings.speedHz;
    return numSamples > 0 ? lfo.advance (numSamples) : 0.0f;
}

LfoModulation lfoModulation (float f, const ParameterRefs& params) noexcept
{
    // Maps f from -1..1 to 0..1, so a positive amount only speeds up: amount 50 at f = 0 adds
    // 0.25.
    return { params.raw (Param::animSpeed) + 0.01f * params.raw (Param::lfoSpecSpeedAmt) * (f + 1.0f) / 2.0f,
             f * params.raw (Param::lfoPitchAmt), f * params.raw (Param::lfoFilterAmt), f,
             params.raw (Param::lfoPartialLevelsAmt) };
}
}  // namespace pallastra
