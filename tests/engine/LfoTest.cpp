/*
 * Checks an LFO at three levels: the bare wave functions, the object stepped sample by sample, and
 * the one value per block that userLfoBlockValue derives from it. A block's value comes either
 * from the object's own phase, moved on by the block's length, or from the host's beat position
 * when a note value is chosen and the transport plays with a usable tempo. The random glide
 * carries state between calls: a generator state, the value it leaves and the value it heads for.
 * Because prepare itself draws a number, tests read that state after prepare and compare against
 * it later.
 */
#include "engine/Lfo.h"
#include "helpers/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using pallastra::HostPosition;
using pallastra::UserLfoSettings;

namespace
{
// Restates the generator step so that expected states are computed apart from the LFO. The
// unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
uint32_t lcg (uint32_t state) { return state * 1664525u + 1013904223u; }
// Reads the 32 bits as a signed number and scales by 2^31, giving a range of -1 to 1: a state of
// 0x40000000 becomes 0.5, and 0xC0000000 becomes -0.5.
float asRandomValue (uint32_t state) { return static_cast<float> (static_cast<int32_t> (state)) / 2147483648.0f; }

TEST (Lfo, WavesFollowTheirShapesOverOneCycle)
{
    const struct
    {
        // A plain int, so that the table can also hold 7, which matches no wave. That row expects
        // the third argument of lfoWaveAt back.
        int wave;
        float phase, expected;
    } cases[] = {
        { LFO::sine, 0.0f, 0.0f },      { LFO::sine, 0.25f, 1.0f },      { LFO::sine, 0.75f, -1.0f },
        { LFO::triangle, 0.0f, -1.0f }, { LFO::triangle, 0.25f, 0.0f },  { LFO::triangle, 0.5f, 1.0f },
        { LFO::triangle, 0.75f, 0.0f }, { LFO::saw, 0.0f, -1.0f },       { LFO::saw, 0.75f, 0.5f },
        { LFO::square, 0.49f, 1.0f },   { LFO::square, 0.5f, -1.0f },    { 7, 0.3f, 0.123f },  // unknown: unchanged
    };

    for (const auto& c : cases)
        EXPECT_NEAR (pallastra::lfoWaveAt (c.wave, c.phase, 0.123f), c.expected, 1.0e-6f) << c.wave << " at " << c.phase;
}

TEST (Lfo, PhaseWrapsOnceAndTheRandomGlideDrawsOnlyOnTheWrap)
{
    LFO lfo;
    lfo.prepare (100.0);
    lfo.wave = LFO::randomGlide;
    lfo.frequency = 10.0f;  // ten steps per cycle

    // Read after prepare, which has already drawn the first target. The glide starts at 0 and
    // heads for this value.
    const auto firstTarget = lfo.nextRandom;
    const auto stateAfterPrepare = lfo.randomState;
    // At 10 Hz and a rate of 100 each step adds 0.1, so nine steps end at phase 0.9, still short
    // of the wrap.
    for (int i = 0; i < 9; ++i)
        lfo.process();
    EXPECT_EQ (lfo.randomState, stateAfterPrepare);
    EXPECT_NEAR (lfo.output, firstTarget * 0.9f, 1.0e-5f);  // glides from 0 towards the target

    lfo.process();  // wraps
    EXPECT_NEAR (lfo.phase, 0.0f, 1.0e-5f);
    // On the wrap the old target becomes the new starting point, so the glide goes on without a
    // jump, and exactly one new number is drawn for the next target.
    EXPECT_EQ (lfo.previousRandom, firstTarget);
    EXPECT_EQ (lfo.randomState, lcg (stateAfterPrepare));
    EXPECT_EQ (lfo.nextRandom, asRandomValue (lfo.randomState));
}

TEST (Lfo, PrepareIgnoresARateThatWouldMakeThePhaseStepInfinite)
{
    LFO lfo;
    // One object takes all three rates and is given no valid one, so 44100 is what it holds in the
    // absence of a usable rate.
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        lfo.prepare (rate);
        EXPECT_EQ (lfo.sampleRate, 44100.0);
        EXPECT_TRUE (std::isfinite (lfo.process()));
    }
}

