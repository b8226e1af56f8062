#include "Level.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
PresetSound soundAtUnityGain (const SynthPreset& preset)
{
    auto unity = preset;
    unity.masterGain = 0.0f;

    // The voices draw their pan and second noise from generators seeded at random; fixed
    // seeds make the level, and so the generated files, the same on every run.
    return Audition::play (unity, [] (HalvornAudioProcessor& processor) {
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<SimpleSynthVoice*> (processor.synth.getVoice (i)))
                voice->random.setSeed (1000 + i);
    });
}

float levelledMasterGain (const PresetSound& atUnityGain)
{
    if (atUnityGain.loudness <= 0.0)
        return 0.0f;
    const auto toTarget = std::round ((targetLoudnessDb - atUnityGain.loudnessDb()) * 2.0) / 2.0;
    const auto belowCeiling = std::floor ((peakCeilingDb - atUnityGain.stereoPeakDb()) * 2.0) / 2.0;
    return std::clamp (static_cast<float> (std::min (toTarget, belowCeiling)), lowestLevellingGain, highestLevellingGain);
}
}  // namespace presetgen
