/*
 * Builds the plug-in window, takes it down and paints it. The constructor loads the skin, styles
 * the controls and binds them to parameters, creates the canvas, its renderer and the expanded
 * panels, then sets the size and starts the render thread; the destructor stops that thread first.
 * Painting runs in two passes around the child components: backdrop and logo below them, glass,
 * tint and glowing texts above. Both passes copy from scaledSkin, a cache that updateScaledSkin
 * redraws when the window's size or expanded state has changed. currentScale sizes both that skin
 * and the texts.
 */
#include "PluginEditor.h"

#include "EmbeddedResources.h"
#include "ExpandedPanels.h"
#include "ToolWindow.h"
#include "SpectrogramRenderer.h"
#include "engine/PluginProcessor.h"

using pallastra::Param;

namespace
{
// Knob settings shared by every rotary control of the window.
constexpr float knobStartAngle = 6.0651913f;
// Angles are in radians, clockwise from the top, and the framework wants them below four pi (about
// 12.57). From 6.065 to 11.039 is a sweep of 4.974, or 285 degrees.
constexpr float knobEndAngle = 11.039381f;
// Pixels of vertical mouse travel that take a knob through its whole range.
constexpr int knobDragDistance = 80;

// Gives a knob its look and drag behaviour, but no range: that comes from an attachment or an
// explicit setRange.
void makeKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseDragSensitivity (knobDragDistance);
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);
}

// The linear counterpart of makeKnob; the caller picks the direction, and again no range is set.
void makeFader (juce::Slider& fader, juce::Slider::SliderStyle style)
{
    fader.setSliderStyle (style);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}
}  // namespace

// The order of the steps matters. Sliders are styled before setUpButtons binds most of them, and
// the controls, canvas and panels are created before setUpSizing, because setting the size calls
// resized at once.
HalvornAudioProcessorEditor::HalvornAudioProcessorEditor (HalvornAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    loadSkin();

    setOpaque (false);
    processorRef.addChangeListener (this);

    setUpSliders();
    setUpButtons();

    // The canvas keeps in step with the controls through pointers into this window and the
    // processor, so it must not outlive either. The fields passed here are declared before
    // spectrogramComponent in the class and are therefore destroyed after it.
    spectrogramComponent = std::make_unique<SpectrogramComponent> (
        processorRef, processorRef.spectrogramBuffer, &processorRef.animationFrame, &eraseMode, &brushSize, &brushIntensity,
        processorRef.manualPartialGains.data(), &analogAmount, &noiseAmount, &drawTarget, &noiseDisplayScale);
    spectrogramComponent->setOpaque (false);
    addAndMakeVisible (*spectrogramComponent);
    // Only created here; its thread starts at the end of the constructor.
    spectrogramRenderer = std::make_unique<SpectrogramRenderer> (spectrogramComponent.get());

    masterGainAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "MASTER_GAIN", masterGainSlider);
    // These callbacks copy the knob values into the plain fields whose addresses the canvas was
    // given above.
    brushSizeKnob.onValueChange = [this] { brushSize = static_cast<float> (brushSizeKnob.getValue()); };
    brushIntensityKnob.onValueChange = [this] { brushIntensity = static_cast<float> (brushIntensityKnob.getValue()); };

    // The list names juce::Button as its element type because it mixes text and toggle buttons,
    // from which no common pointer type could be deduced.
    for (auto* button : std::initializer_list<juce::Button*> { &resetGainsButton, &lfoWindowToggle, &expandToggle })
    {
        addAndMakeVisible (*button);
        button->setButtonText ({});
        button->setLookAndFeel (&customLookAndFeel);
    }
    resetGainsButton.onClick = [this] { resetPartialGains(); };
    lfoWindowToggle.onClick = [this] { toggleLfoWindow(); };
    expandToggle.onClick = [this] { toggleExpanded(); };
    savePresetButton.onClick = [this] { savePresetFlow(); };

    // Shows the stored mode without a notification: with one, the button's onClick would run and
    // write the parameter merely because the window was opened.
    const auto harmonicMode = processorRef.params.rawInt (Param::harmonicMode);
    for (size_t i = 0; i < harmonicModeButtons.size(); ++i)
        harmonicModeButtons[i].setToggleState (static_cast<int> (i) == harmonicMode, juce::dontSendNotification);

    // A tick about every 33 ms, roughly 30 per second. Ticks arrive through the message loop, so
    // none runs in the middle of this constructor.
    startTimer (33);

    // The expanded window's panels live as long as the window and show only while expanded.
    partialEditor = std::make_unique<PartialEditorComponent> (processorRef, customLookAndFeel);
    filterEditor = std::make_unique<FilterEditorComponent> (processorRef, customLookAndFeel);
    effectsEditor = std::make_unique<EffectsEditorComponent> (processorRef, customLookAndFeel);
    for (auto* panel : std::initializer_list<juce::Component*> { partialEditor.get(), filterEditor.get(), effectsEditor.get() })
    {
        addAndMakeVisible (*panel);
        panel->setVisible (false);
    }

    // Triggers the first layout, which is why it comes after the last child component has been
    // created.
    setUpSizing();

    // Without the typeface, displayFont stays the framework's default font and the texts are still
    // drawn.
    if (auto typeface = pallastra::resources::typeface ("PressStart2PRegular_ttf"))
        displayFont = juce::Font (typeface);
    // The first layout has already run, before displayFont was loaded, so the caption has to be
    // given the font once more here.
    drawEraseLabel.setFont (displayFont.withHeight (static_cast<float> (pallastra::layout::drawEraseCaptionFontHeight) * currentScale()));

    // The panels were added after the canvas and would otherwise lie above it; true also lets it
    // take the keyboard focus.
    spectrogramComponent->toFront (true);
    // The brush size attachment set the knob before its onValueChange was assigned, so that first
    // value never reached the field and is fetched from the parameter instead.
    brushSize = processorRef.params.raw (Param::brushSize);
    spectrogramRenderer->startThread();
}

