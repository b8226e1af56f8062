/*
 * Drives the processor block by block through the fixture and checks what the audio callback does
 * itself and what it leaves to the message-thread timer. A typical test settles the processor,
 * sets parameters, runs blocks and then reads the voices or the processor's atomics. The callback
 * only flags a voice rebuild and parks the base waveform; timerCallback, called by hand here,
 * builds the voices and restores the parameter. Where the order of the two sides matters, the
 * tests move the fake clock and choose when the timer runs. The glide coefficient and the output
 * guard are tested as plain functions, without a processor.
 */
#include "engine/OutputGuard.h"
#include "helpers/AllocationCounter.h"
#include "helpers/PlayingFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

using pallastra::Param;
using pallastra::test::fakeMilliseconds;

namespace
{
class BlockCallback : public pallastra::test::PlayingFixture
{
};

TEST_F (BlockCallback, FirstBlockAsksForARebuildThatTheTimerPerformsSilently)
{
    pallastra::test::ChangeCounter changes;
    processor->addChangeListener (&changes);
    // Kept only for its address: after the rebuild the old voice may be gone, so it is compared
    // and never dereferenced.
    auto* constructed = voice (0);

    runBlock();
    EXPECT_TRUE (processor->voicesNeedRebuild.load());
    // The cache holds the parameter's choice, not a number of voices: choice 2 stands for the 8
    // voices that the timer builds below, choice 3 for 12.
    EXPECT_EQ (processor->cachedVoiceCount, 2);
    EXPECT_EQ (processor->parkedBaseWaveform.load(), 0);  // nothing above 0 to park
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 0u);

    processor->timerCallback();
    EXPECT_FALSE (processor->voicesNeedRebuild.load());
    EXPECT_EQ (numVoices(), 8);
    EXPECT_NE (voice (0), constructed);

    // Untouched parameters ask for nothing more.
    runBlock();
    EXPECT_FALSE (processor->voicesNeedRebuild.load());

    // Change messages are delivered asynchronously, so a count of zero means nothing until the
    // queue has been run.
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (changes.count, 0);
    processor->removeChangeListener (&changes);
}

TEST_F (BlockCallback, AVoiceCountChangeParksTheBaseWaveformForASecond)
{
    settle();
    set (Param::baseWaveform, 2.0f);
    runBlock();
    EXPECT_EQ (voice (0)->baseWaveform, 2);
    // Counted relative to this point because setting the waveform above may itself have been
    // reported. The park adds one and the restore a second.
    const auto heardBefore = hostLog.countFor (Param::baseWaveform);

    set (Param::voiceCount, 3.0f);  // 12 voices
    runBlock();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    EXPECT_EQ (hostLog.countFor (Param::baseWaveform), heardBefore + 1);  // the host saw the park
    EXPECT_EQ (processor->parkedBaseWaveform.load(), 2);
    // The deadline is the fake clock plus 1000 ms; the clock stands at 1000 when the block parks
    // the waveform.
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 2000u);

    processor->timerCallback();
    ASSERT_EQ (numVoices(), 12);
    runBlock();
    for (int i = 0; i < numVoices(); ++i)
        EXPECT_EQ (voice (i)->baseWaveform, 0) << i;  // the current value, not the parked one

    // One millisecond short of the deadline the timer must leave the waveform parked; at exactly
    // 2000 it restores it, so reaching the deadline counts as passing it.
    fakeMilliseconds() = 1999;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);

    fakeMilliseconds() = 2000;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
    EXPECT_EQ (hostLog.countFor (Param::baseWaveform), heardBefore + 2);
    // -1 lies outside the waveform values, so a finished restore can be told from a parked
    // waveform 0.
    EXPECT_EQ (processor->parkedBaseWaveform.load(), -1);
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 0u);

    runBlock();
    for (int i = 0; i < numVoices(); ++i)
        EXPECT_EQ (voice (i)->baseWaveform, 2) << i;
}

