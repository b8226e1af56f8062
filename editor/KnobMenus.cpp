#include "PluginEditor.h"

#include "engine/PluginProcessor.h"

using pallastra::Param;

// Menu actions run after the click, possibly after the window has closed: they hold a safe
// pointer to the editor and do nothing once it is gone.

juce::PopupMenu HalvornAudioProcessorEditor::createBrushTargetMenu()
{
    juce::Component::SafePointer<HalvornAudioProcessorEditor> editor (this);
    const auto paintInto = [editor] (int target) {
        if (editor == nullptr)
            return;
        editor->drawTarget = target;
        editor->brushIntensityKnob.getProperties().set (CustomLookAndFeel::ledOnProperty, target == 1);
        editor->brushIntensityKnob.repaint();
    };

    juce::PopupMenu menu;
    menu.addItem ("Draw Harmonics", true, drawTarget == 0, [paintInto] { paintInto (0); });
    menu.addItem ("Draw Noise", true, drawTarget == 1, [paintInto] { paintInto (1); });
    return menu;
}

juce::PopupMenu HalvornAudioProcessorEditor::createNoiseModeMenu()
{
    juce::Component::SafePointer<HalvornAudioProcessorEditor> editor (this);
    const auto selectMode = [editor] (int mode) {
        if (editor == nullptr)
            return;
        editor->setParameter ("NOISE_MODE", static_cast<float> (mode));
        // The knob itself follows the selected parameter on the next timer tick.
        editor->noiseKnob.getProperties().set (CustomLookAndFeel::ledOnProperty, mode == 1);
        editor->noiseKnob.repaint();
    };

    const auto mode = juce::roundToInt (processorRef.params.raw (Param::noiseMode));
    juce::PopupMenu menu;
    menu.addItem ("Global Analog Noise", true, mode == 0, [selectMode] { selectMode (0); });
    menu.addItem ("Spectrogram Noise Volume", true, mode == 1, [selectMode] { selectMode (1); });
    return menu;
}
