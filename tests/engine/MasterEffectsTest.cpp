/*
 * Checks the master section, which runs the voices through a tape delay, a reverb and a gain ramp,
 * first on a standalone section and then through the processor. The calls in a block have an
 * order: the parameter update sends changed values to the reverb and the feedback filter, and then
 * the section processes the buffer in place towards a delay target in samples. The delay time
 * glides to its target, so tests that need it settled snap it first. Several tests run two
 * sections on the same input and require equal samples, which makes skipped work, cleared tails
 * and mono handling comparable bit for bit.
 */
#include "engine/MasterEffects.h"
#include "helpers/ProcessorFixture.h"
#include "helpers/StandaloneMasterSection.h"
#include "helpers/StereoRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using pallastra::MasterSettings;
using pallastra::test::StandaloneMasterSection;

namespace
{
// Stands for an unusable tempo or sample rate in the tables below.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

// With the reverb's mix at 0, what leaves the section comes from the delay path alone. Settings
// not named here keep their defaults.
MasterSettings delayOnly (float feedback, float mix)
{
    MasterSettings s;
    s.delayFeedback = feedback;
    s.delayMix = mix;
    s.reverbMix = 0.0f;
    return s;
}

// Runs the tape delay alone over a mono impulse followed by silence; returns channel 0.
std::vector<float> delayImpulseResponse (StandaloneMasterSection& fx, const MasterSettings& s, float target, int length)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (1, 480);
    // Works in whole blocks of 480, so the result can be longer than asked for: a length of 3150
    // gives 3360 samples.
    for (int done = 0; done < length; done += buffer.getNumSamples())
    {
        buffer.clear();
        if (done == 0)
            buffer.setSample (0, 0, 1.0f);
        // Has to come before the delay runs, because this is what sends the feedback filter its
        // cutoff for these settings.
        fx.updateParameters (s);
        fx.section().processTapeDelay (buffer, s, target, 1.0f);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }
    return out;
}

// Sum of squares over the half-open range from..to, which has to lie inside x. A result of exactly
// 0 means that every sample in the range is zero.
float energy (const std::vector<float>& x, int from, int to)
{
    float sum = 0.0f;
    for (int i = from; i < to; ++i)
        sum += x[(size_t) i] * x[(size_t) i];
    return sum;
}

