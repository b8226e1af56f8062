/*
 * Tests a single synth voice without the processor around it: its starting values, what it derives
 * from the sample rate, how notes start and stop, and how it takes copies of the shared grid. The
 * note tests use a rig that holds the grid, the sound and the settings, and write voice fields
 * directly to set up a state before one call. The grid copy tests follow the hand-over from a
 * refresh, which publishes a filled copy, to the block, which takes the latest one and reads it
 * undisturbed. The last test runs that hand-over with real threads.
 */
#include "VoiceReference.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pallastra;
using namespace pallastra::test;

namespace
{
// Makes takeLatestCopy callable from a test, which then plays the part of the audio block starting
// to read.
struct VoiceObservingCopies : SimpleSynthVoice
{
    using SimpleSynthVoice::SimpleSynthVoice;
    using SimpleSynthVoice::takeLatestCopy;
};

TEST (SimpleSynthVoiceConstruction, StartsWithTheDocumentedValues)
{
    SpectrogramBuffer grid;
    std::atomic<float> position { 0.0f };
    float speed = 0.001f;
    // The voice keeps the three addresses and does not own what they point to. They are declared
    // before it, so they outlive it.
    SimpleSynthVoice voice (&grid, &position, &speed);

    EXPECT_EQ (voice.spectrogramBuffer, &grid);
    EXPECT_EQ (voice.animationPosition, &position);
    EXPECT_EQ (voice.animationSpeed, &speed);
    EXPECT_EQ (voice.harmonicMode, 0);
    EXPECT_FALSE (voice.weightsDirty);
    EXPECT_FALSE (voice.killing.load());
    EXPECT_EQ (voice.killGain, 1.0f);
    EXPECT_EQ (voice.crossfadeRemaining, 0);
    EXPECT_EQ (voice.currentAmplitude, 0.0f);
    EXPECT_EQ (voice.stretchFactor, 1.0f);
    EXPECT_TRUE (voice.animLoop);
    EXPECT_TRUE (voice.monoLegato);
    EXPECT_EQ (voice.filterCutoff, 20000.0f);
    EXPECT_EQ (voice.smoothedCutoff, 20000.0f);
    EXPECT_EQ (voice.filterResonance, 1.0f);
    EXPECT_EQ (voice.panTarget, 0.5f);
    EXPECT_EQ (voice.smoothedPan, 0.5f);
    EXPECT_EQ (voice.driftRandomState, 12345u);
    EXPECT_EQ (voice.noiseRandomState, 12345u);
    EXPECT_EQ (voice.noiseSpectrogramLevel, 1.0f);
    EXPECT_EQ (voice.partialWeight, 0.15f);
    EXPECT_EQ (voice.manualGains, nullptr);
    EXPECT_EQ (voice.currentFrequency, 440.0);
    EXPECT_EQ (voice.targetFrequency, 440.0);
    EXPECT_EQ (voice.pitchWheel, 8192);
    EXPECT_EQ (voice.fixedPitchFrequency, 261.63);
    EXPECT_EQ (voice.panGains[0], 0.707f);
    EXPECT_FALSE (voice.noteHeld);
    EXPECT_FALSE (voice.isVoiceActive());

    const auto envelope = voice.ampEnvelope.getParameters();
    EXPECT_EQ (envelope.attack, 0.1f);
    EXPECT_EQ (envelope.decay, 0.1f);
    EXPECT_EQ (envelope.sustain, 1.0f);
    EXPECT_EQ (envelope.release, 0.1f);

    for (int k = 0; k < numPartials; ++k)
    {
        const auto kk = static_cast<size_t> (k);
        EXPECT_EQ (voice.partialLfoLevels[kk], 1.0f);
        EXPECT_EQ (voice.partialLevels[kk], 0.0f);
        EXPECT_EQ (voice.partialPhases[kk], 0.0);
        EXPECT_EQ (voice.partialRatios[kk], inharmonicRatios[kk]);
        // The curve runs from 0 at partial 0 to 1 at partial 31 and rises slowly at first: partial
        // 8 gets about 0.13. Stretching therefore leaves the fundamental alone and moves the top
        // partials most.
        EXPECT_FLOAT_EQ (voice.stretchExponents[kk], std::pow (k / 31.0f, 1.5f));
    }
    EXPECT_EQ (voice.stretchExponents[0], 0.0f);
    EXPECT_EQ (voice.stretchExponents[31], 1.0f);
}

TEST (SimpleSynthVoiceConstruction, WeightsFallFromPartialZeroAtTheDefaultWeight)
{
    SimpleSynthVoice voice (nullptr, nullptr, nullptr);
    // Each weight mixes a falling and a rising line: (1 - w) * (1 - k/32) + w * k/32. With w =
    // 0.15, partial 1 gets 0.85 * 31/32 + 0.15/32 = 0.828125, and each further partial loses
    // 0.7/32.
    EXPECT_FLOAT_EQ (voice.partialWeights[0], 0.85f);
    EXPECT_FLOAT_EQ (voice.partialWeights[1], 0.828125f);
    EXPECT_FLOAT_EQ (voice.partialWeights[2], 0.80625f);
    EXPECT_FLOAT_EQ (voice.partialWeights[31], 0.171875f);

    const struct
    {
        float weight, first, last;
    } cases[] = { { 0.0f, 1.0f, 1.0f / 32.0f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 0.0f, 31.0f / 32.0f } };
    for (const auto& c : cases)
    {
        const auto weights = makePartialWeights (c.weight);
        EXPECT_FLOAT_EQ (weights[0], c.first) << c.weight;
        EXPECT_FLOAT_EQ (weights[31], c.last) << c.weight;
    }
}

TEST (SimpleSynthVoiceSampleRate, DerivesFadeCrossfadeGlideDelayAndNoiseFilters)
{
    // The crossfade lasts 1 ms and the glide delay 50 ms, both cut to whole samples: 44.1 becomes
    // 44, and 49.95 at 999 Hz becomes 49. The noise cutoffs are 400 Hz and 4 kHz, held to 0.49 of
    // the rate, so at 600 Hz both end at 294.
    const struct
    {
        double rate;
        int crossfade, glideDelay;
        float lowCutoff, highCutoff;
    } cases[] = {
        { 44100.0, 44, 2205, 400.0f, 4000.0f },
        { 96000.0, 96, 4800, 400.0f, 4000.0f },
        { 8000.0, 8, 400, 400.0f, 3920.0f },  // 4 kHz is half this rate: just below it instead
        { 999.0, 0, 49, 400.0f, 489.51f },     // no crossfade at all below 1000 Hz
        { 600.0, 0, 30, 294.0f, 294.0f },
    };

    for (const auto& c : cases)
    {
        SimpleSynthVoice voice (nullptr, nullptr, nullptr);
        // Leftover filter state, planted to show that a rate change clears it. State gathered at
        // the old rate would not fit the new coefficients.
        voice.voiceFilter.s1 = 0.5f;
        voice.setCurrentPlaybackSampleRate (c.rate);
        EXPECT_EQ (voice.getSampleRate(), c.rate);
        // The kill fade takes 60 ms from full gain to silence, which is 2646 steps at 44100 Hz.
        EXPECT_FLOAT_EQ (voice.killStep, 1.0f / (0.06f * static_cast<float> (c.rate))) << c.rate;
        EXPECT_EQ (voice.crossfadeLength, c.crossfade) << c.rate;
        EXPECT_EQ (voice.glideDelaySamples, c.glideDelay) << c.rate;
        EXPECT_NEAR (voice.noiseLowPass.getCutoffFrequency(), c.lowCutoff, 0.01f) << c.rate;
        EXPECT_NEAR (voice.noiseHighPass.getCutoffFrequency(), c.highCutoff, 0.01f) << c.rate;
        EXPECT_NEAR (voice.noiseLowPass.getResonance(), 1.0f / std::sqrt (2.0f), 1e-6f);
        EXPECT_TRUE (std::isfinite (voice.noiseHighPass.g) && std::isfinite (voice.noiseLowPass.g)) << c.rate;
        EXPECT_EQ (voice.voiceFilter.s1, 0.0f);
        EXPECT_EQ (voice.noiseHighPass.getType(), TptFilter::Type::highpass);
    }
}

TEST (SimpleSynthVoiceSampleRate, AnUnpreparedSynthesiserRateKeepsUsableValues)
{
    SimpleSynthVoice voice (nullptr, nullptr, nullptr);
    // A JUCE synthesiser that has no rate yet passes 0 to its voices. Dividing by it would make
    // the kill step infinite, so the voice has to fall back on usable values.
    voice.setCurrentPlaybackSampleRate (0.0);
    EXPECT_TRUE (std::isfinite (voice.killStep));
    EXPECT_GT (voice.crossfadeLength, 0);
}

//==============================================================================
class SimpleSynthVoiceNotes : public ::testing::Test
{
protected:
    VoiceRig<SimpleSynthVoice> rig { 48000.0 };
    // Bound to the voice inside rig, so rig has to stay declared above it: members are initialised
    // in order of declaration.
    SimpleSynthVoice& voice = *rig.voice;
};

TEST_F (SimpleSynthVoiceNotes, StretchFollowsThePlayedKeyAndTheOctaveShiftMovesOnlyThePitch)
{
    // Stretch is 1 + (60 - note) / 12, held between 1 and 4: note 36 gives 3, and note 5 would
    // give 5.58 but stays at 4. The shift adds 12 semitones per octave and the result is held to 0
    // to 127, so 120 with +3 plays 127 and 10 with -3 plays 0. Note 36 with +2 sounds as 60 but
    // keeps the stretch of 36.
    const struct
    {
        int note, octaveShift;
        float stretch;
        int playedNote;
    } cases[] = {
        { 100, 0, 1.0f, 100 }, { 60, 0, 1.0f, 60 },   { 59, 0, 1.0f + 1.0f / 12.0f, 59 }, { 48, 0, 2.0f, 48 },
        { 36, 0, 3.0f, 36 },   { 24, 0, 4.0f, 24 },   { 5, 0, 4.0f, 5 },                   { 36, 2, 3.0f, 60 },
        { 60, -3, 1.0f, 24 },  { 120, 3, 1.0f, 127 }, { 10, -3, 4.0f, 0 },
    };

    for (const auto& c : cases)
    {
        voice.octaveShift = c.octaveShift;
        voice.startNote (c.note, 0.5f, rig.sound.get(), 8192);
        EXPECT_FLOAT_EQ (voice.stretchFactor, c.stretch) << c.note;
        EXPECT_DOUBLE_EQ (voice.targetFrequency, 440.0 * std::pow (2.0, (c.playedNote - 69) / 12.0)) << c.note;
    }
}

TEST_F (SimpleSynthVoiceNotes, GlideStartsFromTheVoicesLastFrequencyUnlessAMonoLineWasSilent)
{
    // The new note's target is 440 Hz and the voice stands at 220. A jump sets the current
    // frequency at the note start; a glide leaves it at 220 for rendering to move.
    const struct
    {
        const char* name;
        float glide;
        bool mono, legato, sounding;
        bool jumps;
    } cases[] = {
        { "no glide", 0.0f, false, true, true, true },
        { "poly glides from the voice's last note", 0.9f, false, true, true, false },
        { "poly glides even from an idle voice", 0.9f, false, true, false, false },
        { "legato mono glides while sounding", 0.9f, true, true, true, false },
        { "legato mono jumps when idle", 0.9f, true, true, false, true },
        { "non-legato mono restarts its envelopes, so it jumps", 0.9f, true, false, true, true },
    };

    for (const auto& c : cases)
    {
        // Clears what the previous case left behind. Whether the voice counts as sounding is read
        // from this envelope, so it has to be set anew each time.
        voice.ampEnvelope.reset();
        voice.glideCoefficient = c.glide;
        voice.mono = c.mono;
        voice.monoLegato = c.legato;
        voice.currentFrequency = 220.0;
        if (c.sounding)
            voice.ampEnvelope.noteOn();

        voice.startNote (69, 0.5f, rig.sound.get(), 8192);
        EXPECT_EQ (voice.currentFrequency, c.jumps ? 440.0 : 220.0) << c.name;
        EXPECT_TRUE (voice.isVoiceActive()) << c.name;
    }
}

TEST_F (SimpleSynthVoiceNotes, NonLegatoMonoStartsBothEnvelopesFromZero)
{
    rig.settings.mono = true;
    rig.settings.monoLegato = false;
    rig.settings.attack = 0.1f;
    rig.settings.filterAttack = 0.1f;
    rig.apply();
    rig.noteOn (60);
    // Steps both envelopes by hand to about 0.21, since the attack is 4800 samples long. Had the
    // second note gone on from there, its first value would be near 0.21 instead of 1/4800.
    for (int i = 0; i < 1000; ++i)
    {
        voice.ampEnvelope.getNextSample();
        voice.filterEnvelope.getNextSample();
    }
    rig.noteOn (62);
    const auto attackStep = 1.0f / (0.1f * 48000.0f);
    EXPECT_NEAR (voice.ampEnvelope.getNextSample(), attackStep, 1e-6f);
    EXPECT_NEAR (voice.filterEnvelope.getNextSample(), attackStep, 1e-6f);
}

TEST_F (SimpleSynthVoiceNotes, NoteStartSetsVelocityCutoffPanAndResetsTheFades)
{
    // Stale values from an imagined earlier note; the checks below tell which of them a note start
    // resets and which it keeps.
    voice.killing = true;
    voice.killGain = 0.3f;
    voice.samplesSinceNoteOn = 99;
    voice.basePhase = 1.0;
    voice.smoothedPan = 0.2f;
    voice.partialLfoLevels.fill (0.4f);
    voice.filterCutoff = 800.0f;
    voice.animMode = 2;
    voice.voiceAnimationPosition = 50.0f;

    voice.stereoSpread = 0.0f;
    voice.startNote (60, 0.5f, rig.sound.get(), 0);
    EXPECT_FALSE (voice.killing.load());
    EXPECT_EQ (voice.killGain, 1.0f);
    EXPECT_EQ (voice.samplesSinceNoteOn, 0);
    EXPECT_EQ (voice.basePhase, 0.0);
    EXPECT_EQ (voice.voiceAnimationPosition, 0.0f);
    EXPECT_EQ (voice.velocity, 0.5f);
    // The gain is the square of the velocity, so 0.5 plays at a quarter of full level.
    EXPECT_EQ (voice.velocityGain, 0.25f);
    EXPECT_EQ (voice.smoothedCutoff, 800.0f);
    // With no spread the target is the exact centre, with no random part.
    EXPECT_EQ (voice.panTarget, 0.5f);
    EXPECT_EQ (voice.smoothedPan, 0.2f);  // glides from where it was
    EXPECT_EQ (voice.pitchWheel, 8192);   // the synthesiser's wheel argument is not used
    EXPECT_TRUE (voice.noteHeld);
    for (auto level : voice.partialLfoLevels)
        EXPECT_EQ (level, 1.0f);

    voice.stereoSpread = 1.0f;
    float lowest = 1.0f, highest = 0.0f;
    // Repeated starts sample the random pan. Full spread must reach near both ends and stay at or
    // above 0 and below 1.
    for (int i = 0; i < 200; ++i)
    {
        voice.startNote (60, 0.5f, rig.sound.get(), 0);
        lowest = std::min (lowest, voice.panTarget);
        highest = std::max (highest, voice.panTarget);
    }
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, 0.1f);
    EXPECT_GT (highest, 0.9f);

