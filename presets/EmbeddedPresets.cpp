#include "presets/PresetFormat.h"
#include "presets/PresetLists.h"

#if __has_include("BinaryData.h")
 #include "BinaryData.h"
 #define PALLASTRA_HAS_RESOURCES 1
#else
 #define PALLASTRA_HAS_RESOURCES 0
#endif

#include <algorithm>
#include <cstring>

// The factory presets embedded in the plug-in. They touch no processor, so a host that links
// the same resources can list and read them too.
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
