#include "Arpeggiator.h"

#include "MidiInput.h"

#include <cmath>
#include <limits>

using pallastra::HostPosition;

namespace
{
constexpr int midiChannel = 1;
constexpr juce::uint8 velocity = 100;
constexpr int highestNote = 127;

// Large enough for a beat at 1 bpm at any sample rate, small enough to add to an int.
constexpr double longestInterval = 1.0e9;

// Every interval is at least one sample, or the step walk would never leave a block.
double wholeSamplesAtLeastOne (double interval) noexcept
{
    // The negated test sends NaN here as well, since any comparison with NaN is false. An infinite
    // interval, as from a rate of 0, passes on to the upper limit below.
    if (! (interval >= 1.0))  // also NaN
        return 1.0;
    return std::min (interval, longestInterval);
}
}  // namespace

Arpeggiator::Settings Arpeggiator::readSettings (const pallastra::ParameterRefs& params) noexcept
{
    using pallastra::Param;
    Settings s;
    s.enabled = params.rawBool (Param::arpOn);
    s.pattern = params.rawInt (Param::arpPattern);
    s.octaves = params.rawInt (Param::arpOctaves);
    s.gate = params.raw (Param::arpNoteLength);
    s.swing = params.raw (Param::arpSwing);
    s.tempoSync = params.rawInt (Param::arpTempoSync);
    s.speed = params.raw (Param::arpSpeed);
    return s;
}

void Arpeggiator::prepare (double newSampleRate) noexcept
{
    // An unusable rate keeps the previous one, so intervals never come from 0, NaN or infinity.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    samplesUntilNextStep = 0;
}

void Arpeggiator::noteOn (int note) noexcept
{
    if (note < 0 || note > highestNote)
        return;

    // Finds the first held note that is not lower, which is both the insertion point and the only
    // place a duplicate can be. With 60 and 67 held, 64 goes in at index 1. The patterns rely on
    // this order.
    int index = 0;
    while (index < heldNotes.size() && heldNotes[index] < note)
        ++index;
    if (index < heldNotes.size() && heldNotes[index] == note)
        return;
    heldNotes.insert (index, note);
}

void Arpeggiator::noteOff (int note) noexcept
{
    for (int i = 0; i < heldNotes.size(); ++i)
    {
        if (heldNotes[i] == note)
        {
            heldNotes.erase (i);
            return;
        }
    }
}

void Arpeggiator::reset() noexcept
{
    // Pending notes are dropped here without note-offs. The random state and stepLength carry
    // over, so once an interval was measured, the first note after a reset takes its length from
    // it.
    heldNotes.clear();
    activeNotes.clear();
    noteIndex = 0;
    octaveIndex = 0;
    ascending = true;
    stepCount = 0;
    samplesUntilNextStep = 0;
}

void Arpeggiator::applySettings (const Settings& settings, const HostPosition& position) noexcept
{
    enabled = settings.enabled;
    pattern = settings.pattern;
    octaves = settings.octaves;
    gate = settings.gate;
    swing = settings.swing;

    // Choice 0 and any index outside the table mean free running, so the division by syncBeats
    // below never sees 0.
    if (settings.tempoSync >= 1 && settings.tempoSync < static_cast<int> (syncBeatsTable.size()))
    {
        syncBeats = syncBeatsTable[static_cast<size_t> (settings.tempoSync)];
        // Half a beat per step at 120 bpm gives 120 / 60 / 0.5 = 4 steps per second. nextInterval
        // uses this rate when a sync choice is set but the transport is stopped or gives no tempo.
        rate = static_cast<float> (pallastra::tempoOrDefault (position) / 60.0 / syncBeats);
    }
    else
    {
        syncBeats = 0.0f;
        rate = settings.speed;
    }
}

bool Arpeggiator::isSynced (const HostPosition& position) const noexcept
{
    return syncBeats > 0.0f && pallastra::sanitise (position).bpm.has_value() && position.isPlaying;
}

// The first step of a synced clock falls on the first step boundary of the host's beat at or
// after the sample where the clock starts. A boundary less than a sample away on either side
// (the transport started on the beat, give or take rounding) is the step itself.
void Arpeggiator::alignToHost (const HostPosition& position, int samplePosition) noexcept
{
    const auto beats = static_cast<double> (syncBeats);
    const auto samplesPerBeat = 60.0 / pallastra::tempoOrDefault (position) * sampleRate;
    const auto beat = pallastra::positionOrZero (position) + samplePosition / samplesPerBeat;
    const auto sinceBoundary = pallastra::positiveModulo (beat, beats) * samplesPerBeat;
    const auto untilBoundary = beats * samplesPerBeat - sinceBoundary;
    const auto samples = sinceBoundary < 1.0 || untilBoundary < 1.0 ? 0.0 : std::round (untilBoundary);
    samplesUntilNextStep = std::isfinite (samples) ? static_cast<int> (juce::jlimit (0.0, longestInterval, samples)) : 0;
    syncedToHost = true;
}

