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
    randomState = randomState * 1664525u + 1013904223u;
    return static_cast<float> (static_cast<int32_t> (randomState)) * (1.0f / 2147483648.0f);
}

float LFO::advance (int samples) noexcept
{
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
PhaseRun runPhase (float phase, float step, int count) noexcept
{
    PhaseRun run { phase, 0 };
    const auto single = [&run, step] {
        run.phase += step;
        if (run.phase >= 1.0f)
        {
            run.phase -= 1.0f;
            ++run.wraps;
        }
    };

    // Outside the usual ranges the steps are taken one by one.
    if (! (step > 0.0f && step < 0.5f && phase >= 0.0f && phase < 1.0f))
    {
        for (int i = 0; i < count; ++i)
            single();
        return run;
    }

    while (count > 0)
    {
        // Just after a wrap the binades are narrower than a step.
        if (run.phase < step)
        {
            single();
            --count;
            continue;
        }

        // The phase is a multiple of `ulp` in [top / 2, top); while p + step stays below top,
        // p + step rounds to p + `advance` whatever p is, unless step / ulp ends in exactly one
        // half (a tie, which rounds by the phase's last bit).
        int exponent = 0;
        std::frexp (run.phase, &exponent);
        const auto top = std::ldexp (1.0, exponent);
        const auto ulp = std::ldexp (1.0, exponent - 24);
        const auto units = static_cast<double> (step) / ulp;
        const auto whole = std::floor (units);
        if (units - whole == 0.5)
        {
            single();
            --count;
            continue;
        }
        const auto advance = (units - whole < 0.5 ? whole : whole + 1.0) * ulp;
        if (advance == 0.0)
            return run;  // every further step rounds back to the same phase

        // Steps 1..n stay inside when p + (n - 1) advance + step < top and p + n advance < top;
        // the sums are exact in double, so the estimate is checked without rounding.
        const double p = run.phase;
        auto n = static_cast<int> (juce::jmin (static_cast<double> (count), std::floor ((top - step - p) / advance) + 1.0));
        while (n > 0 && (p + (n - 1) * advance + step >= top || p + n * advance >= top))
            --n;
        if (n <= 0)
        {
            single();
            --count;
            continue;
        }
        run.phase = static_cast<float> (p + n * advance);
        count -= n;
    }
    return run;
}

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
    return { params.raw (Param::animSpeed) + 0.01f * params.raw (Param::lfoSpecSpeedAmt) * (f + 1.0f) / 2.0f,
             f * params.raw (Param::lfoPitchAmt), f * params.raw (Param::lfoFilterAmt), f,
             params.raw (Param::lfoPartialLevelsAmt) };
}
}  // namespace pallastra
