/*
 * Tests what opens from the main editor: the floating LFO and arpeggiator window, the help boxes
 * and the delay time's menu. Most input goes through a window's peer with click, after which the
 * tests read the editor's members and JUCE's Desktop list. The editor clears lfoToolWindow as the
 * window closes, but its toggle button follows only on a timer tick, so the tests wait for the
 * toggle or call timerCallback themselves. Where a window has to be deleted and not just hidden, a
 * SafePointer taken beforehand must turn null.
 */
#include "EditorOnScreen.h"

#include "editor/CustomLookAndFeel.h"
#include "editor/ExpandedPanels.h"
#include "editor/HelpPanel.h"
#include "editor/ToolWindow.h"

namespace
{
using pallastra::Param;
using Editor = HalvornAudioProcessorEditor;

using pallastra::test::click;
using pallastra::test::clickCentre;
using pallastra::test::runFor;

// Aliased below as ToolWindow, HelpBox and EffectsMenu, so that one fixture serves three test
// suites with names of their own.
class EditorOnScreen : public pallastra::test::EditorOnScreen
{
protected:
    // The click toggles, so this opens a window only when none is open; with one open it would
    // close it and return nullptr. The editor owns the window, and the returned pointer is
    // dangling once it closes.
    Editor::FloatingToolWindow* openToolWindow()
    {
        clickCentre (editor->lfoWindowToggle);
        runFor (100);
        return editor->lfoToolWindow;
    }

    Editor::LFOEditorPopupComponent* panelOf (Editor::FloatingToolWindow* window)
    {
        // Gives nullptr for a missing window as well as for content of another type, so one ASSERT
        // covers both.
        return window == nullptr ? nullptr : dynamic_cast<Editor::LFOEditorPopupComponent*> (window->getContentComponent());
    }
};

//==============================================================================
using ToolWindow = EditorOnScreen;

TEST_F (ToolWindow, OpensFromTheToggleAndClosesAgain)
{
    auto* window = openToolWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (panelOf (window), nullptr);

    EXPECT_EQ (window->getName(), "LFO & ARP Control Panel");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colours::darkgrey);
    // Three quarters of the 744 x 511 design size: 558 and 383.25, which rounds to 383.
    EXPECT_EQ (window->getWidth(), 558);
    EXPECT_EQ (window->getHeight(), 383);
    EXPECT_EQ (panelOf (window)->getBounds(), window->getLocalBounds());
    // The 16-pixel grip sits in the bottom right corner: 558 - 16 = 542 and 383 - 16 = 367.
    EXPECT_EQ (window->resizer->getBounds(), juce::Rectangle<int> (542, 367, 16, 16));
    EXPECT_TRUE (window->resizer->isVisible());

    // Centred on the window it was opened from (the window manager adds its frame around it).
    const auto offCentre = window->getScreenBounds().getCentre() - editor->getScreenBounds().getCentre();
    EXPECT_LT (std::abs (offCentre.x), 40) << offCentre.toString();
    EXPECT_LT (std::abs (offCentre.y), 40) << offCentre.toString();

    // The toggle is set by the editor's timer, so it is waited for and not read at once.
    EXPECT_TRUE (pallastra::test::pumpMessagesUntil ([this] { return editor->lfoWindowToggle.getToggleState(); }, 2000));

    // While open, its sliders are the editor's for MIDI learn.
    EXPECT_EQ (editor->getParameterIDForSlider (&panelOf (window)->lfoFilterSlider), "LFO_FILTER_AMT");
    EXPECT_EQ (editor->getParameterIDForSlider (&panelOf (window)->arpSpeedKnob), "ARP_SPEED");

    // The toggle again closes it; once more opens a fresh one.
    const juce::Component::SafePointer<juce::Component> first (window);
    clickCentre (editor->lfoWindowToggle);
    EXPECT_EQ (editor->lfoToolWindow, nullptr);
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_TRUE (pallastra::test::pumpMessagesUntil ([this] { return ! editor->lfoWindowToggle.getToggleState(); }, 2000));

    ASSERT_NE (openToolWindow(), nullptr);
    EXPECT_TRUE (editor->lfoWindowToggle.getToggleState());
}

