#pragma once

#include "presets/SynthPreset.h"

// Factory presets should sit at about the same loudness. The generator estimates the level a
// held middle C reaches from the loudest frame of the grids, as the voice weights, filters and
// saturates it, and picks the master gain that brings every preset to the same target.
namespace presetgen
{
// Estimated RMS of the voice output before the master gain and the effects, 0..1.
double estimatedLevel (const SynthPreset& preset);

// The master gain in dB (steps of 0.5 dB, within -12..12) that brings the estimate to -18 dBFS.
float levelledMasterGain (const SynthPreset& preset);
}  // namespace presetgen
