/*
 * Drives the processor's timer callback by hand and checks the work it does outside the audio
 * block: rebuilding voices, restoring a parked waveform, and serving clear, undo, pattern and
 * analysis requests. Tests raise an atomic flag or hand over data, call one tick, then look at the
 * grid, the voices, the state mirror and the number of changes delivered. Time comes from a fake
 * millisecond counter, so deadlines are met without waiting. The order of steps within a tick
 * matters, and the tests that combine requests pin it down.
 */
#include "engine/MillisecondDeadline.h"
#include "helpers/PlayingFixture.h"

#include <set>

using pallastra::Param;
using pallastra::test::fakeMilliseconds;

namespace
{
class ProcessorTimer : public pallastra::test::CountingChangesFixture
{
protected:
    // Writes both grids at one cell under the grid mutex. It takes no undo snapshot and does not
    // refresh the voices, so these keep playing their old copy until something else updates them.
    void paintCell (int frame, int partial, float gain, float noise)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        processor->spectrogramBuffer.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, partial))] = gain;
        processor->spectrogramBuffer.noiseSpectrum[static_cast<size_t> (pallastra::cellIndex (frame, partial))] = noise;
    }

    float cell (int frame, int partial)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        return processor->spectrogramBuffer.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, partial))];
    }

};

TEST_F (ProcessorTimer, TheRebuildMakesTheVoiceCountThatMonoAndTheChoiceSelect)
{
    struct Case
    {
        bool mono;
        int choice;
        int voices;
    };
    // Mono wins over the choice and gives one voice. Otherwise the choice is an index into a
    // table, not a count: 0 gives 4 voices, 4 gives 16 and 7 gives 56.
    for (const auto& c : { Case { true, 7, 1 }, Case { false, 7, 56 }, Case { false, 0, 4 }, Case { false, 4, 16 }, Case { true, 0, 1 } })
    {
        set (Param::mono, c.mono ? 1.0f : 0.0f);
        set (Param::voiceCount, static_cast<float> (c.choice));
        processor->voicesNeedRebuild = true;
        processor->rebuildVoicesWhenRequested();
        EXPECT_EQ (numVoices(), c.voices) << c.mono << " " << c.choice;
        for (int i = 0; i < numVoices(); ++i)
            EXPECT_EQ (voice (i)->mono, c.mono);
    }
    EXPECT_EQ (deliveredChanges(), 0);  // a rebuild is no change the editor shows
}

TEST_F (ProcessorTimer, TheRebuildIndexIsHeldToTheTable)
{
    // Index 9 is held to the last entry, 7, and -1 to the first, so a bad index still gives a
    // playable pool instead of reading outside the table.
    processor->rebuildVoices (false, 9, {});
    EXPECT_EQ (numVoices(), 56);
    processor->rebuildVoices (false, -1, {});
    EXPECT_EQ (numVoices(), 4);
}

TEST_F (ProcessorTimer, TwoRequestsBeforeATickGiveOneRebuild)
{
    processor->voicesNeedRebuild.exchange (true);
    processor->voicesNeedRebuild.exchange (true);
    processor->timerCallback();
    // The voice pointers are the evidence: a second rebuild in the next tick would replace the
    // objects, while an idle tick leaves the same ones in the pool.
    std::set<juce::SynthesiserVoice*> first;
    for (int i = 0; i < numVoices(); ++i)
        first.insert (processor->synth.getVoice (i));

    processor->timerCallback();
    for (int i = 0; i < numVoices(); ++i)
        EXPECT_EQ (first.count (processor->synth.getVoice (i)), 1u);
}

