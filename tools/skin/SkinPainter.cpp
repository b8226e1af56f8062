/*
 * Paints the parts that the skin's images are put together from: the textured body, plates,
 * cheeks, wells and spaced text, and saves finished images as PNG. fillBody writes pixels straight
 * into an image; the other painters work on a caller's Graphics and leave its colour or font
 * changed, so callers set their own before drawing on. Within each painter shadows come first and
 * edges or highlights last. Plates and wells are opaque inside, so they have to be painted before
 * whatever sits on them. The text painters share one way of advancing from letter to letter, which
 * keeps measured and drawn widths equal.
 */
#include "SkinPainter.h"

#include "editor/CustomLookAndFeel.h"

namespace skin
{
namespace
{
    // A repeatable pseudo-random value in [-1, 1] for a pixel.
    float hashNoise (int x, int y) noexcept
    {
        // Unsigned arithmetic wraps on overflow by definition, so the same pixel gives the same
        // value on every run. The low 16 bits are then mapped to the range: 0 becomes -1 and 65535
        // becomes 1. Pixel (0, 0) hashes to 0 and so gives -1.
        auto h = static_cast<juce::uint32> (x) * 374761393u + static_cast<juce::uint32> (y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return static_cast<float> (h & 0xffffu) / 65535.0f * 2.0f - 1.0f;
    }

    // Noise stretched along x: the streaks of brushed metal.
    float streak (int x, int y) noexcept
    {
        // Blends linearly between random values placed 29 pixels apart, with separate values for
        // each row. At x = 40 the cell is 1 and t is 11/29, about 0.38, so the result is 0.62 of
        // value 1 plus 0.38 of value 2. At x = 58 it is exactly value 2, so cells join without a
        // step. This counts on x being zero or more.
        constexpr int length = 29;
        const auto cell = x / length;
        const auto t = static_cast<float> (x % length) / static_cast<float> (length);
        return hashNoise (cell, y) * (1.0f - t) + hashNoise (cell + 1, y) * t;
    }
}  // namespace

juce::Font pixelFont (const juce::Typeface::Ptr& typeface, int multiple)
{
    // trackedWidth divides the height by 8 to get `multiple` back, so the two have to agree on
    // this number.
    return juce::Font (typeface).withHeight (8.0f * static_cast<float> (multiple));
}

void fillBody (juce::Image& image, int designHeight)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Divides by the design height rather than the image height, so a given row gets the same
        // shade in images of different heights.
        const auto base = colours::bodyTop.interpolatedWith (colours::bodyBottom, static_cast<float> (y) / static_cast<float> (designHeight));
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The two noises add up to at most 3.8 levels either way, and one `n` serves all three
            // channels, so the grain changes brightness and hardly the hue. A channel of 35 with n
            // = -3.8 becomes 31. The limit comes before the cast because a value outside 0 to 255
            // would wrap round.
            const auto n = 1.6f * hashNoise (x, y) + 2.2f * streak (x, y);
            const auto shade = [n] (juce::uint8 c) { return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (c + n))); };
            pixels.setPixelColour (x, y, juce::Colour (shade (base.getRed()), shade (base.getGreen()), shade (base.getBlue())));
        }
    }
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    const auto r = 3.4f;
    const auto head = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (head.translated (0.0f, 0.8f).expanded (0.6f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff50555d), head.getTopLeft(), juce::Colour (0xff24272b),
                                             head.getBottomRight(), false));
    g.fillEllipse (head);
    g.setColour (juce::Colour (0xff111214));
    // The angle is in radians from the horizontal. The slot reaches 3.4 - 0.8 = 2.6 pixels to each
    // side of the centre and so ends inside the head.
    const auto dx = std::cos (slotAngle) * (r - 0.8f);
    const auto dy = std::sin (slotAngle) * (r - 0.8f);
    g.drawLine (centre.x - dx, centre.y - dy, centre.x + dx, centre.y + dy, 1.1f);
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, bool withScrews)
{
    constexpr float corner = 7.0f;
    juce::Path outline;
    outline.addRoundedRectangle (area, corner);

    // The shadow spreads beyond `area`, mostly downwards, and has to be painted before the fill
    // that covers its inner part.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 12, { 0, 4 }).drawForPath (g, outline);

    g.setGradientFill (juce::ColourGradient (colours::plateTop, 0.0f, area.getY(), colours::plateBottom, 0.0f, area.getBottom(), false));
    g.fillPath (outline);

    // Light from above: a bright top edge, a dark lower one.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), 0.0f, area.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, area.getY() + 24.0f, false));
    // Shifted half a pixel down because the dark edge is stroked next on the same outline and
    // would otherwise hide the highlight.
    g.strokePath (outline, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 0.5f));
    g.setColour (colours::plateEdge);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (withScrews)
    {
        const auto inset = area.reduced (9.0f);
        const std::array<juce::Point<float>, 4> corners { inset.getTopLeft(), inset.getTopRight(), inset.getBottomLeft(),
                                                          inset.getBottomRight() };
        // The slots get angles of 0.4, 1.5, 2.6 and 3.7 radians, so no two screws on a plate look
        // alike.
        float angle = 0.4f;
        for (const auto& p : corners)
        {
            drawScrew (g, p, angle);
            angle += 1.1f;
        }
    }
}