// While the first park lasts, the parameter itself reads 0. A second change that parked the
// current value again would overwrite the 3 with that 0 and lose the user's waveform, so it may
// only move the deadline.
TEST_F (BlockCallback, ASecondChangeWithinTheSecondKeepsTheParkedWaveform)
{
    settle();
    set (Param::baseWaveform, 3.0f);
    set (Param::mono, 1.0f);
    runBlock();
    processor->timerCallback();

    fakeMilliseconds() = 1500;
    set (Param::mono, 0.0f);
    runBlock();
    EXPECT_EQ (processor->parkedBaseWaveform.load(), 3);
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 2500u);  // one more second

    // Later than the first deadline of 2000 but before the new one of 2500: still reading 0 shows
    // that the second change replaced the deadline.
    fakeMilliseconds() = 2400;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    // The rebuild does not wait for the restore: turning mono off has already brought back the
    // eight voices.
    EXPECT_EQ (numVoices(), 8);

    fakeMilliseconds() = 2500;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 3);
}

// The millisecond counter is 32 bits wide and wraps to 0. Comparing now >= deadline would restore
// at once, as 0xffffff01 is far larger than 744, so the remaining time has to be judged by a
// wrapping difference.
TEST_F (BlockCallback, TheRestoreWaitsItsSecondAcrossTheCountersWrap)
{
    settle();
    set (Param::baseWaveform, 1.0f);
    fakeMilliseconds() = 0xffffff00u;
    set (Param::voiceCount, 0.0f);
    runBlock();
    const auto deadline = processor->baseWaveformRestoreTime.load();
    EXPECT_EQ (deadline, 0xffffff00u + 1000u);  // wrapped to 744

    // Two times before the wrap and two after it, the last a single millisecond short of the
    // deadline.
    for (const auto now : { 0xffffff01u, 0xffffffffu, 0u, 743u })
    {
        fakeMilliseconds() = now;
        processor->timerCallback();
        EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0) << now;
    }
    fakeMilliseconds() = 744;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 1);
}

// Offline, the park is measured in rendered samples instead of clock time, so a bounce sounds the
// same however fast it runs. The voices get their waveform back from the audio side, while the
// parameter and the host's notification still wait for timerCallback.
TEST_F (BlockCallback, OfflineTheParkLastsOneSecondOfRenderedAudio)
{
    processor->setNonRealtime (true);
    settle();
    set (Param::baseWaveform, 2.0f);
    runBlock();
    const auto heardBefore = hostLog.countFor (Param::baseWaveform);

    set (Param::voiceCount, 3.0f);
    runBlock();  // the park's block: 512 of the 48000 samples
    ASSERT_EQ (processor->params.rawInt (Param::baseWaveform), 0);

    // A bounce many times faster than real time: the wall clock's second is long over, the
    // audio's is not.
    fakeMilliseconds() += 5000;
    processor->timerCallback();
    ASSERT_EQ (numVoices(), 12);
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);

    // No message-thread time from here on: the waveform sounds again in the first block that
    // starts a second of audio after the park's block started.
    long long rendered = 512;
    // Blocks that start 512 to 47616 samples after the park still play waveform 0. The next one
    // starts at 48128, the first start at or beyond 48000, and must play waveform 2.
    while (rendered < 48000)
    {
        runBlock();
        EXPECT_EQ (voice (0)->baseWaveform, 0) << rendered;
        rendered += 512;
    }
    runBlock();
    EXPECT_EQ (voice (0)->baseWaveform, 2);
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);  // the parameter waits for the timer
    // State saved between the audible restore and the timer's must hold the user's waveform, not
    // the temporary 0 that the parameter still shows.
    EXPECT_EQ (processor->plainValueToSave (Param::baseWaveform), 2.0f);

    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
    EXPECT_EQ (hostLog.countFor (Param::baseWaveform), heardBefore + 2);  // park and restore, as in real time
    runBlock();
    EXPECT_EQ (voice (0)->baseWaveform, 2);

    // A bounce slower than real time: the wall clock has not reached its second, the audio has.
    set (Param::voiceCount, 2.0f);
    runBlock();
    processor->timerCallback();
    // The last of these 94 blocks starts 94 * 512 = 48128 samples after the park's block, so the
    // park is over although the fake clock has not moved since. The parameter still waits for the
    // timer.
    for (int block = 0; block < 94; ++block)
        runBlock();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
}

