// The voices at full polyphony: 56 keys held (MIDI notes 24 to 79), both grids full, white
// noise, a base waveform and the partial-level LFO on, at 48 kHz in blocks of 256. Reports CPU
// seconds per second of audio for the render and, timed in the same run, for the plain
// reference render (tests/engine/VoiceReference), and their ratio.

#include "engine/VoiceReference.h"
#include "engine/VoiceTestSupport.h"
#include "engine/voice/VoiceKernels.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

using namespace pallastra;
using namespace pallastra::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
int voiceCount = 56;

enum class GridContent
{
    full,     // every cell of both grids at 1
    painted,  // random cells, so the levels keep moving with the animation
};

template <typename Voice>
struct Ensemble
{
    explicit Ensemble (GridContent grid)
    {
        pallastra::fillGains (manualGains, 0.5f);
        settings.noise = 0.5f;
        settings.baseWaveform = 1;
        settings.lfoPartialLevelsAmount = 0.5f;
        settings.release = 0.05f;

        std::mt19937 random (3);
        std::uniform_real_distribution<float> cell (0.0f, 1.0f);
        for (size_t i = 0; i < static_cast<size_t> (numCells); ++i)
        {
            spectrogram.spectrum[i] = grid == GridContent::full ? 1.0f : cell (random);
            spectrogram.noiseSpectrum[i] = grid == GridContent::full ? 1.0f : 0.5f * cell (random);
        }

        for (int v = 0; v < voiceCount; ++v)
        {
            auto voice = std::make_unique<Voice> (&spectrogram, &position, &speed);
            voice->setCurrentPlaybackSampleRate (sampleRate);
            voice->random.setSeed (v + 1);
            pushSettings (*voice, settings, sampleRate, manualGains.data());
            voice->updateSpectrogramCopy();
            voice->startNote (24 + v, 0.8f, sound.get(), 8192);
            voices.push_back (std::move (voice));
        }
    }

    // One block as the block callback runs it: the every-block pushes, the animation advance,
    // then every voice renders into the block.
    void renderBlock()
    {
        const auto lfo = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 2.0 * static_cast<double> (blocks) * blockSize / sampleRate));
        for (auto& voice : voices)
        {
            voice->lfoValue = lfo;
            voice->lfoPartialLevels = settings.lfoPartialLevelsAmount;
            voice->manualGains = manualGains.data();
        }
        position = std::fmod (position.load() + blockSize * speed, 128.0f);

        buffer.clear();
        for (auto& voice : voices)
            voice->renderNextBlock (buffer, 0, blockSize);
        ++blocks;
    }

    void render (double seconds)
    {
        for (int b = 0; b < static_cast<int> (seconds * sampleRate / blockSize); ++b)
            renderBlock();
    }

    void releaseAll()
    {
        for (auto& voice : voices)
            voice->stopNote (0.0f, true);
    }

    SpectrogramBuffer spectrogram;
    std::atomic<float> position { 0.0f };
    float speed = 0.001f;
    pallastra::PartialGains manualGains {};
    VoiceSettings settings;
    SimpleSynthSound::Ptr sound { new SimpleSynthSound() };
    std::vector<std::unique_ptr<Voice>> voices;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    long blocks = 0;
};

// CPU seconds per audio second of an ensemble, outside the benchmark's own timing.
template <typename Voice>
double cpuPerAudioSecond (Ensemble<Voice>& ensemble, double seconds)
{
    const auto start = std::clock();
    ensemble.render (seconds);
    return static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC / seconds;
}

void reportCost (benchmark::State& state)
{
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double referenceCost (GridContent grid)
{
    static double cost[2] = { 0.0, 0.0 };
    auto& known = cost[grid == GridContent::full ? 0 : 1];
    if (known == 0.0)
    {
        const juce::ScopedNoDenormals noDenormals;
        Ensemble<ReferenceVoice> reference (grid);
        reference.render (0.05);
        known = cpuPerAudioSecond (reference, 0.25);
    }
    return known;
}

void runSounding (benchmark::State& state, GridContent grid, const voice::Kernels* kernels)
{
    voice::chooseKernels (kernels);
    const juce::ScopedNoDenormals noDenormals;
    Ensemble<SimpleSynthVoice> ensemble (grid);
    ensemble.render (1.0);  // past the attacks

    for (auto _ : state)
    {
        ensemble.renderBlock();
        benchmark::DoNotOptimize (ensemble.buffer.getReadPointer (0));
    }
    reportCost (state);

    const auto reference = referenceCost (grid);
    const auto ours = state.iterations() > 0 ? cpuPerAudioSecond (ensemble, 0.5) : 1.0;
    state.counters["reference_cpu_s_per_audio_s"] = reference;
    state.counters["speedup_vs_reference"] = reference / ours;
    state.SetLabel (voice::kernels().name);
    voice::chooseKernels (nullptr);
}
}  // namespace

