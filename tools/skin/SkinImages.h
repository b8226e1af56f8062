#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The images of the skin, each drawn at the size the editor's resources ship at.
namespace skin
{
juce::Image knobStrip (int frameSize, int frames);
juce::Image verticalThumb (int size);
juce::Image horizontalThumb (int size);
juce::Image button (int width, int height, bool down);
juce::Image smallButton (int size, bool down);

juce::Image background (const juce::Typeface::Ptr&);
juce::Image expandedBackground (const juce::Typeface::Ptr&);
juce::Image glassOverlay();
juce::Image lfoPanel (const juce::Typeface::Ptr&);
}  // namespace skin
