/*
 * Checks how the custom look draws knobs, faders and buttons. The first tests call its static
 * helpers or render loose components with a local instance; the later ones use a real editor,
 * because the MIDI learn target comes from there. Drawing is judged by rendering a component to an
 * image and counting pixels of a colour, with margins instead of exact pictures.
 */
#include "helpers/EditorFixture.h"

#include "editor/CustomLookAndFeel.h"

namespace
{
using pallastra::Param;

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Wide limits on purpose, so that blended edge pixels of an outline still count as cyan.
bool isCyanish (juce::Colour c) { return c.getAlpha() > 0 && c.getBlue() > 180 && c.getGreen() > 180 && c.getRed() < 90; }

TEST (LookAndFeel, LoadsItsSevenImagesAtTheirShippedSizes)
{
    const CustomLookAndFeel laf;
    const std::vector<std::tuple<const juce::Image*, int, int>> images {
        { &laf.knobStripImage, 75, 9600 },     { &laf.verticalThumbImage, 50, 50 }, { &laf.horizontalThumbImage, 50, 50 },
        { &laf.buttonUpImage, 96, 60 },        { &laf.buttonDownImage, 96, 60 },    { &laf.smallButtonUpImage, 46, 46 },
        { &laf.smallButtonDownImage, 46, 46 },
    };
    for (const auto& [image, w, h] : images)
    {
        EXPECT_EQ (image->getWidth(), w);
        EXPECT_EQ (image->getHeight(), h);
    }
}

TEST (LookAndFeel, PicksTheFilmstripFrameFromTheKnobPosition)
{
    EXPECT_EQ (CustomLookAndFeel::knobFrameIndex (128, 0.0f), 0);
    // The middle of 128 frames is 0.5 * 127 = 63.5, which is cut down to 63.
    EXPECT_EQ (CustomLookAndFeel::knobFrameIndex (128, 0.5f), 63);
    EXPECT_EQ (CustomLookAndFeel::knobFrameIndex (128, 1.0f), 127);
}

TEST (LookAndFeel, LimitsTheVerticalThumbTravelByFaderKind)
{
    struct Case
    {
        const char* id;
        float trackHeight, top, bottom;
    };
    // Track from y = 0, thumb 25 wide: centre limits 12.5 + B and trackHeight - 12.5 + C.
    const Case cases[] = {
        { "adsr_slider", 76.0f, 12.5f - 3.0f, 76.0f - 12.5f + 1.0f },
        { "", 86.0f, 12.5f - 6.0f, 86.0f - 12.5f + 8.0f },
        { "", 87.0f, 12.5f - 14.0f, 87.0f - 12.5f + 11.0f },
        { "adsr_slider", 10.0f, 12.5f - 3.0f, 12.5f - 3.0f },  // crossing limits: the top one wins
    };
    for (const auto& c : cases)
    {
        const auto travel = CustomLookAndFeel::verticalThumbTravel (c.id, 0.0f, c.trackHeight, 25.0f);
        EXPECT_FLOAT_EQ (travel.getStart(), c.top) << c.id << " " << c.trackHeight;
        EXPECT_FLOAT_EQ (travel.getEnd(), c.bottom) << c.id << " " << c.trackHeight;
    }
}

TEST (LookAndFeel, TintsPartialFadersAwayFromTheMiddle)
{
    // A value a hair off the middle still counts as the middle and gets no tint.
    EXPECT_TRUE (CustomLookAndFeel::partialTint (5, 0.5005, 0.0, 1.0).isTransparent());
    const auto cut = CustomLookAndFeel::partialTint (5, 0.0, 0.0, 1.0);
    // The alpha is set to full first, so this compares the colour alone; the next line checks the
    // alpha.
    EXPECT_EQ (cut.withAlpha (1.0f), juce::Colours::red);
    EXPECT_EQ (cut.getAlpha(), 38);
    const auto boost = CustomLookAndFeel::partialTint (31, 1.0, 0.0, 1.0);
    EXPECT_EQ (boost.getAlpha(), 38);
    EXPECT_NEAR (boost.getHue(), 0.85f, 0.01f);
}

TEST (LookAndFeel, MidiLearnTextButtonsUseASmallBoldFont)
{
    CustomLookAndFeel laf;
    juce::TextButton voices;
    voices.setComponentID ("midi_learn_button");
    const auto font = laf.getTextButtonFont (voices, 30);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_TRUE (font.isBold());
}

TEST (LookAndFeel, DrawsNoKnobAtAllWithoutTheFilmstrip)
{
    CustomLookAndFeel laf;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // The slider does not own its look, so laf is declared before it and detached again at the end
    // of the test.
    knob.setLookAndFeel (&laf);
    knob.setSize (45, 45);
    // The lamp is switched on so that the second count also proves that no lamp is drawn when the
    // filmstrip is gone.
    knob.getProperties().set ("ledOn", true);
    EXPECT_GT (countPixels (render (knob), [] (juce::Colour c) { return c.getAlpha() > 0; }), 500);

    laf.knobStripImage = {};
    EXPECT_EQ (countPixels (render (knob), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    knob.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MidiGlyphIsWhiteWhenOffAndCyanWhenOn)
{
    CustomLookAndFeel laf;
    juce::ToggleButton learn;
    learn.setComponentID ("midi_learn_button");
    learn.setLookAndFeel (&laf);
    learn.setSize (64, 64);

    const auto whiteish = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; };
    const auto off = render (learn);
    EXPECT_GT (countPixels (off, whiteish), 20);
    // No cyan at all may appear while off; otherwise the count for the on state would not tell the
    // two apart.
    EXPECT_EQ (countPixels (off, [] (juce::Colour c) { return c.getRed() < 60 && c.getGreen() > 230 && c.getBlue() > 230; }), 0);

    learn.setToggleState (true, juce::dontSendNotification);
    const auto on = render (learn);
    EXPECT_GT (countPixels (on, [] (juce::Colour c) { return c.getRed() < 60 && c.getGreen() > 230 && c.getBlue() > 230; }), 20);
    learn.setLookAndFeel (nullptr);
}

using LookAndFeelInEditor = pallastra::test::EditorFixture;

TEST_F (LookAndFeelInEditor, OutlinesOnlyTheControlMidiLearnIsAboutToBind)
{
    const auto cyanIn = [] (juce::Slider& s) { return countPixels (render (s), isCyanish); };
    // The slider's normal drawing may contain some cyan, so later counts are compared with this
    // one and not with zero.
    const auto before = cyanIn (editor->attackSlider);

    // Armed with no target yet: nothing is outlined.
    editor->midiLearnButton.setToggleState (true, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_EQ (cyanIn (editor->attackSlider), before);

    // Starting a drag while learning is armed makes this slider the target, and the decay slider
    // beside it must stay unmarked.
    editor->attackSlider.onDragStart();
    editor->timerCallback();
    EXPECT_GT (cyanIn (editor->attackSlider), before + 20);
    EXPECT_TRUE (CustomLookAndFeel::isMidiLearnTarget (editor->attackSlider));
    EXPECT_FALSE (CustomLookAndFeel::isMidiLearnTarget (editor->decaySlider));

    // Knobs get the round outline.
    editor->partialDecayKnob.onDragStart();
    editor->timerCallback();
    EXPECT_TRUE (CustomLookAndFeel::isMidiLearnTarget (editor->partialDecayKnob));

    // A slider outside any editor never is.
    juce::Slider loose;
    EXPECT_FALSE (CustomLookAndFeel::isMidiLearnTarget (loose));
}

TEST_F (LookAndFeelInEditor, LampsFollowTheLedProperty)
{
    auto& knob = editor->brushIntensityKnob;
    // Renders the knob anew on each call, so the result follows the property as it is set at that
    // moment.
    const auto brightCentre = [&knob] {
        const auto image = render (knob);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getBrightness();
    };
    knob.getProperties().set ("ledOn", false);
    const auto dark = brightCentre();
    knob.getProperties().set ("ledOn", true);
    // Brightness runs from 0 to 1, so a rise of 0.3 is a clearly lit lamp and not a rounding
    // difference.
    EXPECT_GT (brightCentre(), dark + 0.3f);
}
}  // namespace
