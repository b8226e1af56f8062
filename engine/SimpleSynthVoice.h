#pragma once

#include "SimpleSynthSound.h"
#include "SpectrogramBuffer.h"
#include "TptFilter.h"
#include "VoiceTables.h"
#include "voice/LevelPaths.h"
#include "voice/VoiceKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace pallastra::voice
{
class BlockRenderer;
}

// One voice of the instrument: 32 partial sines and a two-share noise source that follow the
// current animation frame of the voice's own copy of the grids, an optional base waveform, two
// envelopes, a filter, glide, analog drift and stereo placement.
//
// The processor pushes parameter values into the public members below before the synthesiser
// renders (the block callback), right after construction (voice rebuild, preset load) and from
// prepare. The render never reads the shared grid: updateSpectrogramCopy hands it a fresh copy.
class SimpleSynthVoice : public juce::SynthesiserVoice
{
public:
    SimpleSynthVoice (SpectrogramBuffer* buffer, std::atomic<float>* sharedAnimationPosition, float* sharedAnimationSpeed);
    ~SimpleSynthVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;

    // With tail-off: both envelopes release. Without: a snapshot of the sounding partials fades
    // out over crossfadeLength samples while the note keeps running, because the synthesiser
    // follows this stop with the next note's startNote on this voice (a steal, or the block
    // callback's mono steal). An all-notes-off, which starts no note, uses endNoteWithCrossfade.
    void stopNote (float velocity, bool allowTailOff) override;

    bool isVoiceActive() const override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // The answer to an all-notes-off without tail-off: the sounding note fades out through the
    // 1 ms snapshot crossfade, the envelopes go idle and the voice is free at once.
    void endNoteWithCrossfade();

    // Ends every note of the synthesiser this way (other kinds of voice get the framework's
    // stop without tail-off). Call it where an all-notes-off without tail-off is meant.
    static void endAllNotesWithCrossfade (juce::Synthesiser& synth);

    // Copies both shared grids into a copy the render is not reading and hands it over; the next
    // block takes it. Never on the audio thread. Concurrent callers are served one at a time.
    void updateSpectrogramCopy();

    // The copies the next block will play (for inspection; not while a block renders).
    const pallastra::Grid& currentSpectrumCopy() const noexcept;
    const pallastra::Grid& currentNoiseCopy() const noexcept;

    //==============================================================================
    // Grid copies and fades
    int harmonicMode = 0;
    bool weightsDirty = false;
    // The copy the render reads; the hand-over swaps it at the start of a block (see copyHandOver).
    std::atomic<int> copyIndex { 0 };
    // Three copies, so that a refresh never writes the copy a block is reading.
    std::array<pallastra::Grid, 3> spectrumCopies {};
    std::array<pallastra::Grid, 3> noiseCopies {};
    std::atomic<bool> killing { false };
    float killGain = 1.0f;
    float killStep = 1.0f / (0.06f * 44100.0f);
    float killLevel = 0.0f;
    int crossfadeLength = 44;
    int crossfadeRemaining = 0;
    float crossfadeLevel = 0.0f;
    std::array<double, pallastra::numPartials> crossfadePhases {};
    double crossfadePhaseIncrement = 0.0;
    pallastra::PartialArray crossfadeAmplitudes {};
    pallastra::PartialArray crossfadeRatios {};
    std::array<bool, pallastra::numPartials> crossfadeActive {};
    double basePhase = 0.0;
    double crossfadeBasePhase = 0.0;
    int crossfadeBaseWaveform = 0;
    float currentAmplitude = 0.0f;

    // Pitch, modes and animation
    int octaveShift = 0;
    int performanceMode = 0;
    int baseWaveform = 0;
    float stretchFactor = 1.0f;
    int animMode = 0;
    bool animLoop = true;
    float voiceAnimationPosition = 0.0f;
    bool mono = false;
    bool monoLegato = true;

    // Envelopes and filter
    juce::ADSR ampEnvelope;
    juce::ADSR filterEnvelope;
    pallastra::TptFilter voiceFilter;
    float filterCutoff = 20000.0f;
    float filterResonance = 1.0f;
    float filterEnvAmount = 0.0f;
    float filterVelSensitivity = 0.0f;
    float velocity = 0.0f;
    float smoothedCutoff = 20000.0f;
    float velocityGain = 0.0f;
    float panTarget = 0.5f;
    float smoothedPan = 0.5f;

