/*
 * Opens and closes the floating LFO and arpeggiator window, and connects its panel's controls to
 * the plugin parameters. Most sliders and the arpeggiator's on switch use framework attachments;
 * the speed knobs, sync buttons and text displays write through callbacks, because a speed knob
 * serves two parameters and a display steps through a list. In the other direction a timer reads
 * the parameters, first switches the knobs between free rate and tempo division, then sets control
 * values without notification so that nothing is written back. The editor's window pointer decides
 * whether a toggle opens or closes, so the window clears it before deleting itself.
 */
#include "ToolWindow.h"

#include "EmbeddedResources.h"
#include "engine/PluginProcessor.h"

#include <cmath>

using pallastra::Param;
namespace panels = pallastra::layout::panels;

namespace
{
constexpr const char* windowTitle = "LFO & ARP Control Panel";

// The window keeps the panel's proportions, between half and twice its design size, and opens
// at three quarters of it.
constexpr int minimumWidth = 372, minimumHeight = 255;
constexpr int maximumWidth = 1488, maximumHeight = 1022;
constexpr int openingWidth = 558, openingHeight = 383;

// Radians, clockwise from twelve o'clock. The sweep is 11.039 - 6.065 = 4.974, about 285 degrees;
// the end lies beyond a full turn so that it stays above the start.
constexpr float knobStartAngle = 6.0651913f;
constexpr float knobEndAngle = 11.039381f;

// Used for the arpeggiator as well as the LFO, and also as the double-click value of a synced
// knob.
constexpr int lfoSyncWhenSwitchedOn = 3;

// The string form of a parameter, needed by the attachments and by MIDI learn.
juce::String idOf (Param p) { return pallastra::spec (p).id; }
}  // namespace

//==============================================================================
// Open or close, the click action of the editor's LFO/ARP toggle.
void HalvornAudioProcessorEditor::toggleLfoWindow()
{
    if (lfoToolWindow != nullptr)
    {
        // This deletes the window and sets lfoToolWindow to null, so nothing may use the window
        // afterwards.
        lfoToolWindow->closeButtonPressed();
        return;
    }

    // The panel comes at the opening size, so the window never shows at another one first.
    auto panel = std::make_unique<LFOEditorPopupComponent> (processorRef, customLookAndFeel);
    panel->setSize (openingWidth, openingHeight);
    auto* window = new FloatingToolWindow (windowTitle, juce::Colours::darkgrey, juce::DocumentWindow::allButtons, lfoToolWindow);
    // Ratio and limits must be in place before the content is set: fitting the window to its
    // content calls resized(), which already applies the constrainer.
    window->constrainer.setFixedAspectRatio (static_cast<double> (static_cast<float> (panels::lfoPanelWidth)
                                                                  / static_cast<float> (panels::lfoPanelHeight)));
    window->constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // With a native title bar the framework's own bar and border take no room inside the
    // component, so the window's bounds are the panel's size and the constrainer's ratio fits
    // both.
    window->setUsingNativeTitleBar (true);
    // The window takes ownership of the panel here and, through the true, sizes itself to it.
    window->setContentOwned (panel.release(), true);
    window->setResizable (true, true);

    // This grip works with the window's own constrainer, so dragging it respects the ratio and
    // limits. It is made after the content and so lies in front of it.
    window->resizer = std::make_unique<juce::ResizableCornerComponent> (window, &window->constrainer);
    // The qualified call goes past ResizableWindow's version, which exists in debug builds to warn
    // about children added beside the content component.
    window->juce::Component::addAndMakeVisible (*window->resizer);

    window->setVisible (true);
    // From here on the next toggle takes the closing branch at the top.
    lfoToolWindow = window;

    window->setSize (openingWidth, openingHeight);
    window->centreAroundComponent (getTopLevelComponent(), openingWidth, openingHeight);
    window->toFront (true);
    window->setAlwaysOnTop (true);
}

