/*
 * Turns the user's actions in the main window into parameter writes, partial gains, MIDI learn
 * state, window size and menus. Noise and voice count go through setParameter(), so the host hears
 * of them, while the gains are written straight into the processor and followed by a canvas
 * repaint. The timer in EditorSync.cpp carries the processor's state back to the noise knob, the
 * voice button and the MIDI learn button.
 */
#include "PluginEditor.h"

#include "ExpandedPanels.h"
#include "ToolWindow.h"
#include "engine/PluginProcessor.h"

#include <utility>

using pallastra::Param;

namespace
{
constexpr const char* voiceCountTooltip = "Cycle through number of voices (4-56)";
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 form that JUCE stores
// and announces. An ID that names no parameter is ignored.
void HalvornAudioProcessorEditor::setParameter (const juce::String& parameterID, float plainValue)
{
    // Set, then announce with the same value, so the host records the change.
    if (auto* parameter = processorRef.apvts.getParameter (parameterID))
    {
        const auto normalised = parameter->convertTo0to1 (plainValue);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }
}

bool HalvornAudioProcessorEditor::noiseDrivesSpectrogramNoise() const
{
    // The raw value is a float, so it is rounded before the test. followNoiseKnob() asks the same
    // question, so the knob shows the parameter it writes.
    return juce::roundToInt (processorRef.params.raw (Param::noiseMode)) != 0;
}

void HalvornAudioProcessorEditor::noiseKnobChanged()
{
    // The knob has no attachment: it stands for whichever noise the mode selects.
    const auto value = static_cast<float> (noiseKnob.getValue());
    setParameter (noiseDrivesSpectrogramNoise() ? "NOISE_SPECTROGRAM" : "NOISE", value);
}

void HalvornAudioProcessorEditor::randomisePartialGains()
{
    // Upper partials get at most half the range, so the result leans towards a natural tilt.
    auto& random = juce::Random::getSystemRandom();
    constexpr auto count = static_cast<int> (pallastra::numPartials);
    // The factor falls in a straight line from 1 at partial 0 to 0.5 at the last, so halfway up a
    // gain stays below 0.75. Without the casts the integer division would give 0 for all but the
    // last partial.
    for (int i = 0; i < count; ++i)
        processorRef.manualPartialGains[static_cast<size_t> (i)]
            = (1.0f - 0.5f * static_cast<float> (i) / static_cast<float> (count - 1)) * random.nextFloat();
    repaintCanvas();
}

void HalvornAudioProcessorEditor::resetPartialGains()
{
    for (auto& gain : processorRef.manualPartialGains)
        gain = 0.5f;
    repaintCanvas();
}

void HalvornAudioProcessorEditor::repaintCanvas()
{
    // The canvas shows the gains; during a stroke the renderer's next pass shows them.
    if (spectrogramComponent != nullptr && ! spectrogramComponent->isDrawing)
        spectrogramComponent->repaint();
}

void HalvornAudioProcessorEditor::stepVoiceCount()
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&processorRef.params.parameter (Param::voiceCount));
    if (choice != nullptr && ! choice->choices.isEmpty())
    {
        const auto index = juce::roundToInt (processorRef.params.raw (Param::voiceCount));
        // A choice parameter's plain value is its index, so the index can be passed on as it is.
        // With 5 choices, 3 steps to 4 and 4 wraps to 0; the empty check above keeps the divisor
        // from being 0.
        const auto next = (index + 1) % choice->choices.size();
        setParameter ("VOICE_COUNT", static_cast<float> (next));
    }
    voicesButton.setTooltip (voiceCountTooltip);
}

void HalvornAudioProcessorEditor::midiLearnButtonChanged()
{
    // The button reports hover and press too; only a flip of its toggle arms or disarms.
    const auto on = midiLearnButton.getToggleState();
    if (on == midiLearnArmedByButton)
        return;
    setMidiLearnArmed (on);
}

void HalvornAudioProcessorEditor::setMidiLearnArmed (bool on)
{
    // Recorded so that later hover or press callbacks find the toggle unchanged and return.
    midiLearnArmedByButton = on;
    processorRef.midiLearnActive.exchange (on);
    if (! on)
    {
        // Disarming drops a half-made mapping: the touched parameter becomes the empty ID, and -1
        // lies outside the MIDI controller numbers 0 to 127.
        processorRef.exchangeLastTouchedParameter ({});
        processorRef.learnedCC.exchange (-1);
    }
}