// Index of the largest magnitude in the half-open range. The strict comparison keeps the earliest
// of equal peaks, and an empty or silent range gives back its start.
int peakIndex (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

TEST (MasterEffects, DelayTargetFromTimeOrTempoSyncedNoteValue)
{
    const struct
    {
        float ms;
        bool sync;
        double tempo;
        double rate;
        // In samples. The tempo limit shows in the 5000 bpm row: an eighth at 999 bpm lasts 30 /
        // 999 s, which at 48 kHz is 1441.44 samples.
        float expected;
    } cases[] = {
        { 1000.0f, true, 120.0, 48000.0, 12000.0f },  // index 5: an eighth, 0.25 s
        { 500.0f, true, nan, 48000.0, 3000.0f },      // index 2 at 120 bpm when the tempo is unusable
        { 500.0f, true, 0.0, 48000.0, 3000.0f },
        { 500.0f, false, 120.0, 48000.0, 24000.0f },
        { 2000.0f, true, 120.0, 48000.0, 96000.0f },  // index 11: a whole note, 2 s
        { 1.0f, true, 120.0, 48000.0, 750.0f },       // index 0: 1/128
        { 2000.0f, true, 60.0, 48000.0, 192000.0f },  // longer than the line: the line limits it
        { 1000.0f, true, 5000.0, 48000.0, 1441.4414f },  // tempo held to 999
        { 250.0f, false, 120.0, 44100.0, 11025.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (pallastra::delayTargetSamples (c.ms, c.sync, c.tempo, c.rate), c.expected, 0.01f) << c.ms << " " << c.tempo;

    const struct
    {
        float ms;
        // The range of 1 to 2000 ms is spread over 0 to 11.99 and cut down to a whole number. 500
        // ms gives 499 * 11.99 / 1999 = 2.99, so index 2, while 1834 and 1835 fall on either side
        // of 11. Times below 1 ms are held to index 0.
        int index;
    } indices[] = { { 1.0f, 0 }, { 168.0f, 1 }, { 500.0f, 2 }, { 1000.0f, 5 }, { 1834.0f, 10 }, { 1835.0f, 11 }, { 2000.0f, 11 }, { -50.0f, 0 } };
    for (const auto& c : indices)
        EXPECT_EQ (pallastra::delaySyncIndex (c.ms), c.index) << c.ms;
}

// Checks each choice twice: the target computed from the settings, and the place where an impulse
// really comes back.
TEST (MasterEffects, EverySyncedDelayTimeEchoesAfterItsNoteValue)
{
    // At 120 bpm a whole note is 2 s, 96000 samples at 48 kHz; each DELAY_TIME range of the
    // synced delay picks one note value, shortest first.
    const struct
    {
        int index;
        const char* note;
        double wholeNotes;
    } cases[] = {
        { 0, "1/128", 1.0 / 128.0 }, { 1, "1/64", 1.0 / 64.0 },         { 2, "1/32", 1.0 / 32.0 },
        { 3, "1/16", 1.0 / 16.0 },   { 4, "dotted 1/16", 1.5 / 16.0 }, { 5, "1/8", 1.0 / 8.0 },
        { 6, "dotted 1/8", 1.5 / 8.0 }, { 7, "1/4", 1.0 / 4.0 },       { 8, "dotted 1/4", 1.5 / 4.0 },
        { 9, "1/2", 1.0 / 2.0 },     { 10, "dotted 1/2", 1.5 / 2.0 },  { 11, "1/1", 1.0 },
    };

    for (const auto& c : cases)
    {
        // A DELAY_TIME in the middle of the range that selects this index.
        const auto ms = static_cast<float> (std::round (1.0 + (c.index + 0.5) * 1999.0 / 11.99));
        // Guards the inverse mapping above. With a wrong index the checks below would measure a
        // different note value from the one named.
        ASSERT_EQ (pallastra::delaySyncIndex (ms), c.index) << c.note;

        StandaloneMasterSection fx;
        auto s = delayOnly (0.0f, 1.0f);
        s.delayTime = ms;
        s.delayTempoSync = true;
        const auto target = fx.delayTarget (s, 120.0);
        const auto expected = c.wholeNotes * 96000.0;
        EXPECT_NEAR (target, expected, 1.0e-3 * expected) << c.note;

        // Without this the delay would glide up from zero and the echo would arrive early.
        fx.section().snapDelay (target);
        // The extra 2400 samples leave room for a late echo. At a whole note the tolerance below
        // is 0.006 * 96000 + 2 = 578 samples. The search starts at 1 so that the sample where the
        // impulse went in cannot win.
        const auto length = static_cast<int> (expected) + 2400;
        const auto response = delayImpulseResponse (fx, s, target, length);
        // Wow and flutter move the read position by up to half a percent.
        EXPECT_NEAR (peakIndex (response, 1, length), expected, 0.006 * expected + 2.0) << c.note;
    }
}

TEST (MasterEffects, TheDropoutCurveIsTheSquareOfTheModulatorsHalfRange)
{
    // With DROPOUT_AMT 1 the recirculating signal is scaled by 1 - ((m3 + 1) / 2)^2: whole at
    // m3 = -1, gone at +1, and between them on a parabola, not a line. A quiet impulse keeps
    // the saturation linear, so the second repeat scales with that gain.
    const auto secondRepeat = [] (float dropout, float m3) {
        // Each call builds a new section, so the runs being compared start from the same modulator
        // and random state and differ in the dropout alone.
        StandaloneMasterSection fx;
        // With both ends of the glide equal, its value stays at m3 whatever the phase. At 1.2 Hz a
        // cycle lasts 40000 samples, so this run of 12000 ends before a new target is drawn.
        fx.tapeModulators[3].previousRandom = fx.tapeModulators[3].nextRandom = m3;
        fx.section().snapDelay (4800.0f);
        auto s = delayOnly (0.9f, 1.0f);
        s.dropoutAmount = dropout;
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (1, 480);
        for (int done = 0; done < 12000; done += 480)
        {
            buffer.clear();
            if (done == 0)
                buffer.setSample (0, 0, 1.0e-3f);
            fx.updateParameters (s);
            fx.section().processTapeDelay (buffer, s, 4800.0f, 1.0f);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
        }
        // The second repeat falls near 2 * 4800 = 9600, inside this window. The square root turns
        // energy into amplitude, since the gain under test scales amplitude.
        return std::sqrt (energy (out, 9300, 9900));
    };

    for (const float m3 : { -1.0f, -0.5f, 0.0f, 0.5f, 0.8f, 1.0f })
    {
        // At m3 = 0 half is 0.5 and the expected gain 0.75, where a straight line would give 0.5.
        const auto half = (m3 + 1.0f) / 2.0f;
        const auto expected = 1.0f - half * half;
        // The division cancels what both runs share, such as the feedback gain and the loop
        // filter, and leaves the dropout's own gain.
        const auto measured = secondRepeat (1.0f, m3) / secondRepeat (0.0f, m3);
        EXPECT_NEAR (measured, expected, 2.0e-3f) << "m3 " << m3;

        // Half the amount, half the cut.
        EXPECT_NEAR (secondRepeat (0.5f, m3) / secondRepeat (0.0f, m3), 1.0f - 0.5f * half * half, 2.0e-3f) << "m3 " << m3;
    }
}

TEST (MasterEffects, SaturationMatchesTanhAcrossTheWholeRange)
{
    float worst = 0.0f;
    // The uneven step tries about 46000 points at varied fractions, reaching far into the flat
    // ends where tanh rounds to 1 or -1.
    for (float x = -40.0f; x <= 40.0f; x += 0.00173f)
        worst = juce::jmax (worst, std::abs (pallastra::saturate (x) - std::tanh (x)));
    EXPECT_LT (worst, 2.0e-7f);
    // Inputs this large have to land on exactly 1 or -1. An approximation built from powers of x
    // could overflow here and return infinity or NaN.
    EXPECT_EQ (pallastra::saturate (1.0e30f), 1.0f);
    EXPECT_EQ (pallastra::saturate (-1.0e30f), -1.0f);
    EXPECT_EQ (pallastra::saturate (0.0f), 0.0f);
}

TEST (MasterEffects, FeedbackCutoffFallsWithFeedbackAndStaysBelowNyquist)
{
    const struct
    {
        float feedback;
        double rate;
        // The cutoff falls in a straight line from 6000 Hz at feedback 0 to 2500 Hz at 0.95, so
        // 0.475 gives 4250. It is also held to 0.49 of the rate: 0.49 * 8000 = 3920.
        float expected;
    } cases[] = {
        { 0.0f, 48000.0, 6000.0f },  { 0.95f, 48000.0, 2500.0f }, { 0.475f, 44100.0, 4250.0f },
        { 0.0f, 11025.0, 5402.25f }, { 0.0f, 8000.0, 3920.0f },   { 0.95f, 8000.0, 2500.0f },
    };

    for (const auto& c : cases)
    {
        const auto cutoff = pallastra::delayFeedbackCutoff (c.feedback, c.rate);
        EXPECT_NEAR (cutoff, c.expected, 0.01f) << c.feedback << " at " << c.rate;
        EXPECT_LT (cutoff, c.rate / 2.0);
    }

    // At 8 kHz the loop at full feedback stays bounded instead of blowing up.
    StandaloneMasterSection fx (8000.0, 256, 2);
    auto s = delayOnly (0.95f, 1.0f);
    s.delayTime = 50.0f;
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 256);
    // 400 blocks of 256 samples are 12.8 s at 8 kHz, time enough for a loop that gains level on
    // each pass to grow past the limit.
    for (int block = 0; block < 400; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        fx.processBlock (buffer, s);
        ASSERT_LT (buffer.getMagnitude (0, 256), 10.0f) << block;
    }
    // Nyquist at 8 kHz is 4000 Hz. This reads the cutoff that reached the filter, while the table
    // above checks the function that computes it.
    EXPECT_LT (fx.delayFeedbackFilter.getCutoffFrequency(), 4000.0f);
}

TEST (MasterEffects, MixZeroPassesTheVoicesUnchangedButStillFeedsTheLine)
{
    StandaloneMasterSection fx;
    fx.section().snapDelay (4800.0f);
    auto s = delayOnly (0.0f, 0.0f);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    // A deep copy taken before the call, because the delay writes its output into the same buffer.
    juce::AudioBuffer<float> dry (buffer);

    fx.updateParameters (s);
    fx.section().processTapeDelay (buffer, s, 4800.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), dry.getSample (ch, i));

    // The line took the block in: with the mix up, silence brings it back about 4800 samples later.
    s.delayMix = 1.0f;
    // The block comes back between 4800 and 5280 samples after it went in. Twelve blocks are 5760
    // samples, which covers that with room for the read position to drift.
    float heard = 0.0f;
    for (int block = 0; block < 12; ++block)
    {
        buffer.clear();
        // The new mix takes effect without another parameter update, as the delay reads it
        // straight from s.
        fx.section().processTapeDelay (buffer, s, 4800.0f, 1.0f);
        heard += buffer.getRMSLevel (0, 0, 480);
    }
    EXPECT_GT (heard, 0.1f);
}

TEST (MasterEffects, FeedbackZeroGivesASingleRepeatAtTheDelayTime)
{
    for (float feedback : { 0.0f, 0.5f })
    {
        StandaloneMasterSection fx;
        fx.section().snapDelay (4800.0f);
        const auto s = delayOnly (feedback, 1.0f);
        const auto response = delayImpulseResponse (fx, s, 4800.0f, 19200);

        // The window ends halfway between the first repeat at 4800 and a possible second one at
        // 9600, so just the first can be found.
        EXPECT_NEAR (peakIndex (response, 1, 7200), 4800, 30);  // wow and flutter move it a little
        // The bound lies below the impulse's full energy of 1, because a moving read position
        // falls between samples and the impulse may be spread over several of them.
        EXPECT_GT (energy (response, 4700, 4900), 0.4f);
        if (feedback == 0.0f)
        {
            EXPECT_EQ (fx.delayFeedbackFilter.getCutoffFrequency(), 6000.0f);
            // Exactly zero rather than merely small: without feedback nothing of the first repeat
            // goes back into the line.
            EXPECT_EQ (energy (response, 4900, 19200), 0.0f);
        }
        else
        {
            EXPECT_NEAR (peakIndex (response, 7200, 12000), 9600, 60);
            EXPECT_GT (energy (response, 9400, 9800), 1.0e-3f);
        }
    }
}

TEST (MasterEffects, DropoutCutsTheRecirculationAsItsModulatorNearsOne)
{
    // Holding the dropout modulator's glide at one value makes m3 that value.
    const struct
    {
        float dropout, m3;
        bool repeats;
    } cases[] = { { 1.0f, 1.0f, false }, { 1.0f, -1.0f, true }, { 0.0f, 1.0f, true } };

    for (const auto& c : cases)
    {
        StandaloneMasterSection fx;
        fx.tapeModulators[3].previousRandom = fx.tapeModulators[3].nextRandom = c.m3;
        fx.section().snapDelay (4800.0f);
        auto s = delayOnly (0.9f, 1.0f);
        s.dropoutAmount = c.dropout;
        const auto response = delayImpulseResponse (fx, s, 4800.0f, 12000);

        EXPECT_GT (energy (response, 4700, 4900), 0.4f);  // the wet output is the raw delayed sample
        // The second repeat is the first one to have passed through the feedback path, so it is
        // where the dropout can be heard.
        EXPECT_EQ (energy (response, 9300, 9900) > 1.0e-3f, c.repeats) << c.dropout << " " << c.m3;
    }
}

TEST (MasterEffects, TheLongestDelayIsNinetySixThousandSamplesOrTwoSecondsAtTheRate)
{
    const struct
    {
        double rate;
        // The larger of 96000 and two seconds at the rate, rounded up to a whole sample: 2 *
        // 48000.5 = 96001. A rate of 0 or NaN falls back to 96000.
        int samples;
    } cases[] = { { 8000.0, 96000 },   { 44100.0, 96000 },  { 48000.0, 96000 },         { 48000.5, 96001 },
                  { 88200.0, 176400 }, { 96000.0, 192000 }, { 192000.0, 384000 },       { 0.0, 96000 },
                  { nan, 96000 } };
    for (const auto& c : cases)
        EXPECT_EQ (pallastra::maximumDelaySamplesAt (c.rate), c.samples) << c.rate;
}

TEST (MasterEffects, DelayTimeGlidesUpFromZeroAndIsLimitedByTheLine)
{
    StandaloneMasterSection fx;
    ASSERT_EQ (fx.smoothedDelaySamples, 0.0f);
    const auto s = delayOnly (0.5f, 0.3f);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    fx.section().processTapeDelay (buffer, s, 24000.0f, 1.0f);
    // Each sample closes a thousandth of the remaining distance. After 1000 samples 0.999^1000,
    // about 0.368, of it is left, so the glide stands near 15175 of 24000.
    EXPECT_NEAR (fx.smoothedDelaySamples, 24000.0f * (1.0f - std::pow (0.999f, 1000.0f)), 1.0f);

    fx.section().snapDelay (192000.0f);  // four beats at 60 bpm
    EXPECT_EQ (fx.tapeDelay.getDelay(), 96000.0f);
    fx.section().processTapeDelay (buffer, s, 192000.0f, 1.0f);
    EXPECT_EQ (fx.tapeDelay.getDelay(), 96000.0f);
    // The limit applies to the line's read delay and not to the smoothed value, which stays near
    // 192000. Code that reads smoothedDelaySamples therefore cannot take it as a position within
    // the line.
    EXPECT_GT (fx.smoothedDelaySamples, 96000.0f);
}

TEST (MasterEffects, TapeModulatorsAreSetEveryBlock)
{
    StandaloneMasterSection fx;
    for (auto& modulator : fx.tapeModulators)
    {
        // Wrong on purpose, so that the expected values below can only come from the processing
        // call. Tests that steer a modulator set the ends of its glide instead, since wave and
        // frequency are overwritten in each block.
        modulator.wave = LFO::square;
        modulator.frequency = 100.0f;
    }
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    fx.section().processTapeDelay (buffer, delayOnly (0.5f, 0.3f), 1000.0f, 1.0f);

    const struct
    {
        int wave;
        float frequency;
    } expected[] = { { LFO::sine, 0.5f }, { LFO::randomGlide, 14.5f }, { LFO::randomGlide, 2.1f }, { LFO::randomGlide, 1.2f } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (fx.tapeModulators[i].wave, expected[i].wave) << i;
        EXPECT_EQ (fx.tapeModulators[i].frequency, expected[i].frequency) << i;
    }
}

TEST (MasterEffects, MonoBufferRunsChannelZeroAsTheStereoLeftAndAMonoReverb)
{
    // Both start in the same state, so channel 0 can be compared exactly while the stereo section
    // has a second channel to deal with.
    StandaloneMasterSection mono (48000.0, 512, 1), stereo (48000.0, 512, 2);
    MasterSettings s;
    s.reverbMix = 0.4f;
    juce::Random random (11);
    juce::AudioBuffer<float> monoBuffer (1, 512), stereoBuffer (2, 512);

    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto x = random.nextFloat() - 0.5f;
            monoBuffer.setSample (0, i, x);
            stereoBuffer.setSample (0, i, x);
            // The right channel gets noise of its own. If it leaked into the left, or moved the
            // shared modulators a second time, channel 0 would no longer match the mono section.
            stereoBuffer.setSample (1, i, random.nextFloat() - 0.5f);
        }
        mono.updateParameters (s);
        stereo.updateParameters (s);
        mono.section().processTapeDelay (monoBuffer, s, 4800.0f, 1.0f);
        stereo.section().processTapeDelay (stereoBuffer, s, 4800.0f, 1.0f);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i));
    }

    // The loop above ran the delay alone, so the mono section's reverb is still empty and starts
    // level with this new one.
    juce::Reverb reference;
    reference.setSampleRate (48000.0);
    reference.setParameters (pallastra::reverbParametersFor (s.reverbSize, s.reverbTime, s.reverbMix));
    for (int block = 0; block < 5; ++block)
    {
        for (int i = 0; i < 512; ++i)
            monoBuffer.setSample (0, i, random.nextFloat() - 0.5f);
        // Copied before the section runs, as both reverbs write over their input.
        juce::AudioBuffer<float> expected (monoBuffer);
        reference.processMono (expected.getWritePointer (0), 512);
        mono.section().processReverb (monoBuffer, pallastra::lastSoundingSample (monoBuffer), 1.0f);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), expected.getSample (0, i));
    }
}

