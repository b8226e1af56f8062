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
}  // namespace
