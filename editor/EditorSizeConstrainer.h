#pragma once

#include "EditorLayout.h"

namespace pallastra
{
// The window's size policy: a fixed aspect ratio within half and four times the design size.
// It is the editor's constrainer, so the plug-in wrapper, the corner resizers and the editor's
// own correction in resized() all use the same limits. A host computes the ratio in its own
// arithmetic and may round the other way; a size within a pixel of the ratio is accepted as it
// is, so the editor never fights its host over one pixel.
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorSizeConstrainer();

    void setRatioOf (int width, int height);

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    bool acceptsAsItIs (juce::Rectangle<int> bounds) const noexcept;
};
}  // namespace pallastra