    // The band reaches half the spread to each side of the centre, so 0.5 gives 0.25 up to but not
    // including 0.75.
    voice.stereoSpread = 0.5f;
    for (int i = 0; i < 50; ++i)
    {
        voice.startNote (60, 0.5f, rig.sound.get(), 0);
        EXPECT_GE (voice.panTarget, 0.25f);
        EXPECT_LT (voice.panTarget, 0.75f);
    }
}

TEST_F (SimpleSynthVoiceNotes, StopWithTailOffFreesAtOnceOnlyWithoutRelease)
{
    juce::Synthesiser synth;
    synth.setCurrentPlaybackSampleRate (48000.0);
    synth.addSound (rig.sound);
    // Kept as a raw pointer for inspection only: addVoice hands the voice to the synthesiser,
    // which deletes it.
    auto* owned = new SimpleSynthVoice (&rig.grid, &rig.position, &rig.speed);
    synth.addVoice (owned);

    for (float release : { 0.0f, 0.5f })
    {
        rig.settings.release = release;
        pushSettings (*owned, rig.settings, 48000.0, nullptr);
        synth.noteOn (1, 60, 0.8f);
        ASSERT_EQ (owned->getCurrentlyPlayingNote(), 60);
        // Pretends that a crossfade from an earlier note is still running, so the check after the
        // note-off shows that a stop with tail-off drops it.
        owned->crossfadeRemaining = 10;

        synth.noteOff (1, 60, 0.0f, true);
        EXPECT_FALSE (owned->noteHeld);
        EXPECT_EQ (owned->crossfadeRemaining, 0);
        // Without release there is no tail to wait for, so the voice gives up its note at once and
        // reports -1. With 0.5 s it stays active and keeps note 60 until the tail has ended.
        EXPECT_EQ (owned->isVoiceActive(), release > 0.0f) << release;
        EXPECT_EQ (owned->getCurrentlyPlayingNote(), release > 0.0f ? 60 : -1) << release;
        owned->ampEnvelope.reset();
        owned->stopNote (0.0f, true);
    }
}

