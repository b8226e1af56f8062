/*
 * Paints the editor's fixed artwork with JUCE graphics: the normal and the expanded window
 * background, a glass overlay and the LFO/ARP panel. The three backgrounds are built from back to
 * front, with the body first, then cheeks or plates, wells and captions, and the outer frame last.
 * Wells take their places from the layout headers, while plates, headers and the title stand at
 * fixed design pixels, so a moved control may need its plate or header moved by hand. The helpers
 * keep no state beyond the graphics context passed in.
 */
#include "SkinImages.h"

#include "SkinPainter.h"
#include "editor/CustomLookAndFeel.h"
#include "editor/EditorLayout.h"

namespace skin
{
namespace layout = pallastra::layout;
namespace panels = pallastra::layout::panels;

namespace
{
    juce::Rectangle<int> rect (layout::DesignRect r) { return layout::toRectangle (r); }
    float centreX (layout::DesignRect r) { return static_cast<float> (r.x) + static_cast<float> (r.width) / 2.0f; }

    // The design areas the expanded skin leaves to the normal one.
    constexpr int expandedRightFrom = 1040;
    // Together the two limits give expandedBackground a hole of x 0 to 1039 and y 0 to 584. The
    // plates of the expanded window start outside it, at x 1086 or at y 598, so they are not cut.
    constexpr int expandedBottomFrom = 585;
    constexpr int leftCheekWidth = 92;
    constexpr int rightCheekWidth = 58;
    // The cheeks carry one band of vents at the same height in every window size.
    constexpr int ventsFrom = 232;
    constexpr int ventsTo = 412;

    // The black edge and the faint light line one pixel inside it go over the cheeks and the body,
    // so this has to be the last call on an image.
    void drawOuterFrame (juce::Graphics& g, int width, int height)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (0, 0, width, height, 1);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.drawRect (1, 1, width - 2, height - 2, 1);
    }

    // The cheek and the button column move with the width of the window, so the caller gives their
    // x; the y and size of the buttons still come from the layout.
    void drawRightColumn (juce::Graphics& g, int cheekX, int columnX, int height)
    {
        drawCheek (g, { cheekX, 0, rightCheekWidth, height }, ventsFrom, ventsTo);
        for (auto r : { layout::helpButton, layout::midiLearnButton, layout::voicesButton })
            drawButtonWell (g, { columnX, r.y, r.width, r.height }, 4.0f);
    }

    void drawKnob (juce::Graphics& g, const juce::Font& font, layout::DesignRect knob, const juce::String& line1,
                   const juce::String& line2 = {})
    {
        drawKnobWell (g, rect (knob));
        const auto y = knob.y + knob.height + 6;
        drawCaption (g, font, line1, centreX (knob), y);
        if (line2.isNotEmpty())
            drawCaption (g, font, line2, centreX (knob), y + 10);
    }

    void drawButton (juce::Graphics& g, const juce::Font& font, layout::DesignRect button, const juce::String& caption)
    {
        drawButtonWell (g, rect (button));
        drawCaption (g, font, caption, centreX (button), button.y + button.height + 5);
    }

