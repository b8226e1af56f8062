#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace pallastra::host
{
// A hosted instance's state as the framework's VST3 host keeps it, opened up: the host's XML
// holds the component's and the controller's streams; the component's stream starts with the
// plug-in's own state blob, and the wrapper's own data follows it.
struct HostState
{
    std::unique_ptr<juce::XmlElement> host;
    std::unique_ptr<juce::XmlElement> plugin;  // the plug-in's own state, parsed
    juce::MemoryBlock wrapperTail;
};

// The instance's state as it stands.
HostState openState (juce::AudioPluginInstance& plugin);

// Hands the instance `state` with its plug-in part as it now stands.
void applyState (juce::AudioPluginInstance& plugin, HostState& state);

// Hands the instance its own host state with `componentStream` in place of the component's
// stream, as a host does when it opens a project that saved that stream.
void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentStream);
}  // namespace pallastra::host
