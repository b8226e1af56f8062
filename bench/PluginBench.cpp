// The whole plug-in as a host runs it: processBlock at 48 kHz in blocks of 256 with 8 or 56
// keys held, both grids full, noise, a base waveform and the partial-level LFO on, and the
// tape delay and reverb working; and the same instance once its notes and tails have ended.
// Reports CPU seconds per second of audio.

#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

using pallastra::Param;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum class Phase
{
    playing,
    silentAfterTails
};

void runPlugin (benchmark::State& state, int voiceCountChoice, int keys, Phase phase = Phase::playing)
{
    HalvornAudioProcessor processor;
    processor.stopTimer();
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto set = [&processor] (Param p, float value) { processor.params.setAndNotify (p, value); };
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

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto process = [&] {
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
        midi.clear();
    };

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

    if (phase == Phase::silentAfterTails)
    {
        // The keys go up and the release, the delay's repeats and the reverb's tail run out:
        // what every instance on a track without notes costs.
        for (int k = 0; k < keys; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 24 + k), 0);
        const auto blocksPerSecond = static_cast<int> (sampleRate / blockSize);
        for (int b = 0; b < 60 * blocksPerSecond; ++b)
            process();
        if (! processor.tailState.delaySilent || ! processor.tailState.reverbSilent || buffer.getMagnitude (0, blockSize) != 0.0f)
        {
            state.SkipWithError ("the tails have not ended");
            return;
        }
    }

    for (auto _ : state)
    {
        process();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}  // namespace

static void BM_PluginProcessBlock8Voices (benchmark::State& state) { runPlugin (state, 2, 8); }
static void BM_PluginProcessBlock56Voices (benchmark::State& state) { runPlugin (state, 7, 56); }
BENCHMARK (BM_PluginProcessBlock8Voices);
BENCHMARK (BM_PluginProcessBlock56Voices);

// The 8-voice setup with no note sounding, a minute after its keys were released.
static void BM_PluginProcessBlockSilent (benchmark::State& state) { runPlugin (state, 2, 8, Phase::silentAfterTails); }
BENCHMARK (BM_PluginProcessBlockSilent);
