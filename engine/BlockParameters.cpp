/*
 * Gathers the parameters for one block into a plain struct, so later stages can work from one set
 * of values. The three functions at the end turn times in seconds into per-sample factors of the
 * form exp(-1 / (rate × time)), which shrink a value to about 37 % over that time. They need a
 * sample rate above 0.
 */
#include "BlockParameters.h"

#include <cmath>

namespace pallastra
{
BlockParameters readBlockParameters (const ParameterRefs& params, bool sustainPedalDown, float pedalRelease) noexcept
{
    BlockParameters p;
    p.animSpeed = params.raw (Param::animSpeed);
    p.harmonicMode = params.rawInt (Param::harmonicMode);
    // The pedal replaces only the amplitude release; the filter envelope below keeps its own.
    p.ampEnvelope = { params.raw (Param::attack), params.raw (Param::decay), params.raw (Param::sustain),
                      sustainPedalDown ? pedalRelease : params.raw (Param::release) };
    p.baseWaveform = params.rawInt (Param::baseWaveform);
    p.partialDecay = params.raw (Param::partialDecay);
    p.analogness = params.raw (Param::analogness);
    p.noise = params.raw (Param::noise);
    p.noiseSpectrogram = params.raw (Param::noiseSpectrogram);
    p.mono = params.rawBool (Param::mono);
    p.voiceCount = params.rawInt (Param::voiceCount);
    p.glissando = params.raw (Param::glissando);
    p.partialWeight = params.raw (Param::partialWeight);
    p.stereoSpread = params.raw (Param::stereoSpread);
    p.octaveShift = params.rawInt (Param::octaveShift);
    p.performanceMode = params.rawInt (Param::performanceMode);
    p.animLoop = params.rawBool (Param::animLoop);
    p.monoLegato = params.rawBool (Param::monoLegato);
    p.master = readMasterSettings (params);
    p.filterEnvelope = { params.raw (Param::filterAttack), params.raw (Param::filterDecay), params.raw (Param::filterSustain),
                         params.raw (Param::filterRelease) };
    p.filterType = params.rawInt (Param::filterType);
    p.filterCutoff = params.raw (Param::filterCutoff);
    p.filterResonance = params.raw (Param::filterResonance);
    p.filterEnvAmount = params.raw (Param::filterEnvAmount);
    p.filterVelSensitivity = params.raw (Param::filterVelSensitivity);
    p.lfo = readUserLfoSettings (params);
    return p;
}

float glideCoefficientFor (float glissando, float sampleRate) noexcept
{
    // Times up to 1 ms, and NaN, give 0, which also keeps the division away from a time of 0. A
    // glissando of 0.1 s at 44100 Hz gives exp(-1 / 4410), about 0.99977.
    return glissando > 0.001f ? std::exp (-1.0f / (sampleRate * glissando)) : 0.0f;
}

float fixedPitchCoefficientFor (float sampleRate) noexcept { return std::exp (-1.0f / (sampleRate * 0.01f)); }

float partialDecayCoefficientFor (float partialDecay, float sampleRate) noexcept
{
    // Maps 0..1 to a time of 0.01 to 1 s, so a setting of 0 still has a finite decay.
    return std::exp (-1.0f / sampleRate / (0.99f * partialDecay + 0.01f));
}
}  // namespace pallastra