TEST_F (ToolWindow, ItsCloseButtonTurnsTheToggleOffWithinATick)
{
    auto* window = openToolWindow();
    ASSERT_NE (window, nullptr);
    // The toggle must be on before the window closes, otherwise finding it off later would prove
    // nothing.
    ASSERT_TRUE (pallastra::test::pumpMessagesUntil ([this] { return editor->lfoWindowToggle.getToggleState(); }, 2000));

    // The title bar's close button.
    const juce::Component::SafePointer<juce::Component> closed (window);
    // Called directly because a native title bar is drawn by the window system and has no JUCE
    // button to click.
    window->closeButtonPressed();
    EXPECT_EQ (editor->lfoToolWindow, nullptr);
    EXPECT_EQ (closed.getComponent(), nullptr);
    // No messages are pumped between the close and this line, so the editor's timer cannot have
    // run and the toggle still shows the old state.
    EXPECT_TRUE (editor->lfoWindowToggle.getToggleState());
    editor->timerCallback();  // one tick
    EXPECT_FALSE (editor->lfoWindowToggle.getToggleState());

    // And with the editor's own timer running.
    window = openToolWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (pallastra::test::pumpMessagesUntil ([this] { return editor->lfoWindowToggle.getToggleState(); }, 2000));
    window->closeButtonPressed();
    EXPECT_TRUE (pallastra::test::pumpMessagesUntil ([this] { return ! editor->lfoWindowToggle.getToggleState(); }, 2000));

    // Closing the editor closes an open tool window with it.
    window = openToolWindow();
    ASSERT_NE (window, nullptr);
    const juce::Component::SafePointer<juce::Component> stillOpen (window);
    closeEditor();
    EXPECT_EQ (stillOpen.getComponent(), nullptr);
}

TEST_F (ToolWindow, ResizesAtItsFixedRatioWithinItsLimits)
{
    auto* window = openToolWindow();
    ASSERT_NE (window, nullptr);
    auto* panel = panelOf (window);
    // Divided as float and then widened. A division in double would differ by more than the few
    // last bits that EXPECT_DOUBLE_EQ allows.
    const auto ratio = static_cast<double> (744.0f / 511.0f);
    EXPECT_DOUBLE_EQ (window->constrainer.getFixedAspectRatio(), ratio);

    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // In the first case 900 / 1.45597 = 618.1, so the requested height of 400 gives way to 618.
    const Case cases[] = {
        { 900, 400, 900, 618 },     // the width is kept, the height follows the ratio
        { 744, 600, 744, 511 },     // the design size
        { 3000, 3000, 1488, 1022 }, // at most twice the design size
        { 100, 100, 372, 255 },     // at least half of it (372 / ratio = 255.49999)
        { 558, 383, 558, 383 },
    };
    for (const auto& c : cases)
    {
        window->setSize (c.width, c.height);
        // Resizing a desktop window involves the window system, so the sizes are read only after
        // its messages have been handled.
        runFor (150);
        EXPECT_EQ (window->getWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ (window->getHeight(), c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ (panel->getBounds(), window->getLocalBounds());

        // The controls scale with the panel, x by the width and y by the height.
        const auto sx = static_cast<float> (panel->getWidth()) / 744.0f;
        const auto sy = static_cast<float> (panel->getHeight()) / 511.0f;
        // At 900 x 618 the scales are 1.2097 and 1.2094, which puts the knob at 185, 127 with a
        // size of 109 x 109.
        EXPECT_EQ (panel->lfoSpeedKnob.getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (153.0f * sx), juce::roundToInt (105.0f * sy),
                                         juce::roundToInt (90.0f * sx), juce::roundToInt (90.0f * sy)));
        EXPECT_EQ (window->resizer->getBounds().getBottomRight(), window->getLocalBounds().getBottomRight());
    }

    // Dragging the corner grip keeps the ratio too.
    auto& grip = *window->resizer;
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // Taken once before the drag, because the grip moves along with the corner while the events
    // need offsets from a fixed starting point.
    const auto start = peer->getComponent().getLocalPoint (&grip, grip.getLocalBounds().getCentre()).toFloat();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods) {
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time += 20);
    };
    send (start, {});
    send (start, juce::ModifierKeys::leftButtonModifier);
    // The steps add up to 200 across and 30 down. Followed freely from 558 x 383, that would give
    // 758 x 413, a ratio of 1.84, so the window has to correct the height to pass.
    for (int step = 1; step <= 10; ++step)
        send (start + juce::Point<float> (20.0f * static_cast<float> (step), 3.0f * static_cast<float> (step)),
              juce::ModifierKeys::leftButtonModifier);
    send (start + juce::Point<float> (200.0f, 30.0f), {});
    runFor (150);
    EXPECT_GT (window->getWidth(), 650);
    // One pixel of tolerance covers the rounding of width and height to whole pixels.
    EXPECT_NEAR (window->getWidth() / ratio, window->getHeight(), 1.0) << window->getWidth() << "x" << window->getHeight();
}

TEST_F (ToolWindow, FloatsAboveUntilTheMainWindowIsUsed)
{
    auto* window = openToolWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isAlwaysOnTop());

    click (*editor, { 20, 300 });  // the editor's own surface
    // A press on the main window has to end the floating, or the tool window would keep covering
    // it.
    EXPECT_FALSE (window->isAlwaysOnTop());

    // Now below the main window: moved beside it, so that a click can reach it.
    window->setTopLeftPosition (editor->getScreenBounds().getRight() + 20, 100);
    runFor (150);
    // A press on bare background must be enough to bring the floating back, without touching a
    // control.
    click (*panelOf (window), { 370, 20 });  // the panel's background
    EXPECT_TRUE (window->isAlwaysOnTop());
}

