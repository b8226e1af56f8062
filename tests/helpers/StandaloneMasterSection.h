/*
 * Runs the master effects on a test's own buffers by owning the state that a MasterSection works
 * on. A section is built anew for each call, so whatever must last from block to block lives in
 * this struct. The constructor prepares everything, after which processBlock sends changed
 * settings and then processes the audio in place.
 */
#pragma once

#include "engine/MasterEffects.h"

namespace pallastra::test
{
// The master section's state without a processor, prepared as the processor's prepare leaves it.
struct StandaloneMasterSection
{
    // The body runs once the members declared further down are initialised, so prepare can already
    // use them.
    explicit StandaloneMasterSection (double rate = 48000.0, int blockSize = 512, int numChannels = 2) { prepare (rate, blockSize, numChannels); }

    MasterSection section()
    {
        // The braces match values by position, so this order must follow MasterSection's own.
        return { reverb,
                 tapeDelay,
                 delayFeedbackFilter,
                 lastDelayOutput,
                 smoothedDelaySamples,
                 { &tapeModulators[0], &tapeModulators[1], &tapeModulators[2], &tapeModulators[3] },
                 previousMasterGain,
                 tails };
    }

    void prepare (double rate, int blockSize, int numChannels)
    {
        // Kept because updateParameters and delayTarget compute with this rate later.
        sampleRate = rate;
        section().prepare ({ rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (numChannels) });
        for (auto& modulator : tapeModulators)
            modulator.prepare (rate);
    }

    void updateParameters (const MasterSettings& settings)
    {
        section().updateParametersOnChange (settings, sampleRate, { sentReverbSize, sentReverbTime, sentReverbMix, sentDelayFeedback });
    }

    float delayTarget (const MasterSettings& settings, double tempo = defaultTempo) const
    {
        return delayTargetSamples (settings.delayTime, settings.delayTempoSync, tempo, sampleRate);
    }

    // One block as the processor runs it: changed parameters first, then the section.
    void processBlock (juce::AudioBuffer<float>& buffer, const MasterSettings& settings)
    {
        updateParameters (settings);
        // The target uses defaultTempo, so for a synced delay at another tempo, call
        // section().process with delayTarget (settings, tempo).
        section().process (buffer, settings, delayTarget (settings));
    }

    double sampleRate = 48000.0;
    juce::dsp::Reverb reverb;
    TapeDelayLine tapeDelay { shortestDelayLineSamples };
    DelayFeedbackFilter delayFeedbackFilter;
    std::array<float, 2> lastDelayOutput {};
    float smoothedDelaySamples = 0.0f;
    std::array<LFO, 4> tapeModulators;
    float previousMasterGain = 0.0f;
    TailState tails;
    // Kept between calls to updateParameters; -1 lies outside the 0 to 1 range of JUCE's reverb
    // parameters, so it cannot pass for a size already sent.
    float sentReverbSize = -1.0f, sentReverbTime = -1.0f, sentReverbMix = -1.0f, sentDelayFeedback = -1.0f;
};
}  // namespace pallastra::test
