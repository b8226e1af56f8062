/*
 * Checks what loading a preset record does to the processor: its parameters, grids, gains, voices,
 * effects and the messages to the host. Each test fills in a record, passes it to loadPreset and
 * reads the processor's state, either at once or after blocks and timer callbacks that it runs by
 * hand. Time comes from a fake millisecond clock, so the delayed base waveform can be stepped to
 * an exact moment. The last test instead renders blocks on a second thread while loads and timer
 * callbacks go on in the first.
 */
#include "helpers/AudioThread.h"
#include "helpers/PlayingFixture.h"
#include "presets/PresetLists.h"

#include <gmock/gmock.h>

#include <cmath>
#include <thread>

using pallastra::Param;
using pallastra::cellIndex;
using pallastra::test::fakeMilliseconds;

namespace
{
class PresetLoad : public pallastra::test::CountingChangesFixture
{
protected:
    // Starts from the blank preset, so a test states just the fields it is about and the rest have
    // known values, such as voice count choice 2.
    static SynthPreset preset (const juce::String& name = "Test")
    {
        auto p = pallastra::presetlists::blankPreset();
        p.name = name;
        p.category = "Tests";
        return p;
    }

    float raw (Param p) const { return processor->params.raw (p); }

    // Reads one cell under the grid's lock. The mutex is not recursive, so a caller that already
    // holds gridMutex must not call this.
    float cell (int frame, int partial)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        return processor->spectrogramBuffer.spectrum[static_cast<size_t> (cellIndex (frame, partial))];
    }

    float noiseCell (int frame, int partial)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        return processor->spectrogramBuffer.noiseSpectrum[static_cast<size_t> (cellIndex (frame, partial))];
    }

    // The host log names parameters by index. A parameter without an ID gives an empty string,
    // which then fails the comparison instead of crashing it.
    juce::String parameterID (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String();
    }

};

