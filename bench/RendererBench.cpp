#include "editor/SpectrogramPicture.h"
#include "helpers/PictureReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// One pass of the spectrogram renderer thread (plan and drawing) at the canvas sizes of window
// scales 1, 2 and 4, with full and with empty grids. The renderer sleeps 30 ms between passes,
// so its share of one core is pass / (pass + 30 ms).
namespace
{
constexpr double sleepMs = 30.0;

struct Timings
{
    std::vector<double> ms;

    double median()
    {
        std::sort (ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[ms.size() / 2];
    }
    double worst() const { return ms.empty() ? 0.0 : *std::max_element (ms.begin(), ms.end()); }
};

template <typename Pass>
double timeMs (Pass&& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void BM_RendererPass (benchmark::State& state)
{
    const auto width = static_cast<int> (state.range (0));
    const auto height = static_cast<int> (state.range (1));
    const auto full = state.range (2) != 0;

    auto inputs = full ? pallastra::test::fullPictureInputs() : pallastra::picture::Inputs {};
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Random random (1234);
    pallastra::picture::Plan plan;

    Timings shipped;
    for (auto _ : state)
    {
        shipped.ms.push_back (timeMs ([&] { pallastra::picture::renderPass (image, inputs, random, plan); }));
        benchmark::DoNotOptimize (image.getPixelData());
    }

    const auto median = shipped.median();
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = shipped.worst();
    state.counters["duty"] = median / (median + sleepMs);

    if (full)
    {
        // The straightforward drawing of the same plans, for comparison.
        Timings reference;
        for (int i = 0; i < 5; ++i)
            reference.ms.push_back (timeMs ([&] {
                pallastra::picture::makePlan (plan, inputs, width, height, random);
                pallastra::test::drawPlanStraightforwardly (image, plan);
            }));
        state.counters["reference_median_ms"] = reference.median();
        state.counters["speedup_vs_reference"] = reference.median() / median;
    }
}
}  // namespace

BENCHMARK (BM_RendererPass)
    ->ArgNames ({ "width", "height", "full" })
    ->Args ({ 512, 361, 1 })
    ->Args ({ 1024, 722, 1 })
    ->Args ({ 2048, 1444, 1 })
    ->Args ({ 512, 361, 0 })
    ->Args ({ 1024, 722, 0 })
    ->Args ({ 2048, 1444, 0 })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0);
