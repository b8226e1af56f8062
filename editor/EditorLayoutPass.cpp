/*
 * Places everything in the window from the design rectangles in EditorLayout.h, multiplied by one
 * scale. The order matters: the size is corrected first, then the ratio for the current state is
 * set, and only then are width, height and scale read. Controls are placed in both states, while
 * the three panels are shown and placed only when the window is expanded.
 */
#include "PluginEditor.h"

#include "ExpandedPanels.h"

namespace layout = pallastra::layout;

void HalvornAudioProcessorEditor::resized()
{
    // A size off the ratio (from a host or a corner resizer) is corrected first; the corrected
    // size runs this again, and the rest of this call then works with it.
    sizeConstrainer.setBoundsForComponent (this, getBounds(), false, false, false, false);

    if (isExpanded)
        sizeConstrainer.setRatioOf (expandedWidth, expandedHeight);
    else
        sizeConstrainer.setRatioOf (baseWidth, baseHeight);

    const auto w = getWidth();
    const auto h = getHeight();
    // The corner keeps its 16 pixels at every zoom; it is placed from the real window size, not
    // the design.
    if (resizeCorner != nullptr)
        resizeCorner->setBounds (w - layout::resizeCornerSize, h - layout::resizeCornerSize, layout::resizeCornerSize,
                                 layout::resizeCornerSize);

    const auto s = currentScale();
    // Each coordinate is truncated separately: at scale 0.5 the attack slider's 125, 292, 25, 100
    // becomes 62, 146, 12, 50.
    const auto place = [s] (juce::Component& c, layout::DesignRect r) { c.setBounds (layout::scaled (r, s)); };

    canvasBounds = layout::scaled (layout::canvas, s);
    if (spectrogramComponent != nullptr)
        spectrogramComponent->setBounds (canvasBounds);

    place (partialDecayKnob, layout::partialDecayKnob);
    place (stereoSpreadKnob, layout::stereoSpreadKnob);
    place (analognessKnob, layout::analognessKnob);
    place (noiseKnob, layout::noiseKnob);
    place (brushSizeKnob, layout::brushSizeKnob);
    place (brushIntensityKnob, layout::brushIntensityKnob);
    place (glissandoKnob, layout::glissandoKnob);

    place (attackSlider, layout::attackSlider);
    place (decaySlider, layout::decaySlider);
    place (sustainSlider, layout::sustainSlider);
    place (releaseSlider, layout::releaseSlider);

    place (partialWeightSlider, layout::partialWeightSlider);
    place (animSpeedSlider, layout::animSpeedSlider);
    place (masterGainSlider, layout::masterGainSlider);

    place (clearButton, layout::clearButton);
    place (undoButton, layout::undoButton);
    place (monoToggle, layout::monoToggle);
    place (generatePatternButton, layout::generatePatternButton);
    place (generatePartialsButton, layout::generatePartialsButton);
    place (resetGainsButton, layout::resetGainsButton);
    place (lfoWindowToggle, layout::lfoWindowToggle);
    place (expandToggle, layout::expandToggle);

    // Both values leave 42 design pixels to the right edge: 1126 - 1084 and 1380 - 1338.
    const auto columnX = isExpanded ? layout::rightColumnXExpanded : layout::rightColumnX;
    place (helpButton, { columnX, layout::helpButton.y, layout::helpButton.width, layout::helpButton.height });
    place (midiLearnButton, { columnX, layout::midiLearnButton.y, layout::midiLearnButton.width, layout::midiLearnButton.height });
    place (voicesButton, { columnX, layout::voicesButton.y, layout::voicesButton.width, layout::voicesButton.height });

    // The only caption drawn as text hangs under its button, overlapping its bottom edge.
    const auto v = voicesButton.getBounds();
    // At scale 1 the button ends at y 112, so the label runs from 110 to 124.
    voicesLabel->setBounds (v.getX(), v.getBottom() - layout::scaled (2, s), v.getWidth(), layout::scaled (14, s));

    for (size_t i = 0; i < harmonicModeButtons.size(); ++i)
        place (harmonicModeButtons[i], layout::harmonicModeButtons[i]);

    place (drawEraseToggle, layout::drawEraseToggle);
    place (drawEraseLabel, layout::drawEraseCaption);
    // The height stays a float here, so the text scales smoothly where the rectangles move in
    // whole pixels.
    drawEraseLabel.setFont (displayFont.withHeight (static_cast<float> (layout::drawEraseCaptionFontHeight) * s));

    // No component is placed for these two areas; mouseDown() tests presses against the preset one
    // to open its menu.
    logoBounds = layout::scaled (layout::logo, s);
    presetDisplayBounds = layout::scaled (layout::presetDisplay, s);

    const std::array<std::pair<juce::Component*, layout::DesignRect>, 3> panels { {
        { partialEditor.get(), layout::partialEditor },
        { filterEditor.get(), layout::filterEditor },
        { effectsEditor.get(), layout::effectsEditor },
    } };
    // A panel that does not exist is skipped. When collapsed, a panel is hidden and keeps its last
    // bounds, which the next expanded pass replaces.
    for (const auto& [panel, design] : panels)
    {
        if (panel == nullptr)
            continue;
        panel->setVisible (isExpanded);
        if (isExpanded)
            place (*panel, design);
    }
}