    // The layers close in on the canvas: the bezel reaches 13 pixels beyond it, the rim 4 and the
    // recess 3, and the canvas itself is filled after them.
    void drawScreen (juce::Graphics& g, const juce::Font& font)
    {
        const auto canvas = rect (layout::canvas).toFloat();
        const auto bezel = canvas.expanded (13.0f);

        juce::Path bezelPath;
        bezelPath.addRoundedRectangle (bezel, 10.0f);
        // The shadow comes before the bezel's fill, which hides the part of it that falls inside.
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 14, { 0, 4 }).drawForPath (g, bezelPath);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181a1e), 0.0f, bezel.getY(), juce::Colour (0xff111215), 0.0f,
                                                 bezel.getBottom(), false));
        g.fillPath (bezelPath);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // This light line lies half a pixel lower than the black one drawn over it next, so just a
        // thin glint of it stays visible.
        g.strokePath (bezelPath, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 0.5f));
        g.setColour (juce::Colours::black);
        g.strokePath (bezelPath, juce::PathStrokeType (1.0f));

        // The recess the screen sits in, then the screen: dark glass with a faint grid of
        // eight-frame columns and four-partial rows.
        g.setColour (juce::Colour (0xff020303));
        g.fillRoundedRectangle (canvas.expanded (3.0f), 4.0f);
        g.setColour (colours::wellRim.withAlpha (0.6f));
        // A one-pixel stroke centred 3.5 pixels out covers 3 to 4, right around the recess that
        // ends at 3.
        g.drawRoundedRectangle (canvas.expanded (3.5f), 4.5f, 1.0f);
        g.setColour (colours::screen);
        g.fillRect (canvas);

        g.setColour (juce::Colour (0xff0a161b));
        // Lines are placed as fractions of the canvas, frame 64 of 128 at half its width. The loop
        // leaves out 0 and 128, which are the edges.
        for (int frame = 8; frame < 128; frame += 8)
            g.fillRect (canvas.getX() + canvas.getWidth() * static_cast<float> (frame) / 128.0f, canvas.getY(), 1.0f, canvas.getHeight());
        // Partials count upwards from the bottom edge, so the line for partial 8 of 32 lies a
        // quarter of the height above it.
        for (int partial = 4; partial < 32; partial += 4)
            g.fillRect (canvas.getX(), canvas.getBottom() - canvas.getHeight() * static_cast<float> (partial) / 32.0f, canvas.getWidth(), 1.0f);

        // Axis notes on the lower bezel.
        const auto y = static_cast<int> (canvas.getBottom()) + 4;
        g.setColour (colours::captionDim);
        drawTracked (g, font, "TIME", static_cast<int> (canvas.getX()), y, 1);
        // The arrow starts 5 pixels after the measured word. Its head spans y + 1 to y + 6 with
        // the tip at y + 3.5, the middle of the one-pixel shaft at y + 3.
        const auto arrowX = static_cast<float> (canvas.getX()) + static_cast<float> (trackedWidth (font, "TIME", 1)) + 5.0f;
        g.fillRect (arrowX, static_cast<float> (y) + 3.0f, 12.0f, 1.0f);
        juce::Path head;
        head.addTriangle (arrowX + 12.0f, static_cast<float> (y) + 1.0f, arrowX + 15.0f, static_cast<float> (y) + 3.5f, arrowX + 12.0f,
                          static_cast<float> (y) + 6.0f);
        g.fillPath (head);
        const juce::String right = "32 PARTIALS  128 FRAMES";
        drawTracked (g, font, right, static_cast<int> (canvas.getRight()) - trackedWidth (font, right, 1), y, 1);
    }

    void drawTitle (juce::Graphics& g, const juce::Typeface::Ptr& typeface)
    {
        const auto big = pixelFont (typeface, 2);
        const auto small = pixelFont (typeface, 1);
        // The dark copy one pixel lower goes first and serves as a drop shadow under the title.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        drawTracked (g, big, "PALLASTRA", 110, 27, 4);
        g.setColour (colours::header);
        drawTracked (g, big, "PALLASTRA", 110, 26, 4);
        g.setColour (colours::accent);
        g.fillRect (110, 50, 14, 2);
        g.setColour (colours::captionDim);
        drawTracked (g, small, "SPECTRAL PAINT SYNTHESIZER", 130, 48, 2);

        const juce::String maker = "BRINDLEWICK";
        // The text ends at x 1026, the right edge of the right panel's plate (846 + 180). The
        // tracking of 3 has to be the same in the measuring and the drawing call.
        drawTracked (g, small, maker, 1026 - trackedWidth (small, maker, 3), 48, 3);
    }

    void drawLeftPanel (juce::Graphics& g, const juce::Font& font)
    {
        drawPlate (g, { 104.0f, 92.0f, 174.0f, 472.0f });

        drawHeader (g, font, "TONE", 122, 106, 258);
        drawKnob (g, font, layout::partialDecayKnob, "PARTIAL", "DECAY");
        drawKnob (g, font, layout::stereoSpreadKnob, "STEREO", "SPREAD");
        drawKnob (g, font, layout::analognessKnob, "ANALOG");
        drawKnob (g, font, layout::noiseKnob, "NOISE");

        drawHeader (g, font, "AMP ENVELOPE", 122, 279, 258);
        const std::array<std::pair<layout::DesignRect, const char*>, 4> envelope { { { layout::attackSlider, "A" },
                                                                                    { layout::decaySlider, "D" },
                                                                                    { layout::sustainSlider, "S" },
                                                                                    { layout::releaseSlider, "R" } } };
        for (const auto& [fader, caption] : envelope)
        {
            drawVerticalFaderWell (g, rect (fader), "adsr_slider");
            // These captions are placed 6 pixels above the lower end of the fader's rectangle,
            // while those of the filter, effects and mixer faders go 4 pixels below it.
            drawCaption (g, font, caption, centreX (fader), fader.y + fader.height - 6);
        }

        drawHeader (g, font, "PARTIAL WEIGHT", 122, 412, 258);
        const auto weight = layout::partialWeightSlider;
        drawHorizontalFaderWell (g, rect (weight));
        drawCaption (g, font, "DARK", static_cast<float> (weight.x + 16), weight.y + weight.height + 3, colours::captionDim);
        drawCaption (g, font, "BRIGHT", static_cast<float> (weight.x + weight.width - 20), weight.y + weight.height + 3, colours::captionDim);

        drawHeader (g, font, "PRESET", 122, 492, 258);
        const auto display = rect (layout::presetDisplay);
        drawDisplayWell (g, display);
        // The display opens the preset menu: a small drop-down mark beside it.
        juce::Path mark;
        // The mark starts 12 pixels right of the display and points down, from 2 pixels above the
        // display's centre to 3 below.
        const auto mx = static_cast<float> (display.getRight()) + 12.0f;
        const auto my = static_cast<float> (display.getCentreY()) - 2.0f;
        mark.addTriangle (mx, my, mx + 9.0f, my, mx + 4.5f, my + 5.0f);
        g.setColour (colours::caption);
        g.fillPath (mark);
    }

    void drawRightPanel (juce::Graphics& g, const juce::Font& font)
    {
        drawPlate (g, { 846.0f, 92.0f, 180.0f, 472.0f });

        drawHeader (g, font, "BRUSH", 864, 106, 1008);
        drawKnob (g, font, layout::brushSizeKnob, "SIZE");
        drawKnob (g, font, layout::brushIntensityKnob, "AMOUNT");
        drawButton (g, font, layout::clearButton, "CLEAR");
        drawButton (g, font, layout::undoButton, "UNDO");

        drawKnob (g, font, layout::glissandoKnob, "GLIDE");
        drawButton (g, font, layout::monoToggle, "MONO");

        drawHeader (g, font, "HARMONICS", 864, 331, 1008);
        const std::array<const char*, 4> modes { "ALL", "EVEN", "ODD", "INHARM" };
        // Buttons and captions are paired by index, so this order has to match the buttons in the
        // layout.
        for (size_t i = 0; i < modes.size(); ++i)
        {
            const auto b = layout::harmonicModeButtons[i];
            drawButtonWell (g, rect (b), 4.0f);
            drawCaption (g, font, modes[i], centreX (b), b.y + b.height + 6);
        }

        drawHeader (g, font, "GENERATE", 864, 393, 1008);
        drawButton (g, font, layout::generatePatternButton, "PATTERN");
        drawButton (g, font, layout::generatePartialsButton, "PARTIALS");

        drawButton (g, font, layout::resetGainsButton, "RESET");
        drawButton (g, font, layout::lfoWindowToggle, "LFO/ARP");
        drawButton (g, font, layout::expandToggle, "EXPAND");

        const auto master = layout::masterGainSlider;
        drawHorizontalFaderWell (g, rect (master));
        drawCaption (g, font, "MASTER", centreX (master), master.y + master.height + 4);
    }

    void drawScreenControls (juce::Graphics& g, const juce::Font& font)
    {
        const auto speed = layout::animSpeedSlider;
        drawHorizontalFaderWell (g, rect (speed), 21);
        const auto y = speed.y + speed.height + 4;
        drawCaption (g, font, "ANIMATION SPEED", centreX (speed), y);
        drawCaption (g, font, "SLOW", static_cast<float> (speed.x + 24), y, colours::captionDim);
        drawCaption (g, font, "FAST", static_cast<float> (speed.x + speed.width - 24), y, colours::captionDim);
    }

    void drawFilterPanel (juce::Graphics& g, const juce::Font& font)
    {
        const auto panel = layout::filterEditor;
        drawPlate (g, { 1086.0f, 86.0f, 181.0f, 318.0f });
        drawHeader (g, font, "FILTER", 1104, 96, 1249);

        const std::array<std::array<const char*, 4>, 2> captions { { { "CUTOFF", "RESO", "ENV", "VEL" }, { "A", "D", "S", "R" } } };
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
            {
                // The fader rectangles are relative to the filter editor's own corner. The factor
                // 1.0 asks for design size, and the shift by the panel's x and y brings them into
                // window pixels.
                const auto fader = panels::filterFader (row, column, 1.0f).translated (panel.x, panel.y);
                drawVerticalFaderWell (g, fader, {});
                drawCaption (g, font, captions[static_cast<size_t> (row)][static_cast<size_t> (column)],
                             fader.toFloat().getCentreX(), fader.getBottom() + 4);
            }
        drawHeader (g, font, "ENVELOPE", 1104, 215, 1249);

        const auto type = panels::filterClickArea (1.0f).translated (panel.x, panel.y);
        drawDisplayWell (g, type);
        drawCaption (g, font, "TYPE", type.toFloat().getCentreX(), type.getY() - 15);
    }

    void drawEffectsPanel (juce::Graphics& g, const juce::Font& font)
    {
        const auto panel = layout::effectsEditor;
        drawPlate (g, { 1086.0f, 452.0f, 181.0f, 293.0f });
        drawHeader (g, font, "DELAY", 1104, 461, 1249);
        drawHeader (g, font, "REVERB", 1104, 603, 1249);

        // The first row belongs to the delay and the second to the reverb, in the row and column
        // order of effectsFader; TIME stands in both.
        const std::array<std::array<const char*, 3>, 2> captions { { { "TIME", "FDBK", "MIX" }, { "SIZE", "TIME", "MIX" } } };
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const auto fader = panels::effectsFader (row, column, 1.0f).translated (panel.x, panel.y);
                drawVerticalFaderWell (g, fader, {});
                drawCaption (g, font, captions[static_cast<size_t> (row)][static_cast<size_t> (column)],
                             fader.toFloat().getCentreX(), fader.getBottom() + 4);
            }
    }

    void drawPartialMixer (juce::Graphics& g, const juce::Font& font)
    {
        const auto panel = layout::partialEditor;
        drawPlate (g, { 101.0f, 598.0f, 978.0f, 166.0f });
        drawHeader (g, font, "PARTIAL MIXER", 119, 607, 1061);

        // The neutral line: above it a partial gains a floor, below it the painted level shrinks.
        const auto first = panels::partialFader (0, 1.0f).translated (panel.x, panel.y);
        const auto last = panels::partialFader (panels::partialCount - 1, 1.0f).translated (panel.x, panel.y);
        const auto radius = first.getWidth() / 2;
        // The line has to meet the real thumbs, so the travel is asked of CustomLookAndFeel, not
        // guessed from the fader. The radius comes off both ends: a fader 12 wide and 100 high
        // hands over 88 pixels, starting 6 below its top.
        const auto travel = CustomLookAndFeel::verticalThumbTravel ({}, static_cast<float> (first.getY() + radius),
                                                                    static_cast<float> (first.getHeight() - 2 * radius),
                                                                    static_cast<float> (first.getWidth()));
        // Rounded, since a one-pixel line at a fractional height would blur over two rows.
        const auto middle = std::round (travel.getStart() + travel.getLength() / 2.0f);
        g.setColour (colours::accentDim);
        // Dashes of 2 pixels with gaps of 2, starting 6 pixels left of the first fader and ending
        // about 6 right of the last. They are drawn before the wells, which then lie on top where
        // the two cross.
        for (auto x = first.getX() - 6; x < last.getRight() + 6; x += 4)
            g.fillRect (static_cast<float> (x), middle, 2.0f, 1.0f);

        for (int i = 0; i < panels::partialCount; ++i)
        {
            const auto fader = panels::partialFader (i, 1.0f).translated (panel.x, panel.y);
            drawVerticalFaderWell (g, fader, {}, 5);
            // Numbers start at 1 and each fourth is brighter: 1, 5, 9 and so on.
            drawCaption (g, font, juce::String (i + 1), fader.toFloat().getCentreX(), fader.getBottom() + 4,
                         i % 4 == 0 ? colours::caption : colours::captionDim);
        }

        const auto legendX = static_cast<float> (last.getRight()) + 33.0f;
        // Three pixels are taken off to bring the words level with the top, middle and bottom of
        // the thumb travel.
        drawCaption (g, font, "BOOST", legendX, static_cast<int> (travel.getStart()) - 3, colours::captionDim);
        drawCaption (g, font, "0", legendX, static_cast<int> (middle) - 3);
        drawCaption (g, font, "CUT", legendX, static_cast<int> (travel.getEnd()) - 3, colours::captionDim);
    }
}  // namespace

