/*
 * Turns mouse strokes into changes of the shared grids and composes the screen from the renderer's
 * pictures. A left press takes an undo snapshot, the press and each drag paint under the grid lock
 * and then refresh the voices, and the release updates the processor's state once. Painting works
 * the other way round: it takes the newest finished picture and layers background, glow, picture,
 * grain and play line, or draws nothing while no picture exists. Brush and display settings are
 * read through pointers at the moment of use, with a default for null.
 */
#include "SpectrogramComponent.h"

#include "BrushStroke.h"
#include "CanvasGeometry.h"
#include "engine/PluginProcessor.h"

using pallastra::Param;

namespace
{
constexpr size_t strokePointCapacity = 1000;
const juce::Colour screenColour { 0xff141619 };
const juce::Colour vignetteColour = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99));
const juce::Colour playLineColour = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x40));
}  // namespace

SpectrogramComponent::SpectrogramComponent (HalvornAudioProcessor& p, SpectrogramBuffer& buffer, const std::atomic<int>* frame,
                                            const bool* erase, const float* size, const float* intensity, const std::atomic<float>* gains,
                                            const std::atomic<float>* analog, const float* noise, const int* target,
                                            const std::atomic<float>* noiseScale)
    : noiseDisplayScale (noiseScale),
      analogAmount (analog),
      processor (p),
      spectrogramBuffer (&buffer),
      animationFrame (frame),
      eraseMode (erase),
      drawTarget (target),
      noiseAmount (noise),
      manualPartialGains (gains),
      brushSize (size),
      brushIntensity (intensity)
{
    // The canvas can't promise to cover its area: paint() draws nothing before the first finished
    // picture, and the parent must show through.
    setOpaque (false);
    // Allocated once: clear() between strokes keeps the capacity, so points are added without
    // reallocation up to this number.
    strokePoints.reserve (strokePointCapacity);
}

SpectrogramComponent::~SpectrogramComponent() = default;

//==============================================================================
void SpectrogramComponent::mouseMove (const juce::MouseEvent&) { updateCursor(); }

void SpectrogramComponent::mouseEnter (const juce::MouseEvent&)
{
    // mouseExit sets the normal cursor but leaves the remembered size alone. Without this reset an
    // unchanged size would make updateCursor return early and the ring would not come back.
    lastCursorBrushSize = -1.0f;  // always rebuilt on entry
    updateCursor();
}

void SpectrogramComponent::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void SpectrogramComponent::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the snapshot, so opening the menu adds no undo step. isDrawing stays false,
    // and drags with the right button paint nothing.
    if (e.mods.isRightButtonDown())
    {
        showCanvasMenu (e);
        return;
    }

    // One snapshot per stroke, so an undo takes the whole stroke back.
    processor.pushSpectrogramUndoState();
    isDrawing = true;
    strokePoints.clear();
    // The press is handled as the first drag step, so a click without movement paints too.
    // isDrawing must already be set, or mouseDrag would return before painting.
    mouseDrag (e);
}

void SpectrogramComponent::mouseDrag (const juce::MouseEvent& e)
{
    updateCursor();
    if (! isDrawing)
        return;
    paintStrokePoint (e);
    // Each voice takes the grid lock for its copy, so the lock is released before this.
    processor.updateAllSynthVoicesSpectrogram();
}

void SpectrogramComponent::mouseUp (const juce::MouseEvent&)
{
    isDrawing = false;
    strokePoints.clear();
    processor.updateSpectrogramStateFromBuffer();
}

void SpectrogramComponent::paintStrokePoint (const juce::MouseEvent& e)
{
    pallastra::brush::addStrokePoint (strokePoints, pallastra::canvas::normalisedPosition (e.position, getWidth(), getHeight()));

    // Null pointers fall back to size 1, full intensity, painting instead of erasing, and target
    // 0. The brush is filled in before the lock is taken, which keeps the locked part down to the
    // cell writes.
    pallastra::brush::Brush brush;
    brush.size = brushSize != nullptr ? *brushSize : 1.0f;
    brush.intensity = brushIntensity != nullptr ? *brushIntensity : 1.0f;
    brush.erase = eraseMode != nullptr && *eraseMode;
    brush.target = drawTarget != nullptr ? *drawTarget : 0;

    const std::lock_guard<std::mutex> lock (spectrogramBuffer->gridMutex);
    pallastra::brush::paintNewestSegments (spectrogramBuffer->spectrum, spectrogramBuffer->noiseSpectrum, strokePoints, brush);
}