// The free LFO's value after every whole second, in blocks of the given size.
std::vector<float> freeValuesEverySecond (int blockSize, int seconds)
{
    LFO lfo;
    lfo.prepare (48000.0);
    // The last field is the sync choice; 0 leaves the LFO free, so the empty host position passed
    // below does not matter.
    const UserLfoSettings settings { LFO::triangle, 1.0f, 0 };
    std::vector<float> values;
    for (int done = 0; done < seconds * 48000;)
    {
        const auto f = pallastra::userLfoBlockValue (lfo, settings, {}, 48000.0, blockSize);
        done += blockSize;
        // The block size has to divide 48000, or a second would pass without a value being stored.
        // 64 fits 750 times, 1000 fits 48 times.
        if (done % 48000 == 0)
            values.push_back (f);
    }
    return values;
}

TEST (Lfo, FreeRunningPeriodDoesNotDependOnTheBlockSize)
{
    const auto reference = freeValuesEverySecond (64, 3);
    ASSERT_EQ (reference.size(), 3u);
    // The comparison is exact, so a long block has to round its phase just as the same number of
    // single steps does. One multiplication by the block length would give slightly different
    // values.
    for (int blockSize : { 1, 480, 1000, 48000 })
        EXPECT_EQ (freeValuesEverySecond (blockSize, 3), reference) << blockSize;

    // 1 Hz repeats every second, within a thousandth of a cycle per second: the phase is
    // single precision. The triangle's slope is 4 per cycle.
    for (size_t k = 1; k < reference.size(); ++k)
        EXPECT_NEAR (reference[k], reference[0], 4.0f * 1.0e-3f * static_cast<float> (k)) << k;

    // An empty block returns the stored output, 0 in a new LFO. A square at phase 0 would be 1, so
    // no wave is evaluated here.
    LFO lfo;
    EXPECT_EQ (pallastra::userLfoBlockValue (lfo, { LFO::square, 1.0f, 0 }, {}, 48000.0, 0), 0.0f);
}

TEST (Lfo, SyncedPhaseFollowsTheHostPositionAtTheEndOfTheBlock)
{
    // 120 bpm at 48 kHz: a 480-sample block moves 0.02 beats.
    const struct
    {
        // The sync number picks the beats per cycle, and the phase is the block's end position
        // divided by them. For the saw row, (1.98 + 0.02) / 4 = 0.5, where a saw crosses 0.
        int wave, sync;
        double ppq;
        float expected;
    } cases[] = {
        { LFO::sine, 3, 0.23, 1.0f },      // 1 beat per cycle: phase 0.25
        { LFO::sine, 3, 7.23, 1.0f },      // whole cycles earlier
        { LFO::sine, 3, -0.77, 1.0f },     // count-in: a positive modulo of -0.75
        { LFO::saw, 1, 1.98, 0.0f },       // 4 beats per cycle: phase 0.5
        { LFO::square, 6, 0.0, 1.0f },     // 1/8 beat: phase 0.16
        { LFO::triangle, 4, 0.105, -0.0f }, // 1/2 beat: phase 0.25
    };

    for (const auto& c : cases)
    {
        LFO lfo;
        lfo.prepare (48000.0);
        // A marker value that none of the expected results equals, so a write to output would
        // show.
        lfo.output = 0.5f;
        const auto f = pallastra::userLfoBlockValue (lfo, { c.wave, 1.0f, c.sync }, { c.ppq, 120.0, true }, 48000.0, 480);
        EXPECT_NEAR (f, c.expected, 1.0e-4f) << c.wave << " sync " << c.sync << " at " << c.ppq;
        EXPECT_EQ (lfo.output, 0.5f);  // the deterministic waves do not store their value
    }
}

