#pragma once

#include <juce_core/juce_core.h>

namespace pallastra::test
{
// A folder name under the temporary directory that no other test process can pick as well:
// CTest runs tests in parallel, and a "next free name" is free for all of them at once.
inline juce::File uniqueTempFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString());
}
}  // namespace pallastra::test
