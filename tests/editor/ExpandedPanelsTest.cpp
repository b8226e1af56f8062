/*
 * Drives the partial mixer, filter and effects panels of the expanded window by calling their
 * callbacks directly, without waiting for real clicks or timers. Filter and effects faders are
 * tied to processor parameters, and some changes need deliverPendingMessages() before the
 * processor shows them. Mixer faders work on processor->manualPartialGains instead: a moved fader
 * writes its gain, and the mixer's timerCallback() brings changed gains back to the faders.
 * References to a panel or fader hold until closeEditor().
 */
#include "helpers/EditorFixture.h"
#include "helpers/ImageFixtures.h"
#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"

#include "editor/EditorLayout.h"
#include "editor/ExpandedPanels.h"

#include <cstring>

namespace
{
using pallastra::Param;
using pallastra::test::deliverPendingMessages;
using pallastra::test::mouseEventAt;
namespace layout = pallastra::layout;

// Adds short access to the three panels. The accessors go through editor on each call, so a test
// that closes and reopens the window gets the new window's panels.
class ExpandedPanels : public pallastra::test::EditorFixture
{
protected:
    void expand()
    {
        // The button toggles, so the flag is checked first; a second call would otherwise collapse
        // the window again.
        if (! editor->isExpanded)
            editor->expandToggle.onClick();
        // A failed ASSERT in a helper returns from the helper and not from the test, so the
        // calling test still runs on at the wrong size.
        ASSERT_EQ (editor->getWidth(), 1380);
    }

    HalvornAudioProcessorEditor::PartialEditorComponent& mixer() { return *editor->partialEditor; }
    HalvornAudioProcessorEditor::FilterEditorComponent& filter() { return *editor->filterEditor; }
    HalvornAudioProcessorEditor::EffectsEditorComponent& effects() { return *editor->effectsEditor; }
};

TEST_F (ExpandedPanels, ShowOnlyWhileTheWindowIsExpanded)
{
    // The order matters: indices 0 to 2 are matched by hand with the partial, filter and effects
    // rectangles below.
    const std::array<juce::Component*, 3> panels { editor->partialEditor.get(), editor->filterEditor.get(),
                                                   editor->effectsEditor.get() };
    for (auto* panel : panels)
    {
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getParentComponent(), editor);
        EXPECT_FALSE (panel->isVisible());
    }

    expand();
    EXPECT_EQ (panels[0]->getBounds(), layout::toRectangle (layout::partialEditor));
    EXPECT_EQ (panels[1]->getBounds(), layout::toRectangle (layout::filterEditor));
    EXPECT_EQ (panels[2]->getBounds(), layout::toRectangle (layout::effectsEditor));
    for (auto* panel : panels)
        EXPECT_TRUE (panel->isVisible());

    editor->expandToggle.onClick();
    for (auto* panel : panels)
        EXPECT_FALSE (panel->isVisible());
}

