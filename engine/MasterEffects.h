#pragma once

#include "Lfo.h"
#include "Parameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// The master section that runs after the voices: a tape delay (glided delay time, wow and
// flutter on the read position, dropout, saturation and a low-pass in the feedback path), the
// reverb and the master gain ramp.
namespace pallastra
{
using TapeDelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
using DelayFeedbackFilter = juce::dsp::StateVariableTPTFilter<float>;

// The longest delay: 96000 samples, and at rates above 48 kHz 2 s, so that every delay time
// keeps its length at every rate. The line is sized to it when prepared.
inline constexpr int shortestDelayLineSamples = 96000;
inline constexpr double longestDelaySeconds = 2.0;
int maximumDelaySamplesAt (double sampleRate) noexcept;

// Beats (quarter notes) of the tempo-synced delay by index, shortest (1/128) to longest (1/1).
inline constexpr std::array<double, 12> delaySyncBeats { 0.03125, 0.0625, 0.125, 0.25, 0.375, 0.5,
                                                         0.75,    1.0,    1.5,   2.0,  3.0,   4.0 };

// The synced table index that a DELAY_TIME in ms selects.
int delaySyncIndex (float delayTimeMs) noexcept;

// The delay the line glides to, in samples: DELAY_TIME in ms, or a note value at the tempo
// when synced. The tempo goes through the plug-in's tempo rule first (absent or bad: 120).
float delayTargetSamples (float delayTimeMs, bool tempoSync, double tempo, double sampleRate) noexcept;

// 6 kHz at no feedback down to 2.5 kHz at 0.95, kept below Nyquist at low sample rates.
float delayFeedbackCutoff (float delayFeedback, double sampleRate) noexcept;

juce::Reverb::Parameters reverbParametersFor (float size, float time, float mix) noexcept;

// tanh through a single exponential, within 2e-7 of std::tanh: the library's float tanh goes
// through expm1 and was the largest cost of the delay loop.
inline float saturate (float x) noexcept
{
    const auto e = std::exp (2.0f * juce::jlimit (-10.0f, 10.0f, x));  // tanh(10) is 1 in floats
    return (e - 1.0f) / (e + 1.0f);
}

// The master-section parameters of one block.
struct MasterSettings
{
    float reverbSize = 0.5f;
    float reverbTime = 0.3f;
    float reverbMix = 0.2f;
    float delayTime = 500.0f;  // ms
    float delayFeedback = 0.5f;
    float delayMix = 0.3f;
    bool delayTempoSync = false;
    float dropoutAmount = 0.0f;
    float masterGainDb = 0.0f;
};

MasterSettings readMasterSettings (const ParameterRefs& params) noexcept;

// The values last sent to the reverb and the feedback filter (-1: nothing sent yet). They
// refer to the processor's change-detection copies, so a reset of those copies resends.
struct SentEffectParameters
{
    float& reverbSize;
    float& reverbTime;
    float& reverbMix;
    float& delayFeedback;
};

// The master section working on state that lives elsewhere: the processor keeps each piece
// as a member under its own name, tests and benchmarks keep a standalone set. Audio thread
// only, except prepare, reset and snapDelay, which run while no block does.
struct MasterSection
{
    juce::dsp::Reverb& reverb;
    TapeDelayLine& tapeDelay;
    DelayFeedbackFilter& delayFeedbackFilter;
    std::array<float, 2>& lastDelayOutput;
    float& smoothedDelaySamples;
    std::array<LFO*, 4> tapeModulators;
    float& previousMasterGain;

    // Reverb, delay line (sized for the rate, delay 0.5 s) and filter at the new rate;
    // remembered outputs cleared. Allocates: never on the audio thread.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Sends the reverb parameters and the feedback cutoff only when they changed.
    void updateParametersOnChange (const MasterSettings& settings, double sampleRate, SentEffectParameters sent);

    // Delay, reverb and gain ramp over the block, in place (channel 0, and 1 when present).
    void process (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept;

    void processTapeDelay (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept;
    void processReverb (juce::AudioBuffer<float>& buffer) noexcept;
    void applyMasterGain (juce::AudioBuffer<float>& buffer, float masterGainDb) noexcept;

    // Clears every tail: reverb, delay line, feedback filter and remembered outputs.
    void clearTails() noexcept;

    // Jumps to a delay time without a glide.
    void snapDelay (float delayTarget) noexcept;

private:
    void setTapeModulators() noexcept;
    void setLineDelay (float samples) noexcept;
};
}  // namespace pallastra
