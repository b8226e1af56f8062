#include "engine/PluginProcessor.h"

std::vector<SynthPreset> HalvornAudioProcessor::buildFactoryPresets()
{
    std::vector<SynthPreset> presets;
    SynthPreset blank;
    blank.name = "Blank Preset";
    blank.category = "File";
    presets.push_back (blank);
    return presets;
}

void HalvornAudioProcessor::scanForUserPresets()
{
    userPresets.clear();
}
