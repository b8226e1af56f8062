#include "engine/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLists.h"
#include "presets/SharedPresets.h"

#if __has_include("BinaryData.h")
 #include "BinaryData.h"
 #define PALLASTRA_HAS_RESOURCES 1
#else
 #define PALLASTRA_HAS_RESOURCES 0
#endif

#include <algorithm>
#include <cstring>

namespace
{
bool isPresetResourceName (const char* name)
{
    const auto length = name != nullptr ? std::strlen (name) : 0;
    return length > 5 && std::strcmp (name + length - 5, "_json") == 0;
}
}  // namespace

namespace pallastra::presetlists
{
std::vector<SynthPreset> readEmbeddedPresets()
{
    std::vector<SynthPreset> list;
#if PALLASTRA_HAS_RESOURCES
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resourceName = BinaryData::namedResourceList[i];
        if (! isPresetResourceName (resourceName))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        if (data == nullptr || size <= 0)
            continue;

        // A resource's text ends at its size or at a zero byte.
        const auto length = static_cast<size_t> (std::find (data, data + size, '\0') - data);
        SynthPreset preset;
        if (! presetformat::readPresetData (data, length, preset))
            continue;
        if (preset.category.isEmpty())
            preset.category = "Factory";
        list.push_back (std::move (preset));
    }
#endif
    return list;
}

const std::vector<SynthPreset>& embeddedPresets()
{
    static const auto presets = readEmbeddedPresets();
    return presets;
}

SynthPreset blankPreset()
{
    SynthPreset preset;
    preset.name = "Blank Preset";
    preset.category = "File";
    return preset;
}
}  // namespace pallastra::presetlists

std::vector<SynthPreset> HalvornAudioProcessor::buildFactoryPresets()
{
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
