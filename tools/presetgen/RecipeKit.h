#pragma once

#include "Draft.h"
#include "Paint.h"

// Shorthands the recipes use, so each recipe reads as a list of musical choices.
namespace presetgen
{
inline void amp (SynthPreset& p, float attack, float decay, float sustain, float release)
{
    p.attack = attack;
    p.decay = decay;
    p.sustain = sustain;
    p.release = release;
}

// type 0 low-pass, 1 band-pass, 2 high-pass; the envelope adds up to envAmount Hz.
inline void filter (SynthPreset& p, int type, float cutoff, float resonance, float envAmount = 0.0f,
                    float attack = 0.01f, float decay = 0.1f, float sustain = 1.0f, float release = 0.2f)
{
    p.filterType = type;
    p.filterCutoff = cutoff;
    p.filterResonance = resonance;
    p.filterEnvAmount = envAmount;
    p.filterAttack = attack;
    p.filterDecay = decay;
    p.filterSustain = sustain;
    p.filterRelease = release;
}

inline void reverb (SynthPreset& p, float mix, float size = 0.5f, float time = 0.3f)
{
    p.reverbMix = mix;
    p.reverbSize = size;
    p.reverbTime = time;
}

inline void delay (SynthPreset& p, float mix, float timeMs = 500.0f, float feedback = 0.5f, bool tempoSync = false)
{
    p.delayMix = mix;
    p.delayTime = timeMs;
    p.delayFeedback = feedback;
    p.delayTempoSync = tempoSync;
}

inline void dry (SynthPreset& p)
{
    reverb (p, 0.0f);
    delay (p, 0.0f);
}

// wave 0 sine, 1 triangle, 2 saw, 3 square, 4 random glide; amounts 0..1.
inline void lfo (SynthPreset& p, int wave, float speedHz, float partialLevels, float pitch = 0.0f, float filterAmount = 0.0f, float animSpeedAmount = 0.0f)
{
    p.lfoWave = wave;
    p.lfoSpeed = speedHz;
    p.lfoPartialLevelsAmt = partialLevels;
    p.lfoPitchAmt = pitch;
    p.lfoFilterAmt = filterAmount;
    p.lfoSpecSpeedAmt = animSpeedAmount;
}

// A static spectrum from a function of the harmonic number, loudest partial at 1.
inline void series (SynthPreset& p, double (*shape) (int))
{
    paintStatic (p.spectrum, [shape] (int k) { return shape (harmonic (k)); });
    normalise (p.spectrum);
}

// Seconds into a note (at 48 kHz) of the place t of the loop at an animation speed.
inline double seconds (double t, float animSpeed) { return t * pallastra::numFrames / (static_cast<double> (animSpeed) * 48000.0); }
}  // namespace presetgen