// The samples between the saw's wraps over a run of 60-sample blocks, at 120 bpm on a playing
// transport.
std::vector<long long> sawCycleLengths (int tempoSync, float speedHz, long long length)
{
    LFO lfo;
    lfo.prepare (48000.0);
    std::vector<long long> wraps;
    // Lies below the saw's minimum of -1, so the first block cannot be taken for a wrap.
    float previous = -2.0f;
    for (long long done = 0; done < length;)
    {
        const HostPosition position { static_cast<double> (done) / 24000.0, 120.0, true };
        const auto f = pallastra::userLfoBlockValue (lfo, { LFO::saw, speedHz, tempoSync }, position, 48000.0, 60);
        done += 60;
        // A saw rises throughout its cycle, so a drop means that it wrapped somewhere in this
        // block. The wrap is noted at the block's end, which makes it up to 60 samples late.
        if (f < previous)
            wraps.push_back (done);
        previous = f;
    }
    std::vector<long long> lengths;
    // Starts at the second wrap, as a length needs two of them. With no wrap or just one, the
    // result is empty.
    for (size_t i = 1; i < wraps.size(); ++i)
        lengths.push_back (wraps[i] - wraps[i - 1]);
    return lengths;
}

TEST (Lfo, EverySyncChoiceGivesItsNoteValuePerCycle)
{
    // At 120 bpm a beat is 24000 samples.
    const struct
    {
        int tempoSync;
        const char* cycle;
        double beats;
    } cases[] = {
        { 0, "free at 3 Hz", 48000.0 / 3.0 / 24000.0 },
        { 1, "one bar", 4.0 },
        { 2, "a half note", 2.0 },
        { 3, "a quarter note", 1.0 },
        { 4, "an eighth", 0.5 },
        { 5, "a sixteenth", 0.25 },
        { 6, "a thirty-second", 0.125 },
    };

    for (const auto& c : cases)
    {
        const auto expected = c.beats * 24000.0;
        // Three and a half cycles hold three wraps and so two lengths. A thirty-second lasts 3000
        // samples, and its run of 10500 wraps at 3000, 6000 and 9000.
        const auto lengths = sawCycleLengths (c.tempoSync, 3.0f, static_cast<long long> (expected * 3.5));
        ASSERT_GE (lengths.size(), 2u) << c.cycle;
        for (const auto length : lengths)
            EXPECT_NEAR (static_cast<double> (length), expected, 60.0) << c.cycle;  // within a block
    }
}

TEST (Lfo, SyncedLfoRunsFreeWithoutAPlayingTransportOrAUsableTempo)
{
    const HostPosition positions[] = {
        { 0.5, 120.0, false },                                   // stopped
        { 0.5, std::nullopt, true },                             // no tempo
        { 0.5, 0.0, true },                                      // tempo 0 counts as none
        { 0.5, std::numeric_limits<double>::quiet_NaN(), true }, // and so does NaN
    };

    for (const auto& position : positions)
    {
        LFO lfo;
        lfo.prepare (48000.0);
        // Free running gives 12000 * 2 / 48000 = half a cycle, where the saw is 0. Following the
        // host in the stopped row would end at beat 1.0, phase 0, with a saw of -1, so the two
        // paths cannot be confused.
        const auto f = pallastra::userLfoBlockValue (lfo, { LFO::saw, 2.0f, 3 }, position, 48000.0, 12000);
        EXPECT_NEAR (lfo.phase, 0.5f, 1.0e-3f);  // 2 Hz for a quarter second
        EXPECT_NEAR (f, 0.0f, 2.0e-3f);
        EXPECT_EQ (lfo.frequency, 2.0f);
    }
}

