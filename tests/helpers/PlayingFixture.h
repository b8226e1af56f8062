#pragma once

#include "helpers/MessagePump.h"
#include "helpers/ProcessorFixture.h"

#include <atomic>
#include <vector>

namespace pallastra::test
{
// A play head whose answer the test sets; it counts how often it is asked.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        return position;
    }

    PositionInfo position;
    mutable int calls = 0;
};

// The millisecond counter the processor reads, under the test's control.
inline std::atomic<juce::uint32>& fakeMilliseconds()
{
    static std::atomic<juce::uint32> now { 1000 };
    return now;
}

// Counts the processor's change broadcasts once they are delivered.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Counts what the host hears of parameter changes, per parameter index.
struct HostParameterLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        changes.push_back ({ index, newValue });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int countFor (Param p) const
    {
        int n = 0;
        for (const auto& c : changes)
            n += c.first == static_cast<int> (p) ? 1 : 0;
        return n;
    }

    std::vector<std::pair<int, float>> changes;
};

// A prepared processor driven block by block as a host drives it: the callback lock held
// around each block, a play head, MIDI per block. Its own timer is stopped; tests tick it.
class PlayingFixture : public ProcessorFixture
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->stopTimer();
        processor->setPlayHead (&playHead);
        fakeMilliseconds() = 1000;
        processor->millisecondClock = [] { return fakeMilliseconds().load(); };
        processor->addListener (&hostLog);
    }

    void TearDown() override { processor->removeListener (&hostLog); }

    // One block of n samples with these events at their positions; the host's MIDI buffer is
    // kept for inspection.
    void runBlock (const std::vector<std::pair<juce::MidiMessage, int>>& events = {}, int n = blockSize)
    {
        buffer.setSize (2, n, false, false, true);
        hostMidi.clear();
        for (const auto& [message, position] : events)
            hostMidi.addEvent (message, position);

        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->processBlock (buffer, hostMidi);
    }

    void runBlocks (int count, int n = blockSize)
    {
        for (int i = 0; i < count; ++i)
            runBlock ({}, n);
    }

    // The first block asks for the voices to be rebuilt; one tick does it.
    void settle()
    {
        runBlock();
        processor->timerCallback();
        runBlock();
    }

    void set (Param p, float plainValue) { processor->params.setAndNotify (p, plainValue); }

    SimpleSynthVoice* voice (int index) { return dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (index)); }

    int numVoices() { return processor->synth.getNumVoices(); }

    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < numVoices(); ++i)
            n += processor->synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }

    // The voice playing a note (as the synthesiser counts it), one whose key is held first;
    // or null.
    SimpleSynthVoice* voicePlaying (int note)
    {
        SimpleSynthVoice* found = nullptr;
        for (int i = 0; i < numVoices(); ++i)
            if (processor->synth.getVoice (i)->getCurrentlyPlayingNote() == note)
                if (found == nullptr || (! found->noteHeld && voice (i)->noteHeld))
                    found = voice (i);
        return found;
    }

    // Sets every cell of the partial grid and hands the voices their copies.
    void paint (float gain)
    {
        {
            const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
            processor->spectrogramBuffer.spectrum.fill (gain);
        }
        processor->updateAllSynthVoicesSpectrogram();
    }

    float peak() const { return buffer.getMagnitude (0, buffer.getNumSamples()); }

    static juce::MidiMessage on (int note, int channel = 1, juce::uint8 velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, velocity);
    }
    static juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
    static juce::MidiMessage cc (int controller, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, controller, value);
    }

    FakePlayHead playHead;
    HostParameterLog hostLog;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer hostMidi;
};

// A playing processor whose change broadcasts are counted once delivered.
class CountingChangesFixture : public PlayingFixture
{
protected:
    void SetUp() override
    {
        PlayingFixture::SetUp();
        processor->addChangeListener (&changes);
    }
    void TearDown() override
    {
        processor->removeChangeListener (&changes);
        PlayingFixture::TearDown();
    }

    int deliveredChanges()
    {
        deliverPendingMessages();
        return changes.count;
    }

    ChangeCounter changes;
};
}  // namespace pallastra::test
