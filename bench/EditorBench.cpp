#include "editor/PluginEditor.h"
#include "editor/SpectrogramComponent.h"
#include "engine/PluginProcessor.h"

#include "helpers/AudioFixtures.h"
#include "helpers/ImageFixtures.h"

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <map>

// What a user waits for when the host opens the plug-in window.
static void BM_EditorOpenAndClose (benchmark::State& state)
{
    HalvornAudioProcessor processor;
    for (auto _ : state)
    {
        auto* editor = processor.createEditorIfNeeded();
        benchmark::DoNotOptimize (editor);
        processor.editorBeingDeleted (editor);
        delete editor;
    }
}
BENCHMARK (BM_EditorOpenAndClose)->Unit (benchmark::kMillisecond);

// One full repaint of the window at a given width (skin, controls, glass and displays), in
// software; the timer's repaints are usually far smaller.
static void BM_EditorFullRepaint (benchmark::State& state)
{
    HalvornAudioProcessor processor;
    std::unique_ptr<HalvornAudioProcessorEditor> editor (dynamic_cast<HalvornAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    const auto width = static_cast<int> (state.range (0));
    editor->setSize (width, juce::roundToInt (width * 633.0 / 1126.0));
    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        // The skin is scaled once per window size, on the first paint; that is not a repaint.
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelData());
    }
    state.counters["frames_per_s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (BM_EditorFullRepaint)->Arg (1126)->Arg (2252)->Unit (benchmark::kMillisecond);

namespace
{
namespace images = pallastra::test::images;

// A photo-like picture: gradients with grain, so that the JPEG holds as much detail as a
// camera's does at high quality.
juce::Image photo (int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    juce::Random grain (7);
    for (int y = 0; y < height; ++y)
    {
        auto* p = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, p += pixels.pixelStride)
        {
            p[0] = static_cast<juce::uint8> ((x * 255 / width + grain.nextInt (24)) & 255);
            p[1] = static_cast<juce::uint8> ((y * 255 / height + grain.nextInt (24)) & 255);
            p[2] = static_cast<juce::uint8> (((x + y) / 37 + grain.nextInt (24)) & 255);
        }
    }
    return picture;
}

// A PNG of zero rows (8 bits per channel, filter 0) of the given colour type.
images::Bytes zeroPng (juce::uint32 width, juce::uint32 height, juce::uint8 colourType, int channels)
{
    const auto rows = static_cast<size_t> (height) * (1 + static_cast<size_t> (width) * static_cast<size_t> (channels));
    return images::pngFile ({ { "IHDR", images::pngImageHeader (width, height, 8, colourType) }, { "IDAT", images::zlibZeros (rows) }, { "IEND", {} } });
}

// 0: a 12 MP JPEG; 1: a 48 MP JPEG (both at quality 0.9); 2: the grey PNG of 10000 x 10000
// (about 100 KB); 3: the RGB PNG of 16000 x 6000 (about 280 KB).
const juce::File& droppedPicture (int which)
{
    static std::map<int, juce::File> files;
    static pallastra::test::ScratchFolder folder;
    auto& f = files[which];
    if (f != juce::File())
        return f;

    const char* names[] { "photo-12mp.jpg", "photo-48mp.jpg", "grey-100mp.png", "rgb-96mp.png" };
    f = folder.file (names[which]);
    if (which < 2)
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        images::write (f, which == 0 ? photo (4000, 3000) : photo (8000, 6000), jpeg);
    }
    else
    {
        images::write (f, which == 2 ? zeroPng (10000, 10000, 0, 1) : zeroPng (16000, 6000, 2, 3));
    }
    return f;
}
}  // namespace

// A picture dropped on the canvas: how long the message thread is busy with it (decoding,
// rescaling, the grid and the voices) and how much memory it takes at its peak.
static void BM_ImageDrop (benchmark::State& state)
{
    const auto& file = droppedPicture (static_cast<int> (state.range (0)));
    HalvornAudioProcessor processor;
    std::unique_ptr<HalvornAudioProcessorEditor> editor (dynamic_cast<HalvornAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    auto& canvas = *editor->spectrogramComponent;

    double longestMs = 0.0, peakGrowth = 0.0;
    bool decoded = false;
    for (auto _ : state)
    {
        {
            const std::lock_guard<std::mutex> lock (processor.spectrogramBuffer.gridMutex);
            processor.spectrogramBuffer.spectrum.fill (0.5f);
        }
        const pallastra::bench::PeakGrowth growth;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        canvas.filesDropped ({ file.getFullPathName() }, 0, 0);
        longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
        peakGrowth = std::max (peakGrowth, growth.megabytes());

        const std::lock_guard<std::mutex> lock (processor.spectrogramBuffer.gridMutex);
        decoded = processor.spectrogramBuffer.spectrum[0] != 0.5f;
    }
    state.counters["message_thread_ms"] = longestMs;
    state.counters["peak_rss_growth_mb"] = peakGrowth;
    state.counters["decoded"] = decoded ? 1.0 : 0.0;
    state.counters["file_mb"] = static_cast<double> (file.getSize()) / 1e6;
    state.SetLabel (file.getFileName().toStdString());
    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (BM_ImageDrop)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
