#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The skin of the plug-in window: knobs from a filmstrip, faders with image thumbs, buttons from
// released/pressed images, the MIDI glyph, indicator lamps and the MIDI-learn outline. Special
// cases are recognised by component ID and by the properties below; everything else is drawn by
// the framework's default look.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Component IDs and properties this look-and-feel recognises.
    static constexpr const char* adsrSliderID = "adsr_slider";
    static constexpr const char* midiLearnButtonID = "midi_learn_button";
    static constexpr const char* smallButtonID = "small_button";
    static constexpr const char* ledOnProperty = "ledOn";
    static constexpr const char* partialIndexProperty = "partialIndex";

    CustomLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    // The filmstrip frame shown for a knob position (0..1), truncated as the strip is indexed.
    static int knobFrameIndex (int frameCount, float sliderPosProportional) noexcept;

    // The range the centre of a vertical fader's thumb may travel over, for a track area starting
    // at trackY of trackHeight pixels and a thumb as wide as the fader. The skin's fader wells
    // are drawn from the same limits.
    static juce::Range<float> verticalThumbTravel (const juce::String& componentID, float trackY, float trackHeight,
                                                   float width) noexcept;

    // The tint over a partial-mixer fader's thumb; transparent within 0.001 of the range's middle.
    static juce::Colour partialTint (int partialIndex, double value, double minimum, double maximum) noexcept;

    // True when MIDI learn is about to bind the parameter this slider controls.
    static bool isMidiLearnTarget (juce::Slider&);

    // The skin images; an invalid one makes its controls fall back as described in the .cpp.
    juce::Image knobStripImage;
    juce::Image verticalThumbImage;
    juce::Image horizontalThumbImage;
    juce::Image buttonUpImage;
    juce::Image buttonDownImage;
    juce::Image smallButtonUpImage;
    juce::Image smallButtonDownImage;

private:
    static void drawStretched (juce::Graphics&, const juce::Image&, juce::Rectangle<float> target);
    static void drawKnobLamp (juce::Graphics&, juce::Rectangle<float> knobArea);
    static void drawMidiGlyph (juce::Graphics&, juce::Button&);
    static void drawLinearLearnOutline (juce::Graphics&, juce::Rectangle<float> thumb);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