// Undoes by hand what the order of member destruction would get wrong: the thread first, then
// listeners and attachments, then the tool window, while the controls and the look-and-feel still
// exist.
HalvornAudioProcessorEditor::~HalvornAudioProcessorEditor()
{
    // First, before anything the renderer reads goes away; it is waited for, never killed.
    if (spectrogramRenderer != nullptr)
        spectrogramRenderer->stop();

    // Attachments must be released here. They are declared before the sliders and buttons, so
    // automatic destruction would take the controls first and leave the attachments to unregister
    // from objects that are gone. A new attachment has to be added to the resets below.
    brushSizeAttachment.reset();

    // The counterpart of the addMouseListener calls in setUpSliders.
    brushIntensityKnob.removeMouseListener (this);
    brushIntensityKnob.setLookAndFeel (nullptr);
    noiseKnob.removeMouseListener (this);

    for (auto* attachment : { &brushIntensityAttachment, &partialWeightAttachment, &stereoSpreadAttachment,
                              &animSpeedAttachment, &attackAttachment, &decayAttachment, &sustainAttachment,
                              &releaseAttachment, &partialDecayAttachment, &analognessAttachment, &masterGainAttachment,
                              &glissandoAttachment })
        attachment->reset();
    monoAttachment.reset();

    // The tool window uses this window's look-and-feel: it goes first.
    if (lfoToolWindow != nullptr)
        lfoToolWindow->closeButtonPressed();

    for (auto* slider : { &attackSlider, &decaySlider, &sustainSlider, &releaseSlider, &partialWeightSlider,
                          &animSpeedSlider, &masterGainSlider })
        slider->setLookAndFeel (nullptr);

    // The processor lives on after the window closes; still registered, this window would be
    // called after its destruction at the next broadcast.
    processorRef.removeChangeListener (this);
}

