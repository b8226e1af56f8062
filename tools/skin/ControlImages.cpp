/*
 * Paints the skin's control images in code: a vertical strip of knob frames, fader thumbs for both
 * directions and key caps in two states. The public functions at the end are the way in;
 * drawFaderCap and drawKey make and return an image of their own, while drawKnobFrame paints into
 * a Graphics that knobStrip has already moved to the right frame. Sizes are mainly fractions of
 * the image, with a few edge widths fixed in pixels. Painting runs back to front, so the order of
 * the calls decides what stays visible.
 */
#include "SkinImages.h"

#include "SkinPainter.h"

namespace skin
{
namespace
{
    // Half of the sweep lies on each side of the top, so position 0.5 points straight up: -142.5 +
    // 285 * 0.5 = 0. drawKnobWell in SkinPainter.cpp spells out the same two numbers for its tick
    // dots; change both together or pointer and dots no longer line up.
    constexpr float sweepStart = -142.5f;  // degrees clockwise from twelve o'clock
    constexpr float sweep = 285.0f;

    // `position` is meant to run from 0 to 1 and is not limited here; 0.25 gives -142.5 + 71.25 =
    // -71.25 degrees, a pointer leaning left. Only the lit arc, the ridges and the pointer follow
    // the angle; shadows and gradients stay put, as the light does not turn with the knob.
    void drawKnobFrame (juce::Graphics& g, float size, float position)
    {
        const juce::Point<float> c (size / 2.0f, size / 2.0f);
        const auto angle = juce::degreesToRadians (sweepStart + sweep * position);
        const auto start = juce::degreesToRadians (sweepStart);
        const auto end = juce::degreesToRadians (sweepStart + sweep);

        // The value ring: a dark groove, lit cyan from the start up to the value.
        const auto ringRadius = size * 0.447f;
        juce::Path groove;
        groove.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, end, true);
        g.setColour (juce::Colour (0xff08090b));
        g.strokePath (groove, juce::PathStrokeType (size * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The wide faint stroke is a glow and has to come before the thin bright one on the same
        // path. Its outer edge lies at 0.447 + 0.045 = 0.492 of the size, just inside the frame's
        // half width. At position 0 the groove stays dark all round.
        if (position > 0.0f)
        {
            juce::Path lit;
            lit.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, angle, true);
            g.setColour (colours::accent.withAlpha (0.22f));
            g.strokePath (lit, juce::PathStrokeType (size * 0.09f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (colours::accent);
            g.strokePath (lit, juce::PathStrokeType (size * 0.032f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Shadow, knurled skirt and cap.
        const auto skirt = size * 0.37f;
        const auto cap = size * 0.305f;
        const auto circle = [c] (float r) { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c); };

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (circle (skirt + 1.5f).translated (0.0f, size * 0.03f));
        g.setColour (juce::Colour (0xff141619));
        g.fillEllipse (circle (skirt));

        constexpr int ridges = 36;
        for (int i = 0; i < ridges; ++i)
        {
            // Counting from `angle` makes the knurling turn with the pointer, in steps of 10
            // degrees. As y grows downwards, (sin, -cos) turns a clockwise angle from the top into
            // a direction: 0 gives (0, -1), straight up.
            const auto a = angle + juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (ridges);
            const juce::Point<float> dir (std::sin (a), -std::cos (a));
            // Ridges facing the light read brighter.
            const auto lit = 0.5f + 0.5f * (-dir.y * 0.7f - dir.x * 0.3f);
            // The shade depends on where a ridge faces, not on its index: at the top `lit` is 0.5
            // + 0.5 * 0.7 = 0.85, at the bottom 0.15, at the left 0.65. The two weights keep it
            // between 0 and 1 in every direction.
            g.setColour (juce::Colour (0xff22252a).interpolatedWith (juce::Colour (0xff3a3e45), lit));
            g.drawLine ({ c + dir * (cap + 1.0f), c + dir * (skirt - 0.6f) }, size * 0.018f);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4d525a), c.x - cap * 0.7f, c.y - cap * 0.9f, juce::Colour (0xff23262b),
                                                 c.x + cap * 0.7f, c.y + cap * 0.9f, false));
        g.fillEllipse (circle (cap));
        // Fine turning marks on the cap.
        for (float r = cap * 0.25f; r < cap; r += size * 0.026f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.025f));
            g.drawEllipse (circle (r), 0.6f);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), c.x, c.y - cap, juce::Colours::white.withAlpha (0.0f),
                                                 c.x, c.y + cap * 0.2f, false));
        g.drawEllipse (circle (cap - 0.5f), 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (circle (cap + 0.3f), 0.8f);

        // The pointer, turning with the value.
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine ({ c + dir * (cap * 0.42f) + juce::Point<float> (0.0f, 1.0f), c + dir * (skirt - 1.0f) + juce::Point<float> (0.0f, 1.0f) },
                    size * 0.05f);
        g.setColour (colours::cream);
        juce::Path pointer;
        pointer.startNewSubPath (c + dir * (cap * 0.42f));
        pointer.lineTo (c + dir * (skirt - 1.0f));
        g.strokePath (pointer, juce::PathStrokeType (size * 0.045f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A fader cap seen from above; `vertical` is a cap for a vertical fader (wide and short).
    juce::Image drawFaderCap (int size, bool vertical)
    {
        // The last argument clears the image to transparent, so the margin round the cap lets the
        // panel show through. On a canvas of 100 the body is 88 by 50, or 50 by 88 for a
        // horizontal fader.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        const auto s = static_cast<float> (size);
        const auto longSide = s * 0.88f;
        const auto shortSide = s * 0.5f;
        const auto body = vertical ? juce::Rectangle<float> (longSide, shortSide).withCentre ({ s / 2.0f, s / 2.0f })
                                   : juce::Rectangle<float> (shortSide, longSide).withCentre ({ s / 2.0f, s / 2.0f });

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (body.translated (0.0f, s * 0.05f).expanded (s * 0.02f), s * 0.08f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff51565e), body.getX(), body.getY(), juce::Colour (0xff272a2f),
                                                 body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle (body, s * 0.07f);

        // Grip grooves across the cap, and the cream index line in its middle.
        const auto grooves = 3;
        // Three grooves on each side, with index 0 left free for the index line. At size 100 the
        // offsets are 5.5, 11 and 16.5, well within the body's half width of 25.
        for (int i = -grooves; i <= grooves; ++i)
        {
            if (i == 0)
                continue;
            const auto offset = static_cast<float> (i) * s * 0.055f;
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            if (vertical)
                g.fillRect (body.getX() + s * 0.06f, s / 2.0f + offset, body.getWidth() - s * 0.12f, s * 0.02f);
            else
                g.fillRect (s / 2.0f + offset, body.getY() + s * 0.06f, s * 0.02f, body.getHeight() - s * 0.12f);
        }
        g.setColour (colours::cream);
        if (vertical)
            g.fillRect (body.getX() + s * 0.04f, s / 2.0f - s * 0.022f, body.getWidth() - s * 0.08f, s * 0.044f);
        else
            g.fillRect (s / 2.0f - s * 0.022f, body.getY() + s * 0.04f, s * 0.044f, body.getHeight() - s * 0.08f);

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (body.reduced (0.8f), s * 0.06f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (body, s * 0.07f, 1.0f);
        return image;
    }

    // A key cap with an indicator: dark when released, lit when pressed or on.
    juce::Image drawKey (int width, int height, bool down, bool small)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        const auto w = static_cast<float> (width);
        const auto h = static_cast<float> (height);
        const auto corner = small ? w * 0.14f : h * 0.14f;
        // A pressed key moves down by 0.03 of its height and its shadow gives up the same amount:
        // 0.045 when raised, 0.03 + 0.015 when pressed. The shadow thus keeps its place in both
        // images, and only the cap seems to move when they are swapped.
        const auto sink = down ? h * 0.03f : 0.0f;
        const auto body = juce::Rectangle<float> (w, h).reduced (small ? w * 0.07f : h * 0.07f).translated (0.0f, sink);

        g.setColour (juce::Colours::black.withAlpha (down ? 0.45f : 0.6f));
        g.fillRoundedRectangle (body.translated (0.0f, down ? h * 0.015f : h * 0.045f).expanded (1.0f), corner);

        const auto top = down ? juce::Colour (0xff33373d) : juce::Colour (0xff464b53);
        const auto bottom = down ? juce::Colour (0xff24272b) : juce::Colour (0xff2b2e34);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, corner);

        // A slightly domed face.
        const auto face = body.reduced (body.getWidth() * 0.06f, body.getHeight() * 0.08f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (down ? 0.03f : 0.07f), 0.0f, face.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, corner * 0.8f);

        g.setColour (juce::Colours::white.withAlpha (down ? 0.08f : 0.16f));
        g.drawRoundedRectangle (body.reduced (1.0f), corner, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawRoundedRectangle (body, corner, 1.2f);

        // The indicator: a slit on wide keys, a dot on small ones.
        const auto lamp = small ? juce::Rectangle<float> (w * 0.26f, w * 0.26f).withCentre (body.getCentre())
                                : juce::Rectangle<float> (w * 0.26f, h * 0.075f).withCentre ({ body.getCentreX(), body.getY() + h * 0.16f });
        // The lamp is placed from `body`, so it sinks with the key. When lit it is built up from a
        // wide glow, the lamp itself and a small bright spot slightly above its middle.
        if (down)
        {
            g.setColour (colours::accent.withAlpha (0.25f));
            g.fillRoundedRectangle (lamp.expanded (h * 0.06f), h * 0.06f);
            g.setColour (colours::accent);
            g.fillRoundedRectangle (lamp, lamp.getHeight() / 2.0f);
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.fillRoundedRectangle (lamp.reduced (lamp.getWidth() * 0.3f, lamp.getHeight() * 0.3f).translated (0.0f, -lamp.getHeight() * 0.1f),
                                    lamp.getHeight() / 4.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xff0a0c0e));
            g.fillRoundedRectangle (lamp.expanded (1.0f), lamp.getHeight() / 2.0f + 1.0f);
            g.setColour (colours::accentDim);
            g.fillRoundedRectangle (lamp, lamp.getHeight() / 2.0f);
        }
        return image;
    }
}  // namespace

// Frame i starts at y = i * frameSize. Dividing by frames - 1 puts the first frame at 0 and the
// last at exactly 1, which takes two frames or more; with 101 frames, frame 50 gets 0.5 and points
// straight up.
juce::Image knobStrip (int frameSize, int frames)
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        // setOrigin adds to the current origin, so the state must be restored after each frame or
        // the offsets would pile up. The clip keeps shadows and soft edges out of the neighbouring
        // frames.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, i * frameSize);
        g.reduceClipRegion (0, 0, frameSize, frameSize);
        drawKnobFrame (g, static_cast<float> (frameSize), static_cast<float> (i) / static_cast<float> (frames - 1));
    }
    return strip;
}

juce::Image verticalThumb (int size) { return drawFaderCap (size, true); }
juce::Image horizontalThumb (int size) { return drawFaderCap (size, false); }
juce::Image button (int width, int height, bool down) { return drawKey (width, height, down, false); }
// Passes one size for both sides, because drawKey mixes fractions of width and height for small
// keys and these agree only on a square.
juce::Image smallButton (int size, bool down) { return drawKey (size, size, down, true); }
}  // namespace skin