TEST (Lfo, SyncedRandomGlideDrawsOnlyWhenItsPhaseIsWithinOneStepOfTheWrap)
{
    // 1 beat per cycle at 120 bpm: the block end is at ppq + 0.01 for 240 samples at 48 kHz.
    // The glide's own step is frequency / rate = 1 / 48000 of a cycle.
    const struct
    {
        double endPhase;
        bool draws;
    } cases[] = { { 0.5, false }, { 1.0 - 2.0 / 48000.0, false }, { 1.0 - 0.5 / 48000.0, true } };

    for (const auto& c : cases)
    {
        LFO lfo;
        lfo.prepare (48000.0);
        const auto target = lfo.nextRandom;
        const auto state = lfo.randomState;
        // The start position is set back by the block's 0.01 beats so that the block ends exactly
        // at endPhase. The glide then takes one step of its own from there: half a step short of 1
        // crosses the wrap, two steps short does not.
        const auto f = pallastra::userLfoBlockValue (lfo, { LFO::randomGlide, 1.0f, 3 }, { 10.0 + c.endPhase - 0.01, 120.0, true },
                                                     48000.0, 240);
        EXPECT_EQ (lfo.randomState != state, c.draws) << c.endPhase;
        if (c.draws)
        {
            EXPECT_EQ (lfo.previousRandom, target);
        }
        EXPECT_TRUE (std::isfinite (f));
    }
}

TEST (Lfo, AdvanceLeavesEveryWaveAsThatManyStepsDo)
{
    juce::Random random (9);
    // The casts give the list one element type, which a range-for over a braced list needs. Wave 9
    // matches no shape, so its output of 0.25 has to survive both ways of advancing.
    for (const int wave : { int (LFO::sine), int (LFO::triangle), int (LFO::saw), int (LFO::square), int (LFO::randomGlide), 9 })
        for (const float hz : { 0.01f, 1.0f, 14.5f, 30.0f })
            for (const int samples : { 1, 2, 256, 4099, 48000 })
            {
                LFO stepped, advanced;
                stepped.prepare (48000.0);
                stepped.wave = wave;
                stepped.frequency = hz;
                stepped.phase = random.nextFloat();
                stepped.output = 0.25f;
                // Copied once everything is set, so both start from the same phase, output and
                // random state. At 30 Hz, 48000 samples take in about 30 wraps, and each has to
                // draw in the same order on both sides.
                advanced = stepped;

                float last = 0.0f;
                for (int i = 0; i < samples; ++i)
                    last = stepped.process();
                EXPECT_EQ (advanced.advance (samples), last) << wave << " " << hz << " x" << samples;
                EXPECT_EQ (advanced.phase, stepped.phase);
                EXPECT_EQ (advanced.output, stepped.output);
                EXPECT_EQ (advanced.randomState, stepped.randomState);
                EXPECT_EQ (advanced.previousRandom, stepped.previousRandom);
                EXPECT_EQ (advanced.nextRandom, stepped.nextRandom);
            }
}

// Adds nothing to the fixture; it gives the processor tests below a suite name of their own.
class LfoProcessorTest : public pallastra::test::ProcessorFixture
{
};

TEST_F (LfoProcessorTest, TwoPreparesAdvanceEveryLfoByTwoRandomSteps)
{
    // SetUp prepared once; a second prepare draws again from where the first left off.
    prepare (48000.0, 512);

    // The state starts at 12345 and each prepare draws once, so two prepares leave it two steps
    // on. A prepare that reseeded would leave it one step on.
    const auto twoSteps = lcg (lcg (12345u));
    // Borrowed pointers; the processor goes on owning the LFOs and outlives this list.
    std::vector<LFO*> all { processor->lfo.get() };
    for (auto& modulator : processor->tapeModulators)
        all.push_back (modulator.get());

    for (auto* lfo : all)
    {
        EXPECT_EQ (lfo->randomState, twoSteps);
        EXPECT_EQ (lfo->nextRandom, asRandomValue (twoSteps));
        EXPECT_EQ (lfo->previousRandom, 0.0f);
        EXPECT_EQ (lfo->phase, 0.0f);
        EXPECT_EQ (lfo->sampleRate, 48000.0);
    }
}
}  // namespace
