#pragma once

#include <juce_core/juce_core.h>

namespace pallastra::host
{
// Renders the bundle to a WAV file; see the usage text for the arguments.
int runRenderer (const juce::StringArray& args);
}
