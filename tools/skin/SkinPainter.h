#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing vocabulary of the skin: one body, raised plates, recessed wells, engraved
// captions and a single cyan accent. Every image of the skin is built from these.
namespace skin
{
namespace colours
{
    inline const juce::Colour bodyTop { 0xff23262b };
    inline const juce::Colour bodyBottom { 0xff1a1c20 };
    inline const juce::Colour cheek { 0xff141619 };
    inline const juce::Colour plateTop { 0xff2d3137 };
    inline const juce::Colour plateBottom { 0xff25282d };
    inline const juce::Colour plateEdge { 0xff0d0e10 };
    inline const juce::Colour well { 0xff0e1012 };
    inline const juce::Colour wellRim { 0xff3a3f46 };
    inline const juce::Colour slot { 0xff060708 };
    inline const juce::Colour caption { 0xffc9c4b8 };
    inline const juce::Colour captionDim { 0xff8a867c };
    inline const juce::Colour header { 0xffeee9dc };
    inline const juce::Colour rule { 0xff3c4148 };
    inline const juce::Colour accent { 0xff2fd3ff };
    inline const juce::Colour accentDim { 0xff22606f };
    inline const juce::Colour screen { 0xff030507 };
    inline const juce::Colour cream { 0xffece7da };
}  // namespace colours

// The pixel font at a whole multiple of its design size, so every font pixel lands on a pixel.
juce::Font pixelFont (const juce::Typeface::Ptr&, int multiple = 1);

// Fills an image with the body's brushed texture. The texture is a function of the design
// coordinates alone, so the normal and the expanded backgrounds meet without a seam.
void fillBody (juce::Image&, int designHeight);

void drawPlate (juce::Graphics&, juce::Rectangle<float>, bool withScrews = true);
void drawScrew (juce::Graphics&, juce::Point<float> centre, float slotAngle);
void drawCheek (juce::Graphics&, juce::Rectangle<int>, int ventsFrom, int ventsTo);

// Text with extra spacing between letters; x is the left edge, y the top of the capitals.
void drawTracked (juce::Graphics&, const juce::Font&, const juce::String&, int x, int y, int tracking);
int trackedWidth (const juce::Font&, const juce::String&, int tracking);
void drawCaption (juce::Graphics&, const juce::Font&, const juce::String&, float centreX, int y,
                  juce::Colour = colours::caption, int tracking = 1);
// A section title with a rule running on to `ruleEnd`.
void drawHeader (juce::Graphics&, const juce::Font&, const juce::String&, int x, int y, int ruleEnd);

void drawKnobWell (juce::Graphics&, juce::Rectangle<int> knob);
void drawButtonWell (juce::Graphics&, juce::Rectangle<int> button, float corner = 5.0f);
void drawDisplayWell (juce::Graphics&, juce::Rectangle<int> display);

// Wells for faders, following the thumb's travel as the look-and-feel limits it.
void drawVerticalFaderWell (juce::Graphics&, juce::Rectangle<int> fader, const juce::String& componentID, int ticks = 11);
void drawHorizontalFaderWell (juce::Graphics&, juce::Rectangle<int> fader, int ticks = 11);

void writePng (const juce::Image&, const juce::File&);
}  // namespace skin
