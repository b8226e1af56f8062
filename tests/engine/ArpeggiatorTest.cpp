#include "engine/Arpeggiator.h"
#include "helpers/PlayingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <vector>

using pallastra::HostPosition;
using pallastra::Param;

namespace
{
struct Event
{
    long long time;  // samples from the start of the run
    bool on;
    int note;
    int channel;
    int velocity;

    bool operator== (const Event& other) const
    {
        return time == other.time && on == other.on && note == other.note && channel == other.channel && velocity == other.velocity;
    }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " @" << e.time;
}

// Drives the arpeggiator over blocks as the block callback does, collecting its MIDI.
struct ArpRun
{
    explicit ArpRun (double rate = 48000.0) { arp.prepare (rate); sampleRate = rate; }

    void hold (std::initializer_list<int> notes)
    {
        for (auto n : notes)
            arp.noteOn (n);
    }

    // Runs whole blocks; the host position (when given a tempo and playing) moves with them.
    void run (long long samples, int blockSize)
    {
        for (long long done = 0; done < samples;)
        {
            const auto n = static_cast<int> (std::min<long long> (blockSize, samples - done));
            HostPosition position = host;
            if (host.ppqPosition && host.bpm && host.isPlaying)
                position.ppqPosition = *host.ppqPosition + static_cast<double> (now) / sampleRate * *host.bpm / 60.0;
            arp.applySettings (settings, position);

            // The keys were held before the block: none is played inside it.
            juce::MidiBuffer midi;
            arp.process (midi, n, position, juce::MidiBuffer {});
            collect (midi);
            now += n;
            done += n;
        }
    }

    void collect (const juce::MidiBuffer& midi)
    {
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_GE (meta.samplePosition, 0);
            if (m.isNoteOn())
                events.push_back ({ now + meta.samplePosition, true, m.getNoteNumber(), m.getChannel(), m.getVelocity() });
            else if (m.isNoteOff())
                events.push_back ({ now + meta.samplePosition, false, m.getNoteNumber(), m.getChannel(), m.getVelocity() });
        }
    }

    std::vector<int> noteOns() const
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (e.on)
                notes.push_back (e.note);
        return notes;
    }

    std::vector<long long> noteOnTimes() const
    {
        std::vector<long long> times;
        for (const auto& e : events)
            if (e.on && (times.empty() || times.back() != e.time))
                times.push_back (e.time);
        return times;
    }

    Arpeggiator arp;
    Arpeggiator::Settings settings { true, Arpeggiator::up, 1, 0.5f, 0.0f, 0, 4.0f };
    HostPosition host;
    double sampleRate;
    long long now = 0;
    std::vector<Event> events;
};

// Every note-on is ended by exactly one note-off before the next note-on of its number, and
// a note-off at the same sample as a note-on of the same number comes first.
void expectNoHangingOrCutNotes (const std::vector<Event>& events, bool allEnded)
{
    std::map<int, bool> sounding;
    for (const auto& e : events)
    {
        ASSERT_EQ (e.channel, 1) << e;
        if (e.on)
        {
            ASSERT_EQ (e.velocity, 100) << e;
            ASSERT_FALSE (sounding[e.note]) << "note-on over a sounding note: " << e;
            sounding[e.note] = true;
        }
        else
        {
            ASSERT_TRUE (sounding[e.note]) << "note-off without a note: " << e;
            sounding[e.note] = false;
        }
    }
    if (! allEnded)
        return;
    for (const auto& [note, on] : sounding)
        EXPECT_FALSE (on) << "hanging " << note;
}

TEST (Arpeggiator, UpPatternClimbsThroughTheOctavesOnChannelOneAtVelocity100)
{
    ArpRun r;
    r.settings.octaves = 2;
    r.hold ({ 67, 60, 64, 64 });  // order and duplicates do not matter
    ASSERT_EQ (r.arp.heldNotes.size(), 3);
    r.run (12000 * 7, 512);

    EXPECT_EQ (r.noteOns(), (std::vector<int> { 60, 64, 67, 72, 76, 79, 60 }));
    expectNoHangingOrCutNotes (r.events, false);
}