// The gain at sample i of n is previous + (target - previous) * i / n, so the target itself is
// reached at the next block's first sample. From 1 to 0.1 over four samples the step is -0.225.
TEST (MasterEffects, MasterGainRampsLinearlyOverOneBlockFromSilenceAtFirst)
{
    StandaloneMasterSection fx;
    const struct
    {
        float gainDb;
        float expected[4];
    } blocks[] = {
        { 0.0f, { 0.0f, 0.25f, 0.5f, 0.75f } },   // the first block fades in from 0
        { 0.0f, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { -20.0f, { 1.0f, 0.775f, 0.55f, 0.325f } },  // towards 0.1
        { -20.0f, { 0.1f, 0.1f, 0.1f, 0.1f } },
    };

    // One section takes all four blocks in order, because each ramp starts from the gain that the
    // block before it left behind.
    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> buffer (2, 4);
        // A buffer of ones turns the output into the gain curve itself.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 4);
        fx.section().applyMasterGain (buffer, pallastra::masterGainFor (block.gainDb));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (buffer.getSample (ch, i), block.expected[i], 1.0e-6f) << block.gainDb << " sample " << i;
    }
    EXPECT_NEAR (fx.previousMasterGain, 0.1f, 1.0e-7f);
}

TEST (MasterEffects, ReverbAndFeedbackFilterAreSentOnlyWhenTheirValuesChange)
{
    StandaloneMasterSection fx;
    MasterSettings s;
    fx.updateParameters (s);
    EXPECT_EQ (fx.reverb.getParameters().roomSize, s.reverbSize);
    EXPECT_FLOAT_EQ (fx.reverb.getParameters().damping, 0.9f * s.reverbTime);
    EXPECT_EQ (fx.reverb.getParameters().wetLevel, s.reverbMix);
    EXPECT_EQ (fx.reverb.getParameters().dryLevel, 1.0f - s.reverbMix);
    EXPECT_EQ (fx.reverb.getParameters().width, s.reverbSize);
    EXPECT_EQ (fx.reverb.getParameters().freezeMode, 0.0f);
    EXPECT_EQ (fx.sentDelayFeedback, s.delayFeedback);

    // Mark what was sent; an unchanged block must leave the marks in place.
    auto marked = fx.reverb.getParameters();
    // Written to the reverb directly, past the section's record of what it last sent. The next
    // update compares the settings with that record, so it sees no change and leaves the marks
    // alone.
    marked.roomSize = 0.123f;
    fx.reverb.setParameters (marked);
    fx.delayFeedbackFilter.setCutoffFrequency (1234.0f);
    fx.updateParameters (s);
    EXPECT_EQ (fx.reverb.getParameters().roomSize, 0.123f);
    EXPECT_EQ (fx.delayFeedbackFilter.getCutoffFrequency(), 1234.0f);

    // Changing the mix alone resends the whole set of reverb parameters, so the marked room size
    // is overwritten as well.
    s.reverbMix = 0.7f;
    s.delayFeedback = 0.95f;
    fx.updateParameters (s);
    EXPECT_EQ (fx.reverb.getParameters().roomSize, s.reverbSize);
    EXPECT_EQ (fx.reverb.getParameters().wetLevel, 0.7f);
    EXPECT_NEAR (fx.delayFeedbackFilter.getCutoffFrequency(), 2500.0f, 0.01f);
}

