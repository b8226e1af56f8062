#include "MasterEffects.h"

#include <cmath>

namespace pallastra
{
namespace
{
// Kept just below Nyquist so the feedback filter stays stable at low sample rates.
constexpr double highestCutoffShareOfRate = 0.49;

float finiteNonNegative (float value) noexcept { return std::isfinite (value) ? juce::jmax (0.0f, value) : 0.0f; }

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}
}  // namespace

int maximumDelaySamplesAt (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return shortestDelayLineSamples;
    const auto atRate = std::ceil (longestDelaySeconds * sampleRate);
    return atRate > shortestDelayLineSamples ? static_cast<int> (atRate) : shortestDelayLineSamples;
}

int delaySyncIndex (float delayTimeMs) noexcept
{
    const auto scaled = (static_cast<double> (delayTimeMs) - 1.0) * 11.99 / 1999.0;
    if (! std::isfinite (scaled))
        return 0;
    return static_cast<int> (juce::jlimit (0.0, 11.0, scaled));
}

float delayTargetSamples (float delayTimeMs, bool tempoSync, double tempo, double sampleRate) noexcept
{
    double seconds = delayTimeMs / 1000.0;
    if (tempoSync)
    {
        const auto bpm = tempoOrDefault ({ std::nullopt, tempo, false });
        seconds = delaySyncBeats[static_cast<size_t> (delaySyncIndex (delayTimeMs))] * 60.0 / bpm;
    }
    return finiteNonNegative (static_cast<float> (seconds * sampleRate));
}

float delayFeedbackCutoff (float delayFeedback, double sampleRate) noexcept
{
    const auto cutoff = 6000.0f - 3500.0f * delayFeedback / 0.95f;
    return juce::jmin (cutoff, static_cast<float> (highestCutoffShareOfRate * sampleRate));
}

juce::Reverb::Parameters reverbParametersFor (float size, float time, float mix) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = 0.9f * time;
    p.wetLevel = mix;
    p.dryLevel = 1.0f - mix;
    p.width = size;
    p.freezeMode = 0.0f;
    return p;
}

MasterSettings readMasterSettings (const ParameterRefs& params) noexcept
{
    MasterSettings s;
    s.reverbSize = params.raw (Param::reverbSize);
    s.reverbTime = params.raw (Param::reverbTime);
    s.reverbMix = params.raw (Param::reverbMix);
    s.delayTime = params.raw (Param::delayTime);
    s.delayFeedback = params.raw (Param::delayFeedback);
    s.delayMix = params.raw (Param::delayMix);
    s.delayTempoSync = params.rawBool (Param::delayTempoSync);
    s.dropoutAmount = params.raw (Param::dropoutAmt);
    s.masterGainDb = params.raw (Param::masterGain);
    return s;
}

void MasterSection::prepare (const juce::dsp::ProcessSpec& spec)
{
    reverb.prepare (spec);

    // Two lines and two filter states whatever the bus: the section runs at most two
    // channels, and a buffer wider than the prepared bus can then never index past them.
    auto stereo = spec;
    stereo.numChannels = 2;
    tapeDelay.setMaximumDelayInSamples (maximumDelaySamplesAt (spec.sampleRate));
    tapeDelay.prepare (stereo);
    setLineDelay (0.5f * static_cast<float> (spec.sampleRate));
    delayFeedbackFilter.prepare (stereo);

    lastDelayOutput.fill (0.0f);
}

void MasterSection::updateParametersOnChange (const MasterSettings& settings, double sampleRate, SentEffectParameters sent)
{
    if (settings.reverbSize != sent.reverbSize || settings.reverbTime != sent.reverbTime || settings.reverbMix != sent.reverbMix)
    {
        reverb.setParameters (reverbParametersFor (settings.reverbSize, settings.reverbTime, settings.reverbMix));
        sent.reverbSize = settings.reverbSize;
        sent.reverbTime = settings.reverbTime;
        sent.reverbMix = settings.reverbMix;
    }

    if (settings.delayFeedback != sent.delayFeedback)
    {
        delayFeedbackFilter.setCutoffFrequency (delayFeedbackCutoff (settings.delayFeedback, sampleRate));
        sent.delayFeedback = settings.delayFeedback;
    }
}

