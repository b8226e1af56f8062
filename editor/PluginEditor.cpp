#include "PluginEditor.h"

#include "engine/PluginProcessor.h"

HalvornAudioProcessorEditor::HalvornAudioProcessorEditor (HalvornAudioProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (1126, 633);
}

HalvornAudioProcessorEditor::~HalvornAudioProcessorEditor() = default;

void HalvornAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