void HalvornAudioProcessorEditor::toggleExpanded()
{
    // Flipped before the resize, because resized() reads it to place the right column and the
    // panels.
    isExpanded = ! isExpanded;
    // The design size of the new state, whatever zoom the window had.
    if (isExpanded)
        setBounds (getX(), getY(), expandedWidth, expandedHeight);
    else
        setBounds (getX(), getY(), baseWidth, baseHeight);
    // Needed although setBounds() already ran resized(): that pass corrects the size before it
    // switches the ratio, so it still used the old state's. Expanding to 1380 x 820 is first
    // pulled to a height of about 776 by the 1126:633 ratio; this pass restores 820.
    resized();
}

void HalvornAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto* pressed = e.eventComponent;
    const auto rightButton = e.mods.isRightButtonDown();

    // The right-click menus open asynchronously and return early, so such a press neither raises
    // this window nor changes the LFO window's always-on-top state.
    if (pressed == &brushIntensityKnob && rightButton)
    {
        createBrushTargetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&brushIntensityKnob));
        return;
    }

    if (pressed == &noiseKnob && rightButton)
    {
        createNoiseModeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&noiseKnob));
        return;
    }

    // Working in the main window: an open LFO and arpeggiator window stops floating above it.
    if (lfoToolWindow != nullptr)
        lfoToolWindow->setAlwaysOnTop (false);

    if (auto* top = getTopLevelComponent())
        top->toFront (true);

    if (presetDisplayBounds.contains (e.x, e.y))
        showPresetMenu();
}

// Matches the slider by address, first among the main controls, then in whichever panels and LFO
// window exist at the moment. A slider found nowhere gives an empty string.
juce::String HalvornAudioProcessorEditor::getParameterIDForSlider (const juce::Slider* slider) const
{
    const std::array<std::pair<const juce::Slider*, const char*>, 14> main { {
        { &attackSlider, "ATTACK" },
        { &decaySlider, "DECAY" },
        { &sustainSlider, "SUSTAIN" },
        { &releaseSlider, "RELEASE" },
        { &partialDecayKnob, "PARTIAL_DECAY" },
        { &stereoSpreadKnob, "STEREO_SPREAD" },
        { &analognessKnob, "ANALOGNESS" },
        { &noiseKnob, "NOISE" },  // in either noise mode
        { &brushSizeKnob, "BRUSH_SIZE" },
        { &brushIntensityKnob, "BRUSH_INTENSITY" },
        { &glissandoKnob, "GLISSANDO" },
        { &masterGainSlider, "MASTER_GAIN" },
        { &partialWeightSlider, "PARTIAL_WEIGHT" },
        { &animSpeedSlider, "ANIM_SPEED" },
    } };

    for (const auto& [candidate, id] : main)
        if (candidate == slider)
            return id;

    // Fader i belongs to parameter i of faderParameters, a pairing rereadPanels() also relies on,
    // so the two must be reordered together.
    if (filterEditor != nullptr)
        for (size_t i = 0; i < filterEditor->faders.size(); ++i)
            if (&filterEditor->faders[i] == slider)
                return pallastra::spec (FilterEditorComponent::faderParameters[i]).id;

    if (effectsEditor != nullptr)
    {
        // This method's constness does not reach through the pointer, so as_const is what selects
        // the const getFaders().
        const auto faders = std::as_const (*effectsEditor).getFaders();
        for (size_t i = 0; i < faders.size(); ++i)
            if (faders[i] == slider)
                return pallastra::spec (EffectsEditorComponent::faderParameters[i]).id;
    }

    // The speed knobs answer their free-rate parameters also while they select a division.
    if (lfoToolWindow != nullptr)
        if (const auto* lfo = dynamic_cast<const LFOEditorPopupComponent*> (lfoToolWindow->getContentComponent()))
        {
            const std::array<std::pair<const juce::Slider*, const char*>, 10> window { {
                { &lfo->lfoSpeedKnob, "LFO_SPEED" },
                { &lfo->lfoSpecSpeedSlider, "LFO_SPEC_SPEED_AMT" },
                { &lfo->lfoFilterSlider, "LFO_FILTER_AMT" },
                { &lfo->lfoPitchSlider, "LFO_PITCH_AMT" },
                { &lfo->lfoPartialLevelsSlider, "LFO_PARTIAL_LEVELS_AMT" },
                { &lfo->arpSpeedKnob, "ARP_SPEED" },
                { &lfo->arpPatternSlider, "ARP_PATTERN" },
                { &lfo->arpOctavesSlider, "ARP_OCTAVES" },
                { &lfo->arpNoteLengthSlider, "ARP_NOTE_LENGTH" },
                { &lfo->arpSwingSlider, "ARP_SWING" },
            } };
            for (const auto& [candidate, id] : window)
                if (candidate == slider)
                    return id;
        }
    return {};
}
