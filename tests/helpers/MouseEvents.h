#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pallastra::test
{
// A mouse event at a point of a component (its own coordinates), for handing straight to its
// mouse handlers; headless tests have no window to deliver real ones.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             at,
             now,
             1,
             false };
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
}  // namespace pallastra::test
