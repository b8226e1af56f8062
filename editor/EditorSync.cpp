#include "PluginEditor.h"

#include "ExpandedPanels.h"
#include "engine/PluginProcessor.h"

using pallastra::Param;

// Two ways keep the window in step with the processor: the 33 ms timer mirrors what changes
// without a broadcast (automation, learned controllers, MIDI learn completing), and the change
// broadcast (preset load, state restore, grid edits) re-reads every control.

void HalvornAudioProcessorEditor::mirrorLamp (juce::Component& control, bool on)
{
    auto& controlProperties = control.getProperties();
    if (static_cast<bool> (controlProperties[CustomLookAndFeel::ledOnProperty]) != on)
    {
        controlProperties.set (CustomLookAndFeel::ledOnProperty, on);
        control.repaint();
    }
}

void HalvornAudioProcessorEditor::mirrorToggle (juce::Button& button, bool on)
{
    // No notification of either kind: mirroring must not run the button's own callbacks.
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

void HalvornAudioProcessorEditor::timerCallback()
{
    const auto& params = processorRef.params;

    followDelayTempoSync();

    noiseDisplayScale.store (2.8f * params.raw (Param::noiseSpectrogram) + 0.2f, std::memory_order_relaxed);

    mirrorLamp (noiseKnob, juce::roundToInt (params.raw (Param::noiseMode)) == 1);
    mirrorLamp (brushIntensityKnob, drawTarget == 1);
    followNoiseKnob();

    noiseAmount = params.raw (Param::noise);
    analogAmount.store (params.raw (Param::analogness), std::memory_order_relaxed);

    mirrorToggle (expandToggle, isExpanded);
    mirrorToggle (lfoWindowToggle, lfoToolWindow != nullptr);

    followMidiLearn();
    followVoiceCount();
}

void HalvornAudioProcessorEditor::followDelayTempoSync()
{
    if (effectsEditor == nullptr)
        return;

    // The division names run from the longest to the shortest, indexed by the delay time.
    static const std::array<const char*, 12> delayDivisionNames { "1/1",  "1/2 D", "1/2",  "1/4 D", "1/4",  "1/8 D",
                                                                  "1/8",  "1/16 D", "1/16", "1/32",  "1/64", "1/128" };

    const auto& params = processorRef.params;
    auto& fader = effectsEditor->delayTimeFader;
    auto& label = effectsEditor->delayDivisionLabel;
    const auto sync = params.raw (Param::delayTempoSync) != 0.0f;

    mirrorLamp (fader, sync);
    label.setVisible (sync);
    if (sync)
    {
        label.setText ("SYNC", juce::dontSendNotification);
        const auto d = static_cast<int> (params.raw (Param::delayTime));
        const auto x = 11 * d - 11;
        const auto index = x < -1998 ? 0 : juce::jmin (11, x / 1999);
        fader.setTooltip (delayDivisionNames[static_cast<size_t> (index)]);
    }
    else
    {
        fader.setTooltip (juce::String (fader.getValue()) + " ms");
    }
}

void HalvornAudioProcessorEditor::followNoiseKnob()
{
    if (noiseKnobHeld || noiseKnob.isMouseButtonDown())
        return;
    const auto& params = processorRef.params;
    const auto value = noiseDrivesSpectrogramNoise() ? params.raw (Param::noiseSpectrogram) : params.raw (Param::noise);
    noiseKnob.setValue (value, juce::dontSendNotification);
}

void HalvornAudioProcessorEditor::followMidiLearn()
{
    const auto active = processorRef.midiLearnActive.load();
    const auto target = active ? processorRef.getLastTouchedParameter() : juce::String();
    if (target != midiLearnHighlightId)
    {
        midiLearnHighlightId = target;
        repaint();
    }

    // A completed mapping turns the button off here, without its callback; from then on the
    // button's shown state is the one its callback compares against.
    mirrorToggle (midiLearnButton, active);
    midiLearnArmedByButton = midiLearnButton.getToggleState();
}

void HalvornAudioProcessorEditor::followVoiceCount()
{
    juce::String text;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&processorRef.params.parameter (Param::voiceCount)))
    {
        const auto index = juce::roundToInt (processorRef.params.raw (Param::voiceCount));
        if (juce::isPositiveAndBelow (index, choice->choices.size()))
            text = choice->choices[index].upToFirstOccurrenceOf (" ", false, false);  // "8 Voices" shows "8"
    }

    if (text != voicesButton.getButtonText())
    {
        voicesButton.setButtonText (text);
        voicesButton.repaint();
    }
}

