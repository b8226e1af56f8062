/*
 * Takes the plug-in's saved state apart and puts it back together. The host's XML holds the
 * component stream as base64 text; that stream holds the plug-in's own XML in binary form,
 * followed by a tail that is kept byte for byte. openState unpacks these layers, the caller edits
 * the plug-in XML, and applyState packs them again in the same order.
 */
#include "PluginState.h"

namespace pallastra::host
{
namespace
{
void replaceComponentStream (juce::XmlElement& host, const juce::MemoryBlock& stream)
{
    auto* component = host.getChildByName ("IComponent");
    if (component == nullptr)
        component = host.createNewChildElement ("IComponent");
    // Without this the new text would be added after the old, and the two would be read back as
    // one string.
    component->deleteAllTextElements();
    component->addTextElement (stream.toBase64Encoding());
}

void handOver (juce::AudioPluginInstance& plugin, const juce::XmlElement& host)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (host, blob);
    plugin.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}
}  // namespace

// Either part may come back null: host when the blob does not parse, plugin when the component is
// absent or cannot be read.
HostState openState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock blob;
    plugin.getStateInformation (blob);
    HostState state;
    state.host = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    if (state.host == nullptr)
        return state;
    if (auto* component = state.host->getChildByName ("IComponent"))
    {
        juce::MemoryBlock stream;
        if (stream.fromBase64Encoding (component->getAllSubText()) && stream.getSize() > 8)
        {
            state.plugin = juce::AudioProcessor::getXmlFromBinary (stream.getData(), static_cast<int> (stream.getSize()));
            // The binary form is an 8-byte header with the text length in its second half, the
            // text, and a closing zero. A length of 1000 puts the tail at byte 1009.
            const auto used = 8 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (stream.getData()) + 4)) + 1;
            if (used < stream.getSize())
                state.wrapperTail.append (static_cast<const char*> (stream.getData()) + used, stream.getSize() - used);
        }
    }
    return state;
}

// Needs both host and plugin to be non-null, as neither is checked here.
void applyState (juce::AudioPluginInstance& plugin, HostState& state)
{
    juce::MemoryBlock stream;
    juce::AudioProcessor::copyXmlToBinary (*state.plugin, stream);
    stream.append (state.wrapperTail.getData(), state.wrapperTail.getSize());
    replaceComponentStream (*state.host, stream);
    handOver (plugin, *state.host);
}

void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentStream)
{
    // Starts from the instance's current state so that everything but the component stream stays
    // as it is.
    auto own = openState (plugin);
    if (own.host == nullptr)
        own.host = std::make_unique<juce::XmlElement> ("VST3PluginState");
    replaceComponentStream (*own.host, componentStream);
    handOver (plugin, *own.host);
}
}  // namespace pallastra::host
