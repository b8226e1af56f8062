/*
 * Plays the user and the host against an open editor and checks what reaches the processor, and
 * the reverse. Controls are changed with synchronous notification or by calling their handlers
 * directly, so the parameter can be read on the next line. Labels and toggles that follow the
 * processor lag behind, so the tests call timerCallback or changeListenerCallback by hand before
 * reading them. The MIDI learn steps build on each other through three pieces of processor state:
 * the armed flag, the last touched identifier and the learned controller number.
 */
#include "helpers/EditorFixture.h"
#include "helpers/MessagePump.h"

namespace
{
using pallastra::Param;
using EditorControls = pallastra::test::EditorFixture;

struct MenuEntry
{
    juce::String text;
    bool ticked;
    std::function<void()> action;
};

// Copies each item out of the menu, so a test can read it and run its action without showing
// anything. The copies matter because callers pass a temporary menu that is gone by the next
// statement.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.push_back ({ it.getItem().text, it.getItem().isTicked, it.getItem().action });
    return entries;
}

TEST_F (EditorControls, AttachmentsCarryValuesBothWays)
{
    struct Case
    {
        // A pointer to member, so the table names a control without needing an editor; it is bound
        // to the fixture's editor inside the loop.
        juce::Slider HalvornAudioProcessorEditor::*slider;
        Param param;
        double value;
    };
    const Case cases[] = {
        { &HalvornAudioProcessorEditor::attackSlider, Param::attack, 0.5 },
        { &HalvornAudioProcessorEditor::sustainSlider, Param::sustain, 0.25 },
        { &HalvornAudioProcessorEditor::partialDecayKnob, Param::partialDecay, 0.75 },
        { &HalvornAudioProcessorEditor::masterGainSlider, Param::masterGain, -12.0 },
        { &HalvornAudioProcessorEditor::brushSizeKnob, Param::brushSize, 4.0 },
        { &HalvornAudioProcessorEditor::glissandoKnob, Param::glissando, 1.0 },
        { &HalvornAudioProcessorEditor::animSpeedSlider, Param::animSpeed, 0.005 },
    };
    for (const auto& c : cases)
    {
        auto& slider = editor->*(c.slider);
        slider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_NEAR (raw (c.param), c.value, 1e-3) << pallastra::spec (c.param).id;

        // The host sends the midpoint of the slider's minimum and the value just set, which stays
        // in range and differs from that value. With a minimum of 0, a value of 4.0 would give
        // 2.0.
        hostSets (c.param, static_cast<float> (c.value) / 2.0f + static_cast<float> (slider.getMinimum()) / 2.0f);
        EXPECT_NEAR (slider.getValue(), raw (c.param), 1e-3) << pallastra::spec (c.param).id;
    }

    editor->monoToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor->params.rawBool (Param::mono));

    // The brush fields follow their knobs, for the canvas to read.
    editor->brushSizeKnob.setValue (7.0, juce::sendNotificationSync);
    editor->brushIntensityKnob.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor->brushSize, 7.0f);
    EXPECT_FLOAT_EQ (editor->brushIntensity, 0.4f);
}

TEST_F (EditorControls, ActionButtonsRaiseTheProcessorsRequestFlags)
{
    // Calling onClick directly runs the handler alone; no mouse event takes place and the button
    // does not flip its own toggle state.
    editor->clearButton.onClick();
    editor->undoButton.onClick();
    editor->generatePatternButton.onClick();
    EXPECT_TRUE (processor->clearRequested.load());
    EXPECT_TRUE (processor->undoRequested.load());
    EXPECT_TRUE (processor->generatePatternRequested.load());

    // Random gains lean down towards the upper partials; reset returns them to neutral.
    editor->generatePartialsButton.onClick();
    bool anyChanged = false;
    for (size_t i = 0; i < 32; ++i)
    {
        const float gain = processor->manualPartialGains[i];
        EXPECT_GE (gain, 0.0f);
        // The ceiling falls in a straight line from 1.0 at i = 0 to 0.5 at i = 31, and 1e-6
        // absorbs float rounding.
        EXPECT_LT (gain, 1.0f - 0.5f * static_cast<float> (i) / 31.0f + 1e-6f) << i;
        anyChanged = anyChanged || gain != 0.5f;
    }
    EXPECT_TRUE (anyChanged);

    editor->resetGainsButton.onClick();
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ (static_cast<float> (processor->manualPartialGains[i]), 0.5f);
}