//==============================================================================
void HalvornAudioProcessorEditor::loadSkin()
{
    namespace res = pallastra::resources;

    // Text that does not parse leaves logoDrawable null, and paint then skips the logo.
    if (auto xml = juce::parseXML (res::text ("bwk_logo_svg")))
        logoDrawable = juce::Drawable::createFromSVG (*xml);

    backgroundImage = res::image ("background_png");
    glassOverlayImage = res::image ("glass_overlay_png");
    expandedBackgroundImage = res::image ("background_expanded_png");

    // Only the glass's reflections need scaling with the window.
    if (glassOverlayImage.isValid())
    {
        // Converted so that each pixel really is a PixelARGB, which the cast of the row pointer
        // below relies on, whatever format the image was loaded in.
        const auto glass = glassOverlayImage.convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData pixels (glass, juce::Image::BitmapData::readOnly);
        // The box starts inside out, so the first covered pixel sets all four edges. If there is
        // none, right stays -1, the test after the loops fails and glassContent stays empty.
        int left = glass.getWidth(), right = -1, top = glass.getHeight(), bottom = -1;
        for (int y = 0; y < glass.getHeight(); ++y)
        {
            const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < glass.getWidth(); ++x)
                if (line[x].getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    // Rows are visited from top to bottom, so the latest covered row is the lowest
                    // so far and needs no comparison.
                    bottom = y;
                }
        }
        // The edges are inclusive, hence the + 1: covered columns 10 to 19 give a width of 19 - 10
        // + 1 = 10.
        if (right >= left && bottom >= top)
            glassContent = { left, top, right - left + 1, bottom - top + 1 };
    }
}

// Called at the start of both paint passes. Usually the second call finds the size and state
// unchanged and returns at once, so the costly resampling happens once per change rather than once
// per repaint. Anything else that should alter the skin must also be made part of this comparison.
void HalvornAudioProcessorEditor::updateScaledSkin()
{
    if (scaledSkin.size == getLocalBounds() && scaledSkin.expanded == isExpanded)
        return;
    // Recorded before drawing, so a skin with missing images is not attempted again on each
    // repaint.
    scaledSkin.size = getLocalBounds();
    scaledSkin.expanded = isExpanded;

    // For a window at 1.5 times its design width, s is 1.5 and normalArea is the base design size
    // times 1.5. When expanded, the window is larger than normalArea, and the rest is left to the
    // expanded skin.
    const auto s = currentScale();  // in both states the normal skin covers its design area times s
    const juce::Rectangle<float> normalArea (0.0f, 0.0f, static_cast<float> (baseDesignBounds.getWidth()) * s,
                                             static_cast<float> (baseDesignBounds.getHeight()) * s);

    // The background: the normal skin, under the expanded one when expanded; at design size
    // the image itself serves.
    if (! isExpanded && backgroundImage.isValid() && backgroundImage.getBounds() == getLocalBounds())
    {
        // Images share their pixels when assigned, so this costs no copy, but drawing into
        // scaledSkin.background would then change the loaded image too.
        scaledSkin.background = backgroundImage;
    }
    else if (getWidth() > 0 && getHeight() > 0)
    {
        // Opaque, over the black the window is filled with: copying it needs no blending.
        scaledSkin.background = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
        juce::Graphics g (scaledSkin.background);
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        if (isExpanded)
        {
            // Order matters: the expanded skin goes on top and lets the normal one show where it
            // is transparent.
            if (backgroundImage.isValid())
                g.drawImage (backgroundImage, normalArea, juce::RectanglePlacement::stretchToFit);
            if (expandedBackgroundImage.isValid())
                g.drawImage (expandedBackgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        else if (backgroundImage.isValid())
        {
            g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
    }

    // The glass is stretched over the normal area in both states; only its covered part is kept.
    scaledSkin.glass = {};
    // The glass was cleared just above, so with no overlay or no covered pixels it stays invalid
    // and paintOverChildren leaves it out.
    if (glassOverlayImage.isValid() && ! glassContent.isEmpty())
    {
        // Maps pixels of the overlay image to window pixels, with separate factors for each axis
        // because the overlay is stretched to fit.
        const auto toWindow = juce::AffineTransform::scale (normalArea.getWidth() / static_cast<float> (glassOverlayImage.getWidth()),
                                                            normalArea.getHeight() / static_cast<float> (glassOverlayImage.getHeight()));
        // Rounded outwards, plus one pixel on each side for what smooth resampling spreads over
        // the edge. Content from 10 to 30 at a scale of 1.25 covers 12.5 to 37.5, is rounded to 12
        // to 38 and becomes 11 to 39.
        const auto area = glassContent.toFloat().transformedBy (toWindow).getSmallestIntegerContainer().expanded (1);
        if (! area.isEmpty())
        {
            scaledSkin.glassOrigin = area.getPosition();
            // Cleared to transparent, since the overlay does not cover all of it.
            scaledSkin.glass = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (scaledSkin.glass);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // Shifts window coordinates so that the area's corner lands at 0, 0 of the small
            // image. The whole overlay can then be drawn at its usual place, and what falls
            // outside is clipped.
            g.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()), static_cast<float> (-area.getY())));
            g.drawImage (glassOverlayImage, normalArea, juce::RectanglePlacement::stretchToFit);
        }
    }
}