//==============================================================================
void HalvornAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &processorRef)
        return;

    presetDisplayText = processorRef.currentPresetName;
    rereadSliders();
    monoToggle.setToggleState (processorRef.params.rawBool (Param::mono), juce::dontSendNotification);

    rereadPanels();

    // Posted, so the canvas repaints after this message.
    if (spectrogramComponent != nullptr)
        juce::MessageManager::callAsync ([canvas = juce::Component::SafePointer<SpectrogramComponent> (spectrogramComponent.get())] {
            if (canvas != nullptr)
                canvas->repaint();
        });

    rereadHarmonicMode();
    processorRef.updateAllSynthVoicesSpectrogram();
    repaint();
}

void HalvornAudioProcessorEditor::rereadSliders()
{
    const auto& params = processorRef.params;
    const std::array<std::pair<juce::Slider*, Param>, 12> attached { {
        { &attackSlider, Param::attack },
        { &decaySlider, Param::decay },
        { &sustainSlider, Param::sustain },
        { &releaseSlider, Param::release },
        { &partialDecayKnob, Param::partialDecay },
        { &masterGainSlider, Param::masterGain },
        { &brushSizeKnob, Param::brushSize },
        { &brushIntensityKnob, Param::brushIntensity },
        { &partialWeightSlider, Param::partialWeight },
        { &stereoSpreadKnob, Param::stereoSpread },
        { &analognessKnob, Param::analogness },
        { &animSpeedSlider, Param::animSpeed },
    } };

    // Asynchronous, so the brush fields follow a preset through the knobs' own callbacks.
    for (const auto& [slider, param] : attached)
        slider->setValue (params.raw (param), juce::sendNotificationAsync);

    // Without notification: the noise knob's callback writes its parameter, and a broadcast
    // still pending when the window opens must not write anything back into the processor.
    const auto noise = juce::roundToInt (params.raw (Param::noiseMode)) == 0 ? params.raw (Param::noise)
                                                                             : params.raw (Param::noiseSpectrogram);
    noiseKnob.setValue (noise, juce::dontSendNotification);

    glissandoKnob.setValue (params.raw (Param::glissando), juce::sendNotificationAsync);
}

void HalvornAudioProcessorEditor::rereadPanels()
{
    const auto& params = processorRef.params;

    if (filterEditor != nullptr)
    {
        for (size_t i = 0; i < filterEditor->faders.size(); ++i)
            filterEditor->faders[i].setValue (params.raw (FilterEditorComponent::faderParameters[i]), juce::sendNotificationAsync);

        auto& box = filterEditor->filterTypeBox;
        box.setSelectedId (box.getItemId (static_cast<int> (params.raw (Param::filterType))), juce::sendNotificationAsync);
    }

    if (effectsEditor != nullptr)
    {
        const auto faders = effectsEditor->getFaders();
        for (size_t i = 0; i < faders.size(); ++i)
            faders[i]->setValue (params.raw (EffectsEditorComponent::faderParameters[i]), juce::sendNotificationAsync);
    }
}

void HalvornAudioProcessorEditor::rereadHarmonicMode()
{
    const auto mode = juce::roundToInt (processorRef.params.raw (Param::harmonicMode));
    for (size_t k = 0; k < harmonicModeButtons.size(); ++k)
        harmonicModeButtons[k].setToggleState (mode == static_cast<int> (k), juce::dontSendNotification);
}