// FNV-1a over the bits of every output sample of a long master-section run at one rate: the
// delay free and synced (one synced value beyond the line), gliding between times, with
// feedback, dropout and reverb, fed bursts of noise with short gaps so that no tail falls quiet.
uint64_t masterSectionFingerprint (double rate)
{
    StandaloneMasterSection fx (rate, 256, 2);
    struct Stage
    {
        float delayTime;
        bool sync;
        double tempo;
        float feedback, mix, dropout, reverbMix;
    };
    // One section runs through all stages, so the delay glides from one time to the next and each
    // stage begins with the tails of the one before it.
    const Stage stages[] = {
        { 2000.0f, false, 120.0, 0.7f, 0.5f, 0.3f, 0.3f },
        { 2000.0f, true, 60.0, 0.8f, 0.6f, 0.0f, 0.2f },   // four beats at 60 bpm: held to the line
        { 300.0f, false, 120.0, 0.95f, 0.4f, 0.8f, 0.5f },
        { 1200.0f, true, 97.0, 0.5f, 1.0f, 0.5f, 0.0f },
    };

    uint64_t hash = 14695981039346656037ull;
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (2, 256);
    // Three seconds in whole blocks: at 48 kHz 562.5 is cut to 562.
    const auto blocksPerStage = static_cast<int> (3.0 * rate / 256.0);
    // Counts on across the stages, so the pattern of bursts does not restart with them.
    int sample = 0;
    for (const auto& stage : stages)
    {
        MasterSettings s;
        s.delayTime = stage.delayTime;
        s.delayTempoSync = stage.sync;
        s.delayFeedback = stage.feedback;
        s.delayMix = stage.mix;
        s.dropoutAmount = stage.dropout;
        s.reverbMix = stage.reverbMix;
        for (int block = 0; block < blocksPerStage; ++block)
        {
            for (int i = 0; i < 256; ++i, ++sample)
            {
                const auto sounding = (sample / static_cast<int> (0.05 * rate)) % 5 < 2;  // 100 ms on, 150 ms off
                // A random number is drawn for sounding samples alone. Changing the burst pattern
                // would therefore shift all the noise after it, and with it the fingerprint.
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, sounding ? 0.5f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
            }
            fx.updateParameters (s);
            fx.section().process (buffer, s, fx.delayTarget (s, stage.tempo));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    uint32_t bits;
                    const auto value = buffer.getSample (ch, i);
                    // Copies the bits, because reading a float through an integer pointer is
                    // undefined behaviour. Hashing bits also tells -0.0 from 0.0.
                    std::memcpy (&bits, &value, sizeof bits);
                    // Takes in one 32-bit word at a time, not one byte. The product wraps modulo
                    // 2^64, as intended for this hash, and the order of channels and samples is
                    // part of the result.
                    hash = (hash ^ bits) * 1099511628211ull;
                }
        }
    }
    return hash;
}

