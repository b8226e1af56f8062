#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's own tick box for the erase switch, centred in its well and scaled with the
// window (the framework draws it at a fixed size against the left edge).
class EraseToggleLook : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
    {
        const auto bounds = button.getLocalBounds().toFloat();
        const auto side = 0.75f * std::min (bounds.getWidth(), bounds.getHeight());
        const auto box = juce::Rectangle<float> (side, side).withCentre (bounds.getCentre());
        drawTickBox (g, button, box.getX(), box.getY(), side, side, button.getToggleState(), button.isEnabled(), highlighted, down);
    }
};
