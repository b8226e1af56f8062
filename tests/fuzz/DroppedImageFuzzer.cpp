// A file dropped on the canvas as a picture is outside input: whatever its bytes, the guarded
// loader either refuses it or decodes a picture of a sane size, and the grid it gives holds
// values from 0 to 1. No crash, hang or allocation beyond the limits.
#include "editor/DroppedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: the framework's shutdown lists are gone by the time statics are.
    static const auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);

    juce::MemoryInputStream in (data, size, false);
    const auto picture = pallastra::droppedimage::load (in);
    if (! picture.isValid())
        return 0;

    if (picture.getWidth() > pallastra::droppedimage::maxSide || picture.getHeight() > pallastra::droppedimage::maxSide)
        __builtin_trap();
    for (const auto cell : pallastra::droppedimage::toPartialGrid (picture))
        if (! (cell >= 0.0f && cell <= 1.0f))
            __builtin_trap();
    return 0;
}