// Styles the sliders and knobs, and reports a grabbed control's parameter to the processor for
// MIDI learn. Most attachments follow in setUpButtons, so this has to run before it.
void HalvornAudioProcessorEditor::setUpSliders()
{
    // This knob is given no range below; it takes the one its attachment brings.
    analognessAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "ANALOGNESS", analognessKnob);

    const std::array<std::pair<juce::Slider*, const char*>, 4> envelope { { { &attackSlider, "ATTACK" },
                                                                           { &decaySlider, "DECAY" },
                                                                           { &sustainSlider, "SUSTAIN" },
                                                                           { &releaseSlider, "RELEASE" } } };
    for (auto& [slider, id] : envelope)
    {
        makeFader (*slider, juce::Slider::LinearVertical);
        addAndMakeVisible (*slider);
        slider->setLookAndFeel (&customLookAndFeel);
        slider->setComponentID (CustomLookAndFeel::adsrSliderID);
    }
    // The ID is copied into a String owned by the lambda, under a new name because a structured
    // binding cannot be captured directly before C++20.
    for (auto& [slider, id] : envelope)
        slider->onDragStart = [this, parameterID = juce::String (id)] { processorRef.setLastTouchedParameter (parameterID); };

    const std::array<std::pair<juce::Slider*, const char*>, 3> horizontal { { { &partialWeightSlider, "PARTIAL_WEIGHT" },
                                                                             { &animSpeedSlider, "ANIM_SPEED" },
                                                                             { &masterGainSlider, "MASTER_GAIN" } } };
    for (auto& [slider, id] : horizontal)
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setLookAndFeel (&customLookAndFeel);
        slider->onDragStart = [this, parameterID = juce::String (id)] { processorRef.setLastTouchedParameter (parameterID); };
    }

    // A null ID means that no fixed parameter is reported on a drag. The noise knob has none
    // because its parameter depends on the noise mode; it gets its own handler below.
    const std::array<std::pair<juce::Slider*, const char*>, 6> knobs { { { &partialDecayKnob, "PARTIAL_DECAY" },
                                                                        { &brushSizeKnob, nullptr },
                                                                        { &brushIntensityKnob, "BRUSH_INTENSITY" },
                                                                        { &stereoSpreadKnob, "STEREO_SPREAD" },
                                                                        { &analognessKnob, "ANALOGNESS" },
                                                                        { &noiseKnob, nullptr } } };
    for (auto& [knob, id] : knobs)
    {
        makeKnob (*knob);
        addAndMakeVisible (*knob);
        knob->setLookAndFeel (&customLookAndFeel);
        if (id != nullptr)  // dragging the brush size is no MIDI-learn target
            knob->onDragStart = [this, parameterID = juce::String (id)] { processorRef.setLastTouchedParameter (parameterID); };
    }

    // This knob has no attachment, as it serves two parameters; its range is set by hand, and an
    // interval of 0 makes it continuous.
    noiseKnob.setRange (0.0, 1.0, 0.0);
    noiseKnob.setValue (0.0, juce::dontSendNotification);
    noiseKnob.onValueChange = [this] { noiseKnobChanged(); };
    // The mode is looked up at each grab, not once at construction, so the reported parameter is
    // the one the knob drives at that moment.
    noiseKnob.onDragStart = [this] {
        noiseKnobHeld = true;
        processorRef.setLastTouchedParameter (noiseDrivesSpectrogramNoise() ? "NOISE_SPECTROGRAM" : "NOISE");
    };
    noiseKnob.onDragEnd = [this] { noiseKnobHeld = false; };

    // Sends presses on these two knobs to this window's mouseDown as well as to the knobs
    // themselves; false leaves out their child components.
    brushIntensityKnob.addMouseListener (this, false);
    noiseKnob.addMouseListener (this, false);

    for (auto* slider : { &partialWeightSlider, &masterGainSlider })
    {
        addAndMakeVisible (*slider);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    // Ranges before the attachments exist; the attachments then take the parameters' own.
    brushSizeKnob.setRange (1.0, 10.0, 1.0);
    brushSizeKnob.setValue (1.0, juce::sendNotificationAsync);
    brushIntensityKnob.setRange (0.0, 1.0, 0.01);
    brushIntensityKnob.setValue (1.0, juce::sendNotificationAsync);
    partialWeightSlider.setRange (0.0, 1.0, 0.01);
    partialWeightSlider.setValue (0.15, juce::sendNotificationAsync);
    stereoSpreadKnob.setRange (0.0, 1.0, 0.01);
    stereoSpreadKnob.setValue (1.0, juce::sendNotificationAsync);
}