TEST (Arpeggiator, PatternOrdersAndWhereTheyMoveTheOctaveOn)
{
    const struct
    {
        int pattern, octaves;
        std::vector<int> expected;
    } cases[] = {
        { Arpeggiator::down, 1, { 60, 67, 64, 60, 67, 64, 60 } },
        { Arpeggiator::down, 2, { 60, 79, 76, 72, 67, 64, 60 } },
        { Arpeggiator::upDown, 1, { 60, 64, 67, 64, 60, 64, 67, 64, 60 } },
        { Arpeggiator::upDown, 2, { 60, 64, 67, 64, 60, 76, 79, 76, 72, 64 } },  // octave moves at the lower turn
        { Arpeggiator::downUp, 2, { 60, 64, 67, 76, 72, 76, 79, 64, 60, 64 } },  // and here at the upper turn
        { Arpeggiator::chord, 2, { 60, 64, 67, 72, 76, 79, 60, 64, 67 } },
        { 9, 2, { 60, 60, 60 } },  // unknown pattern: nothing moves
    };

    for (const auto& c : cases)
    {
        ArpRun r;
        r.settings.pattern = c.pattern;
        r.settings.octaves = c.octaves;
        r.hold ({ 60, 64, 67 });
        const auto steps = c.pattern == Arpeggiator::chord ? 3 : static_cast<int> (c.expected.size());
        r.run (12000LL * steps, 480);
        EXPECT_EQ (r.noteOns(), c.expected) << "pattern " << c.pattern << ", octaves " << c.octaves;
        expectNoHangingOrCutNotes (r.events, false);
    }
}

TEST (Arpeggiator, RandomPatternDrawsTheNoteThenTheOctaveFromItsOwnGenerator)
{
    ArpRun r;
    r.settings.pattern = Arpeggiator::randomNotes;
    r.settings.octaves = 2;
    r.hold ({ 60, 64, 67 });
    r.run (12000LL * 6, 512);

    // u = (state >> 1) / 2^31 after each step of state * 1664525 + 1013904223.
    uint32_t state = 12345;
    auto u = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double> (state >> 1) / 2147483648.0;
    };
    std::vector<int> expected { 60 };  // the first step plays index 0 in octave 0
    const int held[] = { 60, 64, 67 };
    for (int step = 1; step < 6; ++step)
    {
        const auto note = held[static_cast<int> (3 * u())];
        expected.push_back (note + 12 * static_cast<int> (2 * u()));
    }
    EXPECT_EQ (r.noteOns(), expected);
    u();  // the sixth step advanced too
    u();
    EXPECT_EQ (r.arp.randomState, state);

    ArpRun single;
    single.settings.pattern = Arpeggiator::randomNotes;
    single.hold ({ 62 });
    single.run (12000LL * 5, 512);
    EXPECT_EQ (single.noteOns(), (std::vector<int> (5, 62)));
    EXPECT_EQ (single.arp.randomState, 12345u);  // one note, one octave: no draws
}

TEST (Arpeggiator, NotesAboveTheMidiRangeAreSkippedButTheirStepPasses)
{
    ArpRun r;
    r.settings.octaves = 2;
    r.hold ({ 120 });
    r.run (12000LL * 5, 512);
    EXPECT_EQ (r.noteOns(), (std::vector<int> { 120, 120, 120 }));
    EXPECT_EQ (r.noteOnTimes(), (std::vector<long long> { 0, 24000, 48000 }));
}

TEST (Arpeggiator, SyncedStepsAndSwingAtTheHostTempo)
{
    // ARP_TEMPO_SYNC 3 is half a beat: 12000 samples at 120 bpm and 48 kHz.
    ArpRun r;
    r.settings.tempoSync = 3;
    r.host = { 0.25, 120.0, true };
    r.hold ({ 60 });
    r.run (60000, 512);
    EXPECT_EQ (r.noteOnTimes(), (std::vector<long long> { 6000, 18000, 30000, 42000, 54000 }));  // on the half beats
    EXPECT_TRUE (r.arp.syncedToHost);

    ArpRun swung;
    swung.settings.tempoSync = 3;
    swung.settings.swing = 1.0f;
    swung.host = { 0.0, 120.0, true };
    swung.hold ({ 60 });
    swung.run (72000, 500);
    // The transport starts on a half beat: the first step is that downbeat; after the 1st,
    // 3rd, ... step the interval is 18000.
    EXPECT_EQ (swung.noteOnTimes(), (std::vector<long long> { 0, 18000, 30000, 48000, 60000 }));
}