TEST_F (ToolWindow, ItsSlidersShowTheMidiLearnOutline)
{
    auto* panel = panelOf (openToolWindow());
    ASSERT_NE (panel, nullptr);

    clickCentre (editor->midiLearnButton);
    ASSERT_TRUE (processor->midiLearnActive.load());
    // The slider's drag callbacks are called directly, so it is picked for learning without its
    // value being moved.
    panel->lfoPitchSlider.onDragStart();
    panel->lfoPitchSlider.onDragEnd();
    // One tick by hand, so that the checks below need not wait for the timer.
    editor->timerCallback();

    EXPECT_EQ (editor->midiLearnHighlightId, "LFO_PITCH_AMT");
    EXPECT_TRUE (CustomLookAndFeel::isMidiLearnTarget (panel->lfoPitchSlider));
    EXPECT_FALSE (CustomLookAndFeel::isMidiLearnTarget (panel->lfoFilterSlider));
}

//==============================================================================
using HelpBox = EditorOnScreen;

// Collects the visible boxes only, so one that is hidden but not yet deleted no longer counts.
std::vector<juce::CallOutBox*> openCallOutBoxes()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            boxes.push_back (box);
    return boxes;
}

Editor::HelpComponent* helpIn (juce::CallOutBox* box)
{
    // Unlike panelOf this does not accept nullptr, so callers must pass an existing box; one
    // without help content gives nullptr.
    for (auto* child : box->getChildren())
        if (auto* help = dynamic_cast<Editor::HelpComponent*> (child))
            return help;
    return nullptr;
}

TEST_F (HelpBox, EachPressOpensABoxAndGotItClosesOnlyItsOwn)
{
    clickCentre (editor->helpButton);
    runFor (100);
    ASSERT_EQ (openCallOutBoxes().size(), 1u);

    // A second press while one is open (the button's action: a real click there is the box's
    // own signal to close, which the framework's call-out box consumes).
    editor->helpButton.onClick();
    runFor (100);
    const auto boxes = openCallOutBoxes();
    ASSERT_EQ (boxes.size(), 2u);
    for (auto* box : boxes)
    {
        ASSERT_NE (helpIn (box), nullptr);
        EXPECT_EQ (helpIn (box)->getWidth(), 360);
        EXPECT_EQ (helpIn (box)->getHeight(), 630);
    }

    // The newest box is in front: its "Got it!" closes it and leaves the other.
    auto* newest = juce::Component::getCurrentlyModalComponent();
    // Which box is newer is taken from the modal state, so either position in the list will do.
    ASSERT_TRUE (newest == boxes[0] || newest == boxes[1]);
    auto* older = newest == boxes[0] ? boxes[1] : boxes[0];
    const juce::Component::SafePointer<juce::Component> olderBox (older);
    clickCentre (helpIn (dynamic_cast<juce::CallOutBox*> (newest))->button);
    runFor (200);
    ASSERT_EQ (openCallOutBoxes().size(), 1u);
    // If the older box had been deleted, its SafePointer would be null and could not equal the box
    // that is left.
    EXPECT_EQ (openCallOutBoxes().front(), olderBox.getComponent());

    helpIn (older)->button.onClick();
    runFor (200);
    EXPECT_TRUE (openCallOutBoxes().empty());
}

//==============================================================================
using EffectsMenu = EditorOnScreen;

TEST_F (EffectsMenu, ARightPressOnTheDelayTimeOpensItsMenuWithoutMovingIt)
{
    clickCentre (editor->expandToggle);
    runFor (100);
    ASSERT_TRUE (editor->isExpanded);
    auto& panel = *editor->effectsEditor;
    auto& fader = panel.delayTimeFader;
    // Three pixels above the bottom, where a press would pull the fader down. The left press at
    // the end lowers the value from this same point, which shows that the right press could have
    // moved it too.
    const auto nearBottom = juce::Point<int> (fader.getWidth() / 2, fader.getHeight() - 3);
    const auto before = processor->params.raw (Param::delayTime);

    click (fader, nearBottom, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (processor->params.raw (Param::delayTime), before);
    // Returns true only if a menu was open, and closes it so that the next check starts with none.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";
    runFor (100);

    // A right press on the panel's background opens the same menu.
    click (panel, { 50, 120 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";
    runFor (100);

    // A left press drags as usual and opens nothing.
    click (fader, nearBottom);
    EXPECT_LT (processor->params.raw (Param::delayTime), before);
    // The earlier menus were dismissed, so a menu found here could only come from the left press.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
}  // namespace