// A difference in the last bit of one sample is enough to change a fingerprint, so reordering
// arithmetic or drawing one more random number shows up here even when it cannot be heard. The
// values also depend on floating-point operations rounding the same way.
TEST (MasterEffects, RendersAt44100And48000AreThoseOfTheNinetySixThousandSampleLine)
{
    // Fingerprints of the section as it was with a line of 96000 samples at every rate.
    EXPECT_EQ (masterSectionFingerprint (44100.0), 0x247ec19fc29d322eull);
    EXPECT_EQ (masterSectionFingerprint (48000.0), 0x61fca39582725816ull);
}

// Two sections fed alike, one ending its tails as given and one leaving them ringing.
struct TailComparison
{
    // The second section keeps its tails whatever the argument, which makes it the reference for
    // what an untouched tail sounds like.
    explicit TailComparison (pallastra::TailEnding ending)
    {
        ended.tails.ending = ending;
        ringing.tails.ending = pallastra::TailEnding::ringForEver;
    }

    // One block of each: noise at `level` (0: silence).
    void run (const MasterSettings& s, float level)
    {
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                // Drawn once and given to both. At level 0 numbers are still drawn, so the noise
                // after a silence depends on the number of blocks run and not on their levels.
                const auto x = level * (random.nextFloat() * 2.0f - 1.0f);
                a.setSample (ch, i, x);
                b.setSample (ch, i, x);
            }
        ended.updateParameters (s);
        ringing.updateParameters (s);
        ended.section().process (a, s, ended.delayTarget (s));
        ringing.section().process (b, s, ringing.delayTarget (s));
        endedOut.append (a);
        ringingOut.append (b);
    }

    // Cuts the time down to whole blocks of 10 ms: 0.1 s is 10 blocks.
    void runFor (double seconds, const MasterSettings& s, float level)
    {
        for (int b = 0; b < static_cast<int> (seconds * 48000.0 / blockSize); ++b)
            run (s, level);
    }

    // The position reached so far. It equals firstDifference() for as long as the two outputs are
    // the same.
    size_t sample() const { return endedOut.size(); }
    size_t firstDifference() const { return endedOut.firstDifference (ringingOut); }

    static constexpr int blockSize = 480;
    StandaloneMasterSection ended { 48000.0, blockSize, 2 }, ringing { 48000.0, blockSize, 2 };
    juce::Random random { 17 };
    pallastra::test::StereoRecording endedOut, ringingOut;
};

