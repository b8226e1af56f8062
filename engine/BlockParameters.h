#pragma once

#include "Lfo.h"
#include "MasterEffects.h"
#include "Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace pallastra
{
// The voice and effect parameters one block acts on, read once near its start through the
// cached references. Integer and choice values are truncated, booleans are on when not 0.
struct BlockParameters
{
    float animSpeed = 0.0f;
    int harmonicMode = 0;
    juce::ADSR::Parameters ampEnvelope;  // the release is the effective one (sustain pedal)
    int baseWaveform = 0;
    float partialDecay = 0.0f;
    float analogness = 0.0f;
    float noise = 0.0f;
    float noiseSpectrogram = 0.0f;
    bool mono = false;
    int voiceCount = 0;
    float glissando = 0.0f;
    float partialWeight = 0.0f;
    float stereoSpread = 0.0f;
    int octaveShift = 0;
    int performanceMode = 0;
    bool animLoop = true;
    bool monoLegato = true;
    MasterSettings master;
    juce::ADSR::Parameters filterEnvelope;
    int filterType = 0;
    float filterCutoff = 0.0f;
    float filterResonance = 0.0f;
    float filterEnvAmount = 0.0f;
    float filterVelSensitivity = 0.0f;
    UserLfoSettings lfo;

    // Read after the performance-mode stage.
    int animMode = 0;
    int noiseMode = 0;
};

// Everything but animMode and noiseMode. While the pedal is down the release is `pedalRelease`.
BlockParameters readBlockParameters (const ParameterRefs& params, bool sustainPedalDown, float pedalRelease) noexcept;

// Which groups of the push table go to the voices in this block.
struct VoiceChanges
{
    bool ampEnvelope = false;
    bool filter = false;
    bool noise = false;
    bool animation = false;
    bool glissando = false;
    bool partialDecay = false;
    bool analogness = false;
    bool harmonicMode = false;
    bool performanceMode = false;
    bool octaveShift = false;
    bool baseWaveform = false;
};

inline bool sameEnvelope (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}

// The per-sample factors of the push table, in single precision at the given rate.
float glideCoefficientFor (float glissando, float sampleRate) noexcept;
float fixedPitchCoefficientFor (float sampleRate) noexcept;
float partialDecayCoefficientFor (float partialDecay, float sampleRate) noexcept;
}  // namespace pallastra