juce::Image background (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, layout::baseWidth, layout::baseHeight, true);
    // The expanded height is passed here too, though the image has the base height, so the body is
    // worked out from the same height in both window images and can match where they meet.
    fillBody (image, layout::expandedHeight);
    juce::Graphics g (image);
    const auto font = pixelFont (typeface);

    drawCheek (g, { 0, 0, leftCheekWidth, layout::baseHeight }, ventsFrom, ventsTo);
    drawRightColumn (g, layout::baseWidth - rightCheekWidth, layout::rightColumnX, layout::baseHeight);

    drawTitle (g, typeface);
    drawLeftPanel (g, font);
    drawScreen (g, font);
    drawScreenControls (g, font);
    drawRightPanel (g, font);
    // The erase switch's well; its caption is text drawn by the window.
    drawButtonWell (g, rect (layout::drawEraseToggle), 4.0f);

    g.setColour (colours::captionDim.withAlpha (0.6f));
    drawTracked (g, font, "BRINDLEWICK INSTRUMENTS", 110, 604, 2);

    drawOuterFrame (g, layout::baseWidth, layout::baseHeight);
    return image;
}

juce::Image expandedBackground (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, layout::expandedWidth, layout::expandedHeight, true);
    fillBody (image, layout::expandedHeight);

    // The normal skin shows through the top-left; everything it has there is left to it.
    const juce::Rectangle<int> normalArea (0, 0, expandedRightFrom, expandedBottomFrom);
    // Both steps are needed: clearing takes away the body just painted there, and the clip below
    // keeps the cheek and the frame from painting into the hole again.
    image.clear (normalArea);

    juce::Graphics g (image);
    g.excludeClipRegion (normalArea);
    const auto font = pixelFont (typeface);

    // Of the left cheek just the part from y 585 down is painted; its vents at 232 to 412 fall in
    // the hole, where the normal image has its own.
    drawCheek (g, { 0, 0, leftCheekWidth, layout::expandedHeight }, ventsFrom, ventsTo);
    drawRightColumn (g, layout::expandedWidth - rightCheekWidth, layout::rightColumnXExpanded, layout::expandedHeight);

    drawFilterPanel (g, font);
    drawEffectsPanel (g, font);
    drawPartialMixer (g, font);

    g.setColour (colours::captionDim.withAlpha (0.6f));
    // The normal image has this text at y 604, below the hole and so outside the part that shows
    // through; here it is drawn again at y 790.
    drawTracked (g, font, "BRINDLEWICK INSTRUMENTS", 110, 790, 2);

    drawOuterFrame (g, layout::expandedWidth, layout::expandedHeight);
    return image;
}

