// A host state blob from outside (a damaged project, another product's state) through
// setStateInformation: no crash, hang or leak, and the parameters and grids stay finite.
#include "engine/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    HalvornAudioProcessor processor;
};

Harness& harness()
{
    static Harness h;
    return h;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = harness().processor;
    processor.setStateInformation (data, static_cast<int> (size));

    for (int i = 0; i < pallastra::numParameters; ++i)
        if (! std::isfinite (processor.params.raw (static_cast<pallastra::Param> (i))))
            __builtin_trap();
    for (const auto* grid : { &processor.spectrogramBuffer.spectrum, &processor.spectrogramBuffer.noiseSpectrum })
        for (const auto cell : *grid)
            if (! std::isfinite (cell))
                __builtin_trap();
    return 0;
}
