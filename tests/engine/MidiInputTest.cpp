/*
 * Sends controllers, notes and learn requests through whole audio blocks and checks what comes out
 * in the voices, the parameters, the arpeggiator and the log. The MidiInput cases pass runBlock
 * pairs of a message and its sample position, then read the processor's state directly. A learn
 * needs two halves, a controller from the audio side and a touched parameter from the message
 * side, and they may come in either order. The last cases drive MidiLearnState and
 * MidiControllerMap alone, without a processor, where -1 marks a missing half or mapping.
 */
#include "helpers/PlayingFixture.h"

#include <algorithm>

using pallastra::MidiLearnState;
using pallastra::Param;

namespace
{
// Collects the log lines written while it is installed.
struct LogCapture : juce::Logger
{
    // JUCE keeps only the raw pointer, so the destructor has to take the logger out before this
    // object is gone. It installs none instead of restoring an earlier one, so two captures must
    // not be nested.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// The map and the learn state hold plain parameter indices, not the enum.
int indexOf (Param p) { return static_cast<int> (p); }

class MidiInput : public pallastra::test::PlayingFixture
{
protected:
    // A completed learn disarms itself, so every further learn in a test needs a new call.
    void arm() { processor->midiLearnActive.exchange (true); }

    // The controller events the voices were given in the last block.
    std::vector<int> processedControllers()
    {
        std::vector<int> controllers;
        // data[1] of a control change is the controller number and data[2] its value, so the lists
        // compared in the tests hold numbers, not values.
        for (const auto event : processor->processedMidi)
            if (pallastra::midi::isController (event))
                controllers.push_back (event.data[1]);
        return controllers;
    }
};

//==============================================================================
TEST_F (MidiInput, ThePedalIsDownFromValue64AndTheLastMessageOfABlockDecides)
{
    // One block's pedal messages in the order they are sent, and the pedal state expected after
    // it.
    struct Case
    {
        std::vector<int> values;
        bool down;
    };
    // 63 and 64 sit on either side of the threshold. The pairs show that order decides and not the
    // highest value: 127 then 0 ends up, 0 then 100 ends down.
    for (const auto& c : { Case { { 63 }, false }, Case { { 64 }, true }, Case { { 127, 0 }, false }, Case { { 0, 100 }, true } })
    {
        // All cases share one processor, so the pedal is lifted first; otherwise the state left by
        // one case could satisfy the next.
        runBlock ({ { cc (64, 0), 0 } });
        std::vector<std::pair<juce::MidiMessage, int>> events;
        // Message i goes out on channel i + 1 at sample i * 10. For { 127, 0 } that is 127 on
        // channel 1 at sample 0 and 0 on channel 2 at sample 10, so the pedal is one state shared
        // by the channels.
        for (size_t i = 0; i < c.values.size(); ++i)
            events.push_back ({ cc (64, c.values[i], 1 + static_cast<int> (i)), static_cast<int> (i * 10) });
        runBlock (events);
        EXPECT_EQ (processor->sustainPedalDown.load(), c.down) << c.values.back();
        EXPECT_TRUE (processedControllers().empty());  // the voices never see the pedal
    }
}

TEST_F (MidiInput, ReleasingThePedalFadesOnlyKeysAlreadyUp)
{
    settle();
    // The pedal goes down ahead of both notes. Once 60 is let go, its voice is kept only by the
    // pedal, while the voice of 64 still has its key.
    runBlock ({ { cc (64, 127), 0 }, { on (60), 0 }, { on (64), 0 } });
    runBlock ({ { off (60), 0 } }, 16);
    auto* released = voicePlaying (60);
    auto* held = voicePlaying (64);
    ASSERT_NE (released, nullptr);
    ASSERT_NE (held, nullptr);
    EXPECT_FALSE (released->killing.load());

    // Down and up inside one block with the pedal already down: no release between blocks.
    runBlock ({ { cc (64, 0), 0 }, { cc (64, 127), 5 } }, 16);
    EXPECT_FALSE (released->killing.load());

    // A known amplitude is planted because the fade starts from the level the voice has at the
    // release: killLevel must come out as 0.3. The 10 sent next is below 64 and so lifts the
    // pedal.
    released->currentAmplitude = 0.3f;
    runBlock ({ { cc (64, 10), 0 } }, 16);
    EXPECT_TRUE (released->killing.load());
    EXPECT_FLOAT_EQ (released->killLevel, 0.3f);
    EXPECT_FALSE (held->killing.load());
}

// The controller splits at 64: 63 and 0 give mode 0, and 64, sent here on channel 5, gives mode 1.
// Learning stays armed throughout, so each message could be mistaken for the controller half of a
// learn.
TEST_F (MidiInput, Controller119SwitchesTheTriggerModeAndIsNeverLearned)
{
    settle();
    set (Param::performanceMode, 2.0f);
    runBlock ({ { cc (119, 63), 0 } });
    EXPECT_EQ (processor->params.rawInt (Param::performanceMode), 0);  // also from mode 2

    arm();
    runBlock ({ { cc (119, 64, 5), 0 } });
    EXPECT_EQ (processor->params.rawInt (Param::performanceMode), 1);
    EXPECT_EQ (processor->cachedVoiceParameters.cachedPerformanceMode, 1);  // counts in the same block
    EXPECT_TRUE (processor->midiLearnActive.load());
    EXPECT_EQ (processor->learnedCC.load(), -1);

    // The parameter half is now waiting, so an ordinary controller in the next block would
    // complete a mapping. 119 must still act only as the mode switch.
    processor->setLastTouchedParameter ("NOISE");
    runBlock ({ { cc (119, 0), 0 } });
    EXPECT_FALSE (processor->midiCCMappings.contains (119));
    EXPECT_EQ (processor->params.rawInt (Param::performanceMode), 0);
}

TEST_F (MidiInput, LearningWorksInEitherOrderAndTheAudioSideLogsThroughTheTimer)
{
    settle();
    LogCapture log;

    // Control first, then the controller: the block completes, the timer writes the line.
    arm();
    processor->setLastTouchedParameter ("FILTER_CUTOFF");
    // The audio side finds the touched parameter waiting, so it is the one that completes: it
    // stores the mapping, disarms and clears both halves within this block.
    runBlock ({ { cc (21, 90), 0 } });
    EXPECT_FALSE (processor->midiLearnActive.load());
    EXPECT_EQ (processor->midiCCMappings[21], "FILTER_CUTOFF");
    EXPECT_EQ (processor->learnedCC.load(), -1);
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());
    // The cutoff stands at the top of its range, so applying the value 90 would have pulled it
    // below 20000.
    EXPECT_FLOAT_EQ (processor->params.raw (Param::filterCutoff), 20000.0f);  // not applied while learning
    EXPECT_TRUE (log.lines.isEmpty());
    processor->timerCallback();
    EXPECT_EQ (log.lines, juce::StringArray ("MIDI Learn: Mapped CC 21 to FILTER_CUTOFF"));

