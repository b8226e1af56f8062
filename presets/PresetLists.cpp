#include "engine/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLists.h"
#include "presets/SharedPresets.h"

#include <algorithm>

std::vector<SynthPreset> HalvornAudioProcessor::buildFactoryPresets()
{
    // Plain auto makes a copy, so the blank preset is added to this list and not to the shared
    // one.
    auto presets = pallastra::presetlists::embeddedPresets();
    presets.push_back (pallastra::presetlists::blankPreset());
    return presets;
}

void HalvornAudioProcessor::scanForUserPresets()
{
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

    // The old list is kept until the new one is complete, so files that did not change since
    // the last scan are not read again.
    pallastra::SharedPresetList presets;
    presets.reserve (candidates.size());
    for (const auto& candidate : candidates)
        if (auto record = pallastra::presetlists::readUserPreset (candidate.file))
            presets.push_back (std::move (record));
    userPresets = std::move (presets);
}
