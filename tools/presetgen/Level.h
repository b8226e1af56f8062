#pragma once

#include "Audition.h"

// Factory presets should sit at about the same loudness. The generator plays each one through
// the plug-in's processor at a master gain of 0 dB and picks the master gain that brings its
// loudest 400 ms to the target, as far as the peak ceiling and the gain range allow. The
// voices' pans are random, so the ceiling holds the stereo peak, which bounds every pan.
namespace presetgen
{
inline constexpr double targetLoudnessDb = -18.0;
inline constexpr double peakCeilingDb = -1.0;
inline constexpr float lowestLevellingGain = -24.0f;
inline constexpr float highestLevellingGain = 12.0f;

// How far a committed master gain may sit from the one the levelling picks now and still
// match its recipe (the check's allowance for small changes in the sound).
inline constexpr float levelTolerance = 1.0f;

// How the preset sounds at a master gain of 0 dB, the same on every run.
PresetSound soundAtUnityGain (const SynthPreset& preset);

// The master gain in dB (steps of 0.5 dB) for a preset that sounds like this at 0 dB.
float levelledMasterGain (const PresetSound& atUnityGain);
}  // namespace presetgen