TEST_F (BlockCallback, TheAnimationPositionMovesOnlyWhileAVoiceSounds)
{
    settle();
    for (const auto mode : { 0, 1, 2 })
    {
        set (Param::animMode, static_cast<float> (mode));
        // An arbitrary position that none of the modes would produce by resetting; it has to
        // survive four blocks unchanged while no voice sounds.
        processor->animationPosition = 5.5f;
        runBlocks (4);
        EXPECT_EQ (processor->animationPosition.load(), 5.5f) << mode;
    }

    set (Param::animMode, 0.0f);
    set (Param::animSpeed, 0.01f);
    runBlock ({ { on (60), 0 } });  // the voice starts in the render, after the advance
    EXPECT_EQ (processor->animationPosition.load(), 5.5f);
    runBlock();
    EXPECT_NEAR (processor->animationPosition.load(), 5.5f + 512 * 0.01f, 1e-3);
    // 5.5 + 5.12 = 10.62, and the frame is the whole part: rounding would give 11.
    EXPECT_EQ (processor->animationFrame.load(), 10);
}

TEST_F (BlockCallback, TheLoopWrapsThePositionIntoTheGrid)
{
    settle();
    set (Param::animSpeed, 0.02f);
    runBlock ({ { on (60), 0 } });
    processor->animationPosition = 125.0f;
    runBlock();
    // 512 * 0.02 = 10.24 frames take the position to 135.24. Subtracting the 128 frames of the
    // grid keeps the overshoot, 7.24, where a restart at 0 would make the animation stumble at
    // each loop.
    EXPECT_NEAR (processor->animationPosition.load(), 125.0f + 10.24f - 128.0f, 1e-3);
    EXPECT_EQ (processor->animationFrame.load(), 7);
}

// With looping off, the position is held at 127 and the note is released in the very block that
// gets there. Later blocks stay at 127 and must not count as another arrival.
TEST_F (BlockCallback, AnUnloopedRetriggeredAnimationStopsAtTheLastFrameAndReleasesOnce)
{
    settle();
    set (Param::animMode, 1.0f);
    set (Param::animLoop, 0.0f);
    set (Param::animSpeed, 0.02f);  // 10.24 frames per block
    set (Param::release, 0.5f);
    runBlock ({ { on (60), 0 } });
    auto* sounding = voicePlaying (60);
    ASSERT_NE (sounding, nullptr);

    int releases = 0;
    auto wasReleased = false;
    // 127 frames at 10.24 per block take 13 blocks, so 20 blocks leave several at the end in which
    // a repeated release or a moving position would show.
    for (int block = 0; block < 20; ++block)
    {
        const auto before = processor->animationPosition.load();
        runBlock();
        const auto now = processor->animationPosition.load();
        EXPECT_LE (now, 127.0f);
        EXPECT_GE (now, before);

        // A released envelope is in its release phase: it ends within the release time.
        auto probe = sounding->ampEnvelope;
        // The probe is a copy, so running it ahead does not advance the voice's own envelope.
        // 24001 samples are the 0.5 s release at 48 kHz plus one: a released envelope has gone
        // idle by then, while a held one stays active in its sustain.
        for (int i = 0; i < 24001 && probe.isActive(); ++i)
            probe.getNextSample();
        const auto released = ! probe.isActive();
        // Counts only the change from held to released, and checks that it falls in the block in
        // which the position first reaches 127.
        if (released && ! wasReleased)
        {
            ++releases;
            EXPECT_EQ (now, 127.0f);
            EXPECT_LT (before, 127.0f);
        }
        wasReleased = released;
    }
    EXPECT_EQ (releases, 1);
    EXPECT_EQ (processor->animationPosition.load(), 127.0f);
    EXPECT_EQ (processor->animationFrame.load(), 127);
}