void SpectrogramComponent::updateCursor()
{
    const auto size = brushSize != nullptr ? *brushSize : 1.0f;
    // Called on every mouse move, so the image is rebuilt only when the size really changed.
    if (std::abs (size - lastCursorBrushSize) < 0.01f)
        return;
    lastCursorBrushSize = size;

    // Brush size 1 gives a 10-pixel ring, size 10 a 50-pixel one.
    const auto d = (static_cast<int> (size) * 40 - 40) / 9;
    // Two pixels of margin on each side keep the 1.5-pixel outline inside the image. The size is
    // cut to a whole number first: 5.7 counts as 5, which gives d = 17, a 27-pixel ring and a
    // 31-pixel image.
    const auto side = d + 14;
    juce::Image ring (juce::Image::ARGB, side, side, true);
    {
        // The inner scope ends the graphics context before the image is handed to the cursor.
        juce::Graphics g (ring);
        const juce::Rectangle<float> bounds (2.0f, 2.0f, static_cast<float> (d + 10), static_cast<float> (d + 10));
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x4c)));
        g.fillEllipse (bounds);
        g.setColour (juce::Colours::white);
        g.drawEllipse (bounds, 1.5f);
    }
    // The hot spot is the ring's centre, so the brush position is the middle of the circle.
    setMouseCursor (juce::MouseCursor (ring, side / 2, side / 2));
}

//==============================================================================
juce::PopupMenu SpectrogramComponent::createCanvasMenu (bool commandKeyDown)
{
    // Items act after the click, possibly after the window closed: they hold a safe pointer.
    juce::Component::SafePointer<SpectrogramComponent> canvas (this);
    const auto& params = processor.params;
    const auto setter = [canvas] (Param param, float value) {
        return [canvas, param, value] {
            if (canvas != nullptr)
                canvas->processor.params.setAndNotify (param, value);
        };
    };
    // Raw values are floats, so they are rounded before the comparison. Ticks show the values at
    // the time the menu is built.
    const auto isCurrent = [&params] (Param param, int value) { return juce::roundToInt (params.raw (param)) == value; };
    // The label's index plus firstValue is the parameter value: with firstValue -3, the fifth
    // octave label (index 4) sets 1, shown as "+1 Octave".
    const auto addChoices = [&] (juce::PopupMenu& menu, Param param, const juce::StringArray& labels, int firstValue) {
        for (int i = 0; i < labels.size(); ++i)
            menu.addItem (labels[i], true, isCurrent (param, firstValue + i), setter (param, static_cast<float> (firstValue + i)));
    };

    juce::PopupMenu menu;

    juce::PopupMenu waveforms;
    addChoices (waveforms, Param::baseWaveform, { "None", "Saw", "Square", "Triangle" }, 0);
    menu.addSubMenu ("Base Waveform", waveforms);

    juce::PopupMenu octaves;
    juce::StringArray octaveLabels;
    for (int shift = -3; shift <= 3; ++shift)
        octaveLabels.add ((shift > 0 ? "+" : "") + juce::String (shift) + " Octave");
    addChoices (octaves, Param::octaveShift, octaveLabels, -3);
    menu.addSubMenu ("Octave Shift", octaves);

    menu.addSeparator();
    menu.addSectionHeader ("Animation Mode");
    addChoices (menu, Param::animMode, { "Continuous", "Mono-Retrigger", "Poly-Retrigger" }, 0);

    if (commandKeyDown)
    {
        menu.addSeparator();
        juce::PopupMenu modes;
        addChoices (modes, Param::performanceMode, { "Normal", "Ondes Mode", "Pedal Steel Mode" }, 0);
        menu.addSubMenu ("Performance Mode", modes);
    }

    menu.addSeparator();
    menu.addSectionHeader ("Loop");
    menu.addItem ("Loop Retrigger", true, params.raw (Param::animLoop) >= 0.5f, [canvas] {
        if (canvas == nullptr)
            return;
        const auto& p = canvas->processor.params;
        // The value is read again at the click, so the item flips the current state even if it
        // changed while the menu was open.
        p.setAndNotify (Param::animLoop, p.raw (Param::animLoop) >= 0.5f ? 0.0f : 1.0f);
    });
    return menu;
}

juce::PopupMenu::Options SpectrogramComponent::canvasMenuOptions (juce::Point<int> clickOnScreen)
{
    // The canvas stays the menu's target for its look and scale; only the place is the click's.
    return juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ clickOnScreen.x, clickOnScreen.y, 1, 1 });
}

void SpectrogramComponent::showCanvasMenu (const juce::MouseEvent& click)
{
    createCanvasMenu (click.mods.isCommandDown()).showMenuAsync (canvasMenuOptions (click.getScreenPosition()));
}