void MasterSection::process (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept
{
    processTapeDelay (buffer, settings, delayTarget);
    processReverb (buffer);
    applyMasterGain (buffer, settings.masterGainDb);
}

void MasterSection::setTapeModulators() noexcept
{
    // Wow, flutter, slow drift and dropout; set every block so nothing else can retune them.
    constexpr struct
    {
        int wave;
        float frequency;
    } modulatorSettings[] = { { LFO::sine, 0.5f }, { LFO::randomGlide, 14.5f }, { LFO::randomGlide, 2.1f }, { LFO::randomGlide, 1.2f } };

    for (size_t i = 0; i < tapeModulators.size(); ++i)
    {
        tapeModulators[i]->wave = modulatorSettings[i].wave;
        tapeModulators[i]->frequency = modulatorSettings[i].frequency;
    }
}

void MasterSection::setLineDelay (float samples) noexcept
{
    tapeDelay.setDelay (juce::jlimit (0.0f, static_cast<float> (tapeDelay.getMaximumDelayInSamples()), finiteNonNegative (samples)));
}

void MasterSection::processTapeDelay (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept
{
    setTapeModulators();

    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    if (numChannels == 0)
        return;

    const auto target = finiteNonNegative (delayTarget);
    if (! std::isfinite (smoothedDelaySamples))
        smoothedDelaySamples = target;

    auto& wow = *tapeModulators[0];
    auto& flutter = *tapeModulators[1];
    auto& drift = *tapeModulators[2];
    auto& dropout = *tapeModulators[3];
    const auto feedbackAmount = settings.delayFeedback;
    const auto mix = settings.delayMix;
    float* const channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (numChannels - 1) };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        smoothedDelaySamples = smoothedDelaySamples * 0.999f + target * 0.001f;

        const auto m0 = wow.process();
        const auto m1 = flutter.process();
        const auto m2 = drift.process();
        setLineDelay (smoothedDelaySamples * (1.0f + 0.001f * m0 + 0.004f * (0.3f * m1 + 0.7f * m2)));

        const auto firstDelayed = tapeDelay.popSample (0);
        const auto m3 = dropout.process();
        const auto half = (m3 + 1.0f) / 2.0f;
        const auto dropoutGain = 1.0f - half * half * settings.dropoutAmount;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto delayed = ch == 0 ? firstDelayed : tapeDelay.popSample (ch);
            const auto feedback = delayFeedbackFilter.processSample (ch, saturate (dropoutGain * lastDelayOutput[(size_t) ch]) * feedbackAmount);

            auto* samples = channels[ch];
            const auto dry = samples[i];
            // A non-finite sample is never stored: it would ring in the line for ever.
            const auto recirculated = feedback + dry;
            tapeDelay.pushSample (ch, std::isfinite (recirculated) ? recirculated : 0.0f);
            lastDelayOutput[(size_t) ch] = delayed;

            samples[i] = dry * (1.0f - mix) + delayed * mix;
        }
    }
}

void MasterSection::processReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    if (numChannels == 0 || buffer.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                        static_cast<size_t> (buffer.getNumSamples()));
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));

    // A non-finite input reaches the reverb's tanks at once; clear them so it cannot ring on.
    if (! allFinite (buffer, numChannels))
        reverb.reset();
}

void MasterSection::applyMasterGain (juce::AudioBuffer<float>& buffer, float masterGainDb) noexcept
{
    const auto gain = std::pow (10.0f, masterGainDb / 20.0f);
    const auto n = buffer.getNumSamples();

    if (n > 0)
    {
        const auto change = gain - previousMasterGain;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                samples[i] *= previousMasterGain + static_cast<float> (i) * change / static_cast<float> (n);
        }
    }
    previousMasterGain = gain;
}

void MasterSection::clearTails() noexcept
{
    reverb.reset();
    tapeDelay.reset();
    delayFeedbackFilter.reset();
    lastDelayOutput.fill (0.0f);
}

void MasterSection::snapDelay (float delayTarget) noexcept
{
    smoothedDelaySamples = finiteNonNegative (delayTarget);
    setLineDelay (smoothedDelaySamples);
}
}  // namespace pallastra