double Arpeggiator::nextInterval (bool synced, double tempo) const noexcept
{
    auto interval = synced ? syncBeats * (60.0 / tempo) * sampleRate : sampleRate / rate;
    // Lengthens the interval after every odd step count by up to half at swing 1. An interval of
    // 11025 samples with swing 0.5 becomes 13781.25.
    if (swing > 0.0f && (stepCount & 1) != 0)
        interval += interval * 0.5 * swing;
    return wholeSamplesAtLeastOne (interval);
}

void Arpeggiator::process (juce::MidiBuffer& out, int numSamples, const HostPosition& position, const juce::MidiBuffer& keys)
{
    const auto n = juce::jmax (0, numSamples);
    blockLength = n;

    const auto synced = isSynced (position);
    if (! synced)
        syncedToHost = false;

    // The clock runs from key to key; each key changes the held list at its own sample.
    int pos = 0;
    for (const auto event : keys)
    {
        if (! pallastra::midi::isNoteOn (event) && ! pallastra::midi::isNoteOff (event))
            continue;
        const auto at = juce::jlimit (pos, juce::jmax (pos, n - 1), event.samplePosition);
        runClock (out, pos, at, synced, position);
        pos = at;
        takeKey (event);
    }
    runClock (out, pos, n, synced, position);

    finishBlock (out, n);
}

void Arpeggiator::takeKey (const juce::MidiMessageMetadata& event) noexcept
{
    if (pallastra::midi::isNoteOn (event))
        noteOn (pallastra::midi::noteNumberOf (event));
    else
        noteOff (pallastra::midi::noteNumberOf (event));
}

// The steps due from sample `from` up to (not including) `to`. Without keys, or switched off,
// the clock is idle: its next key starts it afresh.
void Arpeggiator::runClock (juce::MidiBuffer& out, int from, int to, bool synced, const HostPosition& position)
{
    if (! enabled || heldNotes.empty())
    {
        samplesUntilNextStep = 0;
        syncedToHost = false;
        return;
    }

    if (synced && ! syncedToHost)
        alignToHost (position, from);

    const auto tempo = pallastra::tempoOrDefault (position);
    for (int pos = from; pos < to;)
    {
        if (samplesUntilNextStep > 0)
        {
            const auto k = juce::jmin (samplesUntilNextStep, to - pos);
            samplesUntilNextStep -= k;
            pos += k;
        }
        else
        {
            generateNextNote (out, pos);
            advanceNote();
            stepLength = nextInterval (synced, tempo);
            samplesUntilNextStep += static_cast<int> (stepLength);
        }
    }
}

void Arpeggiator::generateNextNote (juce::MidiBuffer& out, int samplePosition)
{
    // Releasing keys can leave noteIndex past the end of the list. Such a step plays nothing, and
    // advanceNote then brings the index back into range.
    if (heldNotes.empty() || noteIndex < 0 || noteIndex >= heldNotes.size())
        return;

    // Notes that are due by now end first, so a note-off never trails a note-on of its sample.
    for (int i = 0; i < activeNotes.size();)
    {
        if (activeNotes[i].samplesRemaining <= samplePosition)
            writeNoteOff (out, i, samplePosition);
        else
            ++i;
    }

    // Before the first interval there is no length yet: that note ends with the block.
    const auto lengthUnknown = stepLength <= 0.0;
    // Gate 0.5 on a step of 11025 samples gives 5512. Played at sample 100, the note is stored as
    // due at 5612.
    const auto length = static_cast<int> (juce::jmax (0.0, gate * stepLength));

    if (pattern == chord)
    {
        for (const auto note : heldNotes)
            playNote (out, note + 12 * octaveIndex, samplePosition, length, lengthUnknown);
    }
    else
    {
        playNote (out, heldNotes[noteIndex] + 12 * octaveIndex, samplePosition, length, lengthUnknown);
    }
}

void Arpeggiator::playNote (juce::MidiBuffer& out, int note, int samplePosition, int length, bool lengthUnknown)
{
    // Octave shifts can leave the MIDI range: key 120 one octave up would be 132.
    if (note > highestNote)
        return;  // skipped; the step still passes

    // An older note of the same number must not cut this one: it ends here, ahead of it.
    endPendingNote (out, note, samplePosition);
    // A full list refuses push_back, and the new note would then have no note-off. The oldest
    // entry makes room for it.
    if (activeNotes.full())
        writeNoteOff (out, 0, samplePosition);

    out.addEvent (juce::MidiMessage::noteOn (midiChannel, note, velocity), samplePosition);
    activeNotes.push_back ({ note, lengthUnknown ? blockLength : samplePosition + length });
}