void drawCheek (juce::Graphics& g, juce::Rectangle<int> area, int ventsFrom, int ventsTo)
{
    const auto a = area.toFloat();
    g.setGradientFill (juce::ColourGradient (colours::cheek.brighter (0.08f), a.getX(), 0.0f, colours::cheek, a.getRight(), 0.0f, false));
    g.fillRect (a);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (a.withWidth (1.0f));
    g.fillRect (a.withX (a.getRight() - 1.0f).withWidth (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (a.withX (a.getX() + 1.0f).withWidth (1.0f));

    const auto ventWidth = juce::jmin (30.0f, a.getWidth() - 24.0f);
    // Only whole vents are drawn, and the bounds are in the coordinates of `g`, not relative to
    // `area`. From 100 to 120 there are vents at 100 and 109; one at 118 would end at 121 and is
    // left out.
    for (int y = ventsFrom; y + 3 <= ventsTo; y += 9)
    {
        const juce::Rectangle<float> vent (a.getCentreX() - ventWidth / 2.0f, static_cast<float> (y), ventWidth, 3.0f);
        g.setColour (juce::Colour (0xff050607));
        g.fillRoundedRectangle (vent, 1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (vent.withY (vent.getBottom()).withHeight (1.0f).reduced (1.5f, 0.0f));
    }
}

// Measures letter by letter, exactly as drawTracked advances, so kerning plays no part in either.
int trackedWidth (const juce::Font& font, const juce::String& text, int tracking)
{
    int width = 0;
    for (auto c : text)
        width += font.getStringWidth (juce::String::charToString (c)) + tracking;
    // Every advance carries one font pixel of spacing; the last one is not part of the text.
    const auto pixel = juce::roundToInt (font.getHeight() / 8.0f);
    // Two letters with advances of 6 and tracking 1 add up to 14; taking off the last tracking and
    // the last font pixel leaves 12 at multiple 1. For empty text the difference is negative and
    // the result is 0.
    return juce::jmax (0, width - tracking - pixel);
}

void drawTracked (juce::Graphics& g, const juce::Font& font, const juce::String& text, int x, int y, int tracking)
{
    g.setFont (font);
    // `y` is the top of the text, while drawSingleLineText wants the baseline. Rounding the ascent
    // and stepping x in integers keeps every glyph on whole pixels.
    const auto baseline = y + juce::roundToInt (font.getAscent());
    for (auto c : text)
    {
        const auto glyph = juce::String::charToString (c);
        g.drawSingleLineText (glyph, x, baseline);
        x += font.getStringWidth (glyph) + tracking;
    }
}

void drawCaption (juce::Graphics& g, const juce::Font& font, const juce::String& text, float centreX, int y, juce::Colour colour,
                  int tracking)
{
    // The left edge is rounded down to a whole pixel: centre 100 and width 13 give 93.5, so the
    // text starts at 93. Both passes use the same x, which leaves the dark copy exactly one pixel
    // below the ink.
    const auto width = trackedWidth (font, text, tracking);
    g.setColour (juce::Colours::black.withAlpha (0.55f));  // engraved: a dark line under the ink
    drawTracked (g, font, text, static_cast<int> (std::floor (centreX - static_cast<float> (width) / 2.0f)), y + 1, tracking);
    g.setColour (colour);
    drawTracked (g, font, text, static_cast<int> (std::floor (centreX - static_cast<float> (width) / 2.0f)), y, tracking);
}

void drawHeader (juce::Graphics& g, const juce::Font& font, const juce::String& text, int x, int y, int ruleEnd)
{
    constexpr int tracking = 2;
    g.setColour (colours::accent);
    g.fillRect (x, y + 2, 2, 3);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    drawTracked (g, font, text, x + 6, y + 1, tracking);
    g.setColour (colours::header);
    drawTracked (g, font, text, x + 6, y, tracking);

    // Six pixels for the accent mark, the text, then a gap of six: with x = 20 and a text width of
    // 50 the rule starts at 82. If `ruleEnd` is not beyond that, the title stands without a rule.
    const auto ruleStart = x + 6 + trackedWidth (font, text, tracking) + 6;
    if (ruleEnd > ruleStart)
    {
        g.setColour (colours::rule);
        g.fillRect (ruleStart, y + 3, ruleEnd - ruleStart, 1);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRect (ruleStart, y + 4, ruleEnd - ruleStart, 1);
    }
}

void drawKnobWell (juce::Graphics& g, juce::Rectangle<int> knob)
{
    const auto c = knob.toFloat().getCentre();
    // The width alone sets the radius, so the well fits a square knob area.
    const auto r = static_cast<float> (knob.getWidth()) / 2.0f;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 3.5f), 2.0f * (r + 3.5f)).withCentre (c));
    const auto wellArea = juce::Rectangle<float> (2.0f * (r + 1.5f), 2.0f * (r + 1.5f)).withCentre (c);
    g.setColour (colours::well);
    g.fillEllipse (wellArea);
    // Recessed: the lower rim catches the light.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, c.x, wellArea.getY(), colours::wellRim, c.x,
                                             wellArea.getBottom(), false));
    g.drawEllipse (wellArea, 1.0f);

    constexpr int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        // Eleven dots stand 28.5 degrees apart over the same sweep as the knob frames in
        // ControlImages.cpp, so dot 5 sits at the top, where the pointer is at half value. `end`
        // also marks that middle dot.
        const auto angle = juce::degreesToRadians (-142.5f + 285.0f * static_cast<float> (i) / static_cast<float> (ticks - 1));
        const auto end = i == 0 || i == ticks - 1 || i == ticks / 2;
        const auto radius = r + 5.0f;
        const auto p = c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
        g.setColour (end ? colours::caption : colours::captionDim);
        const auto d = end ? 2.2f : 1.6f;
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (p));
    }
}

