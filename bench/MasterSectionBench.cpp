/*
 * Times the master section as a whole and stage by stage through one shared runner, which four
 * thin benchmark functions call with a different stage selector. The runner builds a fresh
 * section, applies one fixed group of settings, then processes the same noise block in every
 * iteration, so the results differ only by the stage chosen.
 */
#include "helpers/StandaloneMasterSection.h"

#include <benchmark/benchmark.h>

// The master section (tape delay with its modulators, reverb, gain ramp) on a stereo 48 kHz
// stream in blocks of 256, every stage doing work: what it adds to every instance's load.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum class Stage
{
    all,
    tapeDelay,
    reverb,
    masterGain
};

void runMasterSection (benchmark::State& state, Stage stage)
{
    pallastra::test::StandaloneMasterSection fx (sampleRate, blockSize, 2);
    pallastra::MasterSettings settings;
    settings.delayFeedback = 0.6f;
    settings.delayMix = 0.4f;
    settings.dropoutAmount = 0.5f;
    settings.reverbMix = 0.3f;
    settings.masterGainDb = -3.0f;
    fx.updateParameters (settings);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    // Noise in the range -0.5 to just under 0.5; the fixed seed gives every run the same input.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        // Processing overwrites the buffer, so without this copy each iteration would take in the
        // previous one's output. The copy is part of the measured time.
        buffer.makeCopyOf (input, true);
        // A stage run alone gets the raw noise, not another stage's output.
        switch (stage)
        {
            case Stage::all: fx.processBlock (buffer, settings); break;
            case Stage::tapeDelay: fx.section().processTapeDelay (buffer, settings, fx.delayTarget (settings), 1.0f); break;
            case Stage::reverb: fx.section().processReverb (buffer, pallastra::lastSoundingSample (buffer), 1.0f); break;
            case Stage::masterGain: fx.section().applyMasterGain (buffer, pallastra::masterGainFor (settings.masterGainDb)); break;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // 10000 iterations make 10000 * 256 / 48000 = 53.3 s of audio; the inverted rate divides the
    // measured time by that, so 0.533 s reads as 0.01.
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}  // namespace

static void BM_MasterSectionStereo48k (benchmark::State& state) { runMasterSection (state, Stage::all); }
BENCHMARK (BM_MasterSectionStereo48k);

// The stages alone, to show where the section's time goes.
static void BM_MasterSectionTapeDelayOnly (benchmark::State& state) { runMasterSection (state, Stage::tapeDelay); }
static void BM_MasterSectionReverbOnly (benchmark::State& state) { runMasterSection (state, Stage::reverb); }
static void BM_MasterSectionGainOnly (benchmark::State& state) { runMasterSection (state, Stage::masterGain); }
BENCHMARK (BM_MasterSectionTapeDelayOnly);
BENCHMARK (BM_MasterSectionReverbOnly);
BENCHMARK (BM_MasterSectionGainOnly);