// Two rules can end the tail: its level falls below -96 dBFS, or the silence has lasted for the
// decay time computed from the room size. The second is needed where the reverb's own noise floor
// stays above the first rule's limit, or where nothing can be heard to measure.
TEST (MasterEffects, AReverbTailIsClearedOnceQuietOrOnceItsRoomHasHadTimeToDecay)
{
    const auto dB = [] (float gain) { return 20.0f * std::log10 (gain); };
    const struct
    {
        float size, time, mix;
        bool quietRule;  // else cleared by the room's decay time
    } cases[] = {
        { 0.5f, 0.3f, 0.3f, true },   // its floor lies near -120 dBFS
        { 1.0f, 0.0f, 1.0f, false },  // the largest room at full mix: its floor lies above -96 dBFS
        { 0.5f, 0.3f, 0.0f, false },  // unheard: what it holds is kept while it could still decay
    };

    for (const auto& c : cases)
    {
        // This ending empties a finished tail but goes on processing, so the moment of the clear
        // is examined apart from the skipping of blocks.
        TailComparison fx (pallastra::TailEnding::clearOnly);
        auto s = delayOnly (0.0f, 0.0f);
        s.reverbSize = c.size;
        s.reverbTime = c.time;
        s.reverbMix = c.mix;
        fx.runFor (0.5, s, 0.5f);
        const auto inputEnd = fx.sample();
        const auto decaySamples = std::ceil (pallastra::reverbDecaySeconds (c.size, pallastra::tailDecayDecibels) * 48000.0);
        size_t clearedBy = 0;  // the end of the block that cleared it
        // Runs a second beyond the decay time, so a clear that comes too late is still recorded
        // and then fails on its position.
        while (fx.sample() < inputEnd + static_cast<size_t> (decaySamples) + 48000)
        {
            fx.run (s, 0.0f);
            if (clearedBy == 0 && fx.ended.tails.reverbSilent)
                clearedBy = fx.sample();
        }
        // Stops here when nothing was cleared, since the checks below subtract from and compare
        // with this position.
        ASSERT_GT (clearedBy, 0u) << c.size << " " << c.mix;

        // Up to the clear the same sample for sample, from there exact zeros.
        const auto cleared = c.mix > 0.0f ? fx.firstDifference() : clearedBy;
        // At mix 0 the reverb is not in the output, so there the clear can be seen in the
        // reverbSilent flag alone and is known to the nearest block.
        if (c.mix > 0.0f)
        {
            EXPECT_EQ (fx.endedOut.silentFrom(), cleared) << c.size << " " << c.mix;
            EXPECT_LE (cleared, clearedBy);
            // Together with the line above this places the clear inside the block at whose end the
            // flag was first seen.
            EXPECT_GT (cleared + TailComparison::blockSize, clearedBy);
        }
        if (c.quietRule)
        {
            EXPECT_LT (static_cast<double> (cleared - inputEnd), decaySamples) << c.size << " " << c.mix;
            // Starts 200 ms before the clear and runs to the end: the uncleared tail was already
            // below the limit and does not rise again, so nothing audible was cut off.
            EXPECT_LT (dB (fx.ringingOut.peak (cleared - 9600, fx.sample())), -96.0f);
        }
        else
        {
            // The clear follows the sample at which the silence reached the room's decay time.
            const auto lastKept = inputEnd + static_cast<size_t> (decaySamples) - 1;
            // The decay time runs out inside this block. With clearedBy at its end, the last kept
            // sample lies in the 480 samples before it.
            EXPECT_LT (lastKept, clearedBy) << c.size << " " << c.mix;
            EXPECT_GE (lastKept + TailComparison::blockSize, clearedBy) << c.size << " " << c.mix;
            // The clear takes place in mid-block, at the very next sample, rather than waiting for
            // a block edge.
            if (c.mix > 0.0f)
                EXPECT_EQ (cleared, lastKept + 1);
        }
        // In the second before the clear the untouched tail is still above -96 dBFS, so the level
        // rule could not have ended it.
        if (c.mix == 1.0f)
            EXPECT_GT (dB (fx.ringingOut.peak (cleared - 48000, cleared)), -96.0f) << "the floor this rule ends";
    }
}

