#pragma once

#include "presets/SynthPreset.h"

#include <vector>

namespace pallastra::presetlists
{
// Every embedded preset resource (names ending in "_json") in resource-table order, parsed
// anew; resources that do not parse to an object are left out, and an empty category reads
// as "Factory".
std::vector<SynthPreset> readEmbeddedPresets();

// The same list, parsed once per process: a host opening a project with many instances pays
// for the parsing once, and each instance copies the records.
const std::vector<SynthPreset>& embeddedPresets();

// The built-in empty sound that ends the factory list.
SynthPreset blankPreset();
}  // namespace pallastra::presetlists
