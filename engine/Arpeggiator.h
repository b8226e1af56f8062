#pragma once

#include "FixedList.h"
#include "HostPosition.h"
#include "Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Turns the held keys into single notes or repeated chords on a step clock, free running or
// aligned to the host's beat. Its notes go out on MIDI channel 1 at velocity 100. Only the
// audio thread touches it; the note lists have fixed storage, so nothing here allocates
// (give the MIDI buffers it writes room beforehand).
class Arpeggiator
{
public:
    enum Pattern
    {
        up = 0,
        down = 1,
        upDown = 2,
        downUp = 3,
        randomNotes = 4,
        chord = 5
    };

    // A sounding note and the samples left until its note-off, counted from the start of the
    // next block in which the arpeggiator runs (from the current block's start inside process).
    struct ArpNote
    {
        int noteNumber = 0;
        int samplesRemaining = 0;
    };

    // One entry per note number: a note-on first ends a pending note of the same number.
    static constexpr int maxHeldNotes = 128;
    static constexpr int maxActiveNotes = 128;

    // Beats per step by ARP_TEMPO_SYNC; index 0 is free running at ARP_SPEED.
    static constexpr std::array<float, 7> syncBeatsTable { 0.0f, 1.0f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 0.125f };

    // The arpeggiator parameters of one block.
    struct Settings
    {
        bool enabled = false;  // ARP_ON
        int pattern = up;      // ARP_PATTERN
        int octaves = 1;       // ARP_OCTAVES
        float gate = 0.5f;     // ARP_NOTE_LENGTH
        float swing = 0.0f;    // ARP_SWING
        int tempoSync = 0;     // ARP_TEMPO_SYNC
        float speed = 4.0f;    // ARP_SPEED, steps per second
    };

    static Settings readSettings (const pallastra::ParameterRefs& params) noexcept;

    void prepare (double newSampleRate) noexcept;

    void noteOn (int note) noexcept;
    void noteOff (int note) noexcept;

    // Back to idle with empty lists. Sends no note-offs: its callers stop all voices anyway.
    void reset() noexcept;

    // Written every block; a synced rate takes the host tempo, or 120 without one.
    void applySettings (const Settings& settings, const pallastra::HostPosition& position) noexcept;

    // The step clock over one block of n samples: writes this block's note-ons and note-offs.
    // The played keys of the block (`keys`: its note-ons and note-offs, other events ignored)
    // enter the held list at their own sample positions, so a clock that a key starts from
    // idle takes its first step at that key, whatever the block size.
    void process (juce::MidiBuffer& out, int numSamples, const pallastra::HostPosition& position, const juce::MidiBuffer& keys);

    // The note-on(s) of the current step at a sample position of the block being processed.
    void generateNextNote (juce::MidiBuffer& out, int samplePosition);

    void advanceNote() noexcept;

    // For a block in which the arpeggiator does not run (switched off, or another performance
    // mode): writes every pending note-off at the position, so none of its notes hangs.
    void releasePendingNotes (juce::MidiBuffer& out, int samplePosition = 0);

    // Fields; the values are those at construction.
    double stepLength = 0.0;  // last interval in samples, swing included; 0 until one was measured
    uint32_t randomState = 12345;
    bool enabled = false;
    double sampleRate = 44100.0;
    float rate = 4.0f;  // steps per second when free
    int pattern = up;
    int octaves = 1;
    float gate = 0.5f;
    float swing = 0.0f;
    pallastra::FixedList<int, maxHeldNotes> heldNotes;  // ascending, no duplicates
    int noteIndex = 0;
    int octaveIndex = 0;
    bool ascending = true;
    int stepCount = 0;
    float syncBeats = 0.0f;  // 0 when free
    bool syncedToHost = false;
    int samplesUntilNextStep = 0;
    pallastra::FixedList<ArpNote, maxActiveNotes> activeNotes;  // oldest first

private:
    bool isSynced (const pallastra::HostPosition& position) const noexcept;
    void alignToHost (const pallastra::HostPosition& position, int samplePosition) noexcept;
    void runClock (juce::MidiBuffer& out, int from, int to, bool synced, const pallastra::HostPosition& position);
    void takeKey (const juce::MidiMessageMetadata& event) noexcept;
    double nextInterval (bool synced, double tempo) const noexcept;
    void playNote (juce::MidiBuffer& out, int note, int samplePosition, int length, bool lengthUnknown);
    void endPendingNote (juce::MidiBuffer& out, int note, int samplePosition);
    void writeNoteOff (juce::MidiBuffer& out, int index, int latestPosition);
    void finishBlock (juce::MidiBuffer& out, int numSamples);
    void advanceOctave() noexcept;
    double nextRandomFraction() noexcept;

    int blockLength = 0;  // of the block being processed
};