TEST_F (SimpleSynthVoiceNotes, StopWithoutTailOffSnapshotsThePartialsAndKeepsTheNote)
{
    rig.settings.harmonicMode = 1;
    rig.apply();
    rig.noteOn (36, 0.6f);
    // Different numbers for each partial, so a snapshot that mixed up partials, or levels and
    // phases, would fail.
    for (size_t k = 0; k < 32; ++k)
    {
        voice.partialLevels[k] = 0.01f * static_cast<float> (k);
        voice.partialPhases[k] = 0.1 * static_cast<double> (k);
    }
    voice.currentAmplitude = 0.5f;
    voice.currentFrequency = 100.0;
    voice.baseWaveform = 2;
    voice.basePhase = 1.25;

    // JUCE's Synthesiser stops a voice in this way when it takes it over for a new note, with
    // startNote following directly. The voice therefore keeps its note and stores the old sound to
    // fade out under the new one.
    voice.stopNote (0.0f, false);

    EXPECT_TRUE (voice.isVoiceActive());
    EXPECT_TRUE (voice.noteHeld);
    EXPECT_EQ (voice.crossfadeRemaining, 48);
    // The frozen loudness is the squared velocity times the amplitude reached so far: 0.36 * 0.5 =
    // 0.18.
    EXPECT_FLOAT_EQ (voice.crossfadeLevel, 0.36f * 0.5f);
    EXPECT_DOUBLE_EQ (voice.crossfadePhaseIncrement, juce::MathConstants<double>::twoPi * 100.0 / 48000.0);
    EXPECT_EQ (voice.crossfadeBaseWaveform, 2);
    EXPECT_EQ (voice.crossfadeBasePhase, 1.25);
    // Note 36 has a stretch of 3, so the snapshot must hold the ratios for that factor. The next
    // note may change the factor while the old sound is still fading.
    const auto table = makePartialTable (1, 3.0f, voice.stretchExponents, inharmonicRatios);
    for (size_t k = 0; k < 32; ++k)
    {
        EXPECT_EQ (voice.crossfadeAmplitudes[k], voice.partialLevels[k]);
        EXPECT_EQ (voice.crossfadePhases[k], voice.partialPhases[k]);
        EXPECT_EQ (voice.crossfadeRatios[k], table.multipliers[k]);
        // In harmonic mode 1 a partial sounds only when its multiplier, cut to a whole number, is
        // even. A multiplier of 3.7 counts as 3 and stays silent.
        EXPECT_EQ (voice.crossfadeActive[k], static_cast<int> (table.multipliers[k]) % 2 == 0) << k;
    }
}