TEST (MasterEffects, SkippedSilenceLeavesTheSectionAsProcessedSilenceDoes)
{
    // The delay's recirculation ends on its own level once its line holds nothing audible; the
    // glide, the tape modulators, the random draws and the reverb's smoothing move on while
    // blocks of silence are skipped, and what follows is the same bit for bit.
    pallastra::test::StandaloneMasterSection skipping (48000.0, 480, 2), working (48000.0, 480, 2);
    // This section clears its tails but processes every block, so it shows what the skipped blocks
    // would have produced. The other keeps its default ending.
    working.tails.ending = pallastra::TailEnding::clearOnly;
    auto s = delayOnly (0.5f, 0.5f);
    s.delayTime = 300.0f;
    s.dropoutAmount = 0.7f;
    s.reverbMix = 0.3f;
    s.masterGainDb = -6.0f;

    juce::Random random (23);
    int skipped = 0, block = 0;
    // Captures by reference, so changes made to s between the runs take effect in the next one. A
    // block lasts 10 ms, hence 100 to the second.
    const auto run = [&] (double seconds, float level) {
        for (int b = 0; b < static_cast<int> (seconds * 100.0); ++b, ++block)
        {
            juce::AudioBuffer<float> a (2, 480), w (2, 480);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                {
                    const auto x = level * (random.nextFloat() - 0.5f);
                    a.setSample (ch, i, x);
                    w.setSample (ch, i, x);
                }
            skipping.updateParameters (s);
            working.updateParameters (s);
            // process returns true for a block that it skipped. The call has to happen for its
            // effect on the buffer too, so it must not be dropped along with the counter.
            skipped += skipping.section().process (a, s, skipping.delayTarget (s)) ? 1 : 0;
            EXPECT_FALSE (working.section().process (w, s, working.delayTarget (s)));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                    ASSERT_EQ (a.getSample (ch, i), w.getSample (ch, i)) << "block " << block << " sample " << i;
        }
    };

    run (0.5, 1.0f);
    run (15.0, 0.0f);  // the tails end
    EXPECT_TRUE (skipping.tails.delaySilent && skipping.tails.reverbSilent);
    const auto skippedWhileSilent = skipped;
    // The silence lasts 1500 blocks, and more than 300 of them have to be skipped. Without this
    // the comparison could pass with no skipping at all.
    EXPECT_GT (skippedWhileSilent, 300);

    s.delayTime = 900.0f;  // glides while nothing sounds
    s.reverbSize = 0.8f;   // the reverb's smoothing runs
    s.masterGainDb = 3.0f;
    run (2.0, 0.0f);
    // Noise after the silent stretch brings any state that drifted during the skipping into the
    // output, where the sample comparison catches it.
    run (0.5, 1.0f);
    run (1.0, 0.0f);

    // Equal output does not prove equal state, since a modulator can differ without being heard
    // yet. The fields that move on during silence are therefore compared directly.
    EXPECT_EQ (skipping.smoothedDelaySamples, working.smoothedDelaySamples);
    EXPECT_EQ (skipping.tapeDelay.getDelay(), working.tapeDelay.getDelay());
    EXPECT_EQ (skipping.previousMasterGain, working.previousMasterGain);
    for (size_t m = 0; m < 4; ++m)
    {
        EXPECT_EQ (skipping.tapeModulators[m].phase, working.tapeModulators[m].phase) << m;
        EXPECT_EQ (skipping.tapeModulators[m].output, working.tapeModulators[m].output) << m;
        EXPECT_EQ (skipping.tapeModulators[m].randomState, working.tapeModulators[m].randomState) << m;
    }
}

TEST (MasterEffects, ATailNotHeardYetIsKeptUntilItCouldHaveDecayed)
{
    // Played with its mix at 0, then turned up in the silence: the reverb's tail (its room's
    // decay has not had time), and a repeat two seconds on in the delay's line (the line has
    // not yet been quiet for its whole length), come back as from effects never cleared.
    const struct
    {
        const char* what;
        float delayTime, delayMix, reverbMix;
        double before;  // seconds of silence before the mix comes up
        float audible;  // the ringing section's peak after
    } cases[] = {
        { "reverb", 500.0f, 0.0f, 0.5f, 1.0, 1.0e-3f },
        { "delay", 2000.0f, 1.0f, 0.0f, 1.5, 0.1f },
    };

    for (const auto& c : cases)
    {
        TailComparison fx (pallastra::TailEnding::clearAndSkip);
        auto s = delayOnly (0.0f, 0.0f);
        s.delayTime = c.delayTime;
        s.reverbMix = 0.0f;
        // Both delays start at their full time, so the noise comes back two seconds after it was
        // played and not somewhere along a glide.
        fx.ended.section().snapDelay (fx.ended.delayTarget (s));
        fx.ringing.section().snapDelay (fx.ringing.delayTarget (s));
        fx.runFor (0.1, s, 0.5f);
        fx.runFor (c.before, s, 0.0f);
        // In the delay row the mix rises 1.6 s after the start. The repeat is due from 2.0 to 2.1
        // s, inside the last second that is run.
        s.delayMix = c.delayMix;
        s.reverbMix = c.reverbMix;
        const auto raised = fx.sample();
        fx.runFor (1.0, s, 0.0f);
        // firstDifference() returns the full length when it finds none, so this requires identical
        // output throughout.
        EXPECT_EQ (fx.firstDifference(), fx.sample()) << c.what;
        // Shows that there was a tail to lose. Two silent outputs would also have been equal.
        EXPECT_GT (fx.ringingOut.peak (raised, fx.sample()), c.audible) << c.what;
    }
}

// Drives the master section through the processor's own entry points, so these tests also cover
// the state the processor keeps: the last tempo, the cached parameters and the rate set by
// prepare.
class MasterEffectsProcessorTest : public pallastra::test::ProcessorFixture
{
protected:
    // Runs blocks of the master section as the block callback will: parameters, then section.
    float runBlocks (const MasterSettings& s, int blocks, bool impulseFirst)
    {
        float peak = 0.0f;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            if (impulseFirst && block == 0)
                buffer.setSample (0, 0, 1.0f);
            processor->updateMasterEffectParameters (s);
            processor->processMasterSection (buffer, s);
            // The peak covers both channels and all blocks, including the impulse itself when
            // there is one. A return of exactly 0 means complete silence.
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    }
};

TEST_F (MasterEffectsProcessorTest, DelayTargetAndSnapUseTheLastBlocksTempo)
{
    EXPECT_EQ (processor->lastBlockTempo.load(), 120.0);
    EXPECT_FLOAT_EQ (processor->computeDelayTarget (1000.0f, true), 12000.0f);
    EXPECT_FLOAT_EQ (processor->computeDelayTarget (500.0f, false), 24000.0f);

    // Has to be set before the snap, which takes its tempo from here and not from an argument.
    processor->lastBlockTempo = 100.0;
    processor->snapDelayTime (1000.0f, true);  // an eighth at 100 bpm: 0.3 s
    EXPECT_FLOAT_EQ (processor->smoothedDelaySamples, 14400.0f);
    EXPECT_FLOAT_EQ (processor->tapeDelay.getDelay(), 14400.0f);

    processor->lastBlockTempo = 60.0;
    processor->snapDelayTime (2000.0f, true);  // four beats at 60 bpm
    // Four seconds are 192000 samples. The smoothed value keeps them in full while the line's
    // delay stops at its 96000.
    EXPECT_FLOAT_EQ (processor->smoothedDelaySamples, 192000.0f);
    EXPECT_EQ (processor->tapeDelay.getDelay(), 96000.0f);
}

