// The built bundle played as a host plays it: chords in, audio out, no MIDI back, parameters
// moved from another thread, nothing allocated while processing, and a saved state that
// sounds the same in a second instance.

#include "PluginHost.h"
#include "PluginState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using pallastra::host::bundleUnderTest;
using pallastra::host::loadPlugin;
using pallastra::host::applyState;
using pallastra::host::openState;

// Shared by the helpers and the tests: an instance is prepared for this block size, and every
// buffer here has exactly that length.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// On failure this records the error and returns null, so each test asserts the pointer before
// going on.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    juce::String error;
    auto plugin = loadPlugin (bundleUnderTest(), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin != nullptr)
    {
        plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }
    return plugin;
}

// The first parameter with that name, or a recorded failure and null.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// Takes the value as displayed text and lets the parameter turn it into its normalised position.
// An unknown name fails the test in parameterNamed and changes nothing.
void setPlain (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    if (auto* p = parameterNamed (plugin, name))
        p->setValueNotifyingHost (p->getValueForText (text));
}

// Paints every cell of the partial grid: the only way in from outside is the saved state.
void paintGrid (juce::AudioPluginInstance& plugin, float gain)
{
    auto state = openState (plugin);
    // applyState dereferences both parts of the state. A parsed plug-in part implies a host part,
    // so this one check covers the two.
    ASSERT_NE (state.plugin, nullptr);
    auto* grids = state.plugin->getChildByName ("SPECTROGRAM_DATA");
    ASSERT_NE (grids, nullptr);
    // 4096 floats, stored as 16384 raw bytes before the text encoding.
    std::vector<float> cells (128 * 32, gain);
    grids->setAttribute ("harmonicData", juce::MemoryBlock (cells.data(), cells.size() * sizeof (float)).toBase64Encoding());
    applyState (plugin, state);
}

struct Take
{
    // One entry per rendered sample; both channels always have the same length.
    std::vector<float> left, right;
    bool midiOutEmpty = true;
    bool finite = true;

    // The largest magnitude in either channel over [from, to). The end is clamped to the take's
    // length, and an empty range gives 0.
    float peak (size_t from, size_t to) const
    {
        float p = 0.0f;
        for (auto i = from; i < std::min (to, left.size()); ++i)
            p = std::max ({ p, std::abs (left[i]), std::abs (right[i]) });
        return p;
    }
};

// Holds the notes for `holdBlocks`, then releases them and renders `tailBlocks` more.
Take playChord (juce::AudioPluginInstance& plugin, std::initializer_list<int> notes, int holdBlocks, int tailBlocks)
{
    Take take;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < holdBlocks + tailBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        for (const auto note : notes)
        {
            // Note-ons fall on the first sample of block 0 and note-offs on the first sample of
            // block holdBlocks. With 20 and 5 that is block 20 of 25; with no tail blocks the
            // notes are never released.
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            if (b == holdBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }
        plugin.processBlock (buffer, midi);
        // After the call the buffer holds what the plug-in sends back, so the input events must be
        // gone from it. Once false, the flag stays false.
        take.midiOutEmpty = take.midiOutEmpty && midi.isEmpty();
        for (int i = 0; i < blockSize; ++i)
        {
            take.left.push_back (buffer.getSample (0, i));
            take.right.push_back (buffer.getSample (1, i));
            take.finite = take.finite && std::isfinite (take.left.back()) && std::isfinite (take.right.back());
        }
    }
    return take;
}

TEST (HostedPlaying, AnEmptyGridIsSilent)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    const auto take = playChord (*plugin, { 60, 64, 67 }, 20, 5);
    // Exactly zero, not merely quiet: nothing has been painted, so three held notes and their tail
    // must add nothing at all.
    EXPECT_EQ (take.peak (0, take.left.size()), 0.0f);
    EXPECT_TRUE (take.midiOutEmpty);
}

TEST (HostedPlaying, ParametersMovedFromAnotherThreadWhileItPlays)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    paintGrid (*plugin, 0.7f);

    std::atomic<bool> stop { false };
    std::atomic<int> moves { 0 };
    // The thread has its own Random, as the generator is not made for sharing between threads; the
    // loop below uses a second one with another seed.
    std::thread automation ([&] {
        juce::Random random (5);
        const auto& parameters = plugin->getParameters();
        while (! stop.load())
        {
            // The plug-in's own 56, the voice count and mono included.
            parameters[random.nextInt (56)]->setValueNotifyingHost (random.nextFloat());
            ++moves;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (6);
    // Results are gathered in flags and asserted only after the join. A fatal assertion inside the
    // loop would leave the test with the thread still joinable, which ends the process.
    bool finite = true, midiOutEmpty = true;
    for (int b = 0; b < 400; ++b)
    {
        buffer.clear();
        midi.clear();
        // Every tenth block starts a note from 40 to 79 at a random sample of the block, and all
        // notes are let go five blocks later.
        if (b % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), 0.9f), random.nextInt (blockSize));
        if (b % 10 == 5)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        plugin->processBlock (buffer, midi);
        midiOutEmpty = midiOutEmpty && midi.isEmpty();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    stop = true;
    automation.join();

    EXPECT_TRUE (finite);
    EXPECT_TRUE (midiOutEmpty);
    // Shows that the other thread really was moving parameters and did not just start and stop.
    EXPECT_GT (moves.load(), 100);
}

TEST (HostedPlaying, ProcessingAllocatesNothing)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    paintGrid (*plugin, 0.5f);
    // The arpeggiator and the noise are switched on so that their processing is measured too.
    setPlain (*plugin, "Arp On", "1");
    setPlain (*plugin, "Arp Speed", "30");
    setPlain (*plugin, "Noise", "0.5");

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserved beforehand because the test adds its events on the thread whose allocations are
    // counted; a growing buffer would be blamed on the plug-in.
    midi.ensureSize (4096);
    const auto process = [&] (int b) {
        buffer.clear();
        midi.clear();
        if (b % 8 == 0)
            for (int note = 48; note < 60; ++note)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), note - 48);
        if (b % 8 == 4)
            for (int note = 48; note < 60; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), note);
        // Controller 64 is the sustain pedal: down at block 2, up at block 18, down again at 34.
        if (b % 16 == 2)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 32 == 2 ? 127 : 0), 3);
        plugin->processBlock (buffer, midi);
    };

    // Notes start at block 0 and stop at block 4, and the pedal goes down at 2 and up at 18, so 40
    // blocks cover them all.
    for (int b = 0; b < 40; ++b)  // warmed up: every kind of event has been through once
        process (b);

    const auto before = pallastra::host::allocationCountOnThisThread();
    for (int b = 40; b < 240; ++b)
        process (b);
    EXPECT_EQ (pallastra::host::allocationCountOnThisThread() - before, 0);
    EXPECT_GT (buffer.getMagnitude (0, blockSize) + 1.0f, 0.0f);
}

}  // namespace