// Everything the blank preset replaces was something else before.
TEST_F (PresetLoad, TheBlankPresetClearsTheSoundAndSetsItsDefaults)
{
    settle();
    paint (0.75f);
    {
        // The inner braces release the lock before the load and before cell() and noiseCell(),
        // which take the same mutex on this thread.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        processor->spectrogramBuffer.noiseSpectrum.fill (0.25f);
    }
    pallastra::fillGains (processor->manualPartialGains, 0.9f);
    processor->currentPresetName = "Something Else";
    set (Param::voiceCount, 7.0f);
    set (Param::attack, 1.5f);
    set (Param::masterGain, -20.0f);
    set (Param::baseWaveform, 2.0f);
    set (Param::brushSize, 7.0f);
    set (Param::brushIntensity, 0.25f);
    set (Param::dropoutAmt, 0.5f);
    // Fakes a base waveform that still waits for its restore, so the load has something to cancel.
    processor->parkedBaseWaveform = 3;
    processor->baseWaveformRestoreTime = 99999;

    processor->loadPreset (pallastra::presetlists::blankPreset());

    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    // The parameter holds a choice and not a number of voices: choice 2 builds 8 voices.
    EXPECT_EQ (numVoices(), 8);
    EXPECT_EQ (processor->params.rawInt (Param::voiceCount), 2);
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    EXPECT_EQ (processor->parkedBaseWaveform.load(), -1) << "a 0 is set at once and ends the pending restore";
    EXPECT_EQ (processor->baseWaveformRestoreTime.load(), 0u);
    EXPECT_FLOAT_EQ (raw (Param::masterGain), 6.0f);
    EXPECT_NEAR (raw (Param::attack), 0.01f, 1e-6f);
    for (const auto g : pallastra::loadGains (processor->manualPartialGains))
        EXPECT_EQ (g, 0.5f);
    // Steps of 9 and 5 sample the grid at 15 frames and 7 partials, from frame 0 to 126 and
    // partial 0 to 30.
    for (int f = 0; f < pallastra::numFrames; f += 9)
        for (int k = 0; k < pallastra::numPartials; k += 5)
        {
            EXPECT_EQ (cell (f, k), 0.0f);
            EXPECT_EQ (noiseCell (f, k), 0.0f);
        }

    // The three parameters a preset does not hold keep their values.
    EXPECT_FLOAT_EQ (raw (Param::brushSize), 7.0f);
    EXPECT_FLOAT_EQ (raw (Param::brushIntensity), 0.25f);
    EXPECT_FLOAT_EQ (raw (Param::dropoutAmt), 0.5f);

    // However many values the load replaces, the listeners get a single change message.
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (PresetLoad, TheGridsAndGainsReachTheBufferTheMirrorAndEveryVoice)
{
    settle();
    auto p = preset();
    // The marked cells have unequal coordinates, so swapping frame and partial would show, and
    // (127, 31) is the last cell on both axes. The values are exact in binary, which allows
    // EXPECT_EQ.
    p.spectrum[static_cast<size_t> (cellIndex (5, 7))] = 0.625f;
    p.noiseSpectrum[static_cast<size_t> (cellIndex (127, 31))] = 0.375f;
    p.manualPartialGains[3] = 0.125f;

    processor->loadPreset (p);

    EXPECT_EQ (cell (5, 7), 0.625f);
    EXPECT_EQ (noiseCell (127, 31), 0.375f);
    EXPECT_EQ (processor->manualPartialGains[3], 0.125f);

    // The state tree keeps its own copy of both grids, nested by frame and then by partial. It has
    // to follow the load as well as the buffer does.
    const auto mirror = processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE");
    ASSERT_TRUE (mirror.isValid());
    EXPECT_FLOAT_EQ (static_cast<float> (mirror["harmonicData"][5][7]), 0.625f);
    EXPECT_FLOAT_EQ (static_cast<float> (mirror["noiseData"][127][31]), 0.375f);

    // Without this check the loop below would pass with no voices at all.
    ASSERT_GT (numVoices(), 0);
    for (int i = 0; i < numVoices(); ++i)
    {
        EXPECT_EQ (voice (i)->currentSpectrumCopy()[static_cast<size_t> (cellIndex (5, 7))], 0.625f);
        EXPECT_EQ (voice (i)->currentNoiseCopy()[static_cast<size_t> (cellIndex (127, 31))], 0.375f);
    }
}

TEST_F (PresetLoad, TheHostHearsTheFiftyThreeParametersInTheirLoadOrder)
{
    settle();
    // Drops what was announced before the load, so the log holds the load's own changes.
    hostLog.changes.clear();
    auto p = preset();
    p.baseWaveform = 2;  // parked: the host hears the 0
    p.mono = true;
    p.filterCutoff = 1000.0f;

    processor->loadPreset (p);

    const std::vector<juce::String> expected {
        "ATTACK",         "DECAY",          "SUSTAIN",         "RELEASE",          "PARTIAL_DECAY",
        "MASTER_GAIN",    "ANALOGNESS",     "NOISE",           "NOISE_SPECTROGRAM", "NOISE_MODE",
        "MONO",           "MONO_LEGATO",    "PERFORMANCE_MODE", "OCTAVE_SHIFT",     "GLISSANDO",
        "BASE_WAVEFORM",  "ANIM_MODE",      "ANIM_LOOP",       "STEREO_SPREAD",    "ANIM_SPEED",
        "HARMONIC_MODE",  "PARTIAL_WEIGHT", "FILTER_TYPE",     "FILTER_CUTOFF",    "FILTER_RESONANCE",
        "FILTER_ENV_AMOUNT", "FILTER_VEL_SENSITIVITY", "FILTER_ATTACK", "FILTER_DECAY", "FILTER_SUSTAIN",
        "FILTER_RELEASE", "REVERB_TIME",    "REVERB_SIZE",     "REVERB_MIX",       "DELAY_TIME",
        "DELAY_FEEDBACK", "DELAY_MIX",      "DELAY_TEMPO_SYNC", "LFO_WAVE",        "LFO_SPEED",
        "LFO_TEMPO_SYNC", "LFO_SPEC_SPEED_AMT", "LFO_FILTER_AMT", "LFO_PITCH_AMT", "LFO_PARTIAL_LEVELS_AMT",
        "ARP_ON",         "ARP_SPEED",      "ARP_TEMPO_SYNC",  "ARP_PATTERN",      "ARP_OCTAVES",
        "ARP_NOTE_LENGTH", "ARP_SWING",     "VOICE_COUNT",
    };
    // Turns the logged indices into IDs in the order they were heard. The comparison then fails on
    // a missing, extra, repeated or swapped announcement.
    std::vector<juce::String> heard;
    for (const auto& [index, value] : hostLog.changes)
        heard.push_back (parameterID (index));
    EXPECT_THAT (heard, ::testing::ElementsAreArray (expected));

    // Each announcement carries the value the parameter took.
    for (const auto& [index, value] : hostLog.changes)
        EXPECT_FLOAT_EQ (value, processor->getParameters()[index]->getValue()) << parameterID (index);
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    EXPECT_TRUE (processor->params.rawBool (Param::mono));
    // The log holds normalised values, so the cutoff is also checked in its own unit.
    EXPECT_FLOAT_EQ (raw (Param::filterCutoff), 1000.0f);
}

TEST_F (PresetLoad, VoiceCountsOutsideTheChoicesAreHeldToThem)
{
    // voiceCount is the choice written in the record, voices the number built from it, and choice
    // the value the parameter ends up with.
    struct Case
    {
        bool mono;
        int voiceCount;
        int voices;
        int choice;
    };
    // Choice 9 is held to 7 and gives 56 voices, and -1 is held to 0 and gives 4. Mono builds one
    // voice but leaves the parameter at the preset's 7, so the choice is not lost.
    for (const auto& c : { Case { false, 9, 56, 7 }, Case { false, -1, 4, 0 }, Case { true, 7, 1, 7 }, Case { false, 4, 16, 4 } })
    {
        auto p = preset();
        p.mono = c.mono;
        p.voiceCount = c.voiceCount;
        p.monoLegato = false;
        p.animMode = 2;
        p.animLoop = false;
        processor->loadPreset (p);

        EXPECT_EQ (numVoices(), c.voices) << c.voiceCount;
        EXPECT_EQ (processor->params.rawInt (Param::voiceCount), c.choice) << c.voiceCount;
        // No block has run yet, so the voices must have these settings from the load itself and
        // not from the block callback.
        for (int i = 0; i < numVoices(); ++i)
        {
            EXPECT_EQ (voice (i)->mono, c.mono);
            EXPECT_FALSE (voice (i)->monoLegato);
            EXPECT_EQ (voice (i)->animMode, 2);
            EXPECT_FALSE (voice (i)->animLoop);
        }
    }
}

// The block callback's copies say "unknown", so the first block pushes every voice setting of
// the preset into the new voices; two blocks push the amplitude envelope whatever its values.
TEST_F (PresetLoad, TheNextBlocksPushThePresetIntoTheNewVoices)
{
    settle();
    auto p = preset();
    p.octaveShift = 2;
    p.performanceMode = 2;
    p.harmonicMode = 1;
    p.filterType = 1;
    p.filterCutoff = 1234.0f;
    p.analogness = 0.75f;
    p.noise = 0.5f;
    p.animMode = 1;
    p.animLoop = false;
    p.attack = 0.1f;  // the values a new voice's envelope holds
    p.decay = 0.1f;
    p.sustain = 1.0f;
    p.release = 0.1f;

    processor->loadPreset (p);
    // Counts the blocks that still push the envelope unconditionally: 2 after the load, and 0 once
    // the blocks below have run.
    EXPECT_EQ (processor->parameterRefreshBlocks.load(), 2);
    const auto& cached = processor->cachedVoiceParameters;
    EXPECT_EQ (cached.cachedPerformanceMode, -1);
    EXPECT_EQ (cached.cachedBaseWaveform, -1);
    EXPECT_EQ (cached.cachedOctaveShift, -99);
    // A bool has no spare value for "unknown". The copy reads true, and this preset's false
    // differs from it, so the first block still pushes the setting.
    EXPECT_TRUE (cached.cachedAnimLoop);
    EXPECT_EQ (cached.cachedFilterType, -1);

    // Overwrites every voice's envelope with an attack of 1.0. The preset's values equal those of
    // a new voice, so without this a push could not be told from no push: 0.1 afterwards means
    // pushed, 1.0 means left alone.
    const auto tamper = [this] {
        for (int i = 0; i < numVoices(); ++i)
            voice (i)->ampEnvelope.setParameters ({ 1.0f, 1.0f, 0.5f, 1.0f });
    };
    const auto attacks = [this] (float expected) {
        for (int i = 0; i < numVoices(); ++i)
            EXPECT_FLOAT_EQ (voice (i)->ampEnvelope.getParameters().attack, expected) << i;
    };

    tamper();
    runBlock();
    attacks (0.1f);
    for (int i = 0; i < numVoices(); ++i)
    {
        auto* v = voice (i);
        EXPECT_EQ (v->octaveShift, 2);
        EXPECT_EQ (v->performanceMode, 2);
        EXPECT_EQ (v->harmonicMode, 1);
        EXPECT_FLOAT_EQ (v->filterCutoff, 1234.0f);
        EXPECT_FLOAT_EQ (v->analogness, 0.75f);
        // The noise amount is converted on its way to the voice: 0.5 in the preset arrives as
        // 0.125.
        EXPECT_FLOAT_EQ (v->noiseLevel, 0.125f);
        EXPECT_EQ (v->animMode, 1);
        EXPECT_FALSE (v->animLoop);
    }

    tamper();
    runBlock();
    attacks (0.1f);  // the second refresh block

    tamper();
    runBlock();
    attacks (1.0f);  // unchanged values are no longer pushed
    EXPECT_EQ (processor->parameterRefreshBlocks.load(), 0);
}

TEST_F (PresetLoad, ABaseWaveformWaitsASecondAndASecondLoadOfZeroCancelsIt)
{
    settle();
    auto withWave = preset();
    withWave.baseWaveform = 2;
    // The clock must be set before the load, because the wait is counted from it: a load at 10000
    // is due at 11000. The checks at 10999 and 11000 pin that limit to the millisecond.
    fakeMilliseconds() = 10000;
    processor->loadPreset (withWave);
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);

    fakeMilliseconds() = 10999;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    fakeMilliseconds() = 11000;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);

    // Within the second, a preset without a base waveform wins for good.
    fakeMilliseconds() = 20000;
    processor->loadPreset (withWave);
    fakeMilliseconds() = 20500;
    auto without = preset();
    without.baseWaveform = 0;
    processor->loadPreset (without);
    // The cancelled waveform was due at 21000, and 21600 is more than a second after the second
    // load. Blocks run as well, to show that neither they nor the timer bring the waveform back.
    for (const auto now : { 20600u, 21000u, 21600u, 30000u })
    {
        fakeMilliseconds() = now;
        runBlock();
        processor->timerCallback();
        EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0) << now;
    }
}