    // Controller first (a second one replaces it), then the control: the message thread completes.
    arm();
    runBlock ({ { cc (30, 1), 0 }, { cc (31, 1), 1 } });
    EXPECT_EQ (processor->learnedCC.load(), 31);
    // Here the message thread brings the second half, so the mapping and its log line are there as
    // soon as the call returns. The timer call that follows must not write the line again, hence
    // the count stays at two.
    processor->setLastTouchedParameter ("DECAY");
    EXPECT_EQ (processor->midiCCMappings[31], "DECAY");
    EXPECT_FALSE (processor->midiCCMappings.contains (30));
    EXPECT_EQ (log.lines[1], "MIDI Learn: Mapped CC 31 to DECAY");
    processor->timerCallback();
    EXPECT_EQ (log.lines.size(), 2);

    // A second control before any controller replaces the first.
    arm();
    processor->setLastTouchedParameter ("ATTACK");
    processor->setLastTouchedParameter ("SUSTAIN");
    EXPECT_EQ (processor->getLastTouchedParameter(), "SUSTAIN");
    runBlock ({ { cc (40, 1), 0 } });
    EXPECT_EQ (processor->midiCCMappings[40], "SUSTAIN");
    EXPECT_FALSE (processor->midiLearnActive.load());

    // Outside learning nothing is taken.
    processor->setLastTouchedParameter ("ATTACK");
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());
}

