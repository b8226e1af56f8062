#pragma once

#include "engine/PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A preset played as a user tries it, through the plug-in's own processor: the generator levels
// the factory presets with it, and a test checks that every one of them sounds.
namespace presetgen
{
// How one take sounded. The loudness and the stereo peak are of both channels together
// (the power of left and right summed), so the pan of a single note does not change them.
struct PresetSound
{
    float peak = 0.0f;        // the loudest sample of either channel: what clips
    double stereoPeak = 0.0;  // the largest sqrt (left^2 + right^2): no channel goes above it, whatever the pan
    double loudness = 0.0;    // RMS of the loudest 400 ms, in steps of 100 ms
    bool finite = true;       // every sample

    static double decibels (double level) { return 20.0 * std::log10 (std::max (level, 1e-12)); }
    double loudnessDb() const { return decibels (loudness); }
    double peakDb() const { return decibels (peak); }
    double stereoPeakDb() const { return decibels (stereoPeak); }
};

// What is played: notes struck together at sample 0, held, then released.
struct Performance
{
    std::vector<int> notes;
    float velocity = 0.8f;
    double holdSeconds = 3.0;
    double releaseSeconds = 1.5;

    // Middle C at velocity 100. In the single-trigger performance mode only note 0 sounds, so
    // there every take is that one note.
    static Performance middleC (const SynthPreset& preset) { return { { noteOrZero (preset, 60) }, 100.0f / 127.0f }; }

    // Notes 48, 60, 64 and 67 at velocity 0.8: through the arpeggiator when the preset has it on.
    static Performance chord (const SynthPreset& preset)
    {
        if (preset.performanceMode == 1)
            return { { 0 }, 0.8f };
        return { { 48, 60, 64, 67 }, 0.8f };
    }

private:
    static int noteOrZero (const SynthPreset& preset, int note) { return preset.performanceMode == 1 ? 0 : note; }
};

// Loaded into a fresh processor at 48 kHz with 512-sample blocks and settled as a host leaves it
// (the voice rebuild the first block asks for is done, a parked base waveform is back), then the
// performance is played, the host at 120 bpm, stopped. `beforeTheNotes` sees the settled
// processor (the generator seeds the voices' random draws there, so that its levels do not
// change from run to run).
class Audition
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    using Hook = std::function<void (HalvornAudioProcessor&)>;

    static PresetSound play (const SynthPreset& preset, const Performance& performance, const Hook& beforeTheNotes = {})
    {
        Audition audition;
        return audition.run (preset, performance, beforeTheNotes);
    }

    // The middle C of Performance::middleC.
    static PresetSound play (const SynthPreset& preset, const Hook& beforeTheNotes = {})
    {
        return play (preset, Performance::middleC (preset), beforeTheNotes);
    }

private:
    struct StoppedHostAt120 : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (false);
            return info;
        }
    };

    // The processor's millisecond counter, moved by hand to end a base-waveform park.
    static std::atomic<juce::uint32>& clock()
    {
        static std::atomic<juce::uint32> milliseconds { 1000 };
        return milliseconds;
    }

    PresetSound run (const SynthPreset& preset, const Performance& performance, const Hook& beforeTheNotes)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->stopTimer();
        processor->setPlayHead (&playHead);
        processor->millisecondClock = [] { return clock().load(); };

        processor->loadPreset (preset);
        block ({});
        processor->timerCallback();
        clock() += HalvornAudioProcessor::baseWaveformParkMs + 100;
        processor->timerCallback();
        block ({});
        if (beforeTheNotes)
            beforeTheNotes (*processor);

        const auto holdBlocks = static_cast<int> (performance.holdSeconds * sampleRate / blockSize);
        const auto releaseBlocks = static_cast<int> (performance.releaseSeconds * sampleRate / blockSize);
        for (int b = 0; b < holdBlocks + releaseBlocks; ++b)
        {
            juce::MidiBuffer midi;
            for (const auto note : performance.notes)
            {
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, performance.velocity), 0);
                if (b == holdBlocks)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
            block (midi);
            measure();
        }
        return result();
    }

    void block (juce::MidiBuffer midi)
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->processBlock (buffer, midi);
    }

    void measure()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            double power = 0.0;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const auto s = buffer.getSample (ch, i);
                if (! std::isfinite (s))
                {
                    sound.finite = false;
                    continue;
                }
                sound.peak = std::max (sound.peak, std::abs (s));
                power += static_cast<double> (s) * s;
            }
            sound.stereoPeak = std::max (sound.stereoPeak, std::sqrt (power));
            stepPower += power;
            if (++stepSamples == stepLength)
            {
                stepPowers.push_back (stepPower / stepLength);
                stepPower = 0.0;
                stepSamples = 0;
            }
        }
    }

    PresetSound result()
    {
        double loudest = 0.0;
        for (size_t i = 0; i + stepsPerWindow <= stepPowers.size(); ++i)
        {
            double power = 0.0;
            for (size_t j = 0; j < stepsPerWindow; ++j)
                power += stepPowers[i + j];
            loudest = std::max (loudest, power / stepsPerWindow);
        }
        sound.loudness = std::sqrt (loudest);
        return sound;
    }

    static constexpr int stepLength = static_cast<int> (sampleRate / 10);
    static constexpr size_t stepsPerWindow = 4;

    std::unique_ptr<HalvornAudioProcessor> processor = std::make_unique<HalvornAudioProcessor>();
    StoppedHostAt120 playHead;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    PresetSound sound;
    double stepPower = 0.0;
    int stepSamples = 0;
    std::vector<double> stepPowers;
};
}  // namespace presetgen