// Two loads of a waveform preset in a row: the second park replaces the first.
TEST_F (PresetLoad, ASecondWaveformLoadParksItsOwnWaveformFromItsOwnTime)
{
    settle();
    auto first = preset();
    first.baseWaveform = 1;
    auto second = preset();
    second.baseWaveform = 3;

    fakeMilliseconds() = 10000;
    processor->loadPreset (first);
    fakeMilliseconds() = 10600;
    processor->loadPreset (second);

    // The first load was due at 11000 and the second is due at 11600. Nothing may happen at the
    // first time, or the old waveform would sound or the new one come too early.
    fakeMilliseconds() = 11000;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    fakeMilliseconds() = 11600;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 3);
}

TEST_F (PresetLoad, TheDelayJumpsToThePresetsTimeAtTheLastBlocksTempo)
{
    // With sync on, delayTime picks a beat division instead of giving milliseconds. An empty
    // blockTempo means the play head reports no tempo, and 120 bpm is then expected.
    struct Case
    {
        bool sync;
        float delayTime;
        std::optional<double> blockTempo;  // what the last block's play head said
        float samples;
    };
    // The counts are for 48000 samples a second: 500 ms is 24000, and an eighth of a beat at 90
    // bpm is 60 / 90 / 8 s, or 4000.
    const Case cases[] {
        { true, 500.0f, std::nullopt, 3000.0f },     // index 2: 1/8 beat at 120 bpm, 0.0625 s
        { false, 500.0f, std::nullopt, 24000.0f },
        { true, 2000.0f, std::nullopt, 96000.0f },   // index 11: 4 beats, 2 s
        { true, 500.0f, 90.0, 4000.0f },             // 1/8 beat at 90 bpm
        { false, 1e30f, std::nullopt, 96000.0f },    // held to 2000 ms
        { false, std::numeric_limits<float>::infinity(), std::nullopt, 96000.0f },
        { false, -5.0f, std::nullopt, 48.0f },       // held to 1 ms
    };
    for (const auto& c : cases)
    {
        // Clears the tempo of the previous case. The block that follows lets the processor take up
        // the new one before the load.
        playHead.position = {};
        if (c.blockTempo)
            playHead.position.setBpm (*c.blockTempo);
        runBlock();

        auto p = preset();
        p.delayTempoSync = c.sync;
        p.delayTime = c.delayTime;
        // Counted after the block, so a later difference can come from the load alone.
        const auto asked = playHead.calls;
        processor->loadPreset (p);

        EXPECT_EQ (playHead.calls, asked) << "a load never asks the play head";
        // No block runs between the load and this check, so the delay must already be at its
        // target and not gliding towards it.
        EXPECT_FLOAT_EQ (processor->smoothedDelaySamples, c.samples) << c.sync << " " << c.delayTime;
        EXPECT_FLOAT_EQ (processor->tapeDelay.getDelay(),
                         std::min (c.samples, static_cast<float> (processor->tapeDelay.getMaximumDelayInSamples())));
    }
}

