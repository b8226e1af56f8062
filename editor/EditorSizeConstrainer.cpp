/*
 * Decides whether a proposed window size stays as it is or goes to JUCE's own constrainer for
 * correction. The limits are set once, while resized() changes the ratio whenever the window
 * switches between its two states.
 */
#include "EditorSizeConstrainer.h"

namespace pallastra
{
EditorSizeConstrainer::EditorSizeConstrainer()
{
    setRatioOf (layout::baseWidth, layout::baseHeight);
    setSizeLimits (layout::minimumWidth, layout::minimumHeight, layout::maximumWidth, layout::maximumHeight);
}

void EditorSizeConstrainer::setRatioOf (int width, int height)
{
    setFixedAspectRatio (static_cast<double> (width) / static_cast<double> (height));
}

bool EditorSizeConstrainer::acceptsAsItIs (juce::Rectangle<int> bounds) const noexcept
{
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    if (w < getMinimumWidth() || w > getMaximumWidth() || h < getMinimumHeight() || h > getMaximumHeight())
        return false;

    const auto ratio = getFixedAspectRatio();
    // A ratio of 0 means none is fixed. At 1126:633 a width of 1000 asks for a height of about
    // 562.2, so 562 and 563 pass and 564 is corrected.
    return ratio <= 0.0 || std::abs (static_cast<double> (w) / ratio - static_cast<double> (h)) <= 1.0;
}

void EditorSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                         bool isStretchingBottom, bool isStretchingRight)
{
    // Drags skip the shortcut, as the base class uses the moving edges to choose which side to
    // adjust.
    const auto dragging = isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight;
    if (! dragging && acceptsAsItIs (bounds))
        return;

    ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                             isStretchingBottom, isStretchingRight);
}
}  // namespace pallastra
