/*
 * Drives a single synth voice without the processor around it. A rig owns the grid, animation
 * position, speed and manual gains that the voice points to, and its settings go into the voice
 * through pushSettings() whenever apply() is called. Grid edits need refreshGrid() before they are
 * heard. Rendering goes straight to the voice, whose state carries over from one call to the next.
 */
#pragma once

#include "engine/BlockParameters.h"
#include "engine/PartialGains.h"
#include "engine/SimpleSynthVoice.h"

#include <cmath>
#include <memory>
#include <vector>

namespace pallastra::test
{
// The parameter values a block pushes into a voice, at their parameters' defaults.
struct VoiceSettings
{
    float attack = 0.001f, decay = 0.1f, sustain = 1.0f, release = 0.2f;
    float filterAttack = 0.01f, filterDecay = 0.1f, filterSustain = 1.0f, filterRelease = 0.2f;
    // 1 selects the band-pass and 2 the high-pass; any other value gives the low-pass.
    int filterType = 0;
    float filterCutoff = 20000.0f, filterResonance = 0.1f, filterEnvAmount = 0.0f, filterVelSensitivity = 0.5f;
    float partialDecay = 0.3f;
    float analogness = 0.1f;
    float noise = 0.0f, noiseSpectrogram = 0.5f;
    float glissando = 0.0f;
    int harmonicMode = 0, baseWaveform = 0, octaveShift = 0, performanceMode = 0, animMode = 0;
    bool animLoop = true, mono = false, monoLegato = true;
    // Tests that expect 0.85 for the lowest partial rely on this weight of 0.15.
    float partialWeight = 0.15f, stereoSpread = 1.0f;
    float lfoValue = 0.0f, lfoPitchAmount = 0.0f, lfoFilterAmount = 0.0f, lfoPartialLevelsAmount = 0.0f;
    bool useManualGains = true;
};

// Writes the settings into a voice the way the block callback pushes them.
inline void pushSettings (SimpleSynthVoice& voice, const VoiceSettings& s, double sampleRate, const std::atomic<float>* manualGains)
{
    const auto rate = static_cast<float> (sampleRate);
    voice.mono = s.mono;
    voice.monoLegato = s.monoLegato;
    voice.lfoPitch = s.lfoValue * s.lfoPitchAmount;
    voice.lfoFilter = s.lfoValue * s.lfoFilterAmount;
    voice.lfoValue = s.lfoValue;
    voice.lfoPartialLevels = s.lfoPartialLevelsAmount;
    voice.stereoSpread = s.stereoSpread;
    // Only the pointer is stored, so the array must outlive the voice, and later writes to it need
    // no new push.
    voice.manualGains = manualGains;
    voice.useManualGains = s.useManualGains;
    // A change of 0.001 or less is dropped altogether: pushing 0.1505 over 0.15 leaves the old
    // weight in place and the flag untouched.
    if (std::abs (voice.partialWeight - s.partialWeight) > 0.001f)
    {
        voice.partialWeight = s.partialWeight;
        voice.weightsDirty = true;
    }
    voice.performanceMode = s.performanceMode;
    voice.octaveShift = s.octaveShift;
    voice.animMode = s.animMode;
    voice.animLoop = s.animLoop;
    voice.glideCoefficient = pallastra::glideCoefficientFor (s.glissando, rate);
    voice.fixedPitchCoefficient = pallastra::fixedPitchCoefficientFor (rate);
    // The mode decides which harmonics are silenced, so a change has to rebuild the weights as
    // well.
    if (voice.harmonicMode != s.harmonicMode)
    {
        voice.harmonicMode = s.harmonicMode;
        voice.weightsDirty = true;
    }
    voice.ampEnvelope.setParameters ({ s.attack, s.decay, s.sustain, s.release });
    voice.ampEnvelope.setSampleRate (sampleRate);
    voice.filterEnvelope.setParameters ({ s.filterAttack, s.filterDecay, s.filterSustain, s.filterRelease });
    voice.filterEnvelope.setSampleRate (sampleRate);
    using Type = pallastra::TptFilter::Type;
    voice.voiceFilter.setType (s.filterType == 1 ? Type::bandpass : s.filterType == 2 ? Type::highpass : Type::lowpass);
    voice.filterCutoff = s.filterCutoff;
    voice.filterResonance = s.filterResonance;
    voice.filterEnvAmount = s.filterEnvAmount;
    voice.filterVelSensitivity = s.filterVelSensitivity;
    voice.partialDecayCoefficient = pallastra::partialDecayCoefficientFor (s.partialDecay, rate);
    voice.analogness = s.analogness;
    // The full setting of 1.0 reaches the voice as 0.25.
    voice.noiseLevel = s.noise * 0.25f;
    voice.noiseSpectrogramLevel = s.noiseSpectrogram;
    voice.baseWaveform = s.baseWaveform;
}

// One voice with its own grid, shared animation position and speed, as the processor holds them.
template <typename Voice>
struct VoiceRig
{
    explicit VoiceRig (double rate = 48000.0) : sampleRate (rate)
    {
        // 0.5 is the neutral gain: it neither scales a cell down nor raises it.
        fillGains (manualGains, 0.5f);
        voice = std::make_unique<Voice> (&grid, &position, &speed);
        voice->setCurrentPlaybackSampleRate (sampleRate);
        // A fixed seed makes the random draws repeat, so two rigs given the same steps can be
        // compared sample by sample.
        voice->random.setSeed (20240601);
        apply();
    }

    // Must be called after changing settings or the sample rate; until then the voice keeps the
    // earlier values.
    void apply() { pushSettings (*voice, settings, sampleRate, manualGains.data()); }

    // Needed after cells are written directly, because the voice plays from its own copy of the
    // grid.
    void refreshGrid()
    {
        voice->updateSpectrogramCopy();
        voice->updateSpectrogramCopy();
    }

    void fillGrid (float partial, float noiseValue)
    {
        grid.spectrum.fill (partial);
        grid.noiseSpectrum.fill (noiseValue);
        refreshGrid();
    }

    // 8192 is the centre of the 14-bit pitch wheel, so the note starts unbent.
    void noteOn (int note, float velocity = 0.8f) { voice->startNote (note, velocity, sound.get(), 8192); }

    // Renders into a fresh buffer; the shared position moves as the block callback moves it.
    juce::AudioBuffer<float> render (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        // A new buffer's contents are undefined and a synth voice adds to what is there, so it has
        // to start from zeros.
        buffer.clear();
        voice->renderNextBlock (buffer, 0, numSamples);
        return buffer;
    }

    double sampleRate;
    SpectrogramBuffer grid;
    std::atomic<float> position { 0.0f };
    // In frames per sample: at 0.05 a voice with its own position moves 5 frames in 100 samples.
    float speed = 0.001f;
    PartialGains manualGains {};
    VoiceSettings settings;
    SimpleSynthSound::Ptr sound { new SimpleSynthSound() };
    // Declared last and so destroyed first, while the grid, position, speed and gains it points to
    // still exist.
    std::unique_ptr<Voice> voice;
};

// Returns a copy that owns its samples, so it may be given the temporary buffer from render() and
// the result outlives it.
inline std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
}
}  // namespace pallastra::test