TEST_F (MidiInput, WhileLearningAMappedControllerChangesNothingAndIsRelearned)
{
    settle();
    arm();
    processor->setLastTouchedParameter ("NOISE");
    runBlock ({ { cc (7, 0), 0 } });
    ASSERT_EQ (processor->midiCCMappings[7], "NOISE");

    // 0.25 lies well inside the range, so a 127 applied through the existing mapping would show.
    set (Param::noise, 0.25f);
    arm();
    runBlock ({ { cc (7, 127), 0 } });
    EXPECT_FLOAT_EQ (processor->params.raw (Param::noise), 0.25f);
    // A controller that already has a mapping is still taken as the waiting half.
    EXPECT_EQ (processor->learnedCC.load(), 7);

    processor->setLastTouchedParameter ("ANALOGNESS");
    EXPECT_EQ (processor->midiCCMappings[7], "ANALOGNESS");  // the earlier entry is replaced
}

TEST_F (MidiInput, ALearnedControllerSpansItsParametersRange)
{
    struct Case
    {
        Param param;
        int value;
        float expected;
    };
    // Value 0 must land on the lower end and 127 on the upper, for continuous, stepped and on/off
    // parameters alike. For the voice count 127 gives 7, the last index, not a number of voices.
    const Case cases[] = { { Param::filterCutoff, 127, 20000.0f }, { Param::filterCutoff, 0, 20.0f },
                           { Param::octaveShift, 127, 3.0f },      { Param::octaveShift, 0, -3.0f },
                           { Param::voiceCount, 127, 7.0f },       { Param::mono, 127, 1.0f },
                           { Param::masterGain, 0, -60.0f } };
    settle();
    // Each case learns a controller of its own, 1 to 7, so no case overwrites the mapping of
    // another, even where two share a parameter.
    int controller = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (pallastra::spec (c.param).id);
        arm();
        processor->setLastTouchedParameter (pallastra::spec (c.param).id);
        runBlock ({ { cc (controller, 64), 0 } });
        // Counted after the learning block, so that only the announcement made by the next block
        // is measured.
        const auto heard = hostLog.countFor (c.param);
        // The learning message named no channel and this one is on channel 3: a mapping is bound
        // to the controller number, not to a channel.
        runBlock ({ { cc (controller, c.value, 3), 0 } });
        EXPECT_FLOAT_EQ (processor->params.raw (c.param), c.expected);
        EXPECT_EQ (hostLog.countFor (c.param), heard + 1);  // announced to the host
        ++controller;
    }
}

TEST_F (MidiInput, TheTriggerModeSoundsOnlyNoteZeroAsMiddleC)
{
    settle();
    set (Param::performanceMode, 1.0f);
    runBlock();
    // In mode 1 an ordinary key starts no voice, and controllers are withheld from the voices too.
    runBlock ({ { on (62), 0 }, { cc (1, 20), 0 } });
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_TRUE (processedControllers().empty());

    // Note 0 is played on channel 3 and sounds as 60. The pitch wheel still gets through and
    // arrives as the raw 14-bit position, where 8192 is the centre.
    runBlock ({ { on (0, 3, 90), 0 }, { juce::MidiMessage::pitchWheel (3, 12000), 5 } });
    ASSERT_EQ (activeVoices(), 1);
    auto* v = voicePlaying (60);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->getCurrentlyPlayingNote(), 60);
    EXPECT_EQ (v->pitchWheel, 12000);
    EXPECT_TRUE (processor->arpeggiator->heldNotes.empty());

    // The note-off has to be translated from 0 to 60 just as the note-on was, or the voice would
    // stay held.
    runBlock ({ { off (0, 3), 0 } }, 16);
    EXPECT_FALSE (v->noteHeld);
}