TEST_F (PresetLoad, ALoadStartsTheEffectsAndTheArpeggiatorAfresh)
{
    settle();
    set (Param::arpOn, 1.0f);
    runBlock ({ { on (60), 0 }, { on (64), 0 } });
    // Catch the arpeggiator while one of its notes sounds; between steps its short notes end.
    for (int i = 0; i < 200 && activeVoices() == 0; ++i)
        runBlocks (1);
    // Planted after the last block, so the zeros expected below can come from the load alone.
    processor->lastDelayOutput = { 0.5f, -0.5f };
    ASSERT_GT (activeVoices(), 0);

    auto p = preset();
    // The preset keeps the arpeggiator on, so the silence afterwards cannot come from switching it
    // off.
    p.arpOn = true;
    processor->loadPreset (p);

    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (processor->lastDelayOutput[0], 0.0f);
    EXPECT_EQ (processor->lastDelayOutput[1], 0.0f);

    // The held keys were forgotten with the reset: the arpeggiator plays nothing.
    runBlocks (20);
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (PresetLoad, UndoAfterALoadRestoresTheGridFromBeforeIt)
{
    settle();
    paint (0.25f);
    // Taken by hand, since the load takes none. Undo therefore returns to this 0.25 and not to the
    // preset's 0.875.
    processor->pushSpectrogramUndoState();
    const auto snapshots = processor->spectrogramBuffer.undoStack.size();

    auto p = preset();
    p.spectrum.fill (0.875f);
    processor->loadPreset (p);
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), snapshots) << "a load pushes no snapshot";
    EXPECT_EQ (cell (64, 16), 0.875f);

    // Undo is requested with a flag, and the timer callback carries it out.
    processor->undoRequested = true;
    processor->timerCallback();
    EXPECT_EQ (cell (64, 16), 0.25f);
}

