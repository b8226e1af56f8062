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

// The linear master gain of MASTER_GAIN in dB.
float masterGainFor (float masterGainDb) noexcept;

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

// What becomes of the effects' tails once they have fallen silent. The last two are kept for
// comparison: clearing without skipping, and the framework's reverb left ringing for ever.
enum class TailEnding
{
    clearAndSkip,  // quiet tails are cleared; blocks of silence skip work whose result is zeros
    clearOnly,     // quiet tails are cleared; every block does all its work
    ringForEver,
};

// Below this level at the plug-in's output a tail counts as ended (-96 dBFS).
inline constexpr float quietTailLevel = 1.5848932e-5f;
// How long the reverb's output stays below that level, with a silent input, before it is cleared.
inline constexpr double quietTailSeconds = 0.2;
// How far the room's slowest decay must have fallen before a tail is cleared at any level.
inline constexpr double tailDecayDecibels = 140.0;

// The seconds the reverb's slowest decay takes to fall by `decibels` at a room size: its
// longest comb (1640 samples at 44.1 kHz) recirculates at 0.28 x size + 0.7, and its damping
// leaves the lowest frequencies whole.
double reverbDecaySeconds (float roomSize, double decibels) noexcept;

// The delay line's quiet level below the plug-in's: what the line holds may come out of the
// reverb up to about 30 dB louder.
inline constexpr float delayLineHeadroom = 32.0f;

// How the master section knows that its tails have ended. Neither effect gets there by
// itself. The delay's recirculation decays until its feedback filter, whose products are
// flushed to zero below the smallest normal float, holds a state near 1e-38 for ever. The
// framework's reverb rounds its comb and all-pass states to multiples of about 7.45e-9 (its
// guard against denormals), so a tail holds a steady tonal floor for ever: about -107 dBFS for a
// middling room, above -90 dBFS for the largest at full mix.
// So the delay is cleared once its input has been silent, and everything written into the line
// quiet, for a whole line; the reverb once its input has been silent and its output below
// quietTailLevel for quietTailSeconds (while it is heard at all), or once its input has been
// silent for as long as its slowest decay needs to fall tailDecayDecibels.
struct TailState
{
    TailEnding ending = TailEnding::clearAndSkip;
    double sampleRate = 44100.0;
    int delayQuietRun = 0;     // samples in a row with silent input and quiet writes into the line
    bool delaySilent = true;   // the line, its filter and the remembered outputs hold zeros
    int reverbSilentRun = 0;   // samples in a row with silent input
    int reverbQuietRun = 0;    // the same, with the output below the quiet level
    bool reverbSilent = true;  // the reverb's state holds zeros
    int reverbSmoothing = 0;   // samples in which the reverb's parameter smoothing may still move
};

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
    TailState& tails;

    // Reverb, delay line (sized for the rate, delay 0.5 s) and filter at the new rate;
    // remembered outputs cleared. Allocates: never on the audio thread.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Sends the reverb parameters and the feedback cutoff only when they changed.
    void updateParametersOnChange (const MasterSettings& settings, double sampleRate, SentEffectParameters sent);

    // Delay, reverb and gain ramp over the block, in place (channel 0, and 1 when present).
    // True when the block came out exactly silent with its work skipped (clearAndSkip only).
    bool process (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept;

    // `gainAfter`: the master gain that follows, for the quiet levels. `lastSounding`: the
    // buffer's lastSoundingSample as the reverb receives it.
    void processTapeDelay (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget,
                           float gainAfter) noexcept;
    void processReverb (juce::AudioBuffer<float>& buffer, int lastSounding, float gainAfter) noexcept;
    // A ramp from the previous block's linear gain to `gain` (masterGainFor).
    void applyMasterGain (juce::AudioBuffer<float>& buffer, float gain) noexcept;

    // A block of silence through a silent delay: the glide, the modulators and the line's delay
    // move on exactly as the sample loop would move them; nothing else changes.
    void advanceSilentTapeDelay (int numSamples, float delayTarget) noexcept;

    // Clears every tail: reverb, delay line, feedback filter and remembered outputs.
    void clearTails() noexcept;

    // Jumps to a delay time without a glide.
    void snapDelay (float delayTarget) noexcept;

private:
    void setTapeModulators() noexcept;
    void setLineDelay (float samples) noexcept;
    int delayLineLength() const noexcept { return tapeDelay.getMaximumDelayInSamples() + 1; }
    void clearQuietReverbTail (juce::AudioBuffer<float>& buffer, int firstSilent, float gainAfter) noexcept;
    void markTailsCleared() noexcept;
    void clearDelayTail() noexcept;
};

// The one-pole glide of the delay time, one sample.
inline float glideDelayStep (float smoothed, float target) noexcept { return smoothed * 0.999f + target * 0.001f; }

// `steps` glide steps, stopping once the glide stands still (or alternates between two values).
float glideDelay (float smoothed, float target, int steps) noexcept;

// The index of the last sample that is not exactly 0 in any channel, or -1.
int lastSoundingSample (const juce::AudioBuffer<float>& buffer) noexcept;
}  // namespace pallastra