// Sets up the buttons and labels, and also binds the sliders styled by setUpSliders. Creating an
// attachment moves its control to the parameter's current value.
void HalvornAudioProcessorEditor::setUpButtons()
{
    addAndMakeVisible (savePresetButton);
    savePresetButton.setButtonText ({});

    addAndMakeVisible (helpButton);
    helpButton.setButtonText ("?");
    helpButton.setLookAndFeel (&customLookAndFeel);
    helpButton.onClick = [this] { showHelp(); };

    addAndMakeVisible (midiLearnButton);
    midiLearnButton.setComponentID (CustomLookAndFeel::midiLearnButtonID);
    midiLearnButton.setLookAndFeel (&customLookAndFeel);
    midiLearnButton.setClickingTogglesState (true);
    midiLearnButton.onStateChange = [this] { midiLearnButtonChanged(); };

    addAndMakeVisible (voicesButton);
    voicesButton.setLookAndFeel (&customLookAndFeel);
    voicesButton.setComponentID (CustomLookAndFeel::midiLearnButtonID);
    voicesButton.onClick = [this] { stepVoiceCount(); };

    voicesLabel = std::make_unique<juce::Label> (juce::String(), "VOICES");
    voicesLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*voicesLabel);
    voicesLabel->setFont (juce::Font (8.0f, juce::Font::plain));
    voicesLabel->setColour (juce::Label::textColourId, juce::Colours::grey);

    // Bound in the order their parameters were bound before.
    attackAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "ATTACK", attackSlider);
    decayAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "DECAY", decaySlider);
    sustainAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "SUSTAIN", sustainSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "RELEASE", releaseSlider);
    partialDecayAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "PARTIAL_DECAY", partialDecayKnob);
    brushSizeAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "BRUSH_SIZE", brushSizeKnob);
    brushIntensityAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "BRUSH_INTENSITY", brushIntensityKnob);
    partialWeightAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "PARTIAL_WEIGHT", partialWeightSlider);
    stereoSpreadAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "STEREO_SPREAD", stereoSpreadKnob);

    makeFader (animSpeedSlider, juce::Slider::LinearHorizontal);
    addAndMakeVisible (animSpeedSlider);
    animSpeedAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "ANIM_SPEED", animSpeedSlider);

    drawEraseToggle.setButtonText ({});
    drawEraseToggle.setLookAndFeel (&eraseToggleLook);
    addAndMakeVisible (drawEraseToggle);
    // The canvas reads eraseMode through the pointer it is given in the constructor, so setting
    // the field is enough to switch the brush.
    drawEraseToggle.onClick = [this] { eraseMode = drawEraseToggle.getToggleState(); };
    // The caption is set in the skin's caption colour; resized gives it the pixel font.
    drawEraseLabel.setJustificationType (juce::Justification::centredRight);
    drawEraseLabel.setBorderSize ({});
    drawEraseLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc9c4b8));
    // Clicks pass through the caption to whatever lies beneath it.
    drawEraseLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (drawEraseLabel);

    monoToggle.setButtonText ({});
    addAndMakeVisible (monoToggle);
    monoAttachment = std::make_unique<ButtonAttachment> (processorRef.apvts, "MONO", monoToggle);

    makeKnob (glissandoKnob);
    addAndMakeVisible (glissandoKnob);
    glissandoKnob.setLookAndFeel (&customLookAndFeel);
    glissandoKnob.onDragStart = [this] { processorRef.setLastTouchedParameter ("GLISSANDO"); };
    glissandoAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "GLISSANDO", glissandoKnob);

    for (auto* button : { &generatePartialsButton, &generatePatternButton, &undoButton })
    {
        button->setButtonText ({});
        addAndMakeVisible (*button);
    }
    generatePartialsButton.onClick = [this] { randomisePartialGains(); };
    // The click does no work itself; it raises a flag for the processor to act on. Clicking again
    // while the flag is still up adds no second request. Undo and clear work the same way.
    generatePatternButton.onClick = [this] { processorRef.generatePatternRequested.exchange (true); };
    undoButton.onClick = [this] { processorRef.undoRequested.exchange (true); };

    for (auto* button : std::initializer_list<juce::Button*> { &savePresetButton, &generatePatternButton,
                                                               &generatePartialsButton, &clearButton, &undoButton, &monoToggle })
        button->setLookAndFeel (&customLookAndFeel);

    // A button's index is the parameter value it selects: the third button, index 2, sets
    // HARMONIC_MODE to 2. Reordering the array would change what the buttons mean.
    for (size_t i = 0; i < harmonicModeButtons.size(); ++i)
    {
        auto& button = harmonicModeButtons[i];
        addAndMakeVisible (button);
        button.setLookAndFeel (&customLookAndFeel);
        button.setComponentID (CustomLookAndFeel::smallButtonID);
        button.setRadioGroupId (1);
        button.onClick = [this, mode = static_cast<float> (i)] { setParameter ("HARMONIC_MODE", mode); };
    }

    clearButton.setButtonText ({});
    addAndMakeVisible (clearButton);
    clearButton.onClick = [this] { processorRef.clearRequested.exchange (true); };
}