TEST_F (BlockCallback, NoteOnsRetriggerTheAnimationButVelocityZeroDoesNot)
{
    settle();
    set (Param::animMode, 1.0f);
    runBlock ({ { on (60), 0 } });

    processor->animationPosition = 40.0f;
    // In MIDI a note-on with velocity 0 is a note-off, so the animation simply moves on from 40
    // with the note still sounding.
    runBlock ({ { juce::MidiMessage::noteOn (1, 62, juce::uint8 (0)), 0 } });
    EXPECT_GT (processor->animationPosition.load(), 40.0f);

    processor->animationPosition = 40.0f;
    runBlock ({ { on (64), 100 } });
    // The note lies at sample 100, yet the position has advanced by the whole block: the reset
    // comes before the advance and ignores the event's offset in the block.
    EXPECT_NEAR (processor->animationPosition.load(), 512 * processor->animationSpeed, 1e-4);

    // A note of the arpeggiator retriggers too.
    set (Param::animMode, 2.0f);
    set (Param::arpOn, 1.0f);
    set (Param::arpSpeed, 30.0f);  // a step every 1600 samples
    runBlock ({ { on (67), 0 } });
    processor->animationPosition = 40.0f;
    bool reset = false;
    // Up to 40 * 256 = 10240 samples, room for six steps of 1600, so the test does not depend on
    // where in the arpeggiator's cycle it begins.
    for (int i = 0; i < 40 && ! reset; ++i)
    {
        runBlock ({}, 256);
        reset = processor->animationPosition.load() < 40.0f;
    }
    EXPECT_TRUE (reset);
}

// Only a change with mode 1 on one of its sides ends notes and clears the arpeggiator; going
// between modes 0 and 2 leaves both alone.
TEST_F (BlockCallback, SwitchingIntoOrOutOfTheTriggerModeEndsNotesAndResetsTheArpeggiator)
{
    struct Case
    {
        int from, to;
        bool resets;
    };
    for (const auto& c : { Case { 0, 1, true }, Case { 1, 0, true }, Case { 2, 1, true }, Case { 1, 2, true },
                           Case { 0, 2, false }, Case { 2, 0, false } })
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
        // Each case gets a new processor, so that notes held in one cannot leak into the next.
        // SetUp is called by hand because gtest runs it just once per test.
        processor = std::make_unique<HalvornAudioProcessor>();
        SetUp();
        settle();
        set (Param::performanceMode, static_cast<float> (c.from));
        runBlock();
        // Mode 1 is given note 0 and the other modes note 64, so that exactly one voice sounds
        // before the switch, as asserted below.
        runBlock ({ { on (c.from == 1 ? 0 : 64), 0 } });
        // Fed directly, so that heldNotes is not empty before the switch and its emptiness
        // afterwards means something.
        processor->arpeggiator->noteOn (70);
        ASSERT_EQ (activeVoices(), 1);

        set (Param::performanceMode, static_cast<float> (c.to));
        // Sixteen samples are a third of a millisecond at 48 kHz: the voices have to end at once,
        // with no release to wait for.
        runBlock ({}, 16);
        EXPECT_EQ (activeVoices(), c.resets ? 0 : 1);
        EXPECT_EQ (processor->arpeggiator->heldNotes.empty(), c.resets);
        TearDown();
    }
}

