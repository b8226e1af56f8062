#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace pallastra::host
{
// The bundle under test: $PALLASTRA_VST3_BUNDLE when set, else the one this build made.
juce::File bundleUnderTest();

// The bundle's plug-in description, as a host's scan finds it.
std::unique_ptr<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error);

// A new instance of the bundle's plug-in, created as a host creates one.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                       juce::String& error);

// Number of heap allocations made by this process so far (every thread, the bundle included).
long long allocationCount() noexcept;

// The same, counting only the calling thread's allocations (a host's other threads allocate
// while it processes).
long long allocationCountOnThisThread() noexcept;
}  // namespace pallastra::host