    // Drift and modulation
    std::array<float, 2> driftPhases {};
    float driftRandom = 0.0f;
    uint32_t driftRandomState = 12345;
    pallastra::PartialArray partialLfoLevels {};
    float lfoPitch = 0.0f;
    float lfoFilter = 0.0f;
    float lfoValue = 0.0f;
    float lfoPartialLevels = 0.0f;
    float noiseSpectrogramLevel = 1.0f;
    SpectrogramBuffer* spectrogramBuffer = nullptr;
    std::atomic<float>* animationPosition = nullptr;
    float* animationSpeed = nullptr;
    float partialWeight = 0.15f;
    float stereoSpread = 1.0f;
    const std::atomic<float>* manualGains = nullptr;  // the processor's 32 gains
    bool useManualGains = false;
    float analogness = 0.0f;
    float noiseLevel = 0.0f;

    // Partials and noise state
    pallastra::PartialArray partialLevels {};
    pallastra::PartialArray noiseLevels {};
    uint32_t noiseRandomState = 12345;
    pallastra::TptFilter noiseLowPass;
    pallastra::TptFilter noiseHighPass;
    pallastra::PartialArray partialRatios {};
    pallastra::PartialArray stretchExponents {};
    double currentFrequency = 440.0;
    double targetFrequency = 440.0;
    float glideCoefficient = 0.0f;
    int pitchWheel = 8192;
    double fixedPitchFrequency = 261.63;
    float fixedPitchCoefficient = 0.0f;
    int samplesSinceNoteOn = 0;
    int glideDelaySamples = 2205;
    pallastra::PartialArray partialWeights {};
    std::array<double, pallastra::numPartials> partialPhases {};
    std::array<float, 2> panGains { 0.707f, 0.707f };
    float partialDecayCoefficient = 0.0f;
    bool noteHeld = false;

    // The voice's own random draws (the note-start pan and the second white noise), seeded
    // randomly at construction. Two voices seeded alike draw alike.
    juce::Random random;

protected:
    // Swaps in a copy handed over since the last block, if any; returns the copy to read.
    // Audio thread, once at the start of each block.
    int takeLatestCopy() noexcept;

private:
    friend class pallastra::voice::BlockRenderer;

    void takeCrossfadeSnapshot();
    void quickFadeReachedZero();
    void prepareNoiseForms() noexcept;

    // Copy hand-over between the writers and the render: a writer fills writeCopy, then
    // publishes it in publishedCopy with freshCopy set; the render swaps its copyIndex with a
    // fresh published copy at the start of a block. No slot is ever written while read.
    static constexpr int freshCopy = 4;
    static constexpr int copySlotMask = 3;
    std::atomic<int> publishedCopy { 1 };
    int writeCopy = 2;
    std::mutex copyWriterMutex;

    // The signals this voice shares with the other voices playing the same grid.
    pallastra::voice::SharedSignals* shared = nullptr;

    // What the render derives from members that rarely change, kept until they do.
    struct PartialTableCache
    {
        pallastra::PartialTable table;
        int harmonicMode = -1;
        float stretchFactor = 0.0f;
        pallastra::PartialArray ratios {};
        bool valid = false;
    };
    PartialTableCache tableCache;
    pallastra::voice::LevelPace idlePace;

    // What a whole idle block left unchanged (the levels, and the pan gains of that pan),
    // with the targets and decay they stood under: while all of these hold, the next idle
    // block leaves them as they are without working them out again.
    struct RestingIdle
    {
        bool valid = false;
        float decay = -1.0f, pan = -1.0f;
        pallastra::PartialArray partialTargets {}, noiseTargets {}, partialLevels {}, noiseLevels {};
    };
    RestingIdle restingIdle;

    // Levels that have settled under targets that have not moved since stay where they are:
    // the render keeps what it derived from them instead of deriving it again each chunk.
    struct SettledLevels
    {
        bool valid = false;
        float decay = -1.0f;
        pallastra::PartialArray targets {}, levels {};
        pallastra::PartialArray settle {};  // partials: where each level settles
        float lowShare = 0.0f, highShare = 0.0f;  // noise: the two shares they give
    };
    SettledLevels settledPartials, settledNoise;

    // The pitch factor of the LFO and the wheel, and the fixed pitch, for the values they came from.
    struct PitchCache
    {
        float lfoPitch = -1.0f;
        int wheel = -1, mode = -1, octaveShift = 0;
        double ratio = 1.0, fixedFrequency = 0.0;
    };
    PitchCache pitchCache;

    // The noise filters stepped eight samples at a time (fixed once the rate is known), and
    // the voice filter's block form for the coefficients it was last computed for.
    pallastra::voice::FilterBlockForm noiseLowForm {}, noiseHighForm {}, voiceFilterForm {};
    std::array<float, 3> voiceFilterFormKey { -1.0f, -1.0f, -1.0f };
    pallastra::TptFilter::Type voiceFilterFormType = pallastra::TptFilter::Type::lowpass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSynthVoice)
};
