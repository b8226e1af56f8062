/*
 * Saving copies the processor's live sound into a tree of JSON values, turns the tree into text
 * and hands that to a replace step that swaps a finished temporary file in for the target. Both
 * replace functions report failure by returning false, and the save passes that result on to its
 * caller.
 */
#include "PresetFormat.h"

#include "engine/PluginProcessor.h"

namespace pallastra::presetformat
{
juce::var gridToVar (const Grid& grid)
{
    // Frames form the outer array and partials the inner one, so a cell reads back as
    // [frame][partial].
    juce::Array<juce::var> frames;
    frames.ensureStorageAllocated (numFrames);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::Array<juce::var> cells;
        cells.ensureStorageAllocated (numPartials);
        for (int partial = 0; partial < numPartials; ++partial)
            cells.add (static_cast<double> (grid[static_cast<size_t> (cellIndex (frame, partial))]));
        frames.add (juce::var (cells));
    }
    return juce::var (frames);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target.isDirectory())
        return false;  // the framework's move would delete an empty folder in its way

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The block closes the stream before the move, since an open file can't be replaced on
        // every platform. On an early return the TemporaryFile destructor deletes the partial
        // file.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;
        // The stream buffers its output, so a full disk may show only in the status after this
        // flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
}  // namespace pallastra::presetformat

bool HalvornAudioProcessor::savePresetToFile (const juce::File& file, const juce::String& name, const juce::String& category)
{
    using namespace pallastra::presetformat;

    auto* object = new juce::DynamicObject();
    // The var holds the reference count that frees the object; the raw pointer is valid only while
    // root lives.
    const juce::var root (object);

    object->setProperty ("name", name);
    object->setProperty ("category", category);

    juce::Array<juce::var> gains;
    for (const auto& gain : manualPartialGains)
        gains.add (static_cast<double> (gain.load (std::memory_order_relaxed)));
    object->setProperty ("manualPartialGains", gains);
    object->setProperty ("useManualPartialGains", useManualPartialGains);

    pallastra::Grid spectrum, noiseSpectrum;
    {
        // Both grids are copied under one lock, so they belong together, and the slow conversion
        // and disk write run after its release.
        const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
        spectrum = spectrogramBuffer.spectrum;
        noiseSpectrum = spectrogramBuffer.noiseSpectrum;
    }
    object->setProperty ("spectrum", gridToVar (spectrum));
    object->setProperty ("noiseSpectrum", gridToVar (noiseSpectrum));

    for (const auto p : fileParameterOrder)
    {
        const auto value = plainValueToSave (p);
        object->setProperty (keyOf (p), isWrittenAsBoolean (p) ? juce::var (value > 0.5f) : juce::var (static_cast<double> (value)));
    }

    // Fifteen decimals keep a float such as 0.1f (written 0.100000001490116) exact when narrowed
    // back.
    return replaceFileWithText (file, juce::JSON::toString (root, false, 15));
}
