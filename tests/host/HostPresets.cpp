/*
 * Finds a preset by file or factory name and writes it into the plug-in's state XML. findPreset
 * tries the file system first, then the embedded presets, and on a miss builds a message from the
 * names nearest by edit distance. putPresetIntoState then edits the XML in place, so whatever it
 * does not set stays as the plug-in saved it.
 */
#include "HostPresets.h"

#include "presets/HostState.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLists.h"

#include <algorithm>

namespace pallastra::host
{
namespace
{
// The edit distance between two names, letter case aside.
int distanceBetween (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    // Two rows of the edit-distance table are enough, as each cell needs only its left, upper and
    // upper-left neighbours. The extra column stands for the empty prefix, so back() is valid even
    // for an empty name. "Pad" against "Pda" gives 2.
    std::vector<int> previous (static_cast<size_t> (y.length()) + 1), current (previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int> (j);
    for (int i = 1; i <= x.length(); ++i)
    {
        current[0] = i;
        for (int j = 1; j <= y.length(); ++j)
        {
            const auto substitution = previous[static_cast<size_t> (j - 1)] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[static_cast<size_t> (j)] = std::min ({ previous[static_cast<size_t> (j)] + 1, current[static_cast<size_t> (j - 1)] + 1, substitution });
        }
        // The finished row becomes previous, which is why the result is read from there; with x
        // empty it is still the first row, whose last entry is y's length.
        std::swap (previous, current);
    }
    return previous.back();
}

// The factory presets whose names come near `name`: within a third of its letters of it, or
// holding it, or held by it, nearest first.
juce::StringArray namesNear (const juce::String& name)
{
    std::vector<std::pair<int, juce::String>> near;
    for (const auto& preset : presetlists::embeddedPresets())
    {
        const auto distance = distanceBetween (name, preset.name);
        const auto contains = preset.name.containsIgnoreCase (name) || name.containsIgnoreCase (preset.name);
        // A 12-letter name tolerates a distance of 4, a 5-letter one still 2, because the floor
        // keeps short names from needing a near-exact match. An empty name may not match by
        // containment.
        if (distance <= std::max (2, name.length() / 3) || (contains && name.isNotEmpty()))
            near.emplace_back (distance, preset.name + " (" + preset.category + ")");
    }
    // Stable, so presets at the same distance keep their embedded order, and the cut to eight
    // below is predictable.
    std::stable_sort (near.begin(), near.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray names;
    for (size_t i = 0; i < std::min<size_t> (near.size(), 8); ++i)
        names.add (near[i].second);
    return names;
}

// An exact match wins at once, even if another preset differs from it only in case. The result
// points into the embedded list and is null for an unknown or ambiguous name.
const SynthPreset* factoryPresetNamed (const juce::String& name)
{
    const auto& presets = presetlists::embeddedPresets();
    for (const auto& preset : presets)
        if (preset.name == name)
            return &preset;

    // Letter case aside, when that names one preset only.
    const SynthPreset* found = nullptr;
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (name))
        {
            if (found != nullptr)
                return nullptr;
            found = &preset;
        }
    return found;
}

bool looksLikeAFile (const juce::String& argument)
{
    return argument.containsChar ('/') || argument.endsWithIgnoreCase (".json");
}
}  // namespace

bool findPreset (const juce::String& nameOrFile, SynthPreset& preset, juce::String& error)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    // An existing file wins over a factory preset of the same name. A missing "warm.json" also
    // goes this way, so the user hears about the unreadable file instead of getting a list of
    // names.
    if (file.existsAsFile() || looksLikeAFile (nameOrFile))
    {
        if (! presetformat::readPresetFile (file, preset))
        {
            error = file.existsAsFile() ? file.getFullPathName() + " is not a preset file"
                                        : "cannot read " + file.getFullPathName();
            return false;
        }
        return true;
    }

    if (const auto* found = factoryPresetNamed (nameOrFile))
    {
        preset = *found;
        return true;
    }

    error = "no factory preset is named \"" + nameOrFile + "\"";
    const auto near = namesNear (nameOrFile);
    error << (near.isEmpty() ? juce::String ("; --list-presets lists them") : "; close names:\n  " + near.joinIntoString ("\n  "));
    return false;
}

juce::String whatTheStateCannotCarry (const SynthPreset& preset)
{
    if (preset.manualPartialGains == neutralPartialGains())
        return {};
    return "the preset's manual partial gains are not part of the plug-in's state, which is all a host can hand it: "
           "it plays with every partial gain neutral";
}

void putPresetIntoState (const SynthPreset& preset, juce::XmlElement& pluginState)
{
    auto* parameters = pluginState.getChildByName ("PARAMETERS");
    if (parameters == nullptr)
        parameters = pluginState.createNewChildElement ("PARAMETERS");

    preset.forEachParameter ([parameters] (Param p, const auto& field) {
        const juce::String id (spec (p).id);
        auto* param = parameters->getChildByAttribute ("id", id);
        if (param == nullptr)
        {
            param = parameters->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
        }
        // Every kind of field is stored as a number, rounded to float first, so a switch that is
        // on becomes 1.
        param->setAttribute ("value", static_cast<double> (static_cast<float> (field)));
    });

    auto* grids = pluginState.getChildByName ("SPECTROGRAM_DATA");
    if (grids == nullptr)
        grids = pluginState.createNewChildElement ("SPECTROGRAM_DATA");
    grids->setAttribute ("harmonicData", hoststate::encodeGrid (preset.spectrum));
    grids->setAttribute ("noiseData", hoststate::encodeGrid (preset.noiseSpectrum));
}
}  // namespace pallastra::host