// The step is measured from the value last pushed, not from the last parameter value. 0.5009 is
// 0.0009 away from 0.5 and is held back; 0.5011 is 0.0011 away and goes through, though it is only
// 0.0002 above the previous setting. A slow drift therefore still arrives.
TEST_F (BlockCallback, PartialWeightMovesInStepsJustOverAThousandth)
{
    settle();
    set (Param::partialWeight, 0.5f);
    runBlock();
    ASSERT_FLOAT_EQ (voice (0)->partialWeight, 0.5f);

    set (Param::partialWeight, 0.5009f);
    runBlock();
    EXPECT_FLOAT_EQ (voice (0)->partialWeight, 0.5f);

    set (Param::partialWeight, 0.5011f);
    runBlock();
    EXPECT_FLOAT_EQ (voice (0)->partialWeight, 0.5011f);
}

TEST_F (BlockCallback, TheSustainPedalPushesTheLongReleaseWhileDown)
{
    settle();
    // With no refresh blocks left, an envelope push can only come from a change, which is what
    // this test looks for.
    processor->parameterRefreshBlocks = 0;
    set (Param::release, 0.4f);
    runBlock();
    EXPECT_FLOAT_EQ (voice (3)->ampEnvelope.getParameters().release, 0.4f);

    runBlock ({ { cc (64, 127), 0 } });
    EXPECT_FLOAT_EQ (voice (3)->ampEnvelope.getParameters().release, 2.7f);
    EXPECT_FLOAT_EQ (processor->cachedVoiceParameters.cachedAmpEnvelope.release, 2.7f);

    // A RELEASE change under the pedal changes nothing the voices hear.
    set (Param::release, 0.6f);
    // A release of 9 s serves as a marker: a push to this voice would overwrite it, so finding it
    // after the block proves that none happened.
    voice (3)->ampEnvelope.setParameters ({ 0.1f, 0.1f, 1.0f, 9.0f });
    runBlock();
    EXPECT_FLOAT_EQ (voice (3)->ampEnvelope.getParameters().release, 9.0f);

    // Lifting the pedal pushes the parameter as it is now, 0.6, and not the 0.4 from before the
    // pedal went down.
    runBlock ({ { cc (64, 0), 0 } });
    EXPECT_FLOAT_EQ (voice (3)->ampEnvelope.getParameters().release, 0.6f);
}

TEST_F (BlockCallback, RefreshBlocksPushTheEnvelopeWhateverItsValues)
{
    settle();
    processor->parameterRefreshBlocks = 2;  // what a preset load leaves
    // Each block uses up one refresh: two blocks replace the planted attack of 1.0 although no
    // parameter changed, and the third leaves it. The counter then stays at 0.
    for (const auto pushed : { true, true, false })
    {
        voice (1)->ampEnvelope.setParameters ({ 1.0f, 1.0f, 0.5f, 1.0f });
        runBlock();
        EXPECT_EQ (voice (1)->ampEnvelope.getParameters().attack == 1.0f, ! pushed);
    }
    EXPECT_EQ (processor->parameterRefreshBlocks.load(), 0);
}

TEST_F (BlockCallback, NewVoicesGetEnvelopeRatesAtTheirSampleRate)
{
    settle();
    set (Param::attack, 0.01f);
    set (Param::filterAttack, 0.02f);
    runBlock();

    // Rebuilt with nothing left to refresh and nothing changed: one push must be right.
    processor->parameterRefreshBlocks = 0;
    set (Param::voiceCount, 3.0f);
    runBlock();
    processor->timerCallback();
    runBlock();

    const auto samplesToTop = [] (juce::ADSR envelope) {  // a copy
        envelope.noteOn();
        int n = 0;
        // The cap ends the loop for an envelope that never reaches full level, which turns a hang
        // into a failed comparison.
        while (envelope.getNextSample() < 1.0f && n < 100000)
            ++n;
        // n counts the samples below full level; one more is the sample that reaches it. The
        // tolerance of 1 covers rounding in the envelope's running sum.
        return n + 1;
    };
    for (int i = 0; i < numVoices(); ++i)
    {
        EXPECT_NEAR (samplesToTop (voice (i)->ampEnvelope), 480, 1) << i;     // 10 ms at 48 kHz
        EXPECT_NEAR (samplesToTop (voice (i)->filterEnvelope), 960, 1) << i;  // 20 ms
    }
}