juce::Image glassOverlay()
{
    juce::Image image (juce::Image::ARGB, layout::baseWidth, layout::baseHeight, true);
    juce::Graphics g (image);

    const auto screen = rect (layout::canvas).toFloat();
    {
        // The clip to the screen ends with this block. The preset display lies outside the screen,
        // so its highlight further down would be cut away if the clip were still in force.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (screen.toNearestInt());

        // The curved glass darkens towards its corners.
        juce::ColourGradient vignette (juce::Colours::transparentBlack, screen.getCentre(), juce::Colours::black.withAlpha (0.42f),
                                       screen.getTopLeft(), true);
        // The gradient's radius runs from the centre to a corner, so the dark stays at 6 percent
        // or less over the inner 60 percent of it and then climbs to 42 percent at the corners.
        vignette.addColour (0.6, juce::Colours::black.withAlpha (0.06f));
        g.setGradientFill (vignette);
        g.fillRect (screen);

        // A broad reflection across the upper left, and a bright lip under the bezel.
        juce::Path sheen;
        sheen.startNewSubPath (screen.getX(), screen.getY());
        sheen.lineTo (screen.getX() + screen.getWidth() * 0.62f, screen.getY());
        // The control point (30 percent across, 28 down) is almost the midpoint of the straight
        // line between the two ends (31 across, 27.5 down), so the edge bends very little.
        sheen.quadraticTo (screen.getX() + screen.getWidth() * 0.30f, screen.getY() + screen.getHeight() * 0.28f, screen.getX(),
                           screen.getY() + screen.getHeight() * 0.55f);
        sheen.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.075f), screen.getX(), screen.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), screen.getX() + screen.getWidth() * 0.35f,
                                                 screen.getY() + screen.getHeight() * 0.35f, false));
        g.fillPath (sheen);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), 0.0f, screen.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, screen.getY() + 6.0f, false));
        // The filled strip is as high as the gradient is long, so the lip fades out without an
        // edge.
        g.fillRect (screen.withHeight (6.0f));
    }

    const auto display = rect (layout::presetDisplay).toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.09f), 0.0f, display.getY(),
                                             juce::Colours::white.withAlpha (0.015f), 0.0f, display.getCentreY(), false));
    // Just the upper half is filled, and the gradient still has 1.5 percent white there, which
    // leaves a faint edge across the middle.
    g.fillRect (display.withHeight (display.getHeight() / 2.0f));
    return image;
}

