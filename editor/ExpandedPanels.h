#pragma once

#include "PluginEditor.h"
#include "engine/Parameters.h"

#include <array>
#include <memory>

// The three panels of the expanded window: the partial mixer, the filter panel and the effects
// panel. They draw nothing of their own; their faders sit on the editor's expanded skin, and
// the editor paints the filter-type name over the filter panel's click area.

// 32 faders over the processor's manual partial gains, one per partial.
class HalvornAudioProcessorEditor::PartialEditorComponent : public juce::Component,
                                                            public juce::Timer
{
public:
    static constexpr int designWidth = 980;
    static constexpr int timerIntervalMs = 66;

    PartialEditorComponent (HalvornAudioProcessor&, CustomLookAndFeel&);
    ~PartialEditorComponent() override;

    void resized() override;
    // Shows gains changed elsewhere (preset load, the main window's gain buttons) without
    // fighting a drag in progress.
    void timerCallback() override;

    HalvornAudioProcessor& processor;
    juce::OwnedArray<juce::Slider> faders;  // index = partial number

private:
    bool isHeld (int partial) const;

    // Between a fader's drag start and its drag end.
    std::array<bool, pallastra::layout::panels::partialCount> held {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartialEditorComponent)
};

// The voice filter and its envelope, and the filter type, stepped by a click on its display.
class HalvornAudioProcessorEditor::FilterEditorComponent : public juce::Component
{
public:
    static constexpr int designWidth = 165;
    static constexpr int numFaders = 8;
    // Row 1 left to right, then row 2.
    static constexpr std::array<pallastra::Param, numFaders> faderParameters {
        pallastra::Param::filterCutoff, pallastra::Param::filterResonance,    pallastra::Param::filterEnvAmount,
        pallastra::Param::filterVelSensitivity, pallastra::Param::filterAttack, pallastra::Param::filterDecay,
        pallastra::Param::filterSustain, pallastra::Param::filterRelease
    };

    FilterEditorComponent (HalvornAudioProcessor&, CustomLookAndFeel&);
    ~FilterEditorComponent() override;

    // A press of any button inside the click area steps to the next filter type.
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    // In panel coordinates; the editor paints the filter-type display there.
    juce::Rectangle<int> getClickArea() const noexcept { return clickArea; }
    void stepFilterType();

    HalvornAudioProcessor& processor;
    CustomLookAndFeel& lookAndFeel;
    std::array<juce::Slider, numFaders> faders;
    std::array<std::unique_ptr<SliderAttachment>, numFaders> attachments;
    // Never shown: it only holds the selected type for its attachment and the display.
    juce::ComboBox filterTypeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> filterTypeAttachment;

private:
    juce::Rectangle<int> clickArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterEditorComponent)
};

// The tape delay and the reverb; a right press on the delay time (or the panel) switches the
// delay between free time and tempo sync.
class HalvornAudioProcessorEditor::EffectsEditorComponent : public juce::Component
{
public:
    static constexpr int designHeight = 256;
    static constexpr int numFaders = 6;
    // In construction order, the order of getFaders().
    static constexpr std::array<pallastra::Param, numFaders> faderParameters {
        pallastra::Param::reverbSize, pallastra::Param::reverbTime,    pallastra::Param::reverbMix,
        pallastra::Param::delayTime,  pallastra::Param::delayFeedback, pallastra::Param::delayMix
    };

    // The framework's slider starts a drag on any button, so a right press would move the delay
    // time to the pointer before the menu opened. This fader leaves right presses to the menu.
    class DelayTimeFader : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        bool rightPressInProgress = false;
    };

    EffectsEditorComponent (HalvornAudioProcessor&, CustomLookAndFeel&);
    ~EffectsEditorComponent() override;

    // The panel's own presses and, as its mouse listener, those on the delay-time fader.
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    // "Free" / "Tempo Sync"; each item carries its own action.
    juce::PopupMenu createDelaySyncMenu();

    std::array<juce::Slider*, numFaders> getFaders() noexcept;
    std::array<const juce::Slider*, numFaders> getFaders() const noexcept;

    HalvornAudioProcessor& processor;
    CustomLookAndFeel& lookAndFeel;
    juce::Slider reverbSizeFader, reverbTimeFader, reverbMixFader;
    DelayTimeFader delayTimeFader;
    juce::Slider delayFeedbackFader, delayMixFader;
    std::array<std::unique_ptr<SliderAttachment>, numFaders> attachments;
    // Placed under the delay-time fader and kept in step by the editor timer, but not shown: the
    // fader's lamp already shows tempo sync, and the skin's caption sits where the label would.
    juce::Label delayDivisionLabel;

private:
    void setDelayTempoSync (bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsEditorComponent)
};
