#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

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
