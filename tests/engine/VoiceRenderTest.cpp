/*
 * Runs one set of expectations on both the plain reference voice and the optimised one, so a rule
 * about levels, phases or fades is checked in either. A test builds a rig, changes settings and
 * grid cells as needed, starts a note and renders; the checks then read the voice's own fields or
 * measure the samples. Order matters: a changed setting reaches the voice only through a later
 * apply(), and consecutive renders continue the same note, so their sample counts add up.
 */
#include "VoiceReference.h"
#include "VoiceTestSupport.h"
#include "helpers/AudioFixtures.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace pallastra;
using namespace pallastra::test;

namespace
{
// The signal must not be empty: the division would be 0/0 and give NaN. The sum runs in double, so
// the very quiet tails checked against 1e-7 keep their precision.
double rms (const std::vector<float>& signal)
{
    const auto sum = std::accumulate (signal.begin(), signal.end(), 0.0, [] (double a, float b) { return a + double (b) * b; });
    return std::sqrt (sum / static_cast<double> (signal.size()));
}

// The level a partial settles at for a steady target after the fast attack.
float settledLevel (float target, float decay) { return target * 0.02f / (1.0f - decay * 0.98f); }

// The base class depends on Voice, so the tests have to reach these members through TestFixture.
template <typename Voice>
class VoiceRenderTest : public ::testing::Test
{
protected:
    using Rig = VoiceRig<Voice>;