TEST_F (MasterEffectsProcessorTest, ResetEffectStateClearsEveryTailAndRestartsTheLfos)
{
    MasterSettings s;
    s.delayFeedback = 0.9f;
    s.delayMix = 0.5f;
    s.reverbMix = 0.5f;
    processor->snapDelayTime (100.0f, false);
    EXPECT_GT (runBlocks (s, 4, true), 0.0f);
    EXPECT_GT (runBlocks (s, 1, false), 0.0f);  // the tails ring on

    // Read just before the reset, which restarts the LFO by drawing one number. The state moves
    // one step on from here and is not reseeded.
    const auto stateBefore = processor->lfo->randomState;
    // Moved off zero so that the zero checked after the reset can only come from the reset.
    processor->lfo->phase = 0.6f;
    processor->resetEffectState();
    EXPECT_EQ (processor->lastDelayOutput[0], 0.0f);
    EXPECT_EQ (processor->lfo->phase, 0.0f);
    EXPECT_EQ (processor->lfo->randomState, stateBefore * 1664525u + 1013904223u);
    for (auto& modulator : processor->tapeModulators)
        EXPECT_EQ (modulator->phase, 0.0f);

    // The input is silent, so any sound here would have to be left over from before the reset.
    EXPECT_EQ (runBlocks (s, 4, false), 0.0f);
}

TEST_F (MasterEffectsProcessorTest, TwoSecondsFreeGiveATwoSecondEchoAtHighRates)
{
    for (const auto rate : { 96000.0, 192000.0 })
    {
        prepare (rate, 512);
        // Has to follow prepare, which sets the delay to half a second at the new rate.
        processor->snapDelayTime (2000.0f, false);
        auto s = delayOnly (0.0f, 1.0f);
        // The same time as the snap, so the target equals the current delay and nothing glides
        // during the run.
        s.delayTime = 2000.0f;

        // An impulse, then the delay's wet output alone (no reverb) for 2.1 s.
        std::vector<float> response;
        juce::AudioBuffer<float> buffer (2, 512);
        // The growing response doubles as the clock: it is empty for the first block alone, which
        // is the one that gets the impulse.
        while (response.size() < static_cast<size_t> (2.1 * rate))
        {
            buffer.clear();
            if (response.empty())
                buffer.setSample (0, 0, 1.0f);
            processor->updateMasterEffectParameters (s);
            processor->processMasterSection (buffer, s);
            response.insert (response.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        const auto twoSeconds = static_cast<int> (2.0 * rate);
        EXPECT_EQ (processor->tapeDelay.getMaximumDelayInSamples(), twoSeconds) << rate;
        // The quiet stretch ends 2% before the echo to allow for wow and flutter: at 96 kHz that
        // is sample 188160 of 192000.
        EXPECT_EQ (energy (response, 1, twoSeconds * 98 / 100), 0.0f) << rate;  // nothing before (the old limit gave 1 s or 0.5 s)
        EXPECT_NEAR (peakIndex (response, 1, static_cast<int> (response.size())), twoSeconds, twoSeconds / 100) << rate;  // wow and flutter move it
        EXPECT_GT (energy (response, twoSeconds * 98 / 100, static_cast<int> (response.size())), 0.4f) << rate;
    }
}

TEST_F (MasterEffectsProcessorTest, ANewSampleRateResizesTheLineAndLimitsEveryDelayToIt)
{
    const struct
    {
        double rate;
        // The rates go both up and down, so the line has to shrink as well as grow, and the last
        // row returns to the first rate.
        int longest;
    } rates[] = { { 48000.0, 96000 }, { 192000.0, 384000 }, { 44100.0, 96000 }, { 96000.0, 192000 }, { 48000.0, 96000 } };

    for (const auto& r : rates)
    {
        prepare (r.rate, 512);
        EXPECT_EQ (processor->tapeDelay.getMaximumDelayInSamples(), r.longest) << r.rate;
        // prepare leaves the delay at half a second of the new rate, 96000 samples at 192 kHz, and
        // not at the previous sample count.
        EXPECT_FLOAT_EQ (processor->tapeDelay.getDelay(), static_cast<float> (0.5 * r.rate));

        // Synced: four beats at 60 bpm is 4 s, held to the line; free 2000 ms fits it whole.
        processor->lastBlockTempo = 60.0;
        processor->snapDelayTime (2000.0f, true);
        EXPECT_EQ (processor->tapeDelay.getDelay(), static_cast<float> (r.longest)) << r.rate;
        processor->snapDelayTime (2000.0f, false);
        // At 44.1 kHz two seconds are 88200 samples, less than the line's 96000, so there the time
        // and not the line decides.
        EXPECT_EQ (processor->tapeDelay.getDelay(), static_cast<float> (juce::jmin (r.longest, static_cast<int> (2.0 * r.rate)))) << r.rate;
    }
}

TEST_F (MasterEffectsProcessorTest, ANewSampleRateResendsTheFeedbackCutoff)
{
    MasterSettings s;
    s.delayFeedback = 0.0f;
    runBlocks (s, 1, false);
    EXPECT_EQ (processor->cachedVoiceParameters.cachedDelayFeedback, 0.0f);
    EXPECT_EQ (processor->cachedVoiceParameters.cachedReverbMix, s.reverbMix);

    prepare (8000.0, 512);
    // No feedback setting equals -1, so the next update is bound to see a change and send the
    // cutoff again. Without this an unchanged feedback of 0 would keep the 6000 Hz chosen for the
    // old rate, above the new Nyquist of 4000.
    EXPECT_EQ (processor->cachedVoiceParameters.cachedDelayFeedback, -1.0f);
    runBlocks (s, 1, false);
    EXPECT_LT (processor->delayFeedbackFilter.getCutoffFrequency(), 4000.0f);
}
}  // namespace
