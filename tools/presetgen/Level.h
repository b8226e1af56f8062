#pragma once

#include "Audition.h"

// Factory presets should sit at about the same loudness and leave room for chords. The
// generator plays each one through the plug-in's processor at a master gain of 0 dB, a held
// middle C and a held chord, and picks the master gain that brings the note's loudest 400 ms to
// the target, as far as the peak ceiling (for the note and for the chord) and the gain range
// allow.
namespace presetgen
{
inline constexpr double targetLoudnessDb = -18.0;
inline constexpr double peakCeilingDb = -1.0;
inline constexpr float lowestLevellingGain = -24.0f;
inline constexpr float highestLevellingGain = 12.0f;
inline constexpr double levellingStepDb = 0.5;

// How far a committed master gain may sit from the one the levelling picks now and still
// match its recipe (the check's allowance for small changes in the sound).
inline constexpr float levelTolerance = 1.0f;

// The two takes the levelling hears. The voices' pans are random, so each take is read by its
// stereo peak: a single note's bounds every channel whatever its pan. The chord is played with
// every voice at the centre, where its stereo peak is the peak of all its voices panned alike;
// no draw of pans took a channel above it when the library was levelled (12 draws of each
// preset).
struct PresetLevels
{
    PresetSound note;   // Performance::middleC
    PresetSound chord;  // Performance::chord, every voice at the centre
};

// How the preset sounds at its own master gain, the same on every run.
PresetLevels levelsOf (const SynthPreset& preset);

// The same at a master gain of 0 dB.
PresetLevels levelsAtUnityGain (const SynthPreset& preset);

// The master gain in dB (steps of 0.5 dB) for a preset that sounds like this at 0 dB.
float levelledMasterGain (const PresetLevels& atUnityGain);
}  // namespace presetgen
