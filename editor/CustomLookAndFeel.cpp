/*
 * Draws sliders and buttons by stretching skin images over their bounds and then layering state
 * marks on top. The constructor loads the images once, and each draw call tests the ones it needs,
 * handing plain buttons and linear sliders to LookAndFeel_V4 when an image is invalid. What is
 * layered depends on the control itself: its component ID, its properties and, for the learn
 * outline, the parameter ID the editor reports for it. The order of painting matters throughout,
 * since later marks cover earlier ones. The geometry and tint helpers are pure functions of their
 * arguments, so they give the same answer outside a paint call.
 */
#include "CustomLookAndFeel.h"

#include "EmbeddedResources.h"
#include "PluginEditor.h"
#include "ToolWindow.h"
#include "engine/PluginProcessor.h"

namespace
{
const juce::Colour cyan = juce::Colours::cyan;

// Covers the bar and multi-value styles too, because the thumb radius is needed for them even
// though only plain LinearVertical gets the image thumb.
bool isVertical (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

bool isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// A property that was never set reads as a void var, which converts to false, so a control without
// it counts as off.
bool isOn (const juce::Component& c, const char* property) { return static_cast<bool> (c.getProperties()[property]); }
}  // namespace

CustomLookAndFeel::CustomLookAndFeel()
{
    namespace res = pallastra::resources;
    knobStripImage = res::image ("knob_strip_vertical_png");
    verticalThumbImage = res::image ("slider_png");
    horizontalThumbImage = res::image ("HSlider_png");
    buttonUpImage = res::image ("buttonup_png");
    buttonDownImage = res::image ("buttondown_png");
    smallButtonUpImage = res::image ("buttonsmallup_png");
    smallButtonDownImage = res::image ("buttonsmalldown_png");
}

void CustomLookAndFeel::drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target)
{
    // A null image reports 0 for both sides and so has no area to scale from; it leaves here
    // before the stretch.
    if (image.getWidth() < 1 || image.getHeight() < 1)
    {
        g.drawImageAt (image, 0, 0);
        return;
    }
    g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (button.getComponentID() == midiLearnButtonID)
        return juce::Font (0.4f * static_cast<float> (buttonHeight), juce::Font::bold);
    return LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Both images are required, so a button cannot switch between skin and default look as it is
    // pressed and released.
    if (! buttonUpImage.isValid() || ! buttonDownImage.isValid())
    {
        LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // A toggled button keeps the pressed image after the mouse is released.
    const auto pressed = shouldDrawButtonAsDown || button.getToggleState();
    drawStretched (g, pressed ? buttonDownImage : buttonUpImage, button.getLocalBounds().toFloat());
}

void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    const auto pressed = shouldDrawButtonAsDown || button.getToggleState();
    const auto bounds = button.getLocalBounds().toFloat();

    if (button.getComponentID() == midiLearnButtonID)
    {
        // Here a missing image only drops the background. The glyph is still drawn, and this
        // branch returns before the default look could add its tick box.
        const auto& image = pressed ? buttonDownImage : buttonUpImage;
        if (image.isValid())
            drawStretched (g, image, bounds);
        drawMidiGlyph (g, button);
        return;
    }

    const auto small = button.getComponentID() == smallButtonID;
    const auto& released = small ? smallButtonUpImage : buttonUpImage;
    const auto& down = small ? smallButtonDownImage : buttonDownImage;

    if (! released.isValid() || ! down.isValid())
    {
        LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    drawStretched (g, pressed ? down : released, bounds);
}

// All sizes scale with the width; the height only places the centre, 2 pixels above the middle. A
// 40 x 40 button gets its centre at (20, 18), dots on a radius of 6 and a ring of radius 9.
void CustomLookAndFeel::drawMidiGlyph (juce::Graphics& g, juce::Button& button)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    // The lit glyph follows the toggle only: a press that is not yet a click keeps it white.
    g.setColour (button.getToggleState() ? cyan : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xB2)));

    const auto r = 0.15f * w;
    const auto d = 0.03f * w;
    const auto cx = 0.5f * w;
    const auto cy = 0.5f * h - 2.0f;

    for (int i = 0; i < 5; ++i)
    {
        // Five dots run from pi down to 0 in quarter-pi steps: left, over the top, to the right.
        // The sine is subtracted because y grows downwards, so i = 2 lands at (cx, cy - r).
        const auto theta = (1.0f - 0.25f * static_cast<float> (i)) * juce::MathConstants<float>::pi;
        const auto px = cx + r * std::cos (theta);
        const auto py = cy - r * std::sin (theta);
        g.fillEllipse (px - d, py - d, 2.0f * d, 2.0f * d);
    }

    juce::Path ring;
    // JUCE measures arc angles clockwise from twelve o'clock. These are about 35 and 325 degrees,
    // which leaves a 70-degree gap centred at the top of the ring.
    ring.addCentredArc (cx, cy, 1.5f * r, 1.5f * r, 0.0f, 0.61086524f, 5.67232f, true);
    g.strokePath (ring, juce::PathStrokeType (0.04f * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
int CustomLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // The default slider layout insets the track by this radius, so it has to match the thumb
    // drawn: half the fader's cross dimension, as the image thumbs are squares of that side.
    const auto style = slider.getSliderStyle();
    if (isVertical (style))
        return slider.getWidth() / 2;
    if (isHorizontal (style))
        return slider.getHeight() / 2;
    // Remaining styles, rotary among them, get half the width up to 12: a width of 20 gives 10,
    // and 24 or more gives 12.
    return juce::jmin (12, static_cast<int> (0.5f * static_cast<float> (slider.getWidth())));
}

juce::Range<float> CustomLookAndFeel::verticalThumbTravel (const juce::String& componentID, float trackY, float trackHeight,
                                                          float width) noexcept
{
    // How far the thumb may overshoot the track at either end, matched to the fader artwork.
    float top = -14.0f;
    float bottom = 11.0f;
    // The ID is tested first, so an ADSR fader keeps its own limits even at a track height of 86.
    // The exact float comparison below works for heights converted from whole pixels.
    if (componentID == adsrSliderID)
    {
        top = -3.0f;
        bottom = 1.0f;
    }
    else if (trackHeight == 86.0f)
    {
        top = -6.0f;
        bottom = 8.0f;
    }

    // With trackY 10, height 100 and width 20, the centre may travel from 10 + 10 - 14 = 6 to 10 +
    // 100 - 10 + 11 = 111.
    const auto lowest = trackY + width / 2.0f + top;
    const auto highest = trackY + trackHeight - width / 2.0f + bottom;
    return { lowest, juce::jmax (lowest, highest) };  // when the limits cross, the top one wins
}

juce::Colour CustomLookAndFeel::partialTint (int partialIndex, double value, double minimum, double maximum) noexcept
{
    const auto middle = (minimum + maximum) / 2.0;
    // This also catches a range whose two ends equal the value, before the divisions below could
    // divide by zero.
    if (std::abs (value - middle) <= 0.001)
        return juce::Colours::transparentBlack;

    // Clamped before the conversion, since a value outside 0 to 255 would not fit the byte. The
    // full tint of 0.15 becomes 38.
    const auto toAlpha = [] (double a) { return static_cast<juce::uint8> (juce::roundToInt (juce::jlimit (0.0, 1.0, a) * 255.0)); };

    // Both differences are negative here, so the ratio runs from 0 at the middle to 1 at the
    // minimum. In a range of 0 to 2, a value of 0.5 gives alpha 0.075, stored as 19.
    if (value < middle)
        return juce::Colours::red.withAlpha (toAlpha (0.15 * (value - middle) / (minimum - middle)));

    // The hue moves from 0.55 at index 0 to 0.85 at index 31, so neighbouring partials differ
    // slightly.
    const auto hue = 0.55f + 0.3f * static_cast<float> (partialIndex) / 31.0f;
    return juce::Colour::fromHSV (hue, 0.8f, 1.0f, 1.0f).withAlpha (toAlpha (0.15 * (value - middle) / (maximum - middle)));
}

bool CustomLookAndFeel::isMidiLearnTarget (juce::Slider& slider)
{
    // The LFO and arpeggiator window is a desktop window of its own: its sliders find the
    // editor through the processor.
    auto* editor = slider.findParentComponentOfClass<HalvornAudioProcessorEditor>();
    if (editor == nullptr)
        if (auto* popup = slider.findParentComponentOfClass<HalvornAudioProcessorEditor::LFOEditorPopupComponent>())
            editor = dynamic_cast<HalvornAudioProcessorEditor*> (popup->processor.getActiveEditor());
    // Still null when the slider has neither ancestor, or when the processor has no active editor
    // of this type.
    if (editor == nullptr)
        return false;

    // Without the emptiness test, a slider with no parameter would match an empty highlight ID and
    // be outlined.
    const auto id = editor->getParameterIDForSlider (&slider);
    return id.isNotEmpty() && id == editor->midiLearnHighlightId;
}

void CustomLookAndFeel::drawLinearLearnOutline (juce::Graphics& g, juce::Rectangle<float> thumb)
{
    // The inset is half the 2.5-pixel stroke, so the strong line ends at the thumb's edge and the
    // faint one, 2.5 further out, adjoins it. The limits keep tiny thumbs from getting a negative
    // size.
    const auto inner = juce::Rectangle<float> (thumb.getX() + 1.25f, thumb.getY() + 1.25f, juce::jmax (thumb.getWidth() - 2.5f, 0.0f),
                                               juce::jmax (thumb.getHeight() - 2.5f, 0.0f));
    g.setColour (cyan.withAlpha (static_cast<juce::uint8> (0xCC)));
    g.drawRoundedRectangle (inner, 3.0f, 2.5f);
    g.setColour (cyan.withAlpha (static_cast<juce::uint8> (0x4C)));
    g.drawRoundedRectangle (inner.expanded (2.5f), 3.0f, 2.5f);
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);

    if (style == juce::Slider::LinearVertical && verticalThumbImage.isValid())
    {
        const auto travel = verticalThumbTravel (slider.getComponentID(), fy, fh, fw);
        // Only the drawn position is clipped; the slider's value is untouched.
        const auto centre = travel.clipValue (sliderPos);
        const juce::Rectangle<float> thumb (fx, centre - fw / 2.0f, fw, fw);
        drawStretched (g, verticalThumbImage, thumb);

        if (isOn (slider, ledOnProperty))
        {
            g.setColour (cyan.withAlpha (static_cast<juce::uint8> (0x26)));
            g.fillEllipse (juce::Rectangle<float> (fw / 2.0f, fw / 2.0f).withCentre (thumb.getCentre()));
            g.setColour (cyan);
            g.fillEllipse (juce::Rectangle<float> (fw / 4.0f, fw / 4.0f).withCentre (thumb.getCentre()));
        }

        // The presence test matters because a missing property would convert to 0 and tint the
        // fader as partial 0.
        if (slider.getProperties().contains (partialIndexProperty))
        {
            const auto tint = partialTint (static_cast<int> (slider.getProperties()[partialIndexProperty]), slider.getValue(),
                                           slider.getMinimum(), slider.getMaximum());
            if (! tint.isTransparent())
            {
                g.setColour (tint);
                g.fillRoundedRectangle (thumb, 3.0f);
            }
        }

        if (isMidiLearnTarget (slider))
            drawLinearLearnOutline (g, thumb);
        return;
    }

    if (style == juce::Slider::LinearHorizontal && horizontalThumbImage.isValid())
    {
        // Unlike the vertical thumb, this one follows sliderPos without clipping. Its side is the
        // track height.
        const juce::Rectangle<float> thumb (sliderPos - fh / 2.0f, fy, fh, fh);
        drawStretched (g, horizontalThumbImage, thumb);
        if (isMidiLearnTarget (slider))
            drawLinearLearnOutline (g, thumb);
        return;
    }

    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

//==============================================================================
int CustomLookAndFeel::knobFrameIndex (int frameCount, float sliderPosProportional) noexcept
{
    // Truncation means the last frame appears only at the very end: with 128 frames, 0.5 gives 63
    // and only 1.0 gives 127. The inner maximum keeps the limits in order for an empty strip.
    const auto index = static_cast<int> (static_cast<float> (frameCount - 1) * sliderPosProportional);
    return juce::jlimit (0, juce::jmax (0, frameCount - 1), index);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                          float, float, juce::Slider& slider)
{
    // Without the strip a knob is not drawn at all: no stand-in would match the skin.
    if (! knobStripImage.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Frames are squares stacked downwards, so the strip's width is the frame side. A strip of 64
    // x 6464 holds 101 frames, and frame 2 starts at y = 128.
    const auto frameSize = knobStripImage.getWidth();
    const auto frames = knobStripImage.getHeight() / frameSize;
    const auto index = knobFrameIndex (frames, sliderPosProportional);
    g.drawImage (knobStripImage, x, y, width, height, 0, index * frameSize, frameSize, frameSize);

    const juce::Rectangle<float> area (static_cast<float> (x), static_cast<float> (y), static_cast<float> (width),
                                       static_cast<float> (height));
    if (isOn (slider, ledOnProperty))
        drawKnobLamp (g, area);

    if (isMidiLearnTarget (slider))
    {
        g.setColour (cyan.withAlpha (static_cast<juce::uint8> (0xCC)));
        // The strong ring sits 2.5 pixels inside the faint one, which equals the stroke width, so
        // the two bands touch without overlapping.
        g.drawEllipse (area.getX() + 2.5f, area.getY() + 2.5f, juce::jmax (area.getWidth() - 5.0f, 0.0f),
                       juce::jmax (area.getHeight() - 5.0f, 0.0f), 2.5f);
        g.setColour (cyan.withAlpha (static_cast<juce::uint8> (0x4C)));
        g.drawEllipse (area, 2.5f);
    }
}

void CustomLookAndFeel::drawKnobLamp (juce::Graphics& g, juce::Rectangle<float> knobArea)
{
    // The lamp's radius s is a tenth of the knob's shorter side, so a 60-pixel knob gets a lamp 12
    // pixels across. The layers below go from the largest to the smallest, with radii 1.8s, 1.4s
    // and 1.1s, because each one covers the middle of the last.
    const auto s = 0.1f * juce::jmin (knobArea.getWidth(), knobArea.getHeight());
    const auto lamp = juce::Rectangle<float> (2.0f * s, 2.0f * s).withCentre (knobArea.getCentre());

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x26)));
    g.fillEllipse (lamp.expanded (0.8f * s));
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    g.fillEllipse (lamp.expanded (0.4f * s));
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xB2)));
    g.fillEllipse (lamp.expanded (0.1f * s));

    const auto centre = lamp.getCentre();
    // The final true makes the gradient radial, and the second point, s away from the centre, puts
    // the darker colour exactly on the lamp's rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF8F8FF), centre, juce::Colour (0xFFB0B8C0),
                                             centre.translated (s, 0.0f), true));
    g.fillEllipse (lamp);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xB2)));
    g.drawEllipse (lamp, 1.2f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xD9)));
    // A highlight of radius 0.4s raised by 0.3s reaches 0.7s above the centre, so it stays inside
    // the lamp.
    g.fillEllipse (lamp.reduced (0.6f * s).translated (0.0f, -0.3f * s));
}