TEST_F (ExpandedPanels, PlaceTheirFadersAtTheirDesignPositions)
{
    expand();

    // The partial mixer: 32 faders 25 x 86, at x = int(i * 28.2305 + 2.35).
    ASSERT_EQ (mixer().faders.size(), 32);
    // Fractions are cut off, not rounded: i = 0 gives 2.35 and so 2, i = 1 gives 30.58 and so 30,
    // i = 31 gives 877.4955 and so 877.
    EXPECT_EQ (mixer().faders[0]->getBounds(), juce::Rectangle<int> (2, 0, 25, 86));
    EXPECT_EQ (mixer().faders[1]->getBounds(), juce::Rectangle<int> (30, 0, 25, 86));
    EXPECT_EQ (mixer().faders[31]->getBounds(), juce::Rectangle<int> (877, 0, 25, 86));
    for (int i = 0; i < 32; ++i)
    {
        const auto& fader = *mixer().faders[i];
        // The literal positions above pin three faders; this ties all 32 to the layout function at
        // scale 1, so the two cannot drift apart.
        EXPECT_EQ (fader.getBounds(), layout::panels::partialFader (i, 1.0f)) << i;
        EXPECT_EQ (static_cast<int> (fader.getProperties()["partialIndex"]), i);
        EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (fader.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Compares addresses: the fader must use the editor's own instance, not merely a look of
        // the same type.
        EXPECT_EQ (&fader.getLookAndFeel(), &editor->customLookAndFeel);
        // This step is why a fader can show a gain such as 0.98387 only as 0.98; the gain tests
        // below build on it.
        EXPECT_DOUBLE_EQ (fader.getInterval(), 0.01);
    }

    // The filter panel: four columns, two rows, and the type display's click area.
    struct Placed
    {
        const juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    const auto& f = filter().faders;
    const Placed filterFaders[] = {
        { &f[0], { 7, 6, 25, 83 } },    { &f[1], { 50, 6, 25, 83 } },   { &f[2], { 92, 6, 25, 83 } },
        { &f[3], { 134, 6, 25, 83 } },  { &f[4], { 7, 129, 25, 83 } },  { &f[5], { 50, 129, 25, 83 } },
        { &f[6], { 92, 129, 25, 83 } }, { &f[7], { 134, 129, 25, 83 } },
    };
    for (const auto& p : filterFaders)
        EXPECT_EQ (p.component->getBounds(), p.bounds);
    EXPECT_EQ (filter().getClickArea(), juce::Rectangle<int> (29, 250, 108, 29));
    // The combo box stays hidden and just holds the type; presses go to the click area of the
    // panel instead.
    EXPECT_FALSE (filter().filterTypeBox.isVisible());

    // The effects panel: delay on top, reverb below, and the division label under the delay time.
    auto& fx = effects();
    const Placed effectsFaders[] = {
        { &fx.delayTimeFader, { 8, 2, 25, 85 } },    { &fx.delayFeedbackFader, { 71, 2, 25, 85 } },
        { &fx.delayMixFader, { 135, 2, 25, 85 } },   { &fx.reverbSizeFader, { 8, 163, 25, 83 } },
        { &fx.reverbTimeFader, { 71, 163, 25, 83 } }, { &fx.reverbMixFader, { 135, 163, 25, 83 } },
        { &fx.delayDivisionLabel, { 8, 89, 25, 12 } },
    };
    for (const auto& p : effectsFaders)
        EXPECT_EQ (p.component->getBounds(), p.bounds);

    // Zoomed out to half the size, everything scales with its panel.
    editor->setSize (690, 410);
    // 690 x 410 is exactly half of 1380 x 820, which is where the scale of 0.5 in the lines below
    // comes from.
    EXPECT_EQ (editor->partialEditor->getBounds(), juce::Rectangle<int> (55, 316, 490, 75));
    EXPECT_EQ (mixer().faders[31]->getBounds(), layout::panels::partialFader (31, 0.5f));
    // Fractions are cut off here too: 877.4955 / 2 = 438.7 becomes 438 and 25 / 2 = 12.5 becomes
    // 12.
    EXPECT_EQ (mixer().faders[31]->getBounds(), juce::Rectangle<int> (438, 0, 12, 43));
    // These are not plain halves of the full-size area: y goes from 250 to 124 and the width from
    // 108 to 53, so work out new numbers from the layout and not by halving.
    EXPECT_EQ (filter().getClickArea(), juce::Rectangle<int> (14, 124, 53, 14));
    EXPECT_EQ (fx.reverbMixFader.getBounds(), layout::panels::effectsFader (1, 2, 0.5f));
}

TEST_F (ExpandedPanels, OpeningTheWindowLeavesThePartialGainsBitForBit)
{
    // Gains off the faders' 0.01 steps, as presets and the random button leave them.
    closeEditor();
    // The gains belong to the processor and exist without a window, so they can be set first and
    // the opening itself becomes the step under test.
    auto& gains = processor->manualPartialGains;
    // The fixed seed gives the same gains on each run, so a failure can be repeated.
    juce::Random random (7);
    for (auto& g : gains)
        g = random.nextFloat();
    // The first four are set by hand: one that snaps to a nearby step, one so small that it snaps
    // to zero, and both ends of the range.
    gains[0] = 0.98387f;
    gains[1] = 0.004f;
    gains[2] = 1.0f;
    gains[3] = 0.0f;
    const auto before = pallastra::loadGains (gains);

    openEditor();
    deliverPendingMessages();
    // Runs both timers several times and delivers the messages in between, so that a late write
    // from a fader would also reach the gains before they are compared.
    for (int tick = 0; tick < 3; ++tick)
    {
        mixer().timerCallback();
        editor->timerCallback();
        deliverPendingMessages();
    }

    const auto after = pallastra::loadGains (gains);
    // Compares bytes, so even the smallest change counts. A fader writing its snapped value back
    // would turn 0.98387 into 0.98 and fail here.
    EXPECT_EQ (std::memcmp (before.data(), after.data(), sizeof (before)), 0);
    EXPECT_EQ (gains[0], 0.98387f);
    // The faders show the gains at their own resolution.
    EXPECT_DOUBLE_EQ (mixer().faders[0]->getValue(), 0.98);
    // 0.004 is less than half a step of 0.01, so the fader shows 0 while the gain keeps its value.
    EXPECT_DOUBLE_EQ (mixer().faders[1]->getValue(), 0.0);
}

TEST_F (ExpandedPanels, MixerWritesItsGainsAndFollowsOthersButNotAHeldFader)
{
    auto& gains = processor->manualPartialGains;
    auto& fader = *mixer().faders[5];

    // The synchronous notification runs the fader's callback inside setValue(), so the gain can be
    // read on the next line without delivering messages.
    fader.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (gains[5], 0.75f);

    // Changed elsewhere (a preset, the gain buttons): shown within a tick.
    gains[5] = 0.2f;
    gains[6] = 0.9f;
    mixer().timerCallback();
    EXPECT_DOUBLE_EQ (fader.getValue(), 0.2);
    EXPECT_DOUBLE_EQ (mixer().faders[6]->getValue(), 0.9);

    // Held between its drag start and drag end, a fader is left alone; its neighbours are not.
    fader.onDragStart();
    // Both gains change during the hold: fader 5 must keep showing 0.2, while fader 6 proves that
    // the tick did its work.
    gains[5] = 0.6f;
    gains[6] = 0.1f;
    mixer().timerCallback();
    EXPECT_DOUBLE_EQ (fader.getValue(), 0.2);
    EXPECT_DOUBLE_EQ (mixer().faders[6]->getValue(), 0.1);
    EXPECT_FLOAT_EQ (gains[5], 0.6f);  // holding writes nothing
    fader.onDragEnd();
    // The change made during the hold is not lost: the first tick after the release takes the
    // fader from 0.2 to the gain's 0.6.
    mixer().timerCallback();
    EXPECT_DOUBLE_EQ (fader.getValue(), 0.6);
}

TEST_F (ExpandedPanels, ClickingTheFilterTypeDisplayStepsTheType)
{
    expand();
    // The area is in the filter panel's own coordinates, which is what the mouse events built for
    // filter() need.
    const auto area = filter().getClickArea();
    // Presses once and returns the type the processor holds afterwards. Without delivering the
    // messages it would return the old type.
    const auto press = [this] (juce::Point<int> at, juce::ModifierKeys mods) {
        filter().mouseDown (mouseEventAt (filter(), at, mods));
        deliverPendingMessages();  // the type reaches the parameter asynchronously
        return processor->params.rawInt (Param::filterType);
    };

    struct Case
    {
        juce::Point<int> at;
        juce::ModifierKeys mods;
        int expectedType;
    };
    // The order matters, since each press starts from the type the one before left. The hits step
    // 1, 2 and back round to 0; the three misses must keep that 0, and the last hit shows that
    // stepping still works after them.
    const Case cases[] = {
        { area.getCentre(), pallastra::test::leftButton, 1 },          // Band Pass
        { area.getPosition(), pallastra::test::leftButton, 2 },        // High Pass, the top-left pixel counts
        { area.getBottomRight() - juce::Point<int> (1, 1), pallastra::test::rightButton, 0 },  // any button
        { { area.getRight(), area.getCentreY() }, pallastra::test::leftButton, 0 },   // one pixel right
        { { area.getCentreX(), area.getBottom() }, pallastra::test::leftButton, 0 },  // one pixel below
        { { area.getX() - 1, area.getY() }, pallastra::test::leftButton, 0 },
        { area.getCentre(), pallastra::test::leftButton, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (press (c.at, c.mods), c.expectedType) << c.at.toString();

    EXPECT_EQ (filter().filterTypeBox.getText(), "Band Pass");
    // The other direction: a type set by the host must show up in the box as well.
    hostSets (Param::filterType, 2.0f);
    EXPECT_EQ (filter().filterTypeBox.getText(), "High Pass");
}

TEST_F (ExpandedPanels, ARightPressOnTheDelayTimeLeavesItWhereItIs)
{
    expand();
    auto& fader = effects().delayTimeFader;
    // Two pixels above the lower edge, the low end of a vertical slider, so a slider that jumps to
    // the pointer ends up well below its old value.
    const auto bottom = juce::Point<int> (fader.getWidth() / 2, fader.getHeight() - 2);

    // The framework's own slider moves to the pointer on any button: the fault this guards.
    juce::Slider plain;
    plain.setSliderStyle (juce::Slider::LinearVertical);
    plain.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    plain.setRange (1.0, 2000.0, 1.0);
    plain.setValue (500.0, juce::dontSendNotification);
    plain.setBounds (fader.getBounds());
    plain.mouseDown (mouseEventAt (plain, bottom, pallastra::test::rightButton));
    plain.mouseUp (mouseEventAt (plain, bottom, pallastra::test::rightButton));
    // A precondition for the rest: if the plain slider kept its 500, an unmoved fader below would
    // prove nothing.
    ASSERT_NE (plain.getValue(), 500.0);

    // With learning on, a press that starts a drag is recorded as the last touched parameter, as
    // the left press at the end shows.
    processor->midiLearnActive.store (true);
    const auto delayBefore = raw (Param::delayTime);
    fader.mouseDown (mouseEventAt (fader, bottom, pallastra::test::rightButton));
    // Drags 30 pixels upward as well, because ignoring the press alone would not be enough if the
    // drag still moved the value.
    fader.mouseDrag (mouseEventAt (fader, bottom + juce::Point<int> (0, -30), pallastra::test::rightButton));
    fader.mouseUp (mouseEventAt (fader, bottom, pallastra::test::rightButton));
    deliverPendingMessages();
    EXPECT_EQ (raw (Param::delayTime), delayBefore);
    EXPECT_TRUE (processor->getLastTouchedParameter().isEmpty());  // no drag was started

    // A left press still drags, and makes the delay time the learn target.
    fader.mouseDown (mouseEventAt (fader, bottom, pallastra::test::leftButton));
    fader.mouseUp (mouseEventAt (fader, bottom, pallastra::test::leftButton));
    deliverPendingMessages();
    // The same spot near the bottom now lowers the delay time, which shows that the right press
    // was aimed at a place that matters.
    EXPECT_LT (raw (Param::delayTime), delayBefore);
    EXPECT_EQ (processor->getLastTouchedParameter(), "DELAY_TIME");
}

TEST_F (ExpandedPanels, TheDelayMenuSwitchesTempoSyncAndItsLamp)
{
    auto& fader = effects().delayTimeFader;
    const auto lampOn = [&fader] { return static_cast<bool> (fader.getProperties()["ledOn"]); };
    // Builds a new menu on each call and reads its texts and ticks, so the result reflects the
    // sync state at that moment.
    const auto entries = [this] {
        std::vector<std::pair<juce::String, bool>> items;
        const auto menu = effects().createDelaySyncMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.emplace_back (it.getItem().text, it.getItem().isTicked);
        return items;
    };
    // Runs an entry's action without showing the menu. The iterator starts before the first item,
    // so index 1 takes two next() calls; index must be within the menu.
    const auto choose = [this] (int index) {
        const auto menu = effects().createDelaySyncMenu();
        juce::PopupMenu::MenuItemIterator it (menu);
        for (int i = 0; i <= index; ++i)
            it.next();
        it.getItem().action();
    };

    using Items = std::vector<std::pair<juce::String, bool>>;
    EXPECT_EQ (entries(), (Items { { "Free", true }, { "Tempo Sync", false } }));

    choose (1);
    EXPECT_TRUE (processor->params.rawBool (Param::delayTempoSync));
    EXPECT_TRUE (lampOn());
    EXPECT_EQ (entries(), (Items { { "Free", false }, { "Tempo Sync", true } }));

    choose (1);  // chosen again while ticked: stays on
    EXPECT_TRUE (processor->params.rawBool (Param::delayTempoSync));
    EXPECT_TRUE (lampOn());

    choose (0);
    EXPECT_FALSE (processor->params.rawBool (Param::delayTempoSync));
    EXPECT_FALSE (lampOn());

    // An action that runs after the window closed does nothing.
    const auto menu = effects().createDelaySyncMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    // Copies the action out of the menu, so it can still be called after the window has gone.
    const auto lateAction = it.getItem().action;
    closeEditor();
    lateAction();
    // From closeEditor() on, just the processor is read: fader and lampOn refer to the closed
    // window and must not be used here.
    EXPECT_FALSE (processor->params.rawBool (Param::delayTempoSync));
}

TEST_F (ExpandedPanels, TheEditorTimerShowsTheDelayDivisionOrTime)
{
    auto& fader = effects().delayTimeFader;
    auto& label = effects().delayDivisionLabel;
    struct Case
    {
        bool sync;
        float delayTime;
        const char* tooltip;
    };
    // With sync on, the delay time picks a note division, and a larger time gives a shorter one: 1
    // gives 1/1, 1000 gives 1/8 D and 2000 gives 1/128. With sync off the tooltip is the time in
    // milliseconds.
    const Case cases[] = {
        { true, 2000.0f, "1/128" }, { true, 1.0f, "1/1" },     { true, 1000.0f, "1/8 D" },
        { false, 500.0f, "500 ms" }, { false, 1.0f, "1 ms" },  { false, 1234.0f, "1234 ms" },
    };
    for (const auto& c : cases)
    {
        hostSets (Param::delayTempoSync, c.sync ? 1.0f : 0.0f);
        hostSets (Param::delayTime, c.delayTime);
        // The tooltip, lamp and label are checked after a tick made by hand, so the test does not
        // depend on the real timer's pace.
        editor->timerCallback();
        EXPECT_EQ (fader.getTooltip(), c.tooltip) << c.delayTime;
        EXPECT_EQ (static_cast<bool> (fader.getProperties()["ledOn"]), c.sync);
        EXPECT_EQ (label.isVisible(), c.sync);
        if (c.sync)
        {
            EXPECT_EQ (label.getText(), "SYNC");
        }
    }
}

TEST_F (ExpandedPanels, FilterAndEffectsFadersAreLearnTargetsButPartialFadersAreNot)
{
    processor->midiLearnActive.store (true);
    // The IDs must stand in the same order as the panel's faders and faderParameters, because one
    // index is used for all three.
    const std::array<const char*, 8> filterIDs { "FILTER_CUTOFF",  "FILTER_RESONANCE", "FILTER_ENV_AMOUNT", "FILTER_VEL_SENSITIVITY",
                                                 "FILTER_ATTACK", "FILTER_DECAY",     "FILTER_SUSTAIN",    "FILTER_RELEASE" };
    for (size_t i = 0; i < filterIDs.size(); ++i)
    {
        auto& fader = filter().faders[i];
        fader.onDragStart();
        EXPECT_EQ (processor->getLastTouchedParameter(), filterIDs[i]);
        EXPECT_EQ (editor->getParameterIDForSlider (&fader), filterIDs[i]);
        // Attached: the fader and its parameter move together.
        fader.setValue (fader.getMaximum(), juce::sendNotificationSync);
        const auto param = HalvornAudioProcessorEditor::FilterEditorComponent::faderParameters[i];
        // getValue() of a parameter is normalised to 0 to 1, so a fader at its maximum gives 1
        // whatever its own range is.
        EXPECT_FLOAT_EQ (processor->params.parameter (param).getValue(), 1.0f) << filterIDs[i];
    }

    auto& fx = effects();
    // Keep the delay mix last: the check after the loop expects DELAY_MIX to be the parameter
    // touched most recently.
    const std::array<std::pair<juce::Slider*, const char*>, 6> effectFaders { {
        { &fx.reverbSizeFader, "REVERB_SIZE" },
        { &fx.reverbTimeFader, "REVERB_TIME" },
        { &fx.reverbMixFader, "REVERB_MIX" },
        { &fx.delayTimeFader, "DELAY_TIME" },
        { &fx.delayFeedbackFader, "DELAY_FEEDBACK" },
        { &fx.delayMixFader, "DELAY_MIX" },
    } };
    for (const auto& [fader, id] : effectFaders)
    {
        fader->onDragStart();
        EXPECT_EQ (processor->getLastTouchedParameter(), id);
        EXPECT_EQ (editor->getParameterIDForSlider (fader), id);
    }

    // The mixer's faders are no parameters: touching one leaves the target, nothing maps them.
    mixer().faders[3]->onDragStart();
    EXPECT_EQ (processor->getLastTouchedParameter(), "DELAY_MIX");
    EXPECT_TRUE (editor->getParameterIDForSlider (mixer().faders[3]).isEmpty());
    // Ends the drag begun above, so that the fader is not left in its held state.
    mixer().faders[3]->onDragEnd();
}

TEST_F (ExpandedPanels, ABroadcastRereadsThePanels)
{
    // Without a notification the controls move but the parameters do not, which leaves the two
    // apart for the broadcast to bring together.
    filter().faders[0].setValue (100.0, juce::dontSendNotification);
    filter().filterTypeBox.setSelectedId (3, juce::dontSendNotification);
    effects().reverbMixFader.setValue (0.9, juce::dontSendNotification);

    // Calls the listener directly with the processor as the source, in place of a real broadcast.
    editor->changeListenerCallback (processor.get());
    deliverPendingMessages();
    EXPECT_NEAR (filter().faders[0].getValue(), raw (Param::filterCutoff), 1.0);
    EXPECT_EQ (filter().filterTypeBox.getSelectedItemIndex(), processor->params.rawInt (Param::filterType));
    EXPECT_NEAR (effects().reverbMixFader.getValue(), raw (Param::reverbMix), 1e-6);
}

// The expanded window with some state, for review.
TEST_F (ExpandedPanels, WritesASnapshotForReview)
{
    // A sine wave keeps the gains between 0 and 1 and repeats about every 14 faders (2 pi / 0.45),
    // so the mixer shows high, middle and low thumbs.
    for (size_t i = 0; i < processor->manualPartialGains.size(); ++i)
        processor->manualPartialGains[i] = 0.5f + 0.5f * std::sin (static_cast<float> (i) * 0.45f);
    hostSets (Param::delayTempoSync, 1.0f);
    hostSets (Param::filterType, 1.0f);
    hostSets (Param::filterCutoff, 2000.0f);
    hostSets (Param::reverbMix, 0.8f);
    expand();
    // The gains were written straight to the processor, so the mixer needs a tick to move its
    // faders before the picture is taken.
    mixer().timerCallback();
    editor->timerCallback();

    // At scale 1 an image pixel is an editor pixel, which the crops and the pixel count below rely
    // on.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const juce::File folder (PALLASTRA_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto write = [&folder] (const juce::Image& picture, const char* name) {
        EXPECT_TRUE (pallastra::test::images::writePng (folder.getChildFile (name), picture));
    };
    write (image, "editor-expanded-panels.png");

    // The right-hand panels twice as large, to check thumbs against their wells.
    const auto right = image.getClippedImage ({ 1080, 80, 200, 680 });
    write (right.rescaled (400, 1360), "editor-expanded-panels-right-2x.png");
    const auto mixerArea = image.getClippedImage ({ 100, 600, 480, 140 });
    write (mixerArea.rescaled (960, 280), "editor-expanded-mixer-2x.png");

    // The filter-type display names the type over the panel's click area.
    const auto display = filter().getClickArea().translated (filter().getX(), filter().getY());
    int brightPixels = 0;
    for (int y = display.getY(); y < display.getBottom(); ++y)
        for (int x = display.getX(); x < display.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                ++brightPixels;
    // The count is a loose lower bound: enough near-white pixels to show that text is there,
    // without tying the test to exact glyph shapes.
    EXPECT_GT (brightPixels, 20);
}
}  // namespace