// The load keeps the voice count and mono copies, so the next block asks the timer for one
// more rebuild when the preset changed them.
TEST_F (PresetLoad, APresetWithOtherVoicesIsRebuiltOnceMoreByTheTimer)
{
    settle();
    ASSERT_EQ (numVoices(), 8);
    auto p = preset();
    p.voiceCount = 4;
    p.baseWaveform = 2;
    fakeMilliseconds() = 10000;
    processor->loadPreset (p);
    ASSERT_EQ (numVoices(), 16);

    fakeMilliseconds() = 10500;
    // The copy still says 8 voices and the parameter now says 16, so this block asks for a rebuild
    // and parks the waveform again. Its due time moves from 11000 to 11500, which is why 11200
    // still reads 0.
    runBlock();
    EXPECT_TRUE (processor->voicesNeedRebuild.load());
    processor->timerCallback();
    EXPECT_EQ (numVoices(), 16);
    // A second block must not ask again, or the rebuilds would never end.
    runBlock();
    EXPECT_FALSE (processor->voicesNeedRebuild.load());

    // The park lasts a second from the block that asked.
    fakeMilliseconds() = 11200;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 0);
    fakeMilliseconds() = 11500;
    processor->timerCallback();
    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
}
class PresetLoadThread : public pallastra::test::PlayingFixture
{
};

// Factory presets loaded one after another while the host plays: the audio thread waits for
// each load, and every block it renders stays finite.
TEST_F (PresetLoadThread, PresetsLoadWhileBlocksRun)
{
    processor->removeListener (&hostLog);  // the test's log is for one thread
    const auto& presets = processor->factoryPresets;
    ASSERT_FALSE (presets.empty());

    constexpr int blocks = 1500;
    std::atomic<int> done { 0 };
    std::atomic<bool> clean { true };
    // The thread uses done and clean by reference, so it must be joined before they go out of
    // scope. No ASSERT may stand between here and the join: it would return early and destroy a
    // running thread, which ends the program.
    std::thread audio ([&] { pallastra::test::runAudioThread (*processor, blocks, done, clean); });

    size_t loads = 0;
    // The audio thread sets the length of the test: loading goes on until it has counted all its
    // blocks.
    while (done.load() < blocks)
    {
        // Steps of 37 mix distant presets: with 100 of them the order would be 0, 37, 74, 11. As
        // 37 is prime, every preset gets its turn in time unless their number is a multiple of 37.
        processor->loadPreset (presets[(loads++ * 37) % presets.size()]);
        // A parked waveform needs 1000 ms, or seven of these steps, so it is often replaced or
        // cancelled by a later load before it is due.
        pallastra::test::fakeMilliseconds() += 150;
        processor->timerCallback();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.join();

    EXPECT_TRUE (clean.load());
    // Guards against a run in which the blocks finish before the loads have really overlapped
    // them.
    EXPECT_GT (loads, 3u);
}
}  // namespace