TEST (Arpeggiator, EverySyncChoiceStepsItsNoteValueAtTheHostTempo)
{
    const struct
    {
        int tempoSync;
        const char* step;
        double beats;  // 0: free, at 5 steps a second
    } cases[] = {
        { 0, "free at ARP_SPEED", 0.0 },
        { 1, "a quarter note", 1.0 },
        { 2, "a quarter-note triplet", 2.0 / 3.0 },
        { 3, "an eighth", 0.5 },
        { 4, "an eighth triplet", 1.0 / 3.0 },
        { 5, "a sixteenth", 0.25 },
        { 6, "a thirty-second", 0.125 },
    };

    for (const double tempo : { 120.0, 90.0 })
    {
        for (const auto& c : cases)
        {
            ArpRun r;
            r.settings.tempoSync = c.tempoSync;
            r.settings.speed = 5.0f;
            r.host = { 0.0, tempo, true };
            r.hold ({ 60, 64 });
            const auto expected = static_cast<long long> (c.beats > 0.0 ? c.beats * 60.0 / tempo * 48000.0 : 48000.0 / 5.0);
            r.run (expected * 4 + 1, 512);

            const auto times = r.noteOnTimes();
            ASSERT_EQ (times.size(), 5u) << c.step << " at " << tempo;
            for (size_t i = 1; i < times.size(); ++i)
                EXPECT_EQ (times[i] - times[i - 1], expected) << c.step << " at " << tempo;  // whole samples per step
        }
    }
}

TEST (Arpeggiator, SyncSelectedRunsFreeAtTheTempoWhenTheHostIsStoppedOrHasNone)
{
    const struct
    {
        HostPosition host;
        long long interval;
    } cases[] = {
        { { 3.3, 120.0, false }, 12000 },                                      // stopped: 120 / 60 / 0.5 steps per second
        { { std::nullopt, std::nullopt, false }, 12000 },                      // no tempo: 120
        { { 3.3, 90.0, false }, 16000 },
        { { 3.3, std::numeric_limits<double>::quiet_NaN(), true }, 12000 },    // unusable tempo: free at 120
        { { 3.3, 0.0, true }, 12000 },
    };

    for (const auto& c : cases)
    {
        ArpRun r;
        r.settings.tempoSync = 3;
        r.host = c.host;
        r.hold ({ 60 });
        r.run (c.interval * 3, 512);
        EXPECT_EQ (r.noteOnTimes(), (std::vector<long long> { 0, c.interval, 2 * c.interval })) << c.interval;
        EXPECT_FALSE (r.arp.syncedToHost);
    }
}

TEST (Arpeggiator, NoteOffLandsAtItsNoteOnPlusItsLengthWhateverTheBlockSize)
{
    // Gate 0.5 of 12000 samples: each note after the first lasts 6000 samples. The very first
    // note has no measured interval yet and ends at the start of the next block.
    std::vector<Event> reference;
    for (int blockSize : { 4096, 1, 64, 511, 12000 })
    {
        ArpRun r;
        r.hold ({ 60, 64 });
        r.run (12000LL * 6, blockSize);
        ASSERT_GE (r.events.size(), 4u);
        EXPECT_EQ (r.events[0], (Event { 0, true, 60, 1, 100 }));
        EXPECT_EQ (r.events[1], (Event { blockSize, false, 60, 1, 0 })) << blockSize;

        std::vector<Event> rest (r.events.begin() + 2, r.events.end());
        rest.erase (std::remove_if (rest.begin(), rest.end(), [] (const Event& e) { return e.time >= 12000LL * 5; }), rest.end());
        for (size_t i = 0; i + 1 < rest.size(); i += 2)
        {
            EXPECT_TRUE (rest[i].on);
            EXPECT_EQ (rest[i + 1].time - rest[i].time, 6000) << blockSize;
        }
        if (reference.empty())
            reference = rest;
        EXPECT_EQ (rest, reference) << blockSize;
    }
}

TEST (Arpeggiator, AnOlderNoteOfTheSameNumberEndsAheadOfTheNewOne)
{
    // Gate 1 with full swing: a note after the long interval lasts 18000 samples but the next
    // step comes 12000 later. Its note-off moves to that step, ahead of the new note-on, and
    // no late note-off cuts the new note.
    for (int blockSize : { 256, 12000, 30000 })
    {
        ArpRun r;
        r.settings.gate = 1.0f;
        r.settings.swing = 1.0f;
        r.hold ({ 60 });
        r.run (120000, blockSize);
        expectNoHangingOrCutNotes (r.events, false);

        for (size_t i = 1; i < r.events.size(); ++i)
        {
            if (r.events[i].on && r.events[i - 1].time == r.events[i].time)
            {
                EXPECT_FALSE (r.events[i - 1].on);  // the note-off is written first
            }
        }
        EXPECT_EQ (r.arp.activeNotes.size(), 1);
    }
}

