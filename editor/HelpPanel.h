#pragma once

#include "PluginEditor.h"

// The quick guide, shown in a call-out box from the editor's "?" button. It reads no state;
// "Got it!" dismisses the box it sits in.
class HalvornAudioProcessorEditor::HelpComponent : public juce::Component
{
public:
    static constexpr int panelWidth = 360;
    static constexpr int panelHeight = 630;

    explicit HelpComponent (HalvornAudioProcessorEditor&);
    ~HelpComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String quickGuideText();

    juce::Label label;
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpComponent)
};
