/*
 * Builds and shows a fixed-size pop-up with a guide text above one dismiss button. showHelp()
 * makes a new panel each time and hands it to a call-out box. The panel sets up its children first
 * and its size last, which triggers the layout, and its button finds the box through the parent
 * chain, so the panel keeps no pointer to its owner.
 */
#include "HelpPanel.h"

// With no parent component given (the null argument), the button's bounds must be in screen
// coordinates.
void HalvornAudioProcessorEditor::showHelp()
{
    // A box of its own on the desktop for every press; the box owns and deletes the panel.
    juce::CallOutBox::launchAsynchronously (std::make_unique<HelpComponent> (*this), helpButton.getScreenBounds(), nullptr);
}

HalvornAudioProcessorEditor::HelpComponent::HelpComponent (HalvornAudioProcessorEditor&)
{
    label.setFont (juce::Font (13.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffdddddd));
    label.setJustificationType (juce::Justification::topLeft);
    label.setText (quickGuideText(), juce::dontSendNotification);
    addAndMakeVisible (label);

    button.setButtonText ("Got it!");
    // Looked up at the click, because the panel is not yet inside a box while this constructor
    // runs. dismiss() only posts a message, so the panel is not deleted within its own callback.
    button.onClick = [this] {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    addAndMakeVisible (button);

    setSize (panelWidth, panelHeight);
}

HalvornAudioProcessorEditor::HelpComponent::~HelpComponent() = default;

void HalvornAudioProcessorEditor::HelpComponent::paint (juce::Graphics& g)
{
    // Alpha 0xee is 238 of 255, so a little of what lies behind shows through.
    g.fillAll (juce::Colour (0xee222222));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
}

void HalvornAudioProcessorEditor::HelpComponent::resized()
{
    // Of 360 x 630 the margin leaves 330 x 600; the button takes 25 and the gap 5, leaving 570 for
    // the text.
    auto area = getLocalBounds().reduced (15);
    button.setBounds (area.removeFromBottom (25));
    area.removeFromBottom (5);
    label.setBounds (area);
}

juce::String HalvornAudioProcessorEditor::HelpComponent::quickGuideText()
{
    // Shown as written, wording and all.
    static const char* const paragraphs[] = {
        "QUICK GUIDE\n---------------------------------",
        "* Drag & drop audio (.wav, .aif, .flac) or image (.png, .jpg) files onto the screen to generate a new sound.",
        "* Use the UNDO and CLEAR buttons to manage your spectrogram drawing.",
        "* Draw on the screen to add harmonics or noise. Right-click the BRUSH AMOUNT knob to switch between Draw "
        "Harmonics and Draw Noise modes.",
        "* Use the four buttons below the screen (All, Even, Odd, Inharmonic) to filter which harmonics are played.",
        "* Right-click the screen to select a Base Oscillator to combine with drawn partials.",
        "* Right-click the screen to change animation settings: Continuous,Mono-Retrigger, Poly-Retrigger.",
        "* The Partial Mixer allows individual control of harmonics.",
        "* Moving a partial's fader above the halfway point add baseline volume.",
        "* Moving a partial's fader below the halfway point lowers volume of drawn harmonics.",
        "* The GEN PATTERN button creates a new random visual pattern. The GEN PARTIALS button randomizes the faders in "
        "the Partial Mixer.",
        "* For MIDI Control: Click the MIDI button (it will turn cyan), click any knob or slider, then move a controller "
        "on your MIDI device.",
        "* Right-click the NOISE knob to switch its function. Right-click the DELAY TIME fader to toggle Tempo Sync.",
    };

    // Neighbouring literals with no comma between them form one paragraph, so blank lines fall
    // only between array entries.
    juce::StringArray lines;
    for (const auto* paragraph : paragraphs)
        lines.add (paragraph);
    return lines.joinIntoString ("\n\n");
}