TEST_F (SimpleSynthVoiceNotes, AllNotesOffEndsEveryNoteThroughTheCrossfadeAndFreesTheVoices)
{
    juce::Synthesiser synth;
    synth.setCurrentPlaybackSampleRate (48000.0);
    synth.addSound (rig.sound);
    for (int i = 0; i < 3; ++i)
    {
        auto* v = new SimpleSynthVoice (&rig.grid, &rig.position, &rig.speed);
        pushSettings (*v, rig.settings, 48000.0, nullptr);
        synth.addVoice (v);
    }
    synth.noteOn (1, 60, 1.0f);
    synth.noteOn (1, 64, 1.0f);
    // The two notes took voices 0 and 1. Voice 1 is put into the middle of a kill fade, with its
    // key already up, to show that such a voice ends in the same way as a held one.
    auto* released = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (1));
    released->noteHeld = false;
    released->killing = true;
    released->killGain = 0.5f;
    released->currentAmplitude = 0.8f;

    SimpleSynthVoice::endAllNotesWithCrossfade (synth);

    for (int i = 0; i < 3; ++i)
    {
        auto* v = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i));
        EXPECT_FALSE (v->isVoiceActive()) << i;
        EXPECT_FALSE (v->filterEnvelope.isActive()) << i;
        EXPECT_FALSE (v->killing.load()) << i;
        EXPECT_FALSE (v->noteHeld) << i;
        EXPECT_EQ (v->getCurrentlyPlayingNote(), -1) << i;
        // Voice 0 has not rendered yet and its amplitude is still 0, but it gets the 48-sample
        // fade as well: the playing note decides, not the loudness.
        EXPECT_EQ (v->crossfadeRemaining, i < 2 ? 48 : 0) << i;  // the idle third voice had nothing to fade
    }
    // A kill fade had already halved what was heard.
    EXPECT_FLOAT_EQ (released->crossfadeLevel, 1.0f * 0.8f * 0.5f);
}

