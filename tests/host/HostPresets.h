#pragma once

#include "presets/SynthPreset.h"

#include <juce_core/juce_core.h>

// Presets as a host can play them. A host reaches the plug-in only through the bundle's
// parameters and state, so a preset is read with the plug-in's own reader (compiled into the
// host, as are the factory presets' resources) and handed over inside the plug-in's state.
namespace pallastra::host
{
// A factory preset by its name in the menu, or a preset file. False with a message when the
// name matches no preset (the message lists the close ones) or the file does not read.
bool findPreset (const juce::String& nameOrFile, SynthPreset& preset, juce::String& error);

// What of a preset a host cannot hand over: the plug-in's state has no manual partial gains,
// so a preset whose gains are not neutral plays with neutral ones. Empty when nothing is lost.
juce::String whatTheStateCannotCarry (const SynthPreset& preset);

// The plug-in's own state (as it saves it) with the preset's parameters and both grids in
// place of its own: what the plug-in holds after loading the preset, as far as its state goes.
void putPresetIntoState (const SynthPreset& preset, juce::XmlElement& pluginState);
}  // namespace pallastra::host
