#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HalvornAudioProcessor;

// The plug-in window.
class HalvornAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit HalvornAudioProcessorEditor (HalvornAudioProcessor&);
    ~HalvornAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    HalvornAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvornAudioProcessorEditor)
};
