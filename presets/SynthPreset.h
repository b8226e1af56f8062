#pragma once

#include <juce_core/juce_core.h>

// One preset in memory.
struct SynthPreset
{
    juce::String name;
    juce::String category;
};
