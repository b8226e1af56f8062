/*
 * Feeds the processor random MIDI block by block and reports to other threads through two atomics.
 * Each pass fills the MIDI buffer, processes it under the lock, checks the results outside the
 * lock and then advances done. The clean flag is only ever lowered here, so the caller must set it
 * to true first.
 */
#pragma once

#include "engine/PluginProcessor.h"

#include <atomic>
#include <cmath>

namespace pallastra::test
{
// The host's audio thread: blocks as a host sends them, the callback lock held around each.
inline void runAudioThread (HalvornAudioProcessor& processor, int blocks, std::atomic<int>& done, std::atomic<bool>& clean)
{
    // The fixed seed repeats the same sequence of events on each run.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        // Zero to five events: a draw of 3 runs with e at 2, 1 and 0, a draw of 0 not at all.
        for (int e = random.nextInt (6); --e >= 0;)
        {
            const auto position = random.nextInt (256);
            const auto channel = 1 + random.nextInt (2);
            const auto note = 36 + random.nextInt (40);
            switch (random.nextInt (6))
            {
                // Velocity starts at 1, since a note-on with velocity 0 counts as a note-off.
                case 0: midi.addEvent (juce::MidiMessage::noteOn (channel, note, juce::uint8 (1 + random.nextInt (127))), position); break;
                case 1: midi.addEvent (juce::MidiMessage::noteOff (channel, note), position); break;
                case 2: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0), position); break;
                case 3: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 119, random.nextInt (80)), position); break;
                case 4: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 20 + random.nextInt (4), random.nextInt (128)), position); break;
                default: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position); break;
            }
        }

        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
        // The processor must hand the MIDI buffer back empty, or the run counts as failed.
        if (! midi.isEmpty())
            clean = false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    clean = false;
        done = b + 1;
    }
}

}  // namespace pallastra::test
