// Preset text from outside (a user file, a pack entry) through the guarded reader and
// populatePresetFromVar: no crash, hang or leak, and nothing that is not finite gets through.
#include "presets/PresetFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SynthPreset preset;
    if (! pallastra::presetformat::readPresetData (data, size, preset))
        return 0;

    for (const auto* grid : { &preset.spectrum, &preset.noiseSpectrum })
        for (const auto cell : *grid)
            if (! std::isfinite (cell))
                __builtin_trap();
    for (const auto gain : preset.manualPartialGains)
        if (! std::isfinite (gain))
            __builtin_trap();
    preset.forEachParameter ([] (pallastra::Param, const auto& field) {
        if (! std::isfinite (static_cast<float> (field)))
            __builtin_trap();
    });
    (void) preset.name.toStdString();
    return 0;
}