void Arpeggiator::endPendingNote (juce::MidiBuffer& out, int note, int samplePosition)
{
    for (int i = 0; i < activeNotes.size(); ++i)
    {
        if (activeNotes[i].noteNumber == note)
        {
            writeNoteOff (out, i, samplePosition);
            return;
        }
    }
}

void Arpeggiator::writeNoteOff (juce::MidiBuffer& out, int index, int latestPosition)
{
    // A note-off goes out at its due time but no later than latestPosition. Cut at sample 40, a
    // note due at 300 ends at 40, and one due at 25 ends at 25.
    const auto due = activeNotes[index].samplesRemaining;
    out.addEvent (juce::MidiMessage::noteOff (midiChannel, activeNotes[index].noteNumber, juce::uint8 (0)),
                  juce::jlimit (0, juce::jmax (0, latestPosition), due));
    activeNotes.erase (index);
}

void Arpeggiator::finishBlock (juce::MidiBuffer& out, int numSamples)
{
    for (int i = 0; i < activeNotes.size();)
    {
        // A note due exactly at numSamples belongs to the first sample of the next block, so it
        // stays with 0 samples remaining. The index moves on only for entries that stay, because
        // writeNoteOff erases and the next entry slides into its place.
        if (activeNotes[i].samplesRemaining < numSamples)
        {
            writeNoteOff (out, i, numSamples - 1);
        }
        else
        {
            activeNotes[i].samplesRemaining -= numSamples;
            ++i;
        }
    }
}

void Arpeggiator::releasePendingNotes (juce::MidiBuffer& out, int samplePosition)
{
    // Due times are ignored here: all pending notes end at the one position.
    const auto position = juce::jmax (0, samplePosition);
    for (const auto& note : activeNotes)
        out.addEvent (juce::MidiMessage::noteOff (midiChannel, note.noteNumber, juce::uint8 (0)), position);
    activeNotes.clear();
}

void Arpeggiator::advanceOctave() noexcept
{
    // Also from above the range, so that fewer octaves take effect at once.
    ++octaveIndex;
    if (octaveIndex >= octaves)
        octaveIndex = 0;
}

double Arpeggiator::nextRandomFraction() noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    // Dropping the lowest bit leaves 31 bits, so the result lies in [0, 1) and a count multiplied
    // by it truncates to a valid index.
    return static_cast<double> (randomState >> 1) * (1.0 / 2147483648.0);
}

void Arpeggiator::advanceNote() noexcept
{
    const auto count = heldNotes.size();
    if (count == 0)
        return;

    // Wraps instead of overflowing; only its parity (for swing) matters after a long run.
    stepCount = static_cast<int> (static_cast<uint32_t> (stepCount) + 1u);

    // Turning points that avoid playing the end notes twice. Four keys give low 2 and high 1, so
    // the walk is 0 1 2 3 2 1 0 1. With a single key both are 0.
    const auto low = juce::jmax (count - 2, 0);
    const auto high = juce::jmin (count - 1, 1);

    switch (pattern)
    {
        case up:
            if (++noteIndex == count)
            {
                noteIndex = 0;
                advanceOctave();
            }
            break;

        case down:
            if (noteIndex-- <= 0)
            {
                noteIndex = count - 1;
                advanceOctave();
            }
            break;

        case upDown:
            if (ascending)
            {
                if (++noteIndex == count)
                {
                    noteIndex = low;
                    ascending = false;
                }
            }
            else if (noteIndex-- <= 0)
            {
                noteIndex = high;
                ascending = true;
                // upDown changes octave at the bottom turn, downUp at the top one.
                advanceOctave();
            }
            break;

        case downUp:
            if (ascending)
            {
                if (++noteIndex == count)
                {
                    noteIndex = low;
                    ascending = false;
                    advanceOctave();
                }
            }
            else if (noteIndex-- <= 0)
            {
                noteIndex = high;
                ascending = true;
            }
            break;

        case randomNotes:
            // The note is drawn before the octave, and a choice with fewer than two options uses
            // up no random number.
            noteIndex = count >= 2 ? static_cast<int> (count * nextRandomFraction()) : 0;
            octaveIndex = octaves >= 2 ? static_cast<int> (octaves * nextRandomFraction()) : 0;
            break;

        case chord:
            advanceOctave();
            break;

        default:
            break;
    }

    // After a key release the index may already be beyond count, where the equality tests above
    // miss it. The clamp restores 0 to count - 1 for the next step.
    noteIndex = juce::jlimit (0, count - 1, noteIndex);
}