TEST_F (BlockCallback, AnimationSpeedIsWrittenEveryBlockWithNoVoiceSounding)
{
    settle();
    set (Param::animSpeed, 0.005f);
    set (Param::lfoSpecSpeedAmt, 1.0f);
    set (Param::lfoWave, 3.0f);  // square: +1 in the first half of its cycle
    runBlock ({}, 16);
    EXPECT_EQ (activeVoices(), 0);
    // The square wave at +1 with the full amount adds 0.01 frames per sample to the 0.005 that is
    // set. The sum is written even though no voice is there to use it.
    EXPECT_NEAR (processor->animationSpeed, 0.005f + 0.01f, 1e-6);
}

TEST_F (BlockCallback, TheHostTempoIsReadOnceAndKeptForTheMessageThread)
{
    EXPECT_EQ (processor->lastBlockTempo.load(), 120.0);
    playHead.position.setBpm (0.0);  // unusable: 120
    runBlock();
    EXPECT_EQ (playHead.calls, 1);
    EXPECT_EQ (processor->lastBlockTempo.load(), 120.0);

    playHead.position.setBpm (87.5);
    runBlock();
    EXPECT_EQ (playHead.calls, 2);
    EXPECT_EQ (processor->lastBlockTempo.load(), 87.5);

    // NaN fails every ordered comparison, so a test for bpm <= 0 alone would let it through. The
    // fallback is 120 and not the last good tempo, which the 87.5 just before makes visible.
    playHead.position.setBpm (std::numeric_limits<double>::quiet_NaN());
    runBlock();
    EXPECT_EQ (processor->lastBlockTempo.load(), 120.0);
}

// Records the stops it is handed, and whether the block had started rendering by then.
struct SpyVoice : SimpleSynthVoice
{
    using SimpleSynthVoice::SimpleSynthVoice;

    void stopNote (float stopVelocity, bool allowTailOff) override
    {
        stops.push_back ({ allowTailOff, rendering });
        SimpleSynthVoice::stopNote (stopVelocity, allowTailOff);
    }
    void renderNextBlock (juce::AudioBuffer<float>& out, int start, int n) override
    {
        // Stays set until the test clears it, so stops that come later in the same block are
        // marked as made during the render.
        rendering = true;
        SimpleSynthVoice::renderNextBlock (out, start, n);
    }

    struct Stop
    {
        bool tailOff, duringRender;
    };
    std::vector<Stop> stops;
    bool rendering = false;
};

TEST_F (BlockCallback, MonoWithoutLegatoStopsVoiceZeroBeforeTheRender)
{
    set (Param::mono, 1.0f);
    settle();
    // The synthesiser owns a voice once it is added and deletes it later, hence the bare new. The
    // swap is made under the callback lock, as the voices belong to the audio callback.
    auto* spy = new SpyVoice (&processor->spectrogramBuffer, &processor->animationPosition, &processor->animationSpeed);
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->synth.clearVoices();
        processor->synth.addVoice (spy);
    }
    spy->stops.reserve (16);

    for (const auto legato : { true, false })
    {
        SCOPED_TRACE (legato);
        set (Param::monoLegato, legato ? 1.0f : 0.0f);
        runBlock ({ { on (60), 0 } });
        // The first note only gives voice 0 something to stop; its own stops and the render flag
        // are dropped, so that the next block is counted alone.
        spy->stops.clear();
        spy->rendering = false;

        runBlock ({ { on (62), 300 }, { on (64), 400 } });
        // The synthesiser steals the one voice at each note (during the render); without legato
        // the block callback also stops it without tail-off before the render, once per note-on.
        const auto before = std::count_if (spy->stops.begin(), spy->stops.end(), [] (auto s) { return ! s.duringRender; });
        EXPECT_EQ (before, legato ? 0 : 2);
        // Both kinds of stop cut the note dead: a tail would keep the only voice busy while the
        // next note needs it.
        for (const auto& stop : spy->stops)
            EXPECT_FALSE (stop.tailOff);
        runBlock ({ { off (64), 0 } });
    }
}