//==============================================================================
TEST (SimpleSynthVoiceGridCopy, TwoRefreshesFillBothCopiesAndTheLastOneIsPlayed)
{
    SpectrogramBuffer grid;
    VoiceObservingCopies voice (&grid, nullptr, nullptr);

    grid.spectrum[3] = 0.25f;
    grid.noiseSpectrum[4] = 0.5f;
    voice.updateSpectrogramCopy();
    const auto first = &voice.currentSpectrumCopy();
    voice.updateSpectrogramCopy();
    const auto second = &voice.currentSpectrumCopy();

    // The addresses must differ: a refresh fills a copy other than the current one and then
    // switches, so the copy published before stays whole.
    EXPECT_NE (first, second);
    EXPECT_EQ ((*first)[3], 0.25f);
    EXPECT_EQ ((*second)[3], 0.25f);
    EXPECT_EQ (voice.currentNoiseCopy()[4], 0.5f);
    EXPECT_EQ (&voice.spectrumCopies[static_cast<size_t> (voice.takeLatestCopy())], second);
}

TEST (SimpleSynthVoiceGridCopy, RefreshesDuringABlockNeverWriteTheCopyItReads)
{
    SpectrogramBuffer grid;
    VoiceObservingCopies voice (&grid, nullptr, nullptr);

    grid.spectrum.fill (1.0f);
    voice.updateSpectrogramCopy();
    // From here until the next take, this slot belongs to the reader and no refresh may write to
    // it.
    const auto reading = static_cast<size_t> (voice.takeLatestCopy());  // a block starts
    ASSERT_EQ (voice.spectrumCopies[reading][0], 1.0f);

    // Several refreshes in a row matter here. Simply alternating between two copies would spare
    // the reader's slot once and overwrite it the second time.
    for (float value : { 2.0f, 3.0f, 4.0f })
    {
        grid.spectrum.fill (value);
        voice.updateSpectrogramCopy();
        for (auto cell : voice.spectrumCopies[reading])
            ASSERT_EQ (cell, 1.0f) << value;
    }

    // The next block plays the newest grid.
    EXPECT_EQ (voice.spectrumCopies[static_cast<size_t> (voice.takeLatestCopy())][0], 4.0f);
    // Taking again with no refresh in between returns the same newest grid, not an older copy.
    EXPECT_EQ (voice.spectrumCopies[static_cast<size_t> (voice.takeLatestCopy())][0], 4.0f);
}

