/*
 * Drives the LFO and arpeggiator panel without its window, checking its layout, its skin and the
 * traffic between controls and parameters. A control writes its parameter through a handler or an
 * attachment; in the other direction the panel's timer brings displays, speed knobs and toggles up
 * to date. The tests call the timer callback by hand, so a control is read after a tick wherever
 * the timer is what moves it. Each speed knob serves two parameters, a free rate and a tempo
 * division, and which of them it stands for depends on the division being 0 or not.
 */
#include "helpers/EditorFixture.h"
#include "helpers/ImageFixtures.h"
#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"

#include "editor/EditorLayout.h"
#include "editor/ToolWindow.h"

namespace
{
using pallastra::Param;
using pallastra::test::mouseEventAt;
namespace panels = pallastra::layout::panels;
using Popup = HalvornAudioProcessorEditor::LFOEditorPopupComponent;

// The LFO and arpeggiator panel on its own, at its design size: the window around it needs a
// display (those tests run under tests/window).
class ToolWindowPanel : public pallastra::test::EditorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the panel is built on its processor and on the
        // editor's look and feel.
        EditorFixture::SetUp();
        popup = std::make_unique<Popup> (*processor, editor->customLookAndFeel);
        popup->setSize (panels::lfoPanelWidth, panels::lfoPanelHeight);
    }

    void TearDown() override
    {
        // The panel goes before the base fixture takes down the editor, whose look and feel the
        // controls still point to.
        popup.reset();
        EditorFixture::TearDown();
    }

    void click (HalvornAudioProcessorEditor::ClickableTextDisplay& display)
    {
        // Calls the mouse handler directly, so neither a display nor a real pointer is needed.
        display.mouseDown (mouseEventAt (display, display.getLocalBounds().getCentre()));
    }

    std::unique_ptr<Popup> popup;
};

TEST_F (ToolWindowPanel, PlacesItsControlsAtTheirDesignBoundsScaledPerAxis)
{
    struct Placed
    {
        juce::Component* control;
        pallastra::layout::DesignRect design;
    };
    auto& p = *popup;
    const Placed controls[] = {
        { &p.lfoWaveDisplay, panels::lfoWaveDisplay },           { &p.lfoSpeedKnob, panels::lfoSpeedKnob },
        { &p.lfoSyncButton, panels::lfoSyncButton },             { &p.lfoSpecSpeedSlider, panels::lfoAmountSliders[0] },
        { &p.lfoFilterSlider, panels::lfoAmountSliders[1] },     { &p.lfoPitchSlider, panels::lfoAmountSliders[2] },
        { &p.lfoPartialLevelsSlider, panels::lfoAmountSliders[3] }, { &p.arpOnButton, panels::arpOnButton },
        { &p.arpPatternDisplay, panels::arpPatternDisplay },     { &p.arpSpeedKnob, panels::arpSpeedKnob },
        { &p.arpSyncButton, panels::arpSyncButton },             { &p.arpPatternSlider, panels::arpSliders[0] },
        { &p.arpOctavesSlider, panels::arpSliders[1] },          { &p.arpNoteLengthSlider, panels::arpSliders[2] },
        { &p.arpSwingSlider, panels::arpSliders[3] },
    };
    // The panel still has its design size here, so the bounds must equal the design numbers
    // without any scaling.
    for (const auto& c : controls)
        EXPECT_EQ (c.control->getBounds(), pallastra::layout::toRectangle (c.design));

    // At the opening size, x and width by 558 / 744, y and height by 383 / 511, each rounded.
    popup->setSize (558, 383);
    // The two axes have slightly different factors, 0.75 across and about 0.7495 down, so one
    // common factor would not do.
    EXPECT_EQ (p.lfoSpeedKnob.getBounds(), juce::Rectangle<int> (115, 79, 68, 67));
    EXPECT_EQ (p.arpSwingSlider.getBounds(), juce::Rectangle<int> (488, 253, 19, 82));

    // The controls and their skin.
    for (auto* knob : { &p.lfoSpeedKnob, &p.arpSpeedKnob })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        // The knob turns through about 4.97 radians, or 285 degrees. Stopping at the end keeps a
        // long drag from jumping from one end of the range to the other.
        EXPECT_FLOAT_EQ (knob->getRotaryParameters().startAngleRadians, 6.0651913f);
        EXPECT_FLOAT_EQ (knob->getRotaryParameters().endAngleRadians, 11.039381f);
        EXPECT_TRUE (knob->getRotaryParameters().stopAtEnd);
        EXPECT_EQ (&knob->getLookAndFeel(), &editor->customLookAndFeel);
    }
    for (auto* toggle : { &p.lfoSyncButton, &p.arpOnButton, &p.arpSyncButton })
    {
        EXPECT_EQ (toggle->getComponentID(), "small_button");
        EXPECT_TRUE (toggle->getClickingTogglesState());
        EXPECT_EQ (&toggle->getLookAndFeel(), &editor->customLookAndFeel);
    }
    EXPECT_EQ (p.arpPatternSlider.getRange(), juce::Range<double> (0.0, 5.0));
    EXPECT_EQ (p.arpOctavesSlider.getRange(), juce::Range<double> (1.0, 4.0));
    EXPECT_TRUE (p.lfoSpecSpeedSlider.getName().isEmpty());
    EXPECT_TRUE (p.lfoSpecSpeedSlider.getComponentID().isEmpty());
}