TEST (Arpeggiator, StoppingWithPendingNoteOffsWritesThemSoNothingHangs)
{
    ArpRun r;
    r.settings.pattern = Arpeggiator::chord;
    r.settings.gate = 1.0f;
    r.hold ({ 60, 64, 67 });
    r.run (12000LL * 2, 512);
    ASSERT_EQ (r.arp.activeNotes.size(), 3);

    // ARP_ON switched off: the block callback no longer runs the clock and ends the notes.
    juce::MidiBuffer midi;
    r.arp.releasePendingNotes (midi);
    r.collect (midi);
    EXPECT_TRUE (r.arp.activeNotes.empty());
    expectNoHangingOrCutNotes (r.events, true);
    for (const auto meta : midi)
        EXPECT_EQ (meta.samplePosition, 0);

    // Releasing every key sends nothing early: the notes end after their own length.
    ArpRun released;
    released.hold ({ 60 });
    released.run (12000 + 512, 512);
    released.arp.noteOff (60);
    released.run (12000, 512);
    ASSERT_FALSE (released.events.empty());
    EXPECT_EQ (released.events.back(), (Event { 12000 + 6000, false, 60, 1, 0 }));
    EXPECT_EQ (released.arp.samplesUntilNextStep, 0);
    expectNoHangingOrCutNotes (released.events, true);
}

TEST (Arpeggiator, ManyStepsPerBlockOverEveryNoteNeverOverflowTheNoteLists)
{
    // A chord of all 128 notes over four octaves at one step every few samples, long gate.
    ArpRun r (100.0);
    r.settings.pattern = Arpeggiator::chord;
    r.settings.octaves = 4;
    r.settings.gate = 1.0f;
    r.settings.swing = 1.0f;
    r.settings.speed = 30.0f;
    for (int n = -5; n < 140; ++n)
        r.arp.noteOn (n);  // only 0..127 are notes
    ASSERT_EQ (r.arp.heldNotes.size(), 128);

    for (int block = 0; block < 50; ++block)
    {
        r.run (64, 64);
        ASSERT_LE (r.arp.activeNotes.size(), Arpeggiator::maxActiveNotes);
    }
    juce::MidiBuffer midi;
    r.arp.releasePendingNotes (midi);
    r.collect (midi);
    expectNoHangingOrCutNotes (r.events, true);
}

TEST (Arpeggiator, EveryIntervalIsAtLeastOneSample)
{
    const struct
    {
        double rate;
        int sync;
        float speed;
        HostPosition host;
    } cases[] = {
        { 100.0, 6, 4.0f, { 0.0, 999.0, true } },   // an eighth beat at 999 bpm: 0.75 samples
        { 100.0, 6, 4.0f, { 0.0, 1.0e9, true } },   // absurd tempo, held to 999
        { 10.0, 0, 30.0f, {} },                      // 30 steps per second at 10 Hz
        { 48000.0, 0, 0.0f, {} },                    // a rate of 0 would never step again
    };

    for (const auto& c : cases)
    {
        ArpRun r (c.rate);
        r.settings.tempoSync = c.sync;
        r.settings.speed = c.speed;
        r.host = c.host;
        r.hold ({ 60, 62 });
        r.run (64, 64);
        EXPECT_GE (r.arp.stepLength, 1.0);
        EXPECT_LE (r.noteOnTimes().size(), 64u);
        EXPECT_GE (r.noteOnTimes().size(), 1u);
        expectNoHangingOrCutNotes (r.events, false);
    }
}