TEST_F (ProcessorTimer, NewVoicesTakeTheSettingsAndEveryGroupIsPushedAgain)
{
    settle();
    set (Param::monoLegato, 0.0f);
    set (Param::animMode, 2.0f);
    set (Param::animLoop, 0.0f);
    set (Param::octaveShift, 2.0f);
    set (Param::performanceMode, 1.0f);
    set (Param::attack, 0.1f);  // equal to a new voice's envelope: still pushed
    set (Param::decay, 0.1f);
    set (Param::sustain, 1.0f);
    set (Param::release, 0.1f);
    runBlock();
    processor->parameterRefreshBlocks = 0;
    paintCell (3, 4, 0.75f, 0.5f);

    // Choice 1 means six voices. The block runs first so the processor sees the new choice, and
    // the tick after it builds the pool.
    set (Param::voiceCount, 1.0f);
    runBlock();
    processor->timerCallback();
    ASSERT_EQ (numVoices(), 6);

    const auto& cached = processor->cachedVoiceParameters;
    EXPECT_EQ (cached.cachedAmpEnvelope.attack, -1.0f);
    EXPECT_EQ (cached.cachedAmpEnvelope.release, -1.0f);
    EXPECT_EQ (cached.cachedFilterEnvelope.sustain, -1.0f);
    EXPECT_EQ (cached.cachedFilterType, -1);
    EXPECT_EQ (cached.cachedGlissando, -1.0f);
    EXPECT_EQ (cached.cachedHarmonicMode, -1);
    EXPECT_EQ (cached.cachedAnimMode, -1);
    EXPECT_EQ (cached.cachedPerformanceMode, 1);  // kept: a -1 would reset the trigger mode again

    for (int i = 0; i < numVoices(); ++i)
    {
        auto* v = voice (i);
        EXPECT_FALSE (v->monoLegato);
        EXPECT_EQ (v->animMode, 2);
        EXPECT_FALSE (v->animLoop);
        EXPECT_EQ (v->octaveShift, 2);
        EXPECT_EQ (v->performanceMode, 1);  // fixed pitch and the wide bend survive a rebuild
        EXPECT_EQ (v->currentSpectrumCopy()[static_cast<size_t> (pallastra::cellIndex (3, 4))], 0.75f);
        EXPECT_EQ (v->currentNoiseCopy()[static_cast<size_t> (pallastra::cellIndex (3, 4))], 0.5f);
        // A new voice already has an attack of 0.1, the same as the parameter, so a missing push
        // would go unnoticed. Planting 1.0 makes the push in the next block visible.
        v->ampEnvelope.setParameters ({ 1.0f, 1.0f, 0.5f, 1.0f });
    }

    runBlock();
    for (int i = 0; i < numVoices(); ++i)
        EXPECT_FLOAT_EQ (voice (i)->ampEnvelope.getParameters().attack, 0.1f);
}

TEST_F (ProcessorTimer, ARebuildEndsSoundingNotes)
{
    settle();
    runBlock ({ { on (60), 0 }, { on (64), 0 } });
    ASSERT_EQ (activeVoices(), 2);
    processor->voicesNeedRebuild = true;
    processor->timerCallback();
    EXPECT_EQ (activeVoices(), 0);
    // The note-offs reach voices that never played these notes, and must neither start nor revive
    // anything.
    runBlock ({ { off (60), 0 }, { off (64), 0 } });
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (ProcessorTimer, AParkedWaveformComesBackOnTheFirstTickFromItsDeadline)
{
    // Waveform 2 waits here with its deadline on the fake clock. A parked value of -1 means
    // nothing is waiting, and a restore time of 0 means there is no deadline.
    processor->parkedBaseWaveform = 2;
    processor->baseWaveformRestoreTime = 5000;
    const auto heard = hostLog.countFor (Param::baseWaveform);

    // 4999 is the last millisecond before the deadline, so the waveform must still be the
    // temporary one.
    for (const auto now : { 1000u, 4999u })
    {
        fakeMilliseconds() = now;
        processor->timerCallback();
        EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0) << now;
    }
    // Ticks are 100 ms apart and seldom land on the deadline itself. A tick 60 ms late has to
    // restore the waveform too, so the test is for reached, not for equal.
    fakeMilliseconds() = 5060;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
    // The restore goes through the host notification once, so the host's view of the parameter
    // follows.
    EXPECT_EQ (hostLog.countFor (Param::baseWaveform), heard + 1);
    EXPECT_EQ (processor->parkedBaseWaveform.load(), -1);
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 0u);

    set (Param::baseWaveform, 1.0f);
    processor->timerCallback();  // nothing parked: nothing restored
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 1);
}

TEST (MillisecondDeadline, SurvivesTheCountersWrapAndNeverFallsOnZero)
{
    using pallastra::deadlineAfter;
    using pallastra::deadlineReached;
    EXPECT_EQ (deadlineAfter (100, 1000), 1100u);
    // 0xffffffff - 999 + 1000 wraps to exactly 0, which would read as no deadline, so the result
    // is moved on to 1.
    EXPECT_EQ (deadlineAfter (0xffffffffu - 999u, 1000), 1u);  // 0 means "none"
    // 0xfffffe00 is 512 below the wrap, so adding 1000 leaves 1000 - 512 = 488.
    const auto d = deadlineAfter (0xfffffe00u, 1000);  // wraps to 488
    EXPECT_EQ (d, 488u);
    // A plain now >= deadline would already be true here, since 0xfffffe00 is far larger than 488.
    // The comparison has to work on the wrapped difference.
    EXPECT_FALSE (deadlineReached (0xfffffe00u, d));
    EXPECT_FALSE (deadlineReached (0xffffffffu, d));
    EXPECT_FALSE (deadlineReached (d - 1, d));
    EXPECT_TRUE (deadlineReached (d, d));
    EXPECT_TRUE (deadlineReached (d + 100000, d));
}