void HalvornAudioProcessorEditor::setUpSizing()
{
    setResizable (true, true);

    // The allowed sizes run from half to four times the base design size in each direction, with
    // the width and height locked together.
    sizeConstrainer.setRatioOf (baseWidth, baseHeight);
    sizeConstrainer.setSizeLimits (baseWidth / 2, baseHeight / 2, baseWidth * 4, baseHeight * 4);
    // The plug-in wrapper asks the editor's constrainer what sizes the host may give it; the
    // default one has no ratio or limits, and the host's frame would end off the window's size.
    setConstrainer (&sizeConstrainer);

    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, &sizeConstrainer);
    addAndMakeVisible (*resizeCorner);

    // Calls resized straight away, so the constrainer and the corner have to exist by now.
    setSize (baseWidth, baseHeight);
}

//==============================================================================
float HalvornAudioProcessorEditor::currentScale() const
{
    // The width alone decides, since the constrainer keeps the height in proportion. The design
    // width must match the present state: a window as wide as expandedDesignBounds has scale 1
    // when expanded.
    const auto& design = isExpanded ? expandedDesignBounds : baseDesignBounds;
    return static_cast<float> (getWidth()) / static_cast<float> (design.getWidth());
}

void HalvornAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // The normal skin stretched over the window, or, expanded, over its scaled normal area with
    // the expanded skin stretched over everything; an image that did not load is left out.
    updateScaledSkin();
    if (scaledSkin.background.isValid())
        g.drawImageAt (scaledSkin.background, 0, 0);

    if (logoDrawable != nullptr && ! logoBounds.isEmpty())
    {
        // This changes the drawable itself: the first paint turns its black parts grey, and later
        // calls find no black left to replace.
        logoDrawable->replaceColour (juce::Colours::black, juce::Colour (0xFF999690));
        logoDrawable->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::centred, 0.7f);
    }
}

