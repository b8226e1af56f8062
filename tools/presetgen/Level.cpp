#include "Level.h"

#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
namespace
{
constexpr double middleC = 261.626;
constexpr double sampleRate = 48000.0;
constexpr double targetDb = -18.0;

double filterGain (const SynthPreset& p, double frequency)
{
    const auto envelopeShift = p.filterEnvAmount * std::max (p.filterSustain, 0.25f);
    const auto cutoff = std::clamp (static_cast<double> (p.filterCutoff + envelopeShift), 20.0, 20000.0);
    const auto x = frequency / cutoff;
    switch (p.filterType)
    {
        case 1:
        {
            const auto q = std::max (0.1, static_cast<double> (p.filterResonance));
            const auto d = q * (x - 1.0 / x);
            return 1.0 / std::sqrt (1.0 + d * d);
        }
        case 2:  return x * x / std::sqrt (1.0 + x * x * x * x);
        default: return 1.0 / std::sqrt (1.0 + x * x * x * x);
    }
}

double partialLevel (const SynthPreset& p, int frame)
{
    double energy = 0.0;
    for (int k = 0; k < pallastra::numPartials; ++k)
    {
        const auto multiplier = p.harmonicMode == 3 ? k + 1.0 : static_cast<double> (harmonic (k));
        const auto whole = static_cast<int> (multiplier);
        if ((p.harmonicMode == 1 && whole % 2 == 1) || (p.harmonicMode == 2 && whole % 2 == 0))
            continue;
        const auto frequency = middleC * multiplier;
        if (frequency >= sampleRate / 2)
            continue;

        double level = p.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, k))];
        const auto g = static_cast<double> (p.manualPartialGains[static_cast<size_t> (k)]);
        level = g < 0.5 ? level * 2.0 * g : std::max (level, 2.0 * (g - 0.5));

        const auto weight = (1.0 - k / 32.0) + p.partialWeight * (k - 16) / 16.0;
        const auto amplitude = level * weight * filterGain (p, frequency);
        energy += 0.5 * amplitude * amplitude;
    }
    return 0.1 * std::sqrt (energy);
}

double noiseLevel (const SynthPreset& p, int frame)
{
    double low = 0.0, high = 0.0;
    for (int k = 0; k < pallastra::numPartials; ++k)
    {
        const auto cell = static_cast<double> (p.noiseSpectrum[static_cast<size_t> (pallastra::cellIndex (frame, k))]);
        low += cell * (31 - k) / 31.0;
        high += cell * k / 31.0;
    }
    // White noise in -1..1 has an RMS of 0.577; the 400 Hz low-pass keeps about a sixth of
    // it, the 4 kHz high-pass most of it.
    const auto lowRms = low * 0.577 * 0.16 * filterGain (p, 200.0);
    const auto highRms = high * 0.577 * 0.9 * filterGain (p, 8000.0);
    return 0.1 * p.noiseSpectrogram * std::sqrt (lowRms * lowRms + highRms * highRms);
}
}  // namespace

double estimatedLevel (const SynthPreset& p)
{
    double loudestFrame = 0.0;
    for (int frame = 0; frame < pallastra::numFrames; ++frame)
    {
        const auto partials = partialLevel (p, frame);
        const auto noise = noiseLevel (p, frame);
        loudestFrame = std::max (loudestFrame, std::sqrt (partials * partials + noise * noise));
    }

    const double baseRms[] = { 0.0, 0.577, 1.0, 0.577 };
    const auto base = 0.1 * baseRms[std::clamp (p.baseWaveform, 0, 3)] * filterGain (p, middleC);
    const auto white = p.noise * 0.577 * std::sqrt (std::min (1.0, static_cast<double> (p.filterCutoff) / 20000.0));
    auto level = std::sqrt (loudestFrame * loudestFrame + base * base + white * white);

    // The saturation: a peak of about 1.4 times the RMS runs through tanh.
    if (level > 0.0)
        level *= std::tanh (1.4 * level) / (1.4 * level);

    // Reverb and delay replace part of the dry signal with quieter wet ones.
    const auto reverbMix = static_cast<double> (p.reverbMix);
    const auto delayMix = static_cast<double> (p.delayMix);
    return level * std::sqrt ((1.0 - reverbMix) * (1.0 - reverbMix) + 0.5 * reverbMix * reverbMix) * (1.0 - 0.5 * delayMix);
}

float levelledMasterGain (const SynthPreset& preset)
{
    const auto level = estimatedLevel (preset);
    if (level <= 0.0)
        return 0.0f;
    const auto gain = std::clamp (targetDb - 20.0 * std::log10 (level), -12.0, 12.0);
    return static_cast<float> (std::round (gain * 2.0) / 2.0);
}
}  // namespace presetgen