TEST (SimpleSynthVoiceGridCopy, NoGridNoCopy)
{
    SimpleSynthVoice voice (nullptr, nullptr, nullptr);
    // A voice without a grid has nothing to copy, so the refresh must return without touching the
    // null pointer and the copy stays silent.
    voice.updateSpectrogramCopy();
    EXPECT_EQ (voice.currentSpectrumCopy()[0], 0.0f);
}

// Writers on two threads and a reader taking a copy per "block": every copy the reader takes
// holds one whole grid, never a mix of two refreshes.
TEST (SimpleSynthVoiceGridCopyThread, ConcurrentRefreshesHandOverWholeGrids)
{
    SpectrogramBuffer grid;
    VoiceObservingCopies voice (&grid, nullptr, nullptr);
    std::atomic<bool> stop { false };

    auto writer = [&] (float base) {
        for (int i = 0; !stop.load(); ++i)
        {
            {
                // The lock covers only the fill. The refresh below runs without it, so the voice
                // itself has to keep the other writer out while it copies.
                const std::lock_guard<std::mutex> lock (grid.gridMutex);
                grid.spectrum.fill (base + static_cast<float> (i % 100));
                grid.noiseSpectrum.fill (base + static_cast<float> (i % 100));
            }
            voice.updateSpectrogramCopy();
        }
    };
    // The bases keep the two writers' values apart, 0 to 99 and 1000 to 1099, so cells from
    // different writers can never look alike.
    std::thread first (writer, 0.0f), second (writer, 1000.0f);

    // Counted instead of asserted inside the loop: a failed ASSERT would return while both threads
    // are still joinable, and destroying such a std::thread ends the program.
    int torn = 0;
    for (int block = 0; block < 2000; ++block)
    {
        // Taken once per block and used for both arrays, as they belong to the same refresh.
        // Taking again for the noise could give a newer slot.
        const auto slot = static_cast<size_t> (voice.takeLatestCopy());
        const auto& spectrum = voice.spectrumCopies[slot];
        const auto& noise = voice.noiseCopies[slot];
        // Looks at each 97th cell to keep the loop quick. The noise is compared with the
        // spectrum's first cell, so a noise copy from another refresh counts as torn too.
        for (size_t i = 0; i < spectrum.size(); i += 97)
            if (spectrum[i] != spectrum[0] || noise[i] != spectrum[0])
                ++torn;
    }
    // Has to come before the joins, because the writers loop until they see it.
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ (torn, 0);
}
}  // namespace
