/*
 * Checks a state before a plug-in is given it, and checks afterwards that it arrived. A file is
 * first unwrapped to the component's stream if it is a host's state; the stream is then parsed and
 * either refused with a reason or recorded in a CheckedState together with its two decoded grids.
 * Restoring hands that stream over and reads the grids back out of the plug-in, so the
 * CheckedState has to have passed the check first.
 */
#include "StateFiles.h"

#include "PluginState.h"

#include "presets/HostState.h"

namespace pallastra::host
{
namespace
{
// A host state holds the component's stream in the memory-block text encoding; its announced
// size is decoded only when the text can hold that many bytes.
bool decodeStream (const juce::String& text, juce::MemoryBlock& stream)
{
    // Each character carries 6 bits. Four of them allow 4 * 6 / 8 + 1 = 4 bytes, so an announced
    // size of 3 passes, while a million announced over the same four is refused before memory is
    // set aside for it.
    const auto announced = text.upToFirstOccurrenceOf (".", false, false).getLargeIntValue();
    const auto available = static_cast<juce::int64> (text.fromFirstOccurrenceOf (".", false, false).length()) * 6 / 8 + 1;
    return text.containsChar ('.') && announced > 0 && announced <= available && stream.fromBase64Encoding (text);
}

// Both grids of a plug-in state, as the plug-in reads them.
bool readGrids (const juce::XmlElement& root, Grid& spectrum, Grid& noiseSpectrum)
{
    const auto* grids = hoststate::findChildIgnoringCase (root, "SPECTROGRAM_DATA");
    if (grids == nullptr)
        return false;
    const auto harmonic = hoststate::decodeGrid (grids->getStringAttribute ("harmonicData"));
    const auto noise = hoststate::decodeGrid (grids->getStringAttribute ("noiseData"));
    if (! harmonic || ! noise)
        return false;
    // Written only once both have decoded, so a failure leaves the caller's grids as they were.
    spectrum = *harmonic;
    noiseSpectrum = *noise;
    return true;
}
}  // namespace

bool checkPluginState (const juce::MemoryBlock& blob, CheckedState& state, juce::String& error)
{
    const auto root = hoststate::parseStateBlob (blob.getData(), static_cast<int> (blob.getSize()));
    if (root == nullptr)
    {
        error = "not a state of this plug-in (no state blob the plug-in reads)";
        return false;
    }
    if (! root->getTagName().equalsIgnoreCase ("KELVIK_STATE"))
    {
        error = "not a state of this plug-in (its root element is " + root->getTagName() + ")";
        return false;
    }
    if (hoststate::findChildIgnoringCase (*root, "PARAMETERS") == nullptr)
    {
        error = "a damaged state: it holds no parameters";
        return false;
    }
    if (! readGrids (*root, state.spectrum, state.noiseSpectrum))
    {
        error = "a damaged state: its grids do not read";
        return false;
    }

    // The whole blob is kept, including wrapper data that follows the XML, since this is the
    // stream the component is handed.
    state.componentStream = blob;
    return true;
}

bool readStateFile (const juce::File& file, CheckedState& state, juce::String& error)
{
    // Larger than any state the plug-in reads, even as a host's text-encoded copy.
    constexpr juce::int64 largestStateFile = 2 * static_cast<juce::int64> (hoststate::maxXmlTextBytes);

    // The size is tested before the load, so an oversized file is not read into memory.
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || file.getSize() > largestStateFile || ! file.loadFileAsData (bytes))
    {
        error = file.existsAsFile() ? file.getFullPathName() + " is too large to be a state" : "cannot read " + file.getFullPathName();
        return false;
    }

    // The framework's host keeps the plug-in's state as its component's stream.
    if (const auto root = hoststate::parseStateBlob (bytes.getData(), static_cast<int> (bytes.getSize()));
        root != nullptr && root->hasTagName ("VST3PluginState"))
    {
        const auto* component = root->getChildByName ("IComponent");
        juce::MemoryBlock stream;
        if (component == nullptr || ! decodeStream (component->getAllSubText().trim(), stream))
        {
            error = file.getFullPathName() + ": a damaged host state: its component state does not read";
            return false;
        }
        // From here on a host's state and the plug-in's own go through the same check.
        bytes = stream;
    }

    if (! checkPluginState (bytes, state, error))
    {
        error = file.getFullPathName() + ": " + error;
        return false;
    }
    return true;
}

bool restoreState (juce::AudioPluginInstance& plugin, const CheckedState& state, juce::String& error)
{
    restoreComponentState (plugin, state.componentStream);

    // Success is judged by what the instance reports now. The grids must match exactly; parameters
    // are not compared, so true says nothing about them.
    const auto now = openState (plugin);
    Grid spectrum {}, noiseSpectrum {};
    if (now.plugin == nullptr || ! readGrids (*now.plugin, spectrum, noiseSpectrum) || spectrum != state.spectrum
        || noiseSpectrum != state.noiseSpectrum)
    {
        error = "the plug-in did not take the state: it does not hold the state's grids";
        return false;
    }
    return true;
}
}  // namespace pallastra::host