TEST_F (ToolWindowPanel, ClickingTheDisplaysStepsThroughTheWavesAndPatterns)
{
    const auto cycle = [this] (HalvornAudioProcessorEditor::ClickableTextDisplay& display, Param p,
                               const std::vector<const char*>& names) {
        popup->timerCallback();
        // One round more than there are names, to see the wrap: with five waves i runs from 0 to
        // 5, and at 5 the parameter must be back at 0 with the first name showing.
        for (size_t i = 0; i <= names.size(); ++i)
        {
            EXPECT_EQ (processor->params.rawInt (p), static_cast<int> (i % names.size()));
            EXPECT_EQ (display.text, names[i % names.size()]);
            click (display);
            // The display takes its text from the parameter on a tick, so one is run before the
            // next round reads it.
            popup->timerCallback();
        }
    };
    cycle (popup->lfoWaveDisplay, Param::lfoWave, { "Sine", "Triangle", "Saw", "Square", "Random" });
    cycle (popup->arpPatternDisplay, Param::arpPattern, { "Up", "Down", "Up/Down", "Down/Up", "Random", "Chord" });

    // The pattern fader is attached to the same parameter.
    hostSets (Param::arpPattern, 5.0f);
    popup->timerCallback();
    EXPECT_EQ (popup->arpPatternDisplay.text, "Chord");
    EXPECT_DOUBLE_EQ (popup->arpPatternSlider.getValue(), 5.0);

    // An index past the last name or below 0 gives an empty text instead of reading outside the
    // list.
    EXPECT_TRUE (Popup::lfoWaveName (5).isEmpty());
    EXPECT_TRUE (Popup::arpPatternName (-1).isEmpty());
}