TEST (Arpeggiator, ResetReturnsToIdleAndKeepsClockHistoryAndSettings)
{
    ArpRun r;
    r.settings.pattern = Arpeggiator::randomNotes;
    r.settings.octaves = 3;
    r.settings.tempoSync = 3;
    r.host = { 0.0, 120.0, true };
    r.hold ({ 60, 64, 67 });
    r.run (30000, 512);
    const auto state = r.arp.randomState;
    const auto stepLength = r.arp.stepLength;
    ASSERT_GT (r.arp.stepCount, 0);

    r.arp.reset();
    EXPECT_TRUE (r.arp.heldNotes.empty());
    EXPECT_TRUE (r.arp.activeNotes.empty());
    EXPECT_EQ (r.arp.noteIndex, 0);
    EXPECT_EQ (r.arp.octaveIndex, 0);
    EXPECT_TRUE (r.arp.ascending);
    EXPECT_EQ (r.arp.stepCount, 0);
    EXPECT_EQ (r.arp.samplesUntilNextStep, 0);
    EXPECT_TRUE (r.arp.syncedToHost);
    EXPECT_EQ (r.arp.stepLength, stepLength);
    EXPECT_EQ (r.arp.randomState, state);
    EXPECT_EQ (r.arp.pattern, Arpeggiator::randomNotes);
    EXPECT_FLOAT_EQ (r.arp.rate, 4.0f);
    EXPECT_FLOAT_EQ (r.arp.syncBeats, 0.5f);

    // The first note after a reset already has a length: half of the kept step.
    r.settings.pattern = Arpeggiator::up;
    r.host = {};
    r.hold ({ 60 });
    const auto start = r.now;
    r.run (512, 512);
    ASSERT_EQ (r.events.size() >= 2, true);
    const auto& last = r.events.back();
    EXPECT_TRUE (last.on);
    EXPECT_EQ (last.time, start);
    EXPECT_EQ (r.arp.activeNotes[0].samplesRemaining, 6000 - 512);
}

TEST (Arpeggiator, FewerOctavesTakeEffectWhileTheWalkIsHigher)
{
    ArpRun r;
    r.settings.octaves = 4;
    r.hold ({ 60 });
    r.run (12000LL * 3, 512);  // octaves 0, 1, 2 played; the next is 3
    ASSERT_EQ (r.arp.octaveIndex, 3);
    r.settings.octaves = 2;
    r.run (12000LL * 3, 512);
    EXPECT_EQ (r.noteOns(), (std::vector<int> { 60, 72, 84, 96, 60, 72 }));
}

TEST (Arpeggiator, HeldNotesStaySortedAndUniqueAndTheIdleClockRestartsAtOnce)
{
    Arpeggiator arp;
    for (int n : { 64, 60, 67, 60, 200, -1 })
        arp.noteOn (n);
    ASSERT_EQ (arp.heldNotes.size(), 3);
    EXPECT_EQ (arp.heldNotes[0], 60);
    EXPECT_EQ (arp.heldNotes[1], 64);
    EXPECT_EQ (arp.heldNotes[2], 67);
    arp.noteOff (61);
    arp.noteOff (64);
    EXPECT_EQ (arp.heldNotes.size(), 2);

    ArpRun r;
    r.hold ({ 60 });
    r.run (5000, 1000);
    r.arp.noteOff (60);
    r.run (20000, 1000);  // idle: countdown 0
    r.arp.noteOn (62);
    r.run (1000, 1000);
    EXPECT_EQ (r.noteOnTimes().back(), 25000);  // the first key of an idle clock sounds at sample 0
}

TEST (Arpeggiator, AKeyReleasedAndPressedAgainInsideABlockRestartsTheClockAtTheNewKey)
{
    for (int blockSize : { 1, 300, 4096 })
    {
        ArpRun r;
        juce::MidiBuffer keys;
        const auto keyAt = [&] (long long time, bool on) {
            const auto m = on ? juce::MidiMessage::noteOn (1, 60, juce::uint8 (90)) : juce::MidiMessage::noteOff (1, 60);
            keys.addEvent (m, static_cast<int> (time));
        };
        keyAt (100, true);
        keyAt (700, false);
        keyAt (900, true);

        for (long long start = 0; start < 13000; start += blockSize)
        {
            juce::MidiBuffer blockKeys;
            for (const auto event : keys)
                if (event.samplePosition >= start && event.samplePosition < start + blockSize)
                    blockKeys.addEvent (event.data, event.numBytes, static_cast<int> (event.samplePosition - start));
            r.arp.applySettings (r.settings, r.host);
            juce::MidiBuffer midi;
            r.arp.process (midi, blockSize, r.host, blockKeys);
            r.collect (midi);
            r.now += blockSize;
        }
        // The idle clock starts at each key that brings the held list from empty to one key.
        EXPECT_EQ (r.noteOnTimes(), (std::vector<long long> { 100, 900, 12900 })) << blockSize;
    }
}