TEST_F (BlockCallback, ThePushTableReachesEveryVoice)
{
    settle();
    set (Param::filterType, 2.0f);
    set (Param::filterCutoff, 1234.0f);
    set (Param::noise, 0.8f);
    set (Param::noiseSpectrogram, 0.3f);
    set (Param::octaveShift, -2.0f);
    set (Param::harmonicMode, 3.0f);
    set (Param::analogness, 0.7f);
    set (Param::partialDecay, 0.5f);
    set (Param::glissando, 0.25f);
    set (Param::stereoSpread, 0.4f);
    set (Param::animMode, 2.0f);
    set (Param::animLoop, 0.0f);
    runBlock();

    const auto rate = 48000.0f;
    for (int i = 0; i < numVoices(); ++i)
    {
        auto* v = voice (i);
        EXPECT_EQ (v->voiceFilter.getType(), pallastra::TptFilter::Type::highpass);
        EXPECT_EQ (v->filterCutoff, 1234.0f);
        // The voice does not get the parameter as it stands: 0.8 arrives as a level of 0.2.
        EXPECT_FLOAT_EQ (v->noiseLevel, 0.2f);
        EXPECT_FLOAT_EQ (v->noiseSpectrogramLevel, 0.3f);
        EXPECT_EQ (v->octaveShift, -2);
        EXPECT_EQ (v->harmonicMode, 3);
        EXPECT_FLOAT_EQ (v->analogness, 0.7f);
        // The parameter maps to 0.01 to 1 s, so 0 never divides by zero. Here 0.5 gives 0.505 s, a
        // per-sample factor of exp (-1 / 24240), about 0.99996.
        EXPECT_FLOAT_EQ (v->partialDecayCoefficient, std::exp (-1.0f / rate / (0.99f * 0.5f + 0.01f)));
        EXPECT_FLOAT_EQ (v->glideCoefficient, std::exp (-1.0f / (rate * 0.25f)));
        // A fixed 10 ms time constant, independent of the glissando of 0.25 s pushed above.
        EXPECT_FLOAT_EQ (v->fixedPitchCoefficient, std::exp (-1.0f / (rate * 0.01f)));
        EXPECT_FLOAT_EQ (v->stereoSpread, 0.4f);
        EXPECT_EQ (v->animMode, 2);
        EXPECT_FALSE (v->animLoop);
        // The voices point into the processor's own array instead of holding copies, so an edit
        // there reaches them all, and the array must outlive them.
        EXPECT_EQ (v->manualGains, processor->manualPartialGains.data());
        EXPECT_TRUE (v->useManualGains);
    }
}