    // One painted partial in every frame, no drift or pan, so its spectrum stands alone.
    static std::unique_ptr<Rig> singlePartialRig (int partial, double rate = 48000.0)
    {
        // The rig holds atomics and its voice points into it, so it can't be moved; the pointer
        // lets it be returned while its address stays put.
        auto rig = std::make_unique<Rig> (rate);
        rig->settings.analogness = 0.0f;
        rig->settings.stereoSpread = 0.0f;
        rig->apply();
        // With the same cell in every frame, the animation position has no influence on the level.
        for (int f = 0; f < numFrames; ++f)
            rig->grid.spectrum[static_cast<size_t> (cellIndex (f, partial))] = 1.0f;
        rig->refreshGrid();
        return rig;
    }
};

using Renders = ::testing::Types<ReferenceVoice, SimpleSynthVoice>;
TYPED_TEST_SUITE (VoiceRenderTest, Renders);

// The pushed 1.0 differs from the 0.15 already in the voice, which marks the weights dirty;
// rendering a single sample is enough to rebuild them and clear the flag. At full weight the
// lowest partial is silenced and the highest keeps 31/32.
TYPED_TEST (VoiceRenderTest, WeightsFollowAPushOnTheNextBlock)
{
    typename TestFixture::Rig rig;
    rig.settings.partialWeight = 1.0f;
    rig.apply();
    ASSERT_TRUE (rig.voice->weightsDirty);
    rig.render (1);
    EXPECT_FALSE (rig.voice->weightsDirty);
    EXPECT_FLOAT_EQ (rig.voice->partialWeights[0], 0.0f);
    EXPECT_FLOAT_EQ (rig.voice->partialWeights[31], 31.0f / 32.0f);
}

TYPED_TEST (VoiceRenderTest, ManualGainsScaleOrRaiseThePartialTargetsButNotTheNoise)
{
    // Up to 0.5 a gain scales the cell by twice its value: 0.25 on a cell of 1.0 gives 0.5. Above
    // 0.5 it sets a floor of 2 * gain - 1: 0.75 raises an empty cell to 0.5 but leaves 0.8 as it
    // is.
    const struct
    {
        float gain, cell, target;
    } cases[] = {
        { 0.0f, 1.0f, 0.0f },  { 0.25f, 1.0f, 0.5f }, { 0.5f, 0.6f, 0.6f },
        { 0.75f, 0.0f, 0.5f }, { 0.75f, 0.8f, 0.8f }, { 1.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        typename TestFixture::Rig rig;
        rig.settings.partialDecay = 1.0f;
        rig.apply();
        // The voice holds a pointer to these gains, so the write needs no further apply().
        rig.manualGains[0] = c.gain;
        rig.fillGrid (c.cell, 0.3f);
        rig.noteOn (60);
        rig.render (4096);

        const auto decay = rig.voice->partialDecayCoefficient;
        // The factor 0.85 is what the default partial weight of 0.15 leaves of the lowest partial,
        // 1 - 0.15. The noise level below takes neither this factor nor the gain.
        EXPECT_NEAR (rig.voice->partialLevels[0], settledLevel (c.target * 0.85f, decay), 1e-4f) << c.gain << " " << c.cell;
        EXPECT_NEAR (rig.voice->noiseLevels[0], settledLevel (0.3f, decay), 1e-4f) << c.gain;
    }
}

TYPED_TEST (VoiceRenderTest, StretchedMultipliersPutTheEnergyOnTheirHarmonics)
{
    const struct
    {
        int note;
        std::array<int, 32> multipliers;
    } notes[] = {
        { 36, { 1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 15, 17, 19, 22, 24, 27, 31, 36, 41, 47, 53, 59, 66, 73, 85, 98, 112, 126, 141, 157, 174, 192 } },
        { 48, { 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 15, 16, 18, 20, 21, 25, 28, 32, 36, 39, 44, 48, 52, 61, 69, 78, 87, 97, 107, 117, 128 } },
    };

    // The highest harmonics, 192 * 65.4 Hz and 128 * 130.8 Hz, stay below 24000 Hz, so no expected
    // partial is lost to the rate limit.
    for (const auto& n : notes)
    {
        const auto fundamental = 440.0 * std::pow (2.0, (n.note - 69) / 12.0);
        for (int k = 0; k < numPartials; ++k)
        {
            auto rig = TestFixture::singlePartialRig (k);
            rig->noteOn (n.note);
            // This render is thrown away so that the attack is over before measuring. The 8192
            // samples after it resolve about 5.9 Hz, far finer than the 65.4 Hz between harmonics
            // at note 36.
            rig->render (4096);
            const auto signal = channelOf (rig->render (8192), 0);

            int loudest = 0;
            double loudestPower = 0.0;
            // The search runs past 192, the largest multiplier in the tables, so a partial that
            // lands too high is caught as well.
            for (int h = 1; h <= 200; ++h)
            {
                const auto power = pallastra::test::powerAt (signal, h * fundamental, 48000.0);
                if (power > loudestPower)
                {
                    loudestPower = power;
                    loudest = h;
                }
            }
            EXPECT_EQ (loudest, n.multipliers[static_cast<size_t> (k)]) << "note " << n.note << " partial " << k;
        }
    }
}

// Mode 1 lets even harmonics sound and mode 2 odd ones, judged after stretching. Partial 5 in mode
// 1 therefore sounds at note 60 as harmonic 6, but is silent at note 36, where it becomes 7.
TYPED_TEST (VoiceRenderTest, HarmonicModesSilenceByTheStretchedNumber)
{
    // Partial 5 is harmonic 6, stretched to 7 at note 36; partial 6 is 7, stretched to 8.
    const struct
    {
        int mode, note, partial;
        bool sounds;
    } cases[] = {
        { 1, 60, 5, true },  { 1, 36, 5, false }, { 1, 36, 6, true },  { 1, 60, 6, false },
        { 2, 60, 5, false }, { 2, 36, 5, true },  { 0, 36, 5, true },  { 3, 36, 5, true },
    };
    for (const auto& c : cases)
    {
        auto rig = TestFixture::singlePartialRig (c.partial);
        rig->settings.harmonicMode = c.mode;
        rig->apply();
        rig->noteOn (c.note);
        const auto level = rms (channelOf (rig->render (4096), 0));
        EXPECT_EQ (level > 1e-3, c.sounds) << "mode " << c.mode << " note " << c.note << " partial " << c.partial << " rms " << level;
    }
}

TYPED_TEST (VoiceRenderTest, PartialsAtOrAboveHalfTheRateNeitherSoundNorAdvance)
{
    typename TestFixture::Rig rig (44100.0);
    // Without drift the harmonics keep their exact frequencies, so none can wander across the
    // limit.
    rig.settings.analogness = 0.0f;
    rig.apply();
    rig.fillGrid (1.0f, 0.0f);
    rig.noteOn (100);  // 2637 Hz: harmonic 8 is below 22050 Hz, harmonic 9 above
    rig.render (512);
    // Index 7 is harmonic 8, at about 21096 Hz; index 8 would be at about 23733 Hz and has to keep
    // its starting phase of zero.
    EXPECT_GT (rig.voice->partialPhases[7], 0.0);
    for (size_t k = 8; k < 32; ++k)
        EXPECT_EQ (rig.voice->partialPhases[k], 0.0) << k;
}

TYPED_TEST (VoiceRenderTest, ANoteAboveHalfTheRateLeavesOnlyNoiseAndBaseWaveform)
{
    for (int waveform : { 0, 1 })
    {
        typename TestFixture::Rig rig (8000.0);
        rig.settings.baseWaveform = waveform;
        rig.apply();
        // The noise cells are zero too, so with waveform 0 nothing is left to sound and the level
        // can be compared with exactly 0.0.
        rig.fillGrid (1.0f, 0.0f);
        rig.noteOn (108);  // 4186 Hz, above 4000 Hz
        const auto level = rms (channelOf (rig.render (2048), 0));
        if (waveform == 0)
            EXPECT_EQ (level, 0.0);
        else
            EXPECT_GT (level, 1e-3);
    }
}

TYPED_TEST (VoiceRenderTest, PositionHalfwayPastTheLastFrameBlendsIntoTheFirst)
{
    typename TestFixture::Rig rig;
    rig.settings.partialDecay = 1.0f;
    rig.apply();
    rig.grid.spectrum[static_cast<size_t> (cellIndex (127, 0))] = 1.0f;
    rig.grid.noiseSpectrum[static_cast<size_t> (cellIndex (0, 3))] = 0.6f;
    rig.refreshGrid();
    // Halfway between frames 127 and 0, each contributes half: the partial's 1.0 becomes 0.5 and
    // the noise cell's 0.6 becomes 0.3.
    rig.position = 127.5f;
    rig.noteOn (60);
    rig.render (4096);
    const auto decay = rig.voice->partialDecayCoefficient;
    EXPECT_NEAR (rig.voice->partialLevels[0], settledLevel (0.5f * 0.85f, decay), 1e-4f);
    EXPECT_NEAR (rig.voice->noiseLevels[3], settledLevel (0.3f, decay), 1e-4f);
}

TYPED_TEST (VoiceRenderTest, OwnPositionWithoutLoopHoldsTheLastFrameAndReleasesOnce)
{
    typename TestFixture::Rig rig;
    rig.settings.animMode = 2;
    rig.settings.animLoop = false;
    rig.settings.release = 1.0f;
    rig.apply();
    rig.speed = 0.05f;  // frame 127 after 2540 samples
    rig.grid.spectrum[static_cast<size_t> (cellIndex (127, 0))] = 1.0f;
    rig.refreshGrid();
    rig.noteOn (60);

    // 2400 samples at 0.05 frames each reach frame 120, so the note is still fully held. The next
    // 400 pass the end at sample 2540 and start the release.
    rig.render (2400);
    EXPECT_LT (rig.voice->voiceAnimationPosition, 127.0f);
    // The amplitude is the square of the envelope, so the root gives back a value that falls
    // linearly.
    EXPECT_FLOAT_EQ (std::sqrt (rig.voice->currentAmplitude), 1.0f);

    rig.render (400);
    EXPECT_EQ (rig.voice->voiceAnimationPosition, 127.0f);

    // A single release: the envelope falls by the same step every sample.
    auto previous = std::sqrt (rig.voice->currentAmplitude);
    rig.render (1);
    const auto step = previous - std::sqrt (rig.voice->currentAmplitude);
    EXPECT_GT (step, 0.0f);
    // A release started again in a later block would set off from a lower level and change the
    // slope; eight blocks with the first step's slope rule that out.
    for (int block = 0; block < 8; ++block)
    {
        previous = std::sqrt (rig.voice->currentAmplitude);
        rig.render (256);
        EXPECT_NEAR (previous - std::sqrt (rig.voice->currentAmplitude), 256.0f * step, 1e-4f) << block;
        EXPECT_EQ (rig.voice->voiceAnimationPosition, 127.0f);
    }
    EXPECT_GT (rig.voice->partialLevels[0], 0.5f);  // it plays frame 127

    // Another voice keeps its own position.
    typename TestFixture::Rig other;
    other.settings.animMode = 2;
    other.settings.animLoop = false;
    other.apply();
    other.speed = 0.05f;
    other.noteOn (64);
    other.render (100);
    EXPECT_NEAR (other.voice->voiceAnimationPosition, 5.0f, 1e-3f);
    EXPECT_EQ (rig.voice->voiceAnimationPosition, 127.0f);
}

TYPED_TEST (VoiceRenderTest, LevelsRiseFastForTheFirst256SamplesOfANote)
{
    typename TestFixture::Rig rig (44100.0);
    rig.fillGrid (1.0f, 0.0f);
    rig.noteOn (60);
    const auto target = 0.85f;

    // From a level of zero, the first sample covers 0.9 of the way to the target: 0.9 * 0.85 =
    // 0.765.
    rig.render (1);
    EXPECT_FLOAT_EQ (rig.voice->partialLevels[0], 0.9f * target);

    rig.render (254);
    // Zeroing the level makes the next sample show its step alone, with no decay of an earlier
    // level mixed in. 255 samples have been rendered by now.
    rig.voice->partialLevels[0] = 0.0f;
    rig.render (1);  // the 256th sample
    EXPECT_FLOAT_EQ (rig.voice->partialLevels[0], 0.9f * target);

    rig.voice->partialLevels[0] = 0.0f;
    rig.render (1);  // the 257th
    // The fast attack is over, so the step drops to 0.02 * 0.85 = 0.017.
    EXPECT_FLOAT_EQ (rig.voice->partialLevels[0], 0.02f * target);
}

TYPED_TEST (VoiceRenderTest, AMonoBusGetsTheLeftGainOnly)
{
    typename TestFixture::Rig stereo, mono;
    for (auto* rig : { &stereo, &mono })
    {
        rig->settings.stereoSpread = 0.0f;
        rig->apply();
        rig->fillGrid (0.5f, 0.2f);
        rig->noteOn (57);
    }
    const auto left = channelOf (stereo.render (2048, 2), 0);
    const auto only = mono.render (2048, 1);
    EXPECT_EQ (only.getNumChannels(), 1);
    // Both rigs seed their voice alike, so the noise draws match and the samples can be compared
    // exactly.
    EXPECT_EQ (channelOf (only, 0), left);
    EXPECT_FLOAT_EQ (mono.voice->panGains[0], std::cos (0.25f * juce::MathConstants<float>::pi));
    EXPECT_NEAR (mono.voice->panGains[0], 0.707f, 1e-3f);
    EXPECT_GT (rms (left), 1e-3);
}

TYPED_TEST (VoiceRenderTest, TheQuickFadeEndsTheNoteAndItsTailForGood)
{
    typename TestFixture::Rig rig;
    rig.settings.release = 2.0f;
    rig.apply();
    rig.fillGrid (0.8f, 0.0f);
    rig.noteOn (60);
    rig.render (2000);
    // The two-second release keeps the voice active, so the end seen further down comes from the
    // quick fade and not from the envelope.
    rig.voice->stopNote (0.0f, true);
    rig.render (100);
    ASSERT_TRUE (rig.voice->isVoiceActive());

    // What the sustain-pedal release does to a released key.
    rig.voice->killLevel = rig.voice->currentAmplitude;
    rig.voice->killing = true;

    rig.render (1439);  // the gain falls twice per sample: silence after 30 ms
    EXPECT_TRUE (rig.voice->killing.load());
    // 1441 samples have now passed since the fade began, just over the 1440 that make 30 ms at
    // 48000 Hz.
    rig.render (2);
    EXPECT_FALSE (rig.voice->killing.load());
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_FALSE (rig.voice->filterEnvelope.isActive());

    rig.render (480);  // the filter rings out
    EXPECT_LT (rms (channelOf (rig.render (4800), 0)), 1e-7);
}

TYPED_TEST (VoiceRenderTest, AnAllNotesOffEndsAFixedPitchNote)
{
    typename TestFixture::Rig rig;
    rig.settings.performanceMode = 1;
    rig.apply();
    rig.fillGrid (0.8f, 0.0f);
    rig.noteOn (0);
    rig.render (2000);
    // Makes sure the note was sounding, or the silence at the end would prove nothing.
    ASSERT_GT (rms (channelOf (rig.render (480), 0)), 1e-3);

    rig.voice->endNoteWithCrossfade();
    // The voice counts as inactive at once, yet it still has a short fade to play, so it must go
    // on being rendered: the next 48 samples, 1 ms, are audible.
    EXPECT_FALSE (rig.voice->isVoiceActive());
    const auto fading = channelOf (rig.render (48), 0);
    EXPECT_GT (rms (fading), 1e-4);
    rig.render (480);
    EXPECT_LT (rms (channelOf (rig.render (4800), 0)), 1e-7);
}
}  // namespace
