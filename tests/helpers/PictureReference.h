#pragma once

#include "editor/SpectrogramPicture.h"

namespace pallastra::test
{
// The plain way to draw a picture's plan: three line strokes per segment on the whole image.
// The shipped drawing must give the same pixels, faster.
inline void drawPlanStraightforwardly (juce::Image& target, const picture::Plan& plan)
{
    target.clear (target.getBounds());
    juce::Graphics g (target);
    for (const auto& segment : plan.segments)
    {
        g.setColour (segment.glow.withAlpha (picture::glowAlpha));
        g.drawLine (segment.line, picture::glowWidth);
        g.setColour (segment.glow.withAlpha (picture::innerGlowAlpha));
        g.drawLine (segment.line, picture::innerGlowWidth);
        g.setColour (segment.core);
        g.drawLine (segment.line, picture::coreWidth);
    }

    g.setColour (juce::Colours::white);
    for (const auto& dot : plan.dots)
    {
        g.setOpacity (dot.opacity);
        g.fillRect (juce::Rectangle<float> (dot.position.x, dot.position.y, 1.0f, 1.0f));
    }
}

// Grids with every cell at the level, for pictures with the most to draw.
inline picture::Inputs fullPictureInputs (float level = 1.0f)
{
    picture::Inputs in;
    in.spectrum.fill (level);
    in.noiseSpectrum.fill (level);
    in.partialGains.emplace();
    in.partialGains->fill (0.5f);
    in.analogAmount = 0.1f;
    in.playFrame = 40;
    in.timeSeconds = 12.5;
    return in;
}
}  // namespace pallastra::test