TEST_F (EditorControls, VoicesButtonCyclesThroughTheVoiceCounts)
{
    // Each pair is the parameter's index and the label it must give, one click apart. The list
    // starts at 3 because that is where the first click lands, and it runs past the last index, 7,
    // to show the wrap to 0.
    const std::vector<std::pair<int, const char*>> steps { { 3, "12" }, { 4, "16" }, { 5, "24" }, { 6, "48" }, { 7, "56" }, { 0, "4" }, { 1, "6" } };
    for (const auto& [index, text] : steps)
    {
        editor->voicesButton.onClick();
        EXPECT_EQ (processor->params.rawInt (Param::voiceCount), index);
        editor->timerCallback();
        EXPECT_EQ (editor->voicesButton.getButtonText(), text);
        EXPECT_EQ (editor->voicesButton.getTooltip(), "Cycle through number of voices (4-56)");
    }
}

TEST_F (EditorControls, HarmonicButtonsSetTheModeAndFollowItOnTheNextBroadcast)
{
    editor->harmonicModeButtons[2].onClick();
    EXPECT_EQ (processor->params.rawInt (Param::harmonicMode), 2);

    // The host changes the mode: the timer leaves the buttons, a broadcast updates them.
    hostSets (Param::harmonicMode, 3.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->harmonicModeButtons[3].getToggleState());
    editor->changeListenerCallback (processor.get());
    // Exactly one of the four may be on, so this also catches button 2 staying lit after its
    // earlier click.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (editor->harmonicModeButtons[static_cast<size_t> (k)].getToggleState(), k == 3) << k;
}

TEST_F (EditorControls, MidiLearnArmsOnAToggleAndMapsTheTouchedControl)
{
    auto& button = editor->midiLearnButton;
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor->midiLearnActive.load());

    // Touching a control while armed makes it the target; the timer outlines it.
    editor->decaySlider.onDragStart();
    EXPECT_EQ (processor->getLastTouchedParameter(), "DECAY");
    editor->timerCallback();
    EXPECT_EQ (editor->midiLearnHighlightId, "DECAY");

    // A controller has arrived: the next touched control completes the mapping.
    processor->learnedCC.store (21);
    editor->noiseKnob.onDragStart();
    editor->noiseKnob.onDragEnd();
    EXPECT_FALSE (processor->midiLearnActive.load());
    EXPECT_EQ (processor->midiCCMappings[21], "NOISE");
    EXPECT_EQ (processor->learnedCC.load(), -1);
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());

    // Within the tick after completion the button still shows on; hover must not re-arm.
    button.setState (juce::Button::buttonOver);
    button.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (processor->midiLearnActive.load());

    editor->timerCallback();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (editor->midiLearnHighlightId.isEmpty());
    button.setState (juce::Button::buttonOver);
    EXPECT_FALSE (processor->midiLearnActive.load());

    // Disarming by hand clears a half-finished learn.
    button.setToggleState (true, juce::sendNotificationSync);
    processor->learnedCC.store (5);
    editor->attackSlider.onDragStart();  // completes: 5 -> ATTACK
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor->midiCCMappings[5], "ATTACK");
    // JUCE notifies only when the toggle state really changes, and with no tick since the mapping
    // the button can still be on. Going off and then on gives a true change that arms learning
    // again.
    button.setToggleState (false, juce::sendNotificationSync);
    button.setToggleState (true, juce::sendNotificationSync);
    // No controller number is stored this time, so the touch leaves the learn half finished and
    // disarming has to clear it.
    editor->releaseSlider.onDragStart();
    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor->midiLearnActive.load());
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());
    EXPECT_EQ (processor->learnedCC.load(), -1);

    // Outside learning, touching controls changes nothing.
    editor->releaseSlider.onDragStart();
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());
}

