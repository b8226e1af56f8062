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
// How one held note sounded. The loudness and the stereo peak are of both channels together
// (the power of left and right summed), so a note's pan does not change them.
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

// Loaded into a fresh processor at 48 kHz with 512-sample blocks, settled (a voice rebuild the
// first block asks for is done, a parked base waveform is back), then one note at velocity 100
// is held for holdSeconds and released for releaseSeconds, the host at 120 bpm, stopped. The
// note is middle C, or note 0 in the single-trigger performance mode, where only note 0 sounds.
// `beforeTheNote` sees the settled processor (the generator seeds the voices' random draws there,
// so that its levels do not change from run to run).
class Audition
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    using Hook = std::function<void (HalvornAudioProcessor&)>;

    static PresetSound play (const SynthPreset& preset, const Hook& beforeTheNote = {}, double holdSeconds = 3.0,
                             double releaseSeconds = 1.5)
    {
        Audition audition;
        return audition.run (preset, beforeTheNote, holdSeconds, releaseSeconds);
    }

    static int noteFor (const SynthPreset& preset) { return preset.performanceMode == 1 ? 0 : 60; }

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

    PresetSound run (const SynthPreset& preset, const Hook& beforeTheNote, double holdSeconds, double releaseSeconds)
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
        if (beforeTheNote)
            beforeTheNote (*processor);

        const auto note = noteFor (preset);
        const auto holdBlocks = static_cast<int> (holdSeconds * sampleRate / blockSize);
        const auto releaseBlocks = static_cast<int> (releaseSeconds * sampleRate / blockSize);
        for (int b = 0; b < holdBlocks + releaseBlocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            if (b == holdBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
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