TEST_F (ToolWindowPanel, TheSyncToggleSwitchesTheSpeedKnobBetweenRateAndDivision)
{
    // Ties a speed knob to its toggle and to both of its parameters, so that the LFO and the
    // arpeggiator go through the same steps.
    struct Knob
    {
        juce::Slider& knob;
        juce::ToggleButton& sync;
        Param syncParam, speedParam;
        double freeDefault;
    };
    const Knob knobs[] = {
        { popup->lfoSpeedKnob, popup->lfoSyncButton, Param::lfoTempoSync, Param::lfoSpeed, 1.0 },
        { popup->arpSpeedKnob, popup->arpSyncButton, Param::arpTempoSync, Param::arpSpeed, 4.0 },
    };
    for (const auto& k : knobs)
    {
        const auto* id = pallastra::spec (k.speedParam).id;
        // A rate of 2.5 is no whole number, so a knob that shows it cannot be working in whole
        // divisions.
        hostSets (k.speedParam, 2.5f);
        popup->timerCallback();
        const auto speedRange = processor->params.parameter (k.speedParam).getNormalisableRange();
        EXPECT_EQ (k.knob.getRange(), juce::Range<double> (speedRange.start, speedRange.end)) << id;
        EXPECT_DOUBLE_EQ (k.knob.getInterval(), 0.01) << id;
        EXPECT_DOUBLE_EQ (k.knob.getSkewFactor(), speedRange.skew) << id;
        EXPECT_NEAR (k.knob.getValue(), 2.5, 1e-6) << id;
        EXPECT_DOUBLE_EQ (k.knob.getDoubleClickReturnValue(), k.freeDefault) << id;

        // Switched on: a selector of six divisions, at the middle one.
        k.sync.setToggleState (true, juce::sendNotificationSync);
        // The synchronous notification has already run the toggle's handler, so the parameter can
        // be checked at once. The knob's range is checked after the tick that follows.
        EXPECT_EQ (processor->params.rawInt (k.syncParam), 3) << id;
        popup->timerCallback();
        EXPECT_EQ (k.knob.getRange(), juce::Range<double> (1.0, 6.0)) << id;
        EXPECT_DOUBLE_EQ (k.knob.getInterval(), 1.0) << id;
        EXPECT_DOUBLE_EQ (k.knob.getValue(), 3.0) << id;
        EXPECT_DOUBLE_EQ (k.knob.getDoubleClickReturnValue(), 3.0) << id;

        // Turned while synced it writes whole divisions; the rate stays.
        k.knob.setValue (4.6, juce::sendNotificationSync);
        // The knob now moves in steps of 1, so 4.6 snaps to 5 before it is written.
        EXPECT_EQ (raw (k.syncParam), 5.0f) << id;
        // The rate has to survive while the knob is used for divisions, because switching sync off
        // brings it back.
        EXPECT_FLOAT_EQ (raw (k.speedParam), 2.5f) << id;

        // Off again: the free range and the current rate return.
        k.sync.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (processor->params.rawInt (k.syncParam), 0) << id;
        popup->timerCallback();
        EXPECT_EQ (k.knob.getRange().getEnd(), speedRange.end) << id;
        EXPECT_NEAR (k.knob.getValue(), 2.5, 1e-6) << id;
        // A value of 7 lies beyond the six divisions, so it can only get through if the knob has
        // its free range again and writes the rate.
        k.knob.setValue (7.0, juce::sendNotificationSync);
        EXPECT_NEAR (raw (k.speedParam), 7.0f, 1e-4) << id;

        // A division set by the host switches the mode within a tick and lights the toggle.
        hostSets (k.syncParam, 2.0f);
        popup->timerCallback();
        EXPECT_DOUBLE_EQ (k.knob.getValue(), 2.0) << id;
        EXPECT_TRUE (k.sync.getToggleState()) << id;
        hostSets (k.syncParam, 0.0f);
        popup->timerCallback();
    }

    // Switching on when already synced leaves the division alone.
    hostSets (Param::lfoTempoSync, 6.0f);
    // The toggle is put out silently while the parameter stays at 6. Switching it on is then a
    // real change that runs the handler, which must keep the 6 and not fall back to the middle
    // division.
    popup->lfoSyncButton.setToggleState (false, juce::dontSendNotification);
    popup->lfoSyncButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor->params.rawInt (Param::lfoTempoSync), 6);
}

// The speed knobs have no attachment: the timer alone moves them. (The sliders' attachments
// follow their parameters themselves.)
TEST_F (ToolWindowPanel, TheTimerDoesNotMoveAHeldControl)
{
    popup->timerCallback();
    struct Case
    {
        juce::Slider& slider;
        Param param;
        float first, second;
    };
    const Case cases[] = {
        { popup->lfoSpeedKnob, Param::lfoSpeed, 2.0f, 5.0f },
        { popup->arpSpeedKnob, Param::arpSpeed, 3.0f, 6.0f },
    };
    for (const auto& c : cases)
    {
        const auto* id = pallastra::spec (c.param).id;
        hostSets (c.param, c.first);
        popup->timerCallback();
        EXPECT_NEAR (c.slider.getValue(), c.first, 1e-6) << id;

        // From the start of a drag to its end the knob counts as held, and a tick must leave it
        // alone; otherwise a change from the host would pull it away under the user's hand.
        c.slider.onDragStart();
        hostSets (c.param, c.second);
        popup->timerCallback();
        EXPECT_NEAR (c.slider.getValue(), c.first, 1e-6) << id << " moved while held";

        // Once the knob is released, the next tick catches up with the value that was held back.
        c.slider.onDragEnd();
        popup->timerCallback();
        EXPECT_NEAR (c.slider.getValue(), c.second, 1e-6) << id;
    }

    // Toggles follow their parameters, without running their own callbacks.
    hostSets (Param::arpOn, 1.0f);
    hostSets (Param::arpTempoSync, 4.0f);
    popup->timerCallback();
    EXPECT_TRUE (popup->arpOnButton.getToggleState());
    EXPECT_TRUE (popup->arpSyncButton.getToggleState());
    // Had lighting the toggle run its handler, that handler might have written a division of its
    // own. The unchanged 4 shows that the timer only sets the look of the toggle.
    EXPECT_EQ (processor->params.rawInt (Param::arpTempoSync), 4);
}

