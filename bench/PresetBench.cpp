#include "engine/PluginProcessor.h"
#include "presets/PresetLists.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Opening a project with many instances: the first instance in a process parses the embedded
// factory presets, every later one copies the parsed records. "first" times the parse plus a
// construction, "later" a construction alone; both include the destruction.
void BM_ProcessorInstantiation (benchmark::State& state)
{
    const bool first = state.range (0) == 0;
    (void) pallastra::presetlists::embeddedPresets();  // later instances find the list parsed

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (first)
            benchmark::DoNotOptimize (pallastra::presetlists::readEmbeddedPresets());
        {
            HalvornAudioProcessor processor;
            benchmark::DoNotOptimize (processor.factoryPresets.data());
        }
        state.SetIterationTime (secondsSince (start));
    }

    state.SetLabel (first ? "first instance" : "later instance");
    state.counters["factory_presets"] = static_cast<double> (HalvornAudioProcessor::buildFactoryPresets().size());
}
BENCHMARK (BM_ProcessorInstantiation)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);

// The one-time parse of the embedded factory set alone.
void BM_ParseEmbeddedFactoryPresets (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (pallastra::presetlists::readEmbeddedPresets());
}
BENCHMARK (BM_ParseEmbeddedFactoryPresets)->Unit (benchmark::kMillisecond);

// A preset load blocks the audio thread for all of its steps after the new voices are made.
// Two presets with a painted grid and 56 voices (arg 7; arg 2: 8 voices) are loaded in turn
// into a prepared processor. The iteration time is the whole load; "locked_ms" is the part
// that holds the callback lock, which a host's audio thread waits for.
void BM_PresetLoad (benchmark::State& state)
{
    HalvornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto& factory = processor.factoryPresets;
    std::array<SynthPreset, 2> presets { factory.front(), factory[factory.size() / 2] };
    for (auto& p : presets)
    {
        p.mono = false;
        p.voiceCount = static_cast<int> (state.range (0));
        p.baseWaveform = 2;  // parked, so the load takes that branch too
    }
    processor.loadPreset (presets[1]);  // the first load pays for first-time allocations

    double locked = 0.0;
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& preset = presets[next++ % presets.size()];
        const auto start = std::chrono::steady_clock::now();
        auto voices = processor.makeVoicesFor (preset);
        const auto lockFrom = std::chrono::steady_clock::now();
        processor.applyPreset (preset, std::move (voices));
        locked += secondsSince (lockFrom);
        state.SetIterationTime (secondsSince (start));
    }

    state.counters["voices"] = processor.synth.getNumVoices();
    state.counters["locked_ms"] = benchmark::Counter (locked * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_PresetLoad)->Arg (7)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond);
}  // namespace
