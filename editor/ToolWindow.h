#pragma once

#include "PluginEditor.h"
#include "engine/Parameters.h"

#include <functional>
#include <memory>

// The LFO and arpeggiator window: a desktop window of its own, floating above the host, whose
// content is a panel drawn over the embedded picture lfo_panel_png. The panel writes the
// parameters directly; its timer writes them back into the controls, so it follows automation,
// presets and learned controllers.

// The window. It deletes itself when closed, clearing the editor's pointer to it first.
class HalvornAudioProcessorEditor::FloatingToolWindow : public juce::DocumentWindow
{
public:
    static constexpr int cornerSize = 16;

    FloatingToolWindow (const juce::String& title, juce::Colour background, int buttonsShown,
                        FloatingToolWindow*& owner);
    ~FloatingToolWindow() override;

    void resized() override;
    void closeButtonPressed() override;

    FloatingToolWindow*& owner;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingToolWindow)
};

// A glowing text field that reports clicks (the LFO wave and the arpeggiator pattern).
class HalvornAudioProcessorEditor::ClickableTextDisplay : public juce::Component
{
public:
    ClickableTextDisplay() = default;
    ~ClickableTextDisplay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableTextDisplay)
};

// The window's content: the LFO on the left, the arpeggiator on the right.
class HalvornAudioProcessorEditor::LFOEditorPopupComponent : public juce::Component,
                                                             public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;

    LFOEditorPopupComponent (HalvornAudioProcessor&, CustomLookAndFeel&);
    ~LFOEditorPopupComponent() override;

    // A click on the background puts the window above the host again.
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The speed knobs select a free rate or, while synced, a tempo division 1 to 6.
    void updateKnobMode();
    void updateArpKnobMode();

    // The names the displays show, by the parameter's rounded value; empty out of range.
    static juce::String lfoWaveName (int index);
    static juce::String arpPatternName (int index);

    HalvornAudioProcessor& processor;
    CustomLookAndFeel& lookAndFeel;
    juce::Image backgroundImage;

    ClickableTextDisplay lfoWaveDisplay;
    juce::Slider lfoSpeedKnob;
    juce::ToggleButton lfoSyncButton;
    juce::Slider lfoSpecSpeedSlider, lfoFilterSlider, lfoPitchSlider, lfoPartialLevelsSlider;

    juce::ToggleButton arpOnButton;
    ClickableTextDisplay arpPatternDisplay;
    juce::Slider arpSpeedKnob;
    juce::ToggleButton arpSyncButton;
    juce::Slider arpPatternSlider, arpOctavesSlider, arpNoteLengthSlider, arpSwingSlider;

    std::unique_ptr<SliderAttachment> lfoSpecSpeedAttachment, lfoFilterAttachment, lfoPitchAttachment,
        lfoPartialLevelsAttachment;
    std::unique_ptr<ButtonAttachment> arpOnAttachment;
    std::unique_ptr<SliderAttachment> arpPatternAttachment, arpOctavesAttachment, arpNoteLengthAttachment,
        arpSwingAttachment;

    int lastLfoSyncMode = -1;
    int lastArpSyncMode = -1;
    juce::String learnHighlightId;

private:
    void setUpControls();
    void setUpCallbacks();
    void attachControls();
    void followParameters();

    bool isHeld (const juce::Slider&) const;
    void writeParameter (pallastra::Param, float plainValue) const;
    void speedKnobChanged (juce::Slider&, pallastra::Param sync, pallastra::Param speed) const;
    void syncButtonClicked (juce::Button&, pallastra::Param sync) const;
    void applyKnobMode (juce::Slider&, pallastra::Param sync, pallastra::Param speed, double freeRateDefault);

    // The knobs and sliders between their drag start and drag end; the timer leaves them alone.
    juce::Array<const juce::Slider*> heldSliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOEditorPopupComponent)
};