// Runs after the child components have painted, so what is drawn here lies over the canvas and the
// panels. The texts come after the glass and the tint and are therefore not dimmed by them.
void HalvornAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto s = currentScale();

    // The glass over the screen and the preset display, across the normal area only.
    updateScaledSkin();
    if (scaledSkin.glass.isValid())
        g.drawImageAt (scaledSkin.glass, scaledSkin.glassOrigin.x, scaledSkin.glassOrigin.y);

    if (! canvasBounds.isEmpty())
    {
        const auto c = canvasBounds.toFloat();
        // A faint blue tint: an alpha of 0x11 is 17 of 255, about 7 percent.
        g.setColour (juce::Colour (0x1100AAFF));
        g.fillRect (c);

        // A highlight that fades out over the top 20 pixels, whatever the window's scale. The cast
        // selects the withAlpha overload that takes 0 to 255 rather than the one taking a
        // fraction, so 0x40 is about a quarter.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x40)), c.getX(),
                                                 c.getY(), juce::Colours::transparentWhite, c.getX(), c.getY() + 20.0f, false));
        g.fillRect (c.withHeight (20.0f));

        // Keeps the shaded strip inside a very low canvas: at a height of 6 it is 6 pixels high
        // and starts at the canvas's top edge instead of above it.
        const auto m = juce::jmin (c.getHeight(), 10.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, c.getX(), c.getBottom() - 10.0f,
                                                 juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x4C)), c.getX(),
                                                 c.getBottom(), false));
        g.fillRect (c.withTop (c.getBottom() - m));
    }

    drawGlowDisplay (g, presetDisplayBounds, presetDisplayText, s);
    drawBaseWaveformLabel (g, s);

    drawFilterTypeDisplay (g, s);
}

// Draws the filter panel's type display from this window, so that it lies above the panel like the
// other glowing texts.
void HalvornAudioProcessorEditor::drawFilterTypeDisplay (juce::Graphics& g, float scale) const
{
    if (! isExpanded || filterEditor == nullptr)
        return;
    const auto area = filterEditor->getClickArea();
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    // The click area is relative to the panel, while painting here uses window coordinates: an
    // area at 4, 6 in a panel at 100, 50 is drawn at 104, 56.
    drawGlowDisplay (g, area.translated (filterEditor->getX(), filterEditor->getY()), filterEditor->filterTypeBox.getText(),
                     scale);
}