// One rule for prepare and the per-block push: a glide needs more than a thousandth of a second.
TEST (GlideCoefficient, GlidesOnlyAboveAThousandthOfASecond)
{
    // The threshold itself does not glide. nextafter gives the floats directly beside it, which
    // tells > from >=, and NaN has to end up on the side without a glide.
    constexpr auto threshold = 0.001f;
    const struct
    {
        float glissando;
        bool glides;
    } cases[] = {
        { 0.0f, false },
        { -0.5f, false },
        { std::numeric_limits<float>::quiet_NaN(), false },
        { std::nextafter (threshold, 0.0f), false },
        { threshold, false },
        { std::nextafter (threshold, 1.0f), true },
        { 0.0011f, true },
        { 0.002f, true },
        { 2.0f, true },
    };

    for (const auto rate : { 44100.0f, 96000.0f })
    {
        for (const auto& c : cases)
        {
            const auto g = pallastra::glideCoefficientFor (c.glissando, rate);
            if (! c.glides)
            {
                EXPECT_EQ (g, 0.0f) << c.glissando << " at " << rate;
                continue;
            }
            // The one-pole factor of a glide with time constant `glissando` seconds.
            const auto expected = std::exp (-1.0 / (static_cast<double> (rate) * static_cast<double> (c.glissando)));
            EXPECT_NEAR (g, expected, 1.0e-6) << c.glissando << " at " << rate;
            // A factor of 1 would never reach the target pitch. The longest glide here, 2 s at 96
            // kHz, gives about 0.999995, still distinct from 1 in a float.
            EXPECT_GT (g, 0.0f);
            EXPECT_LT (g, 1.0f);
        }
    }
}

TEST_F (BlockCallback, TheHostGetsNoMidiBackInAnyMode)
{
    settle();
    for (const auto mode : { 0, 1, 2 })
    {
        for (const auto arp : { 0.0f, 1.0f })
        {
            set (Param::performanceMode, static_cast<float> (mode));
            set (Param::arpOn, arp);
            runBlock ({ { on (0), 0 }, { on (60, 2), 3 }, { cc (7, 100), 5 }, { cc (64, 127), 6 },
                        { juce::MidiMessage::pitchWheel (1, 9000), 7 }, { off (60, 2), 200 } });
            EXPECT_TRUE (hostMidi.isEmpty()) << mode << " " << arp;
            // Two blocks without input follow, in case notes of the arpeggiator or late note-offs
            // come out after the block that caused them.
            runBlocks (2);
            EXPECT_TRUE (hostMidi.isEmpty());
        }
    }
}

TEST_F (BlockCallback, PlayingAllocatesNothing)
{
    processor->removeListener (&hostLog);  // the test's own log would allocate
    set (Param::arpOn, 1.0f);
    set (Param::arpPattern, 5.0f);  // chords
    set (Param::arpSpeed, 30.0f);
    set (Param::voiceCount, 7.0f);
    settle();

    std::vector<std::pair<juce::MidiMessage, int>> chord;
    for (int note = 0; note < 128; ++note)
        chord.push_back ({ on (note), 0 });
    // The events are built before counting starts, as their vectors allocate; the measured loop
    // only reads them.
    std::vector<std::vector<std::pair<juce::MidiMessage, int>>> blocks;
    for (int i = 0; i < 50; ++i)
        blocks.push_back ({ { cc (64, i % 2 == 0 ? 127 : 0), 0 }, { cc (119, 0), 1 }, { juce::MidiMessage::pitchWheel (1, i * 100), 2 } });
    // All 128 notes go down before the counter exists, so the measured blocks play with a full set
    // of held notes.
    runBlock (chord);

    {
        const pallastra::test::ScopedAllocationCounter allocations;
        for (const auto& events : blocks)
            runBlock (events);
        EXPECT_EQ (allocations.count(), 0u);
    }

    set (Param::arpOn, 0.0f);  // the pending chord ends in the next block
    {
        const pallastra::test::ScopedAllocationCounter allocations;
        runBlocks (3);
        EXPECT_EQ (allocations.count(), 0u);
    }
}

TEST (OutputGuard, SilencesABlockHoldingANonFiniteSample)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        // Refilled on each pass, because the guard has zeroed the buffer on the one before.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 0.25f);
        EXPECT_FALSE (pallastra::silenceIfNotFinite (buffer));
        EXPECT_EQ (buffer.getSample (1, 63), 0.25f);

        // One bad sample in channel 1 is enough: getMagnitude spans both channels, so channel 0
        // has to be silent too.
        buffer.setSample (1, 17, bad);
        EXPECT_TRUE (pallastra::silenceIfNotFinite (buffer));
        EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    }
}
}  // namespace