// The right half repeats the left one 371 pixels further on: plates at 14 and 385, headers at 32
// and 403, rule ends at 340 and 711. The lambdas hold the caption offsets for both halves, so a
// change there reaches both.
juce::Image lfoPanel (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, panels::lfoPanelImageWidth, panels::lfoPanelHeight, true);
    fillBody (image, panels::lfoPanelHeight);
    juce::Graphics g (image);
    const auto font = pixelFont (typeface);
    const auto big = pixelFont (typeface, 2);

    const auto bigHeader = [&] (const juce::String& text, int x, int ruleEnd) {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        drawTracked (g, big, text, x, 33, 4);
        g.setColour (colours::header);
        drawTracked (g, big, text, x, 32, 4);
        g.setColour (colours::accent);
        g.fillRect (x, 56, 12, 2);
        g.setColour (colours::rule);
        // The rule fills what the title leaves: a title 60 pixels wide at x 32 starts it at 102,
        // and it runs 238 pixels to 340. The title has to be short enough to leave a positive
        // width.
        g.fillRect (x + trackedWidth (big, text, 4) + 10, 40, ruleEnd - (x + trackedWidth (big, text, 4) + 10), 1);
    };
    const auto knob = [&] (layout::DesignRect r, const char* caption) {
        drawKnobWell (g, rect (r));
        drawCaption (g, font, caption, centreX (r), r.y + r.height + 10);
    };
    const auto toggle = [&] (layout::DesignRect r, const char* caption) {
        drawButtonWell (g, rect (r), 4.0f);
        drawCaption (g, font, caption, centreX (r), r.y + r.height + 6);
    };
    const auto display = [&] (layout::DesignRect r, const char* caption) {
        drawDisplayWell (g, rect (r));
        drawCaption (g, font, caption, centreX (r), r.y - 15);
    };
    // Both arrays have four entries by type, and caption i belongs to slider i, so the captions in
    // the calls below follow the order of the sliders in the layout.
    const auto faders = [&] (const std::array<layout::DesignRect, 4>& rects, const std::array<const char*, 4>& captions) {
        for (size_t i = 0; i < rects.size(); ++i)
        {
            drawVerticalFaderWell (g, rect (rects[i]), {});
            drawCaption (g, font, captions[i], centreX (rects[i]), rects[i].y + rects[i].height + 5);
        }
    };

    drawPlate (g, { 14.0f, 14.0f, 344.0f, 483.0f });
    bigHeader ("LFO", 32, 340);
    knob (panels::lfoSpeedKnob, "RATE");
    toggle (panels::lfoSyncButton, "SYNC");
    display (panels::lfoWaveDisplay, "WAVE");
    drawHeader (g, font, "MODULATION DEPTH", 32, 302, 340);
    faders (panels::lfoAmountSliders, { "SPEED", "FILTER", "PITCH", "LEVELS" });

    drawPlate (g, { 385.0f, 14.0f, 344.0f, 483.0f });
    bigHeader ("ARP", 403, 711);
    toggle (panels::arpOnButton, "ON");
    knob (panels::arpSpeedKnob, "RATE");
    toggle (panels::arpSyncButton, "SYNC");
    display (panels::arpPatternDisplay, "PATTERN");
    drawHeader (g, font, "SEQUENCE", 403, 302, 711);
    faders (panels::arpSliders, { "PATTERN", "OCTAVES", "LENGTH", "SWING" });

    drawOuterFrame (g, panels::lfoPanelImageWidth, panels::lfoPanelHeight);
    return image;
}
}  // namespace skin