TEST_F (MidiInput, ChannelOneModeDropsOtherChannelsButFeedsTheirKeysToTheArpeggiator)
{
    settle();
    set (Param::performanceMode, 2.0f);
    set (Param::arpOn, 1.0f);  // does not run in this mode
    // Of the three keys only 52 sounds: 50 is on channel 2, and note 0 starts no voice in this
    // mode. Of the controllers 6 passes and 5, on channel 2, is dropped.
    runBlock ({ { on (50, 2), 0 }, { on (52, 1), 0 }, { on (0, 1), 0 }, { cc (5, 5, 2), 0 }, { cc (6, 6, 1), 0 } });
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_NE (voicePlaying (52), nullptr);
    EXPECT_EQ (processedControllers(), std::vector<int> { 6 });
    // The held keys are listed in ascending order, although they were played as 50, 52, 0.
    const auto& held = processor->arpeggiator->heldNotes;
    EXPECT_EQ (std::vector<int> (held.begin(), held.end()), (std::vector<int> { 0, 50, 52 }));
}

TEST_F (MidiInput, WithTheArpeggiatorOnPlayedNotesAreNotSoundedButTheRestPasses)
{
    settle();
    set (Param::arpOn, 1.0f);
    // The key goes to the arpeggiator's held notes, while the controller and the pitch wheel of
    // the same block pass on to the voices.
    runBlock ({ { on (64), 0 }, { cc (1, 99), 10 }, { juce::MidiMessage::pitchWheel (1, 3000), 20 } }, 64);
    EXPECT_EQ (processedControllers(), std::vector<int> { 1 });

    int pitchWheels = 0, playedNoteOns = 0;
    for (const auto event : processor->processedMidi)
    {
        pitchWheels += pallastra::midi::isPitchWheel (event) ? 1 : 0;
        playedNoteOns += pallastra::midi::isNoteOn (event) && event.samplePosition != 0 ? 1 : 0;
    }
    EXPECT_EQ (pitchWheels, 1);
    EXPECT_EQ (playedNoteOns, 0);  // the arpeggiator's first note is at sample 0
    EXPECT_EQ (processor->arpeggiator->heldNotes.size(), 1);
}

