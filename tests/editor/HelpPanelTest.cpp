/*
 * Checks the quick guide panel: its size, text, layout, dismiss button and painting. The tests
 * build the component on the stack with a reference to the fixture's editor and never add it to
 * that editor, so layout and painting can be checked without a window around it. The full wording
 * is compared, so a change to the guide has to be made in expectedGuide and in the length check
 * too.
 */
#include "helpers/EditorFixture.h"

#include "editor/HelpPanel.h"

namespace
{
using HelpPanel = pallastra::test::EditorFixture;

// The guide as users read it, wording and spelling included.
const char* const expectedGuide
    = "QUICK GUIDE\n"
      "---------------------------------\n\n"
      "* Drag & drop audio (.wav, .aif, .flac) or image (.png, .jpg) files onto the screen to generate a new sound.\n\n"
      "* Use the UNDO and CLEAR buttons to manage your spectrogram drawing.\n\n"
      "* Draw on the screen to add harmonics or noise. Right-click the BRUSH AMOUNT knob to switch between Draw Harmonics "
      "and Draw Noise modes.\n\n"
      "* Use the four buttons below the screen (All, Even, Odd, Inharmonic) to filter which harmonics are played.\n\n"
      "* Right-click the screen to select a Base Oscillator to combine with drawn partials.\n\n"
      "* Right-click the screen to change animation settings: Continuous,Mono-Retrigger, Poly-Retrigger.\n\n"
      "* The Partial Mixer allows individual control of harmonics.\n\n"
      "* Moving a partial's fader above the halfway point add baseline volume.\n\n"
      "* Moving a partial's fader below the halfway point lowers volume of drawn harmonics.\n\n"
      "* The GEN PATTERN button creates a new random visual pattern. The GEN PARTIALS button randomizes the faders in the "
      "Partial Mixer.\n\n"
      "* For MIDI Control: Click the MIDI button (it will turn cyan), click any knob or slider, then move a controller on "
      "your MIDI device.\n\n"
      "* Right-click the NOISE knob to switch its function. Right-click the DELAY TIME fader to toggle Tempo Sync.";

TEST_F (HelpPanel, ShowsTheQuickGuideAboveItsButton)
{
    HalvornAudioProcessorEditor::HelpComponent help (*editor);

    EXPECT_EQ (help.getWidth(), 360);
    EXPECT_EQ (help.getHeight(), 630);
    // 15 pixels free on every side, the button along the bottom, 5 pixels above it.
    EXPECT_EQ (help.label.getBounds(), juce::Rectangle<int> (15, 15, 330, 570));
    // The button's top is 630 - 15 - 25 = 590. The label runs from 15 to 585, which leaves the 5
    // pixel gap, and both are 360 - 2 * 15 = 330 wide.
    EXPECT_EQ (help.button.getBounds(), juce::Rectangle<int> (15, 590, 330, 25));

    EXPECT_EQ (help.label.getText(), expectedGuide);
    EXPECT_EQ (help.label.getText().length(), 1250);
    EXPECT_FALSE (help.label.getText().endsWithChar ('\n'));
    EXPECT_EQ (help.label.getJustificationType(), juce::Justification::topLeft);
    EXPECT_FLOAT_EQ (help.label.getFont().getHeight(), 13.0f);
    EXPECT_EQ (help.label.findColour (juce::Label::textColourId), juce::Colour (0xffdddddd));
    EXPECT_TRUE (help.label.isVisible());
    EXPECT_EQ (help.button.getButtonText(), "Got it!");
    EXPECT_TRUE (help.button.isVisible());

    // The framework's look: the panel is not inside the editor.
    EXPECT_EQ (&help.label.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    // Outside a call-out box, "Got it!" has nothing to dismiss.
    help.button.onClick();
    EXPECT_EQ (help.label.getText(), expectedGuide);

    // A smaller panel keeps the margins; the button takes what height is left.
    help.setSize (200, 40);
    // Of 40 pixels, 30 go to the margins. The button gets the remaining 10 instead of its usual
    // 25, and the label is left with a height of 0.
    EXPECT_EQ (help.button.getBounds(), juce::Rectangle<int> (15, 15, 170, 10));
    EXPECT_EQ (help.label.getBounds().getHeight(), 0);
}

TEST_F (HelpPanel, PaintsADarkTranslucentPanelWithABlackEdge)
{
    HalvornAudioProcessorEditor::HelpComponent help (*editor);
    // The image starts fully transparent, so the colours read below come from paint() alone.
    juce::Image image (juce::Image::ARGB, help.getWidth(), help.getHeight(), true);
    {
        juce::Graphics g (image);
        help.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff000000u);
    // One pixel in from the top the edge has already ended, so it is one pixel thick there. The
    // fill keeps its alpha of 0xee because nothing lies beneath it.
    EXPECT_EQ (image.getPixelAt (100, 1), juce::Colour (0xee222222));
}
}  // namespace