void HalvornAudioProcessorEditor::drawGlowDisplay (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                                   float scale) const
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    // The text grows with the window, but the halo stays a fixed 2 pixels taller: at a scale of
    // 1.5 they are 12 and 14.
    paintGlowText (g, area, text, displayFont, 8.0f * scale, 8.0f * scale + 2.0f);
}

// Static and fed entirely by its arguments, so other windows can use it without an editor. It
// paints over whatever was in the area.
void HalvornAudioProcessorEditor::paintGlowText (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                                 const juce::Font& font, float textHeight, float haloHeight)
{
    auto& random = juce::Random::getSystemRandom();

    g.setColour (juce::Colours::black);
    g.fillRect (area);

    // Scan lines, every other pixel row.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x66)));
    for (auto i = area.getY(); i < area.getBottom(); i += 2)
        g.fillRect (area.getX(), i, area.getWidth(), 1);

    // A wide faint halo, a tight glow of eight shifted copies, then the text itself; the glow
    // flickers from paint to paint.
    g.setColour (juce::Colours::white);
    // Between 10 and 15 percent, drawn anew at each paint; the glow copies below get 15 to 20
    // percent. The flicker therefore needs repaints to be seen.
    g.setOpacity (0.10f + 0.05f * random.nextFloat());
    g.setFont (font.withHeight (haloHeight));
    g.drawText (text, area, juce::Justification::centred, true);

    g.setFont (font.withHeight (textHeight));
    g.setOpacity (0.15f + 0.05f * random.nextFloat());
    // The eight neighbours of a pixel; 0, 0 is left out because the text itself is drawn there
    // last, at full strength.
    static constexpr std::array<std::pair<int, int>, 8> glowOffsets { { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 },
                                                                        { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } } };
    for (const auto& [dx, dy] : glowOffsets)
        g.drawText (text, area.translated (dx, dy), juce::Justification::centred, true);

    g.setOpacity (1.0f);
    g.setColour (juce::Colours::white);
    g.drawText (text, area, juce::Justification::centred, true);
}

// Names the base waveform in the canvas's top right corner; a value of 0 or less draws nothing.
void HalvornAudioProcessorEditor::drawBaseWaveformLabel (juce::Graphics& g, float scale) const
{
    const auto waveform = processorRef.params.rawInt (Param::baseWaveform);
    if (canvasBounds.isEmpty() || waveform <= 0)
        return;

    // The empty first entry lines the names up with the parameter's values, so 1 is SAW. A value
    // past the end gives an empty text instead of reading outside the array.
    static const std::array<const char*, 4> names { "", "SAW", "SQUARE", "TRIANGLE" };
    const juce::String text = waveform < static_cast<int> (names.size()) ? names[static_cast<size_t> (waveform)] : "";

    const auto [x, y, w, h] = std::array<int, 4> { canvasBounds.getX(), canvasBounds.getY(), canvasBounds.getWidth(),
                                                   canvasBounds.getHeight() };
    // At most 80 by 20 pixels, less on a small canvas and never negative.
    const auto tw = juce::jmin (juce::jmax (w - 10, 0), 80);
    const auto th = juce::jmin (juce::jmax (h - 5, 0), 20);
    // Ends 10 pixels short of the right edge: with w = 300, tw is 80 and the box runs from x + 210
    // to x + 290. With w = 50, tw shrinks to 40 and the box starts at x.
    const juce::Rectangle<int> box (x + juce::jmax (w - 10, 0) - tw, y + 5, tw, th);

    g.setFont (displayFont.withHeight (8.0f * scale));
    g.setOpacity (0.15f + 0.05f * juce::Random::getSystemRandom().nextFloat());
    // Nine faint copies, the unshifted one included, make the glow under the final text.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            g.drawText (text, box.translated (dx, dy), juce::Justification::centredRight, true);

    g.setOpacity (1.0f);
    g.setColour (juce::Colours::white);
    g.drawText (text, box, juce::Justification::centredRight, true);
}