void drawButtonWell (juce::Graphics& g, juce::Rectangle<int> button, float corner)
{
    const auto area = button.toFloat().expanded (2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (area.expanded (1.0f), corner + 1.0f);
    g.setColour (colours::well);
    g.fillRoundedRectangle (area, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, area.getY(), colours::wellRim, 0.0f,
                                             area.getBottom(), false));
    // Drawn half a pixel inside `area`, so the one-pixel stroke does not spill over the well's
    // edge.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void drawDisplayWell (juce::Graphics& g, juce::Rectangle<int> display)
{
    const auto area = display.toFloat().expanded (4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (area.expanded (1.5f), 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0c0e), 0.0f, area.getY(), juce::Colour (0xff15171a), 0.0f,
                                             area.getBottom(), false));
    g.fillRoundedRectangle (area, 5.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, area.getY(), colours::wellRim, 0.0f,
                                             area.getBottom(), false));
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colours::black);
    // Comes last and without rounding, so the display's own rectangle is plain black up to its
    // corners.
    g.fillRect (display);
}

void drawVerticalFaderWell (juce::Graphics& g, juce::Rectangle<int> fader, const juce::String& componentID, int ticks)
{
    // The track area as the framework lays it out: inset by the thumb radius at both ends.
    const auto radius = fader.getWidth() / 2;
    const auto trackY = static_cast<float> (fader.getY() + radius);
    const auto trackHeight = static_cast<float> (fader.getHeight() - 2 * radius);
    // The thumb may be held to less than the full track, depending on the component, so slot and
    // ticks follow the range returned here. A fader 25 wide and 200 high at y = 100 has radius 12
    // and passes in a track from 112 with height 176.
    const auto travel = CustomLookAndFeel::verticalThumbTravel (componentID, trackY, trackHeight, static_cast<float> (fader.getWidth()));

    const auto cx = fader.toFloat().getCentreX();
    const juce::Rectangle<float> slotArea (cx - 2.5f, travel.getStart() - 4.0f, 5.0f, travel.getLength() + 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (slotArea.expanded (1.0f), 3.0f);
    g.setColour (colours::slot);
    g.fillRoundedRectangle (slotArea, 2.5f);
    g.setColour (colours::wellRim.withAlpha (0.8f));
    g.fillRect (slotArea.withTop (slotArea.getBottom()).withHeight (1.0f).reduced (1.5f, 0.0f));

    for (int i = 0; i < ticks; ++i)
    {
        // Ticks span the travel from end to end, which takes at least two of them. Rounding to a
        // whole pixel keeps the one-pixel marks sharp.
        const auto y = std::round (travel.getStart() + travel.getLength() * static_cast<float> (i) / static_cast<float> (ticks - 1));
        const auto major = i == 0 || i == ticks - 1 || i == ticks / 2;
        g.setColour (major ? colours::captionDim : colours::rule);
        const auto length = major ? 4.0f : 2.5f;
        g.fillRect (static_cast<float> (fader.getX()) - length - 1.0f, y, length, 1.0f);
    }
}

// Uses the full track, without asking the look-and-feel for limits: a fader 200 wide and 24 high
// at x = 100 gets ticks from 112 to 288 and a slot four pixels longer at each end. The ticks stand
// above the fader and grow upwards.
void drawHorizontalFaderWell (juce::Graphics& g, juce::Rectangle<int> fader, int ticks)
{
    const auto radius = fader.getHeight() / 2;
    const auto trackX = static_cast<float> (fader.getX() + radius);
    const auto trackWidth = static_cast<float> (fader.getWidth() - 2 * radius);

    const auto cy = fader.toFloat().getCentreY();
    const juce::Rectangle<float> slotArea (trackX - 4.0f, cy - 2.5f, trackWidth + 8.0f, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (slotArea.expanded (1.0f), 3.0f);
    g.setColour (colours::slot);
    g.fillRoundedRectangle (slotArea, 2.5f);
    g.setColour (colours::wellRim.withAlpha (0.8f));
    g.fillRect (slotArea.withTop (slotArea.getBottom()).withHeight (1.0f).reduced (1.5f, 0.0f));

    for (int i = 0; i < ticks; ++i)
    {
        const auto x = std::round (trackX + trackWidth * static_cast<float> (i) / static_cast<float> (ticks - 1));
        const auto major = i == 0 || i == ticks - 1 || i == ticks / 2;
        g.setColour (major ? colours::captionDim : colours::rule);
        const auto length = major ? 4.0f : 2.5f;
        g.fillRect (x, static_cast<float> (fader.getY()) - length - 1.0f, 1.0f, length);
    }
}

void writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the delete the new image
    // would be appended to the old one. A failed open or write ends the whole program with status
    // 1, so callers get no result to check.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
}
}  // namespace skin
