#include "HostState.h"

#include "engine/PluginProcessor.h"
#include "presets/PresetFormat.h"

using pallastra::Param;

void HalvornAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("KELVIK_STATE");

    auto state = apvts.copyState();
    if (state.isValid())
    {
        // A waveform parked while the voices are rebuilt is saved as the one that comes back.
        // Read after the copy and written always: a restore that lands in between leaves the
        // copy holding the parked 0 while the parameter already reads the waveform again.
        auto stored = state.getChildWithProperty ("id", pallastra::spec (Param::baseWaveform).id);
        if (stored.isValid())
            stored.setProperty ("value", plainValueToSave (Param::baseWaveform), nullptr);

        if (auto xml = state.createXml())
            root.addChildElement (xml.release());
    }

    auto* data = root.createNewChildElement ("SPECTROGRAM_DATA");
    {
        const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
        data->setAttribute ("harmonicData", pallastra::hoststate::encodeGrid (spectrogramBuffer.spectrum));
        data->setAttribute ("noiseData", pallastra::hoststate::encodeGrid (spectrogramBuffer.noiseSpectrum));
    }

    copyXmlToBinary (root, destData);
}

void HalvornAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    using namespace pallastra::hoststate;

    const auto root = parseStateBlob (data, sizeInBytes);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("KELVIK_STATE"))
        return;

    if (auto* parameters = findChildIgnoringCase (*root, "PARAMETERS"))
    {
        sanitiseParameterValues (*parameters);

        // The restored waveform is the one to keep: a park pending from before ends here, and
        // a timer restore already under way finishes first.
        const std::lock_guard<std::mutex> lock (baseWaveformRestoreMutex);
        replaceParametersKeepingTheirWaveform (juce::ValueTree::fromXml (*parameters));
    }

    if (auto* grids = findChildIgnoringCase (*root, "SPECTROGRAM_DATA"))
    {
        const auto harmonic = decodeGrid (grids->getStringAttribute ("harmonicData"));
        const auto noise = decodeGrid (grids->getStringAttribute ("noiseData"));
        if (harmonic && noise)
        {
            const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
            spectrogramBuffer.spectrum = *harmonic;
            spectrogramBuffer.noiseSpectrum = *noise;
        }
    }

    updateAllSynthVoicesSpectrogram();
    sendChangeMessage();
}

void HalvornAudioProcessor::updateSpectrogramStateFromBuffer()
{
    // A ValueTree is a handle to shared data, so setting properties on this child changes the
    // processor's state itself. The child is not created when it is missing.
    auto mirror = apvts.state.getChildWithName ("SPECTROGRAM_STATE");
    if (! mirror.isValid())
        return;

    const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
    // The null undo manager keeps these changes out of any undo history.
    mirror.setProperty ("harmonicData", pallastra::presetformat::gridToVar (spectrogramBuffer.spectrum), nullptr);
    mirror.setProperty ("noiseData", pallastra::presetformat::gridToVar (spectrogramBuffer.noiseSpectrum), nullptr);
}