//==============================================================================
void SpectrogramComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 1 || h < 1)
        return;

    // Reached only with a real area; a canvas without one keeps its previous images.
    renderImages.resize (w, h);

    // A dark vignette: the corners darken, the middle is left as it is.
    backgroundImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (backgroundImage);
    g.fillAll (screenColour);
    // The radius runs from the centre to the corner. On an 800 by 600 canvas it is 500 pixels:
    // clear up to 200 (the 0.4 stop below), then darkening to 60 % black in the corners.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, static_cast<float> (w / 2), static_cast<float> (h / 2),
                                   vignetteColour, 0.0f, 0.0f, true);
    vignette.addColour (0.4, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}

void SpectrogramComponent::paint (juce::Graphics& g)
{
    // Kept in a local until paint() ends: front is a reference into the view, and the view's
    // lifetime is what keeps the renderer off this image.
    const auto view = renderImages.viewFront();
    const auto& front = view.image();
    if (! front.isValid())
        return;

    drawGlow (g, front);
    drawGrain (g);
    drawPlayLine (g);
}

void SpectrogramComponent::drawGlow (juce::Graphics& g, const juce::Image& front)
{
    // A cheap blur: down to an eighth of each side and back up.
    const auto w = front.getWidth();
    const auto h = front.getHeight();
    // Compared with the picture's size, so the scratch images are only allocated again when that
    // size changes.
    if (glowImage.getBounds() != front.getBounds())
    {
        glowImage = juce::Image (juce::Image::ARGB, w, h, true);
        smallGlowImage = juce::Image (juce::Image::ARGB, w / 8, h / 8, true);
    }
    // Both images are transparent and get drawn over, so the previous paint's glow would remain
    // visible without clearing.
    glowImage.clear (glowImage.getBounds());
    smallGlowImage.clear (smallGlowImage.getBounds());
    {
        juce::Graphics small (smallGlowImage);
        small.drawImage (front, 0, 0, smallGlowImage.getWidth(), smallGlowImage.getHeight(), 0, 0, w, h);
    }
    {
        juce::Graphics large (glowImage);
        large.drawImage (smallGlowImage, 0, 0, w, h, 0, 0, smallGlowImage.getWidth(), smallGlowImage.getHeight());
    }

    // The background comes first because it fills the whole area. The glow lies over it at half
    // strength, and opacity returns to 1 so that the sharp picture on top isn't dimmed.
    g.setOpacity (1.0f);
    g.drawImageAt (backgroundImage, 0, 0);
    g.setOpacity (0.5f);
    g.drawImageAt (glowImage, 0, 0);
    g.setOpacity (1.0f);
    g.drawImageAt (front, 0, 0);
}

void SpectrogramComponent::drawGrain (juce::Graphics& g)
{
    const auto amount = noiseAmount != nullptr ? *noiseAmount : 0.0f;
    // From 250 grains at amount 0 to 2250 at amount 1, so some grain remains even without noise.
    const auto count = static_cast<int> (2000.0f * amount) + 250;
    const auto w = getWidth();
    const auto h = getHeight();
    // nextInt needs a range above 0, so an empty canvas must leave here.
    if (w < 1 || h < 1)
        return;

    constexpr auto justBelowOne = 1.0f - std::numeric_limits<float>::epsilon();
    // The upper limit of a grain's opacity: 0.25 at amount 0, 0.65 at amount 1. Each grain draws
    // its own share of it, and places and strengths are drawn anew on every paint, which makes the
    // grain flicker.
    const auto strength = 0.4f * amount + 0.25f;
    for (int i = 0; i < count; ++i)
    {
        const auto alpha = std::min (grainRandom.nextFloat(), justBelowOne) * strength;
        const auto x = grainRandom.nextInt (w);
        const auto y = grainRandom.nextInt (h);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f)))));
        g.fillRect (x, y, 1, 1);
    }
}

void SpectrogramComponent::drawPlayLine (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Relaxed order is enough: the frame number only places the line, and no other data is read on
    // the strength of it.
    const auto frame = animationFrame != nullptr ? animationFrame->load (std::memory_order_relaxed) : 0;
    const auto x = pallastra::canvas::columnCentreX (static_cast<float> (frame), pallastra::canvas::drawingWidth (getWidth()));

    g.setColour (playLineColour);
    // Only the two end points go through the distortion that the ridges' points also get; the line
    // between them stays straight.
    g.drawLine (juce::Line<float> (pallastra::barrelDistort ({ x, 0.0f }, w, h), pallastra::barrelDistort ({ x, h }, w, h)), 1.0f);
}