TEST_F (EditorControls, TheBrushSizeKnobIsNoLearnTargetAndTheNoiseKnobLearnsItsMode)
{
    editor->midiLearnButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor->brushSizeKnob.onDragStart, nullptr);

    hostSets (Param::noiseMode, 1.0f);
    // With no controller number waiting, the touch only records a target. The identifier depends
    // on the noise mode at that moment.
    editor->noiseKnob.onDragStart();
    editor->noiseKnob.onDragEnd();
    EXPECT_EQ (processor->getLastTouchedParameter(), "NOISE_SPECTROGRAM");
    // The outline uses the knob's fixed identifier, so it does not mark the knob in this mode.
    EXPECT_EQ (editor->getParameterIDForSlider (&editor->noiseKnob), "NOISE");
    EXPECT_TRUE (editor->getParameterIDForSlider (nullptr).isEmpty());
}

TEST_F (EditorControls, NoiseKnobWritesTheParameterItsModeSelects)
{
    editor->noiseKnob.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (Param::noise), 0.3f);

    hostSets (Param::noiseMode, 1.0f);
    const auto noiseBefore = raw (Param::noise);
    // No timerCallback is called after the mode change, so the knob's write must already go to the
    // newly selected parameter and leave the other at its old value.
    editor->noiseKnob.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (Param::noiseSpectrogram), 0.8f);
    EXPECT_FLOAT_EQ (raw (Param::noise), noiseBefore);
}

TEST_F (EditorControls, BrushAmountMenuSwitchesWhatTheBrushPaints)
{
    auto entries = entriesOf (editor->createBrushTargetMenu());
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "Draw Harmonics");
    EXPECT_EQ (entries[1].text, "Draw Noise");
    EXPECT_TRUE (entries[0].ticked);
    EXPECT_FALSE (entries[1].ticked);

    entries[1].action();
    EXPECT_EQ (editor->drawTarget, 1);
    EXPECT_TRUE (static_cast<bool> (editor->brushIntensityKnob.getProperties()["ledOn"]));

    // Ticks are fixed when a menu is built, so the menu has to be created again to see the new
    // choice.
    entries = entriesOf (editor->createBrushTargetMenu());
    EXPECT_FALSE (entries[0].ticked);
    EXPECT_TRUE (entries[1].ticked);
    entries[0].action();
    EXPECT_EQ (editor->drawTarget, 0);
    EXPECT_FALSE (static_cast<bool> (editor->brushIntensityKnob.getProperties()["ledOn"]));
}

TEST_F (EditorControls, NoiseMenuSwitchesTheNoiseModeAndTheKnobFollowsOnTheNextTick)
{
    // Two clearly different values, so the knob's position tells which parameter it shows: 0.2 in
    // mode 0, 0.9 in mode 1.
    hostSets (Param::noise, 0.2f);
    hostSets (Param::noiseSpectrogram, 0.9f);

    auto entries = entriesOf (editor->createNoiseModeMenu());
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "Global Analog Noise");
    EXPECT_EQ (entries[1].text, "Spectrogram Noise Volume");
    EXPECT_TRUE (entries[0].ticked);
    EXPECT_FALSE (entries[1].ticked);

    entries[1].action();
    EXPECT_EQ (processor->params.rawInt (Param::noiseMode), 1);
    EXPECT_TRUE (static_cast<bool> (editor->noiseKnob.getProperties()["ledOn"]));
    editor->timerCallback();
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (raw (Param::noiseSpectrogram)));
    EXPECT_TRUE (entriesOf (editor->createNoiseModeMenu())[1].ticked);
}

TEST_F (EditorControls, AMenuChoiceAfterTheWindowClosedDoesNothing)
{
    // The copied actions outlive both the menu and the editor, much as a menu left open would when
    // its window closes.
    auto entries = entriesOf (editor->createNoiseModeMenu());
    closeEditor();
    entries[1].action();  // must not reach the deleted window, nor change the parameter
    EXPECT_EQ (processor->params.rawInt (Param::noiseMode), 0);
}
}  // namespace
