#include "engine/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLists.h"

#include <algorithm>

std::vector<SynthPreset> HalvornAudioProcessor::buildFactoryPresets()
{
    auto presets = pallastra::presetlists::embeddedPresets();
    presets.push_back (pallastra::presetlists::blankPreset());
    return presets;
}

void HalvornAudioProcessor::scanForUserPresets()
{
    userPresets.clear();

    struct Candidate
    {
        juce::File file;
        juce::int64 modified;
    };

    std::vector<Candidate> candidates;
    for (const auto& file : userPresetFolder.findChildFiles (juce::File::findFiles, false, "*.json"))
        candidates.push_back ({ file, file.getLastModificationTime().toMilliseconds() });

    // Oldest first; files saved within the same millisecond keep a fixed order by name.
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) {
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return a.file.getFileName().compare (b.file.getFileName()) < 0;
    });

    for (const auto& candidate : candidates)
    {
        SynthPreset preset;
        if (! pallastra::presetformat::readPresetFile (candidate.file, preset))
            continue;
        if (preset.category.isEmpty())
            preset.category = "User";
        userPresets.push_back (std::move (preset));
    }
}
