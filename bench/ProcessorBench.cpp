#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

// What a host pays to open a project with many instances.
static void BM_ProcessorConstructAndDestroy (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<HalvornAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (BM_ProcessorConstructAndDestroy)->Unit (benchmark::kMillisecond);
