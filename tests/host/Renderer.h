#pragma once

#include <juce_core/juce_core.h>

namespace pallastra::host
{
// What `pallastra_host --help` and `pallastra_host render` print.
extern const char* const rendererUsage;

// Renders the bundle to a WAV file; see the usage text for the arguments. The exit code: 0
// done, 1 failed, 64 the arguments were wrong.
int runRenderer (const juce::StringArray& args);
}  // namespace pallastra::host