// The last argument is kept as a reference to the caller's pointer, not as a copy of its value, so
// that closing can clear the caller's variable. That variable must outlive the window.
HalvornAudioProcessorEditor::FloatingToolWindow::FloatingToolWindow (const juce::String& title, juce::Colour background,
                                                                      int buttonsShown, FloatingToolWindow*& ownerPointer)
    : juce::DocumentWindow (title, background, buttonsShown, true), owner (ownerPointer)
{
}

HalvornAudioProcessorEditor::FloatingToolWindow::~FloatingToolWindow() = default;

void HalvornAudioProcessorEditor::FloatingToolWindow::resized()
{
    // The base class lays out the content; without this call the panel would not follow the
    // window's size.
    juce::DocumentWindow::resized();

    // However the size came about (the window manager, the grip, a call), the panel keeps its
    // ratio and limits. They apply to the panel itself: applied through the framework's
    // setBoundsForComponent they would include the window manager's frame and title bar, and the
    // panel would come out squashed.
    auto corrected = getBounds();
    // The four false flags say that no edge is being dragged. A window made 2000 wide, for
    // instance, is brought back to at most 1488, with its height matched to the ratio.
    constrainer.checkBounds (corrected, getBounds(), {}, false, false, false, false);
    // setBounds() calls this method again, and the nesting ends once the constrainer leaves the
    // bounds unchanged. The outer call then carries on below, where getWidth() and getHeight()
    // already give the corrected size.
    if (corrected != getBounds())
        setBounds (corrected);  // lays out again at the corrected size

    // Null during the first layouts, which happen while toggleLfoWindow() is still setting the
    // window up.
    if (resizer != nullptr)
        resizer->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}

void HalvornAudioProcessorEditor::FloatingToolWindow::closeButtonPressed()
{
    // Must come before the delete, since the reference is itself a member. After the delete no
    // member may be touched, here or in the caller.
    owner = nullptr;
    delete this;
}

//==============================================================================
HalvornAudioProcessorEditor::ClickableTextDisplay::~ClickableTextDisplay() = default;

void HalvornAudioProcessorEditor::ClickableTextDisplay::mouseDown (const juce::MouseEvent&)
{
    // Calling an empty std::function would throw, so a display without an action ignores clicks.
    if (onClick)
        onClick();
}

void HalvornAudioProcessorEditor::ClickableTextDisplay::paint (juce::Graphics& g)
{
    // Inside the editor the pixel font; the tool window is a desktop window of its own, so
    // there the framework's font shows.
    const auto* editor = findParentComponentOfClass<HalvornAudioProcessorEditor>();
    const auto font = editor != nullptr ? editor->displayFont : juce::Font (10.0f);
    paintGlowText (g, getLocalBounds(), text, font, 10.0f, 12.0f);
}

//==============================================================================
HalvornAudioProcessorEditor::LFOEditorPopupComponent::LFOEditorPopupComponent (HalvornAudioProcessor& p,
                                                                                CustomLookAndFeel& laf)
    : processor (p), lookAndFeel (laf)
{
    backgroundImage = pallastra::resources::image ("lfo_panel_png");

    // Controls are set up and wired before the knobs get their ranges and values, and the timer
    // starts last, so a tick finds the panel complete.
    setUpControls();
    setUpCallbacks();
    attachControls();

    updateKnobMode();
    updateArpKnobMode();
    startTimer (timerIntervalMs);
}

