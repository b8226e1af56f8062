#include "Level.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
namespace
{
// The voices draw their pan and second noise from generators seeded at random; fixed seeds
// make the level, and so the generated files, the same on every run.
void seedVoices (HalvornAudioProcessor& processor)
{
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SimpleSynthVoice*> (processor.synth.getVoice (i)))
            voice->random.setSeed (1000 + i);
}
}  // namespace

PresetLevels levelsOf (const SynthPreset& preset)
{
    auto centred = preset;
    centred.stereoSpread = 0.0f;
    return { Audition::play (preset, Performance::middleC (preset), seedVoices),
             Audition::play (centred, Performance::chord (preset), seedVoices) };
}

PresetLevels levelsAtUnityGain (const SynthPreset& preset)
{
    auto unity = preset;
    unity.masterGain = 0.0f;
    return levelsOf (unity);
}

float levelledMasterGain (const PresetLevels& atUnityGain)
{
    if (atUnityGain.note.loudness <= 0.0)
        return 0.0f;
    const auto steps = [] (double db) { return db / levellingStepDb; };
    const auto toTarget = std::round (steps (targetLoudnessDb - atUnityGain.note.loudnessDb())) * levellingStepDb;
    const auto loudestPeakDb = std::max (atUnityGain.note.stereoPeakDb(), atUnityGain.chord.stereoPeakDb());
    const auto belowCeiling = std::floor (steps (peakCeilingDb - loudestPeakDb)) * levellingStepDb;
    return std::clamp (static_cast<float> (std::min (toTarget, belowCeiling)), lowestLevellingGain, highestLevellingGain);
}
}  // namespace presetgen
