#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pallastra::host
{
// A plug-in state ready to hand over: the component's stream a host restores, and the two
// grids the plug-in holds once it has taken it.
struct CheckedState
{
    juce::MemoryBlock componentStream;
    Grid spectrum {}, noiseSpectrum {};
};

// A saved state, checked with the plug-in's own state reader before it is handed over: the
// plug-in's state as a host keeps it for the plug-in (its own blob, as a DAW's project holds
// it), or the whole host state of an instance as the framework's VST3 host saves it. False with
// a message when the file is not a state of this plug-in, or is damaged.
bool readStateFile (const juce::File& file, CheckedState& state, juce::String& error);

// The plug-in's own state blob, checked the same way.
bool checkPluginState (const juce::MemoryBlock& blob, CheckedState& state, juce::String& error);

// Hands the state over as a host restoring a project does and reads the plug-in's state back:
// false when the plug-in does not hold the state's grids afterwards.
bool restoreState (juce::AudioPluginInstance& plugin, const CheckedState& state, juce::String& error);
}  // namespace pallastra::host