// The block callback with the arpeggiator on: a key in the host's MIDI at a known sample of the
// run, the run cut into blocks of the given sizes; answers the samples of the arpeggiator's
// note-ons. With a tempo, the transport plays from `beatAtStart` at 120 bpm.
class ArpeggiatorFirstStep : public pallastra::test::PlayingFixture
{
protected:
    std::vector<long long> noteOnTimes (const std::vector<int>& blockSizes, long long keyAt, long long length,
                                        std::optional<double> beatAtStart = std::nullopt)
    {
        std::vector<long long> times;
        size_t nextSize = 0;
        for (long long start = 0; start < length;)
        {
            const auto n = blockSizes[nextSize++ % blockSizes.size()];
            if (beatAtStart)
            {
                playHead.position.setBpm (120.0);
                playHead.position.setIsPlaying (true);
                playHead.position.setPpqPosition (*beatAtStart + static_cast<double> (start) / 24000.0);
            }
            std::vector<std::pair<juce::MidiMessage, int>> events;
            if (keyAt >= start && keyAt < start + n)
                events.push_back ({ on (64), static_cast<int> (keyAt - start) });
            runBlock (events, n);
            for (const auto event : processor->processedMidi)
                if (pallastra::midi::isNoteOn (event))
                    times.push_back (start + event.samplePosition);
            start += n;
        }
        return times;
    }

    // Block sizes from 1 to 700 in an order that repeats.
    static std::vector<int> varyingSizes()
    {
        juce::Random random (16);
        std::vector<int> sizes;
        for (int i = 0; i < 97; ++i)
            sizes.push_back (1 + random.nextInt (700));
        return sizes;
    }

    const std::vector<std::vector<int>> blockSizes { { 1 }, { 32 }, { 256 }, { 2048 }, varyingSizes() };
};

TEST_F (ArpeggiatorFirstStep, AFreeClockSoundsItsFirstStepAtTheKeyWhateverTheBlockSize)
{
    settle();
    set (Param::arpOn, 1.0f);  // 4 steps a second: 12000 samples

    for (const long long keyAt : { 0LL, 1LL, 4800LL, 4801LL, 12345LL })
    {
        for (const auto& sizes : blockSizes)
        {
            const auto times = noteOnTimes (sizes, keyAt, keyAt + 24001);
            EXPECT_EQ (times, (std::vector<long long> { keyAt, keyAt + 12000, keyAt + 24000 }))
                << "key at " << keyAt << ", blocks of " << sizes.front() << (sizes.size() > 1 ? " and others" : "");
            processor->arpeggiator->reset();  // the next key starts an idle clock
        }
    }
}

TEST_F (ArpeggiatorFirstStep, ASyncedClockStartsOnTheFirstBoundaryAtOrAfterTheKey)
{
    settle();
    set (Param::arpOn, 1.0f);
    set (Param::arpTempoSync, 3.0f);  // half a beat: 12000 samples at 120 bpm

    const struct
    {
        const char* what;
        double beatAtStart;
        long long keyAt, first;
    } cases[] = {
        { "the transport starts on a boundary", 0.0, 0, 0 },
        { "a hair before a boundary", 2.0 - 1.0e-12, 0, 0 },
        { "a hair after a boundary", 2.0 + 1.0e-12, 0, 0 },
        { "ten samples before a boundary", 0.5 - 10.0 / 24000.0, 0, 10 },
        { "ten samples after a boundary", 0.5 + 10.0 / 24000.0, 0, 11990 },
        { "a key just after the downbeat", 0.0, 100, 12000 },
        { "a key at 100 ms", 0.0, 4800, 12000 },
        { "a key on a boundary inside a block", 0.0, 12000, 12000 },
        { "a key a sample before a boundary", 3.0, 11999, 12000 },
    };

    for (const auto& c : cases)
    {
        for (const auto& sizes : blockSizes)
        {
            const auto times = noteOnTimes (sizes, c.keyAt, c.first + 12001, c.beatAtStart);
            EXPECT_EQ (times, (std::vector<long long> { c.first, c.first + 12000 }))
                << c.what << ", blocks of " << sizes.front() << (sizes.size() > 1 ? " and others" : "");
            processor->arpeggiator->reset();
        }
    }
}

TEST (FixedList, KeepsOrderAndRefusesToGrowPastItsCapacity)
{
    pallastra::FixedList<int, 3> list;
    EXPECT_TRUE (list.push_back (1));
    EXPECT_TRUE (list.push_back (3));
    EXPECT_TRUE (list.insert (1, 2));
    EXPECT_TRUE (list.full());
    EXPECT_FALSE (list.push_back (4));
    EXPECT_EQ (std::vector<int> (list.begin(), list.end()), (std::vector<int> { 1, 2, 3 }));
    list.erase (0);
    list.erase (5);
    EXPECT_EQ (std::vector<int> (list.begin(), list.end()), (std::vector<int> { 2, 3 }));
    EXPECT_FALSE (list.insert (4, 9));
}
}  // namespace