HalvornAudioProcessorEditor::LFOEditorPopupComponent::~LFOEditorPopupComponent()
{
    stopTimer();
    // The look-and-feel is only referenced by the panel, not owned. The controls let go of it here
    // so that none still points to it while being destroyed.
    for (auto* control : std::initializer_list<juce::Component*> {
             &lfoSpeedKnob, &lfoSyncButton, &lfoSpecSpeedSlider, &lfoFilterSlider, &lfoPitchSlider, &lfoPartialLevelsSlider,
             &arpOnButton, &arpSpeedKnob, &arpSyncButton, &arpPatternSlider, &arpOctavesSlider, &arpNoteLengthSlider,
             &arpSwingSlider })
        control->setLookAndFeel (nullptr);
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::setUpControls()
{
    addAndMakeVisible (lfoWaveDisplay);
    addAndMakeVisible (arpPatternDisplay);

    for (auto* knob : { &lfoSpeedKnob, &arpSpeedKnob })
    {
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // The true stops the knob at its ends, so dragging past the maximum does not jump to the
        // minimum.
        knob->setRotaryParameters (knobStartAngle, knobEndAngle, true);
        knob->setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*knob);
    }

    for (auto* slider : { &lfoSpecSpeedSlider, &lfoFilterSlider, &lfoPitchSlider, &lfoPartialLevelsSlider, &arpPatternSlider,
                          &arpOctavesSlider, &arpNoteLengthSlider, &arpSwingSlider })
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setSliderStyle (juce::Slider::LinearVertical);
        slider->setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*slider);
    }

    for (auto* toggle : { &lfoSyncButton, &arpOnButton, &arpSyncButton })
    {
        // The click flips the state before onClick runs, so syncButtonClicked() reads the new
        // state, not the old one.
        toggle->setClickingTogglesState (true);
        toggle->setComponentID (CustomLookAndFeel::smallButtonID);
        toggle->setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*toggle);
    }
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::setUpCallbacks()
{
    lfoWaveDisplay.onClick = [this] {
        // Steps to the next wave and wraps: 3 becomes 4, and 4 becomes 5 % 5 = 0. The 5 must match
        // the number of names in lfoWaveName().
        writeParameter (Param::lfoWave, static_cast<float> ((juce::roundToInt (processor.params.raw (Param::lfoWave)) + 1) % 5));
    };
    arpPatternDisplay.onClick = [this] {
        // The same with six patterns: 5 becomes 6 % 6 = 0. The 6 must match arpPatternName().
        writeParameter (Param::arpPattern,
                        static_cast<float> ((juce::roundToInt (processor.params.raw (Param::arpPattern)) + 1) % 6));
    };

    // Runs on the user's changes only; the panel's own updates use dontSendNotification and do not
    // come back through here.
    lfoSpeedKnob.onValueChange = [this] { speedKnobChanged (lfoSpeedKnob, Param::lfoTempoSync, Param::lfoSpeed); };
    arpSpeedKnob.onValueChange = [this] { speedKnobChanged (arpSpeedKnob, Param::arpTempoSync, Param::arpSpeed); };
    lfoSyncButton.onClick = [this] { syncButtonClicked (lfoSyncButton, Param::lfoTempoSync); };
    arpSyncButton.onClick = [this] { syncButtonClicked (arpSyncButton, Param::arpTempoSync); };

    // A drag start makes the control the MIDI-learn target (while learning is armed) and holds
    // it against the timer until the drag ends.
    const auto onDrag = [this] (juce::Slider& slider, std::function<juce::String()> target) {
        // The target is a function rather than an ID because it is asked at each drag start: a
        // speed knob's parameter can change between two drags.
        slider.onDragStart = [this, &slider, target] {
            heldSliders.addIfNotAlreadyThere (&slider);
            processor.setLastTouchedParameter (target());
        };
        slider.onDragEnd = [this, &slider] { heldSliders.removeFirstMatchingValue (&slider); };
    };
    const auto speedTarget = [this] (Param sync, Param speed) {
        // With a sync value of 3 the learned parameter is the division; with 0 it is the free
        // rate.
        return [this, sync, speed] { return idOf (processor.params.raw (sync) != 0.0f ? sync : speed); };
    };
    // For controls with one parameter the ID is looked up once and stored in the returned
    // function.
    const auto fixed = [] (Param p) { return [id = idOf (p)] { return id; }; };

    onDrag (lfoSpeedKnob, speedTarget (Param::lfoTempoSync, Param::lfoSpeed));
    onDrag (arpSpeedKnob, speedTarget (Param::arpTempoSync, Param::arpSpeed));
    onDrag (lfoSpecSpeedSlider, fixed (Param::lfoSpecSpeedAmt));
    onDrag (lfoFilterSlider, fixed (Param::lfoFilterAmt));
    onDrag (lfoPitchSlider, fixed (Param::lfoPitchAmt));
    onDrag (lfoPartialLevelsSlider, fixed (Param::lfoPartialLevelsAmt));
    onDrag (arpPatternSlider, fixed (Param::arpPattern));
    onDrag (arpOctavesSlider, fixed (Param::arpOctaves));
    onDrag (arpNoteLengthSlider, fixed (Param::arpNoteLength));
    onDrag (arpSwingSlider, fixed (Param::arpSwing));
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::attachControls()
{
    auto& tree = processor.apvts;
    // The attachments are declared after the controls in the class, so they are destroyed first,
    // while the controls they listen to still exist.
    lfoSpecSpeedAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::lfoSpecSpeedAmt), lfoSpecSpeedSlider);
    lfoFilterAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::lfoFilterAmt), lfoFilterSlider);
    lfoPitchAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::lfoPitchAmt), lfoPitchSlider);
    lfoPartialLevelsAttachment
        = std::make_unique<SliderAttachment> (tree, idOf (Param::lfoPartialLevelsAmt), lfoPartialLevelsSlider);
    arpOnAttachment = std::make_unique<ButtonAttachment> (tree, idOf (Param::arpOn), arpOnButton);

    arpPatternSlider.setRange (0.0, 5.0, 1.0);
    arpPatternAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::arpPattern), arpPatternSlider);
    arpOctavesSlider.setRange (1.0, 4.0, 1.0);
    arpOctavesAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::arpOctaves), arpOctavesSlider);
    arpNoteLengthAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::arpNoteLength), arpNoteLengthSlider);
    arpSwingAttachment = std::make_unique<SliderAttachment> (tree, idOf (Param::arpSwing), arpSwingSlider);
}