TEST_F (ProcessorTimer, ClearThenUndoInOneTickLeavesTheGridAsItWas)
{
    paintCell (10, 5, 0.5f, 0.25f);
    // Clear is served before undo whatever order the flags were raised in. The clear pushes a
    // snapshot and the undo takes it back, which leaves the history empty; the other order would
    // end with an empty grid and one snapshot.
    processor->clearRequested.exchange (true);
    processor->undoRequested.exchange (true);
    processor->timerCallback();
    EXPECT_EQ (cell (10, 5), 0.5f);
    EXPECT_TRUE (processor->spectrogramBuffer.undoStack.empty());
    EXPECT_GE (deliveredChanges(), 1);
}

TEST_F (ProcessorTimer, ClearEmptiesBothGridsAfterASnapshotAndMirrorsThem)
{
    paintCell (0, 0, 1.0f, 1.0f);
    // Gives the voices the painted cell first. Without this their copy would be zero anyway and
    // the check after the clear would prove nothing.
    processor->updateAllSynthVoicesSpectrogram();
    processor->clearRequested.exchange (true);
    processor->timerCallback();

    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), 1u);
    // The snapshot holds the noise grid from before the clear, so an undo can bring back both
    // grids.
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.back().noiseSpectrum[0], 1.0f);
    EXPECT_EQ (cell (0, 0), 0.0f);
    EXPECT_EQ (processor->spectrogramBuffer.noiseSpectrum[0], 0.0f);
    EXPECT_EQ (voice (0)->currentSpectrumCopy()[0], 0.0f);
    const auto mirror = processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE");
    EXPECT_TRUE (mirror.hasProperty ("harmonicData"));
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (ProcessorTimer, UndoWithAnEmptyHistoryStillMirrorsRefreshesAndBroadcasts)
{
    paintCell (2, 2, 0.5f, 0.0f);  // painted without a snapshot: the voices do not have it yet
    processor->undoRequested.exchange (true);
    processor->timerCallback();

    EXPECT_EQ (cell (2, 2), 0.5f);
    EXPECT_EQ (voice (0)->currentSpectrumCopy()[static_cast<size_t> (pallastra::cellIndex (2, 2))], 0.5f);
    EXPECT_TRUE (processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE").hasProperty ("noiseData"));
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (ProcessorTimer, ARandomPatternRequestIsServedOnce)
{
    processor->generatePatternRequested.exchange (true);
    // Raising a flag that is already up adds nothing. The first tick takes it down while serving
    // it, so there is one snapshot and one change in two ticks.
    processor->generatePatternRequested.exchange (true);
    processor->timerCallback();
    processor->timerCallback();
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), 1u);
    EXPECT_FALSE (processor->generatePatternRequested.load());
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (ProcessorTimer, EveryStepRunsInEveryTick)
{
    // Loads each step of the tick with work at once, to show that none of them returns early and
    // starves the ones behind it.
    processor->parkedBaseWaveform = 3;
    processor->baseWaveformRestoreTime = 500;
    processor->voicesNeedRebuild = true;
    set (Param::voiceCount, 0.0f);
    processor->clearRequested = true;
    processor->generatePatternRequested = true;
    auto pending = std::make_unique<HalvornAudioProcessor::PendingSpectrogram>();
    pending->spectrum.fill (0.125f);
    // Ownership moves to the processor, which keeps the analysis across ticks and writes it into
    // the grid a few frames at a time.
    processor->handOverPendingSpectrogram (std::move (pending));
    // Painted after the hand-over, so the 0.125 found later must have been written by the tick and
    // not by the hand-over itself.
    paintCell (0, 0, 1.0f, 0.0f);

    processor->timerCallback();

    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 3);
    EXPECT_EQ (numVoices(), 4);
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), 2u);  // clear and pattern
    EXPECT_FALSE (processor->clearRequested.load());
    EXPECT_FALSE (processor->generatePatternRequested.load());
    EXPECT_EQ (cell (0, 0), 0.125f);  // the analysis came last, frames 0 to 3
    // Four frames, 0 to 3, are written per tick; frame 4 is where the next tick goes on.
    EXPECT_EQ (processor->pendingSpectrogram->nextFrame, 4);
}
}  // namespace