// The figure the instrument is built to: 56 voices sounding.
static void BM_Voices56Sounding (benchmark::State& state) { runSounding (state, GridContent::full, nullptr); }
BENCHMARK (BM_Voices56Sounding)->Unit (benchmark::kMillisecond);

// The same on the kernels any x86-64 processor runs.
static void BM_Voices56SoundingPortableKernels (benchmark::State& state)
{
    runSounding (state, GridContent::full, &voice::portableKernels());
}
BENCHMARK (BM_Voices56SoundingPortableKernels)->Unit (benchmark::kMillisecond);

// Painted grids: the levels follow the animation all the time.
static void BM_Voices56SoundingPaintedGrid (benchmark::State& state) { runSounding (state, GridContent::painted, nullptr); }
BENCHMARK (BM_Voices56SoundingPaintedGrid)->Unit (benchmark::kMillisecond);

// Voices whose phases have run for an hour cost what fresh ones do.
static void BM_Voices56SoundingAfterAnHour (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Ensemble<SimpleSynthVoice> ensemble (GridContent::full);
    ensemble.render (1.0);
    for (auto& voice : ensemble.voices)
        for (size_t k = 0; k < static_cast<size_t> (numPartials); ++k)
            voice->partialPhases[k] += 3600.0 * juce::MathConstants<double>::twoPi * voice->currentFrequency * partialHarmonicTable[k];

    for (auto _ : state)
    {
        ensemble.renderBlock();
        benchmark::DoNotOptimize (ensemble.buffer.getReadPointer (0));
    }
    reportCost (state);
}
BENCHMARK (BM_Voices56SoundingAfterAnHour)->Unit (benchmark::kMillisecond);

// 56 voices released and rung out, still advancing what their next note will carry.
static void BM_Voices56Idle (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Ensemble<SimpleSynthVoice> sounding (GridContent::full);
    sounding.render (1.0);
    const auto soundingCost = cpuPerAudioSecond (sounding, 0.5);

    Ensemble<SimpleSynthVoice> idle (GridContent::full);
    idle.render (1.0);
    idle.releaseAll();
    idle.render (1.0);

    for (auto _ : state)
    {
        idle.renderBlock();
        benchmark::DoNotOptimize (idle.buffer.getReadPointer (0));
    }
    reportCost (state);
    state.counters["idle_share_of_sounding"] = cpuPerAudioSecond (idle, 0.5) / soundingCost;
}
BENCHMARK (BM_Voices56Idle)->Unit (benchmark::kMillisecond);

// The same render with fewer or more voices (notes 24 up): the cost per voice, whatever the count.
static void BM_VoicesByCount (benchmark::State& state)
{
    voiceCount = static_cast<int> (state.range (0));
    const juce::ScopedNoDenormals noDenormals;
    Ensemble<SimpleSynthVoice> ensemble (GridContent::full);
    ensemble.render (1.0);
    for (auto _ : state)
    {
        ensemble.renderBlock();
        benchmark::DoNotOptimize (ensemble.buffer.getReadPointer (0));
    }
    reportCost (state);
    voiceCount = 56;
}
BENCHMARK (BM_VoicesByCount)->Arg (1)->Arg (4)->Arg (8)->Arg (16)->Arg (56)->Unit (benchmark::kMillisecond);

// The partial sines alone: 32 settled lanes, 256 samples, per sample.
static void BM_SineBankSettled32 (benchmark::State& state)
{
    const auto& k = voice::kernels();
    alignas (32) double phases[32], steps[32];
    alignas (32) float x[32], y[32], c[32], rest[32], target[32], gap[32], decay[256], out[256];
    for (int i = 0; i < 32; ++i)
    {
        phases[i] = 0.1 * i;
        steps[i] = 0.01 * (i + 1);
        rest[i] = 0.5f;
        target[i] = 1.0f;
        gap[i] = 0.1f;
    }
    for (int n = 0; n < 256; ++n)
        decay[n] = 0.99f;
    voice::BankStart start;
    start.lanes = 32;
    start.phases = phases;
    start.steps = steps;
    voice::SineBank bank;
    bank.lanes = 32;
    bank.samples = 256;
    bank.x = x;
    bank.y = y;
    bank.coefficients = c;
    bank.amplitude.kind = voice::BankAmplitudes::settled;
    bank.amplitude.rest = rest;
    bank.amplitude.lfoTarget = target;
    bank.amplitude.lfoGap = gap;
    bank.amplitude.lfoDecay = decay;
    bank.out = out;
    for (auto _ : state)
    {
        k.startBank (start, bank);
        k.renderBank (bank);
        benchmark::DoNotOptimize (out);
    }
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * 256, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SineBankSettled32);