TEST_F (MidiInput, KeysHeldBeforeASwitchStillEndTheirNotes)
{
    struct Case
    {
        const char* what;
        Param param;
        float value;
        int channel, note;
    };
    // In each case the key starts its voice under the old setting, and its note-off arrives under
    // a setting that would no longer sound that key directly.
    const Case cases[] = { { "arpeggiator switched on (its own note 64 is on channel 1)", Param::arpOn, 1.0f, 2, 64 },
                           { "into channel-one mode, key on channel 2", Param::performanceMode, 2.0f, 2, 64 },
                           { "into channel-one mode, note 0", Param::performanceMode, 2.0f, 1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh processor for each case, since the parameter changed by the one before would
        // still be set. SetUp is called by hand to prepare it, and voice pointers from the
        // previous case are no longer valid.
        processor = std::make_unique<HalvornAudioProcessor>();
        SetUp();
        settle();
        runBlock ({ { on (c.note, c.channel), 0 } });
        auto* v = voicePlaying (c.note);
        ASSERT_NE (v, nullptr);

        // The switch alone must not end the note: the voice is still held after a full block in
        // the new setting.
        set (c.param, c.value);
        runBlock();
        ASSERT_TRUE (v->noteHeld);
        runBlock ({ { off (c.note, c.channel), 0 } }, 16);
        EXPECT_FALSE (v->noteHeld);

        // Only once: a later note-off of that key is the arpeggiator's business again.
        runBlock ({ { off (c.note, c.channel), 0 } }, 16);
        // playedNotes counts channels from 0 and MIDI messages from 1, hence the subtraction.
        EXPECT_FALSE (processor->playedNotes.isSounding (c.channel - 1, c.note));
        TearDown();
    }
}

TEST_F (MidiInput, AKeyTheArpeggiatorTookOverLeavesItsNoteToTheArpeggiator)
{
    settle();
    runBlock ({ { on (64), 0 } });
    set (Param::arpOn, 1.0f);
    set (Param::arpNoteLength, 1.0f);
    // The arpeggiator's 64 on channel 1 takes over the key's voice; its second step (12000
    // samples on at 4 steps a second) has a known length, the whole step.
    for (int i = 0; i < 190; ++i)
        runBlock ({}, 64);
    // 190 blocks of 64 samples make 12160, which is 160 past the step at 12000. The voice found
    // here therefore belongs to the arpeggiator's second step, whose end is still almost a whole
    // step away.
    auto* arpVoice = voicePlaying (64);
    ASSERT_NE (arpVoice, nullptr);
    ASSERT_TRUE (arpVoice->noteHeld);

    runBlock ({ { off (64), 0 } }, 16);
    EXPECT_TRUE (arpVoice->noteHeld);  // its own note-off comes from the arpeggiator
}

//==============================================================================
TEST (MidiLearnState, ExactlyOneSideCompletesWhicheverComesSecond)
{
    MidiLearnState state;
    // A controller that arrives while unarmed is dropped, not kept for a later learn.
    EXPECT_FALSE (state.controllerReceived (5).has_value());  // not armed
    EXPECT_EQ (state.learnedController(), -1);

    state.exchangeArmed (true);
    // A lone half gives no mapping, and a later controller replaces the one waiting, so 127 wins
    // over 5.
    EXPECT_FALSE (state.controllerReceived (5).has_value());
    EXPECT_FALSE (state.controllerReceived (127).has_value());
    EXPECT_EQ (state.learnedController(), 127);
    // The second half returns the pair and resets everything: disarmed, and both halves back to
    // -1.
    const auto mapping = state.parameterTouched (55);
    ASSERT_TRUE (mapping.has_value());
    EXPECT_EQ (mapping->controller, 127);
    EXPECT_EQ (mapping->parameterIndex, 55);
    EXPECT_FALSE (state.isArmed());
    EXPECT_EQ (state.learnedController(), -1);
    EXPECT_EQ (state.touchedParameter(), -1);

    state.exchangeArmed (true);
    EXPECT_FALSE (state.parameterTouched (0).has_value());
    // Controller 0 and parameter 0 are valid halves, so a check for a waiting half must compare
    // with -1 and not with zero.
    const auto second = state.controllerReceived (0);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->controller, 0);
    EXPECT_EQ (second->parameterIndex, 0);
    EXPECT_FALSE (state.parameterTouched (3).has_value());  // idle again
}

TEST (MidiLearnState, DisarmingLeavesTheHalvesForTheEditorToClear)
{
    MidiLearnState state;
    state.exchangeArmed (true);
    state.exchangeLearnedController (9);
    // The exchange calls return the previous value. Disarming reports that learning was on and
    // leaves controller 9 in place until it is exchanged for -1.
    EXPECT_TRUE (state.exchangeArmed (false));
    EXPECT_EQ (state.learnedController(), 9);
    EXPECT_EQ (state.exchangeLearnedController (-1), 9);
    EXPECT_EQ (state.exchangeTouchedParameter (4), -1);
    EXPECT_EQ (state.exchangeTouchedParameter (-1), 4);
    EXPECT_FALSE (state.parameterTouched (4).has_value());
}

TEST (MidiControllerMap, HoldsOneParameterPerControllerWithinRange)
{
    pallastra::MidiControllerMap map;
    EXPECT_FALSE (map.contains (0));
    EXPECT_EQ (map[0], "");
    map.set (0, indexOf (Param::attack));
    map.set (127, indexOf (Param::voiceCount));
    // Only 0 to 127 are controller numbers. Setting 128 or -1 is ignored, and the entries at both
    // ends of the range stay as they were.
    map.set (128, indexOf (Param::decay));
    map.set (-1, indexOf (Param::decay));
    EXPECT_EQ (map[0], "ATTACK");
    EXPECT_EQ (map[127], "VOICE_COUNT");
    EXPECT_EQ (map.parameterFor (128), -1);
    map.set (0, indexOf (Param::noise));
    EXPECT_EQ (map[0], "NOISE");
}
}  // namespace