TEST_F (ToolWindowPanel, DragsMakeTheirParametersTheMidiLearnTarget)
{
    processor->midiLearnActive.store (true);
    struct Case
    {
        juce::Slider& slider;
        const char* target;
    };
    const Case cases[] = {
        { popup->lfoSpeedKnob, "LFO_SPEED" },         { popup->lfoSpecSpeedSlider, "LFO_SPEC_SPEED_AMT" },
        { popup->lfoFilterSlider, "LFO_FILTER_AMT" }, { popup->lfoPitchSlider, "LFO_PITCH_AMT" },
        { popup->lfoPartialLevelsSlider, "LFO_PARTIAL_LEVELS_AMT" }, { popup->arpSpeedKnob, "ARP_SPEED" },
        { popup->arpPatternSlider, "ARP_PATTERN" },   { popup->arpOctavesSlider, "ARP_OCTAVES" },
        { popup->arpNoteLengthSlider, "ARP_NOTE_LENGTH" }, { popup->arpSwingSlider, "ARP_SWING" },
    };
    for (const auto& c : cases)
    {
        // Start and end follow each other with no movement between them: touching a control is
        // enough to make it the target, whether or not its value changes.
        c.slider.onDragStart();
        c.slider.onDragEnd();
        EXPECT_EQ (processor->getLastTouchedParameter(), c.target);
        // The highlight is brought into line with the last touched parameter by the tick, not by
        // the drag itself.
        popup->timerCallback();
        EXPECT_EQ (popup->learnHighlightId, c.target);
    }

    // While synced, the speed knobs stand for their division.
    hostSets (Param::lfoTempoSync, 2.0f);
    hostSets (Param::arpTempoSync, 2.0f);
    popup->lfoSpeedKnob.onDragStart();
    // No tick has run since the host set the divisions, so the handler has to go by the
    // parameter's current value and not by a mode the knob took on earlier.
    EXPECT_EQ (processor->getLastTouchedParameter(), "LFO_TEMPO_SYNC");
    popup->arpSpeedKnob.onDragStart();
    EXPECT_EQ (processor->getLastTouchedParameter(), "ARP_TEMPO_SYNC");

    processor->midiLearnActive.store (false);
    popup->timerCallback();
    // With learning switched off, a single tick is enough to remove the highlight.
    EXPECT_TRUE (popup->learnHighlightId.isEmpty());
}

// Pictures of the panel for review, and the notice when its picture is missing.
TEST_F (ToolWindowPanel, WritesSnapshotsAndShowsANoticeWithoutItsPicture)
{
    const juce::File folder (PALLASTRA_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    // Returns the image it has written, so the pixels tested below are the same ones that end up
    // in the file.
    const auto snapshot = [this, &folder] (const char* name) {
        const auto image = popup->createComponentSnapshot (popup->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (pallastra::test::images::writePng (folder.getChildFile (name), image));
        return image;
    };

    hostSets (Param::lfoWave, 2.0f);
    hostSets (Param::lfoSpeed, 4.0f);
    hostSets (Param::lfoFilterAmt, 0.6f);
    hostSets (Param::lfoPitchAmt, 0.25f);
    hostSets (Param::arpOn, 1.0f);
    hostSets (Param::arpTempoSync, 3.0f);
    hostSets (Param::arpPattern, 2.0f);
    hostSets (Param::arpOctaves, 3.0f);
    hostSets (Param::arpSwing, 0.4f);
    // Without this tick the speed knobs, toggles and displays would still show their earlier
    // values in the pictures.
    popup->timerCallback();

    snapshot ("lfo-window-744x511.png");
    popup->setSize (558, 383);
    const auto opening = snapshot ("lfo-window-558x383.png");
    // Dark grey is the colour the panel shows near its corner when its picture is missing, so
    // another colour here means that the picture was drawn.
    EXPECT_NE (opening.getPixelAt (5, 5), juce::Colours::darkgrey);

    // An empty image puts the panel in the state of having no picture to draw.
    popup->backgroundImage = {};
    const auto missing = snapshot ("lfo-window-without-picture.png");
    EXPECT_EQ (missing.getPixelAt (2, 2), juce::Colours::darkgrey);
    // Counts clearly red pixels over the whole panel as a sign of the notice. Dark grey has three
    // equal channels and cannot be counted. A minimum is asked for instead of an exact number,
    // since text is smoothed at its edges and fonts differ between systems.
    int redPixels = 0;
    for (int y = 0; y < missing.getHeight(); ++y)
        for (int x = 0; x < missing.getWidth(); ++x)
            if (const auto c = missing.getPixelAt (x, y); c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60)
                ++redPixels;
    EXPECT_GT (redPixels, 30);
}
}  // namespace
