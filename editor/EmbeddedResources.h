#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The skin images, font and logo compiled into the plug-in, looked up by resource name
// ("knob_strip_vertical_png", "bwk_logo_svg", ...). A missing or undecodable resource gives an
// invalid image, a null typeface or an empty string; callers fall back as they see fit.
namespace pallastra::resources
{
// Decoded through the framework's image cache, so every window shares one copy.
juce::Image image (const char* resourceName);

juce::Typeface::Ptr typeface (const char* resourceName);

juce::String text (const char* resourceName);
}  // namespace pallastra::resources