//==============================================================================
void HalvornAudioProcessorEditor::LFOEditorPopupComponent::writeParameter (Param p, float plainValue) const
{
    processor.params.setAndNotify (p, plainValue);
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::speedKnobChanged (juce::Slider& knob, Param sync, Param speed) const
{
    // The parameter decides the mode, not the button. Synced, a knob at 2 writes 2 to the sync
    // parameter; free, a knob at 2.5 writes 2.5 to the speed. A knob in synced mode starts at 1,
    // so turning it cannot write the 0 that means free.
    if (juce::roundToInt (processor.params.raw (sync)) != 0)
        writeParameter (sync, static_cast<float> (std::lround (knob.getValue())));  // halves away from zero
    else
        writeParameter (speed, static_cast<float> (knob.getValue()));
}

// Only writes the parameter. The knob's range changes when the next timer tick sees the new sync
// value.
void HalvornAudioProcessorEditor::LFOEditorPopupComponent::syncButtonClicked (juce::Button& button, Param sync) const
{
    // Switched on from a free rate: the middle division; already synced: left as it is.
    const auto on = button.getToggleState();
    // Switching off stores 0, so the earlier division is not remembered: 5, switched off and on
    // again, comes back as 3.
    if (on && juce::roundToInt (processor.params.raw (sync)) == 0)
        writeParameter (sync, static_cast<float> (lfoSyncWhenSwitchedOn));
    else if (! on)
        writeParameter (sync, 0.0f);
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::applyKnobMode (juce::Slider& knob, Param sync, Param speed,
                                                                          double freeRateDefault)
{
    const auto& params = processor.params;
    const auto division = juce::roundToInt (params.raw (sync));
    if (division != 0)
    {
        // The range goes in before the value, which would otherwise be limited to the range of the
        // previous mode.
        knob.setNormalisableRange ({ 1.0, 6.0, 1.0 });
        // A notification would run speedKnobChanged() and write the value back to the parameter.
        knob.setValue (division, juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, static_cast<double> (lfoSyncWhenSwitchedOn));
    }
    else
    {
        const auto range = params.parameter (speed).getNormalisableRange();
        // Keeps the parameter's ends and skew but gives the knob steps of 0.01.
        knob.setNormalisableRange ({ range.start, range.end, 0.01, range.skew, range.symmetricSkew });
        knob.setValue (params.raw (speed), juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, freeRateDefault);
    }
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::updateKnobMode()
{
    applyKnobMode (lfoSpeedKnob, Param::lfoTempoSync, Param::lfoSpeed, 1.0);  // 1 Hz
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::updateArpKnobMode()
{
    applyKnobMode (arpSpeedKnob, Param::arpTempoSync, Param::arpSpeed, 4.0);  // 4 notes per second
}

juce::String HalvornAudioProcessorEditor::LFOEditorPopupComponent::lfoWaveName (int index)
{
    static const std::array<const char*, 5> names { "Sine", "Triangle", "Saw", "Square", "Random" };
    // An index such as -1 or 5 gives empty text instead of reading outside the array.
    return juce::isPositiveAndBelow (index, static_cast<int> (names.size())) ? names[static_cast<size_t> (index)] : "";
}

juce::String HalvornAudioProcessorEditor::LFOEditorPopupComponent::arpPatternName (int index)
{
    static const std::array<const char*, 6> names { "Up", "Down", "Up/Down", "Down/Up", "Random", "Chord" };
    return juce::isPositiveAndBelow (index, static_cast<int> (names.size())) ? names[static_cast<size_t> (index)] : "";
}

//==============================================================================
bool HalvornAudioProcessorEditor::LFOEditorPopupComponent::isHeld (const juce::Slider& slider) const
{
    // Either sign is enough. applyKnobMode() does not ask this, so a mode switch sets even a held
    // knob.
    return heldSliders.contains (&slider) || slider.isMouseButtonDown();
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::timerCallback()
{
    const auto& params = processor.params;

    // A sync value changed elsewhere switches its knob's mode within a tick.
    const auto lfoSync = juce::roundToInt (params.raw (Param::lfoTempoSync));
    if (lfoSync != lastLfoSyncMode)
    {
        // The stored mode starts at -1, which is no sync setting, so the first tick sets the knob
        // up once more.
        lastLfoSyncMode = lfoSync;
        updateKnobMode();
    }
    const auto arpSync = juce::roundToInt (params.raw (Param::arpTempoSync));
    if (arpSync != lastArpSyncMode)
    {
        lastArpSyncMode = arpSync;
        updateArpKnobMode();
    }

    const auto showText = [] (ClickableTextDisplay& display, const juce::String& text) {
        // The timer runs about 30 times a second; comparing first avoids repainting a display
        // whose text is the same.
        if (display.text != text)
        {
            display.text = text;
            display.repaint();
        }
    };
    showText (lfoWaveDisplay, lfoWaveName (juce::roundToInt (params.raw (Param::lfoWave))));
    showText (arpPatternDisplay, arpPatternName (juce::roundToInt (params.raw (Param::arpPattern))));

    // Must follow the mode switches above: a value is set correctly only once its knob has the
    // matching range.
    followParameters();

    // Empty while learning is off, so ending it also counts as a change and triggers the repaint
    // that removes the outline.
    const auto target = processor.midiLearnActive.load() ? processor.getLastTouchedParameter() : juce::String();
    if (target != learnHighlightId)
    {
        learnHighlightId = target;
        repaint();  // the look-and-feel redraws the learn outline
    }
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::followParameters()
{
    // Without notification, so no callback writes anything back; a held control is left alone.
    const auto& params = processor.params;
    // A pressed button is skipped, because setting its state in mid-click would change what the
    // click is about to toggle.
    const auto mirror = [] (juce::Button& button, bool on) {
        if (! button.isMouseButtonDown())
            button.setToggleState (on, juce::dontSendNotification);
    };
    const auto follow = [this] (juce::Slider& slider, double value) {
        if (! isHeld (slider))
            slider.setValue (value, juce::dontSendNotification);
    };

    const auto lfoSync = juce::roundToInt (params.raw (Param::lfoTempoSync));
    const auto arpSync = juce::roundToInt (params.raw (Param::arpTempoSync));

    mirror (lfoSyncButton, lfoSync > 0);
    // Makes the same choice as applyKnobMode(), so the value belongs to the range the knob has
    // now.
    follow (lfoSpeedKnob, lfoSync != 0 ? lfoSync : params.raw (Param::lfoSpeed));
    mirror (arpOnButton, params.raw (Param::arpOn) > 0.5f);
    mirror (arpSyncButton, arpSync > 0);
    follow (arpSpeedKnob, arpSync != 0 ? arpSync : params.raw (Param::arpSpeed));

    // The arpeggiator's four sliders are absent here; they follow their parameters through their
    // attachments alone.
    follow (lfoSpecSpeedSlider, params.raw (Param::lfoSpecSpeedAmt));
    follow (lfoFilterSlider, params.raw (Param::lfoFilterAmt));
    follow (lfoPitchSlider, params.raw (Param::lfoPitchAmt));
    follow (lfoPartialLevelsSlider, params.raw (Param::lfoPartialLevelsAmt));
}

//==============================================================================
void HalvornAudioProcessorEditor::LFOEditorPopupComponent::mouseDown (const juce::MouseEvent&)
{
    // Null when the panel sits in no document window; the click then does nothing.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setAlwaysOnTop (true);
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::paint (juce::Graphics& g)
{
    // Without the picture the panel shows a message in its place, and the controls, being child
    // components, are still drawn on top.
    if (! backgroundImage.isValid())
    {
        g.fillAll (juce::Colours::darkgrey);
        g.setColour (juce::Colours::red);
        g.drawText ("lfo_breakout.png not found", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto iw = backgroundImage.getWidth();
    const auto ih = backgroundImage.getHeight();
    // Width and height are scaled separately, so the picture fills the panel exactly: 1000 pixels
    // of image on a panel 558 wide give a factor of 0.558.
    if (iw > 0 && ih > 0)
        g.drawImageTransformed (backgroundImage,
                                juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (iw),
                                                              static_cast<float> (getHeight()) / static_cast<float> (ih)));
    else
        g.drawImageAt (backgroundImage, 0, 0);
}

void HalvornAudioProcessorEditor::LFOEditorPopupComponent::resized()
{
    // Converted to float first, since an integer division would cut the factor to a whole number.
    // At the opening size it is about 0.75, which puts a design x of 100 at 75.
    const auto sx = static_cast<float> (getWidth()) / static_cast<float> (panels::lfoPanelWidth);
    const auto sy = static_cast<float> (getHeight()) / static_cast<float> (panels::lfoPanelHeight);
    const auto place = [sx, sy] (juce::Component& c, pallastra::layout::DesignRect r) {
        c.setBounds (juce::roundToInt (static_cast<float> (r.x) * sx), juce::roundToInt (static_cast<float> (r.y) * sy),
                     juce::roundToInt (static_cast<float> (r.width) * sx), juce::roundToInt (static_cast<float> (r.height) * sy));
    };

    place (lfoWaveDisplay, panels::lfoWaveDisplay);
    place (lfoSpeedKnob, panels::lfoSpeedKnob);
    place (lfoSyncButton, panels::lfoSyncButton);
    // Paired by index with the design rectangles, so reordering this list would swap the sliders'
    // places on the picture.
    const std::array<juce::Slider*, 4> lfoAmounts { &lfoSpecSpeedSlider, &lfoFilterSlider, &lfoPitchSlider, &lfoPartialLevelsSlider };
    for (size_t i = 0; i < lfoAmounts.size(); ++i)
        place (*lfoAmounts[i], panels::lfoAmountSliders[i]);

    place (arpOnButton, panels::arpOnButton);
    place (arpPatternDisplay, panels::arpPatternDisplay);
    place (arpSpeedKnob, panels::arpSpeedKnob);
    place (arpSyncButton, panels::arpSyncButton);
    // The same index pairing: pattern, octaves, note length and swing must stay in the order of
    // the layout's rectangles.
    const std::array<juce::Slider*, 4> arpSliders { &arpPatternSlider, &arpOctavesSlider, &arpNoteLengthSlider, &arpSwingSlider };
    for (size_t i = 0; i < arpSliders.size(); ++i)
        place (*arpSliders[i], panels::arpSliders[i]);
}
