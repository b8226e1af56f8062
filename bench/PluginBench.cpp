// The whole plug-in as a host runs it: processBlock at 48 kHz in blocks of 256 with 8 or 56
// keys held, both grids full, noise, a base waveform and the partial-level LFO on, and the
// tape delay and reverb working; and the same instance once its notes and tails have ended.
// Reports CPU seconds per second of audio; the silent instance also as its speed-up over the
// 8-voice one, timed in the same process.

#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

using pallastra::Param;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double audioSecondsOf (double blocks) { return blocks * blockSize / sampleRate; }

// One instance set up and playing: its keys held for 20 blocks.
struct PluginRun
{
    PluginRun (int voiceCountChoice, int keysHeld) : keys (keysHeld)
    {
        processor.stopTimer();
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        set (Param::voiceCount, static_cast<float> (voiceCountChoice));
        set (Param::noise, 0.5f);
        set (Param::lfoPartialLevelsAmt, 0.5f);
        set (Param::delayFeedback, 0.6f);
        set (Param::delayMix, 0.4f);
        set (Param::dropoutAmt, 0.5f);
        set (Param::reverbMix, 0.3f);
        set (Param::masterGain, -3.0f);

        {
            const std::lock_guard<std::mutex> lock (processor.spectrogramBuffer.gridMutex);
            processor.spectrogramBuffer.spectrum.fill (1.0f);
            processor.spectrogramBuffer.noiseSpectrum.fill (1.0f);
        }

        // The first block asks for the voice count and the timer builds the voices; the base
        // waveform is set after, so that no park waits for its second.
        process();
        processor.timerCallback();
        set (Param::baseWaveform, 1.0f);
        processor.updateAllSynthVoicesSpectrogram();

        for (int k = 0; k < keys; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 24 + k, 0.8f), 0);
        for (int b = 0; b < 20; ++b)
            process();
    }

    void set (Param p, float value) { processor.params.setAndNotify (p, value); }

    void process()
    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    // The keys go up and the release, the delay's repeats and the reverb's tail run out: what
    // every instance on a track without notes costs. False when the tails have not ended.
    bool endTails()
    {
        for (int k = 0; k < keys; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 24 + k), 0);
        const auto blocksPerSecond = static_cast<int> (sampleRate / blockSize);
        for (int b = 0; b < 60 * blocksPerSecond; ++b)
            process();
        return processor.tailState.delaySilent && processor.tailState.reverbSilent && buffer.getMagnitude (0, blockSize) == 0.0f;
    }

    HalvornAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    const int keys;
};

// The benchmark's timed blocks; CPU seconds per second of audio, measured outside its timing.
double timeBlocks (benchmark::State& state, PluginRun& run)
{
    const auto start = std::clock();
    for (auto _ : state)
    {
        run.process();
        benchmark::DoNotOptimize (run.buffer.getReadPointer (0));
    }
    const auto cpuSeconds = static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;

    const auto audioSeconds = audioSecondsOf (static_cast<double> (state.iterations()));
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    return cpuSeconds / audioSeconds;
}

// CPU seconds per second of audio over `seconds` of blocks, outside the benchmark's timing.
double cpuPerAudioSecond (PluginRun& run, double seconds)
{
    const auto blocks = static_cast<int> (seconds * sampleRate / blockSize);
    const auto start = std::clock();
    for (int b = 0; b < blocks; ++b)
        run.process();
    return static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC / audioSecondsOf (blocks);
}

void runPlugin (benchmark::State& state, int voiceCountChoice, int keys)
{
    PluginRun run (voiceCountChoice, keys);
    timeBlocks (state, run);
}
}  // namespace

static void BM_PluginProcessBlock8Voices (benchmark::State& state) { runPlugin (state, 2, 8); }
static void BM_PluginProcessBlock56Voices (benchmark::State& state) { runPlugin (state, 7, 56); }
BENCHMARK (BM_PluginProcessBlock8Voices);
BENCHMARK (BM_PluginProcessBlock56Voices);

// The 8-voice setup with no note sounding, a minute after its keys were released, against the
// 8-voice setup playing.
static void BM_PluginProcessBlockSilent (benchmark::State& state)
{
    double silent = 0.0;
    {
        PluginRun run (2, 8);
        if (! run.endTails())
        {
            state.SkipWithError ("the tails have not ended");
            return;
        }
        silent = timeBlocks (state, run);
    }

    PluginRun playing (2, 8);
    const auto reference = cpuPerAudioSecond (playing, 4.0);
    state.counters["reference_cpu_s_per_audio_s"] = reference;
    state.counters["speedup_vs_reference"] = reference / silent;
}
BENCHMARK (BM_PluginProcessBlockSilent);
