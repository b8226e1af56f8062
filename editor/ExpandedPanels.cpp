/*
 * Ties the faders of three panels to the processor by two different routes. The partial faders
 * read and write the processor's gain array themselves, and a timer polls that array for changes
 * made elsewhere; the filter and effects faders are bound to parameters through attachments
 * instead. Constructors style each fader before giving it a value or an attachment, and
 * destructors take the borrowed look off again. Each resized() turns one side of the panel into a
 * scale factor, which the layout functions use to place the faders.
 */
#include "ExpandedPanels.h"

#include "engine/PluginProcessor.h"

using pallastra::Param;
namespace panels = pallastra::layout::panels;

namespace
{
// Every panel fader: the skin's vertical thumb, no text box. The text box goes first: until
// then every style or look change builds a new one, which is most of opening the window.
void setUpFader (juce::Component& panel, juce::Slider& fader, CustomLookAndFeel& lookAndFeel)
{
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    // Borrowed, not owned: the panels' destructors set this back to null so that no fader keeps
    // the pointer.
    fader.setLookAndFeel (&lookAndFeel);
    panel.addAndMakeVisible (fader);
}

juce::String idOf (Param p) { return pallastra::spec (p).id; }
}  // namespace

//==============================================================================
HalvornAudioProcessorEditor::PartialEditorComponent::PartialEditorComponent (HalvornAudioProcessor& p,
                                                                              CustomLookAndFeel& laf)
    : processor (p)
{
    for (int i = 0; i < panels::partialCount; ++i)
    {
        auto* fader = faders.add (std::make_unique<juce::Slider>());
        fader->getProperties().set (CustomLookAndFeel::partialIndexProperty, i);
        setUpFader (*this, *fader, laf);
        // Set before the value, because a slider clips and snaps what it is given to the range it
        // has at that moment: a gain of 0.123 is shown as 0.12.
        fader->setRange (0.0, 1.0, 0.01);

        // Shown without notification: the gains are the processor's, and opening the window must
        // not write them back rounded to the fader's steps.
        const auto index = static_cast<size_t> (i);
        fader->setValue (processor.manualPartialGains[index], juce::dontSendNotification);
        // Reached by the user's moves but not by this class's own setValue calls, which send no
        // notification. The fader owns the callback, so the captured pointer is valid whenever it
        // runs.
        fader->onValueChange = [this, index, fader] {
            processor.manualPartialGains[index] = static_cast<float> (fader->getValue());
        };
        fader->onDragStart = [this, index] { held[index] = true; };
        fader->onDragEnd = [this, index] { held[index] = false; };
    }

    // Comes after the loop because setSize() calls resized(), which places only the faders that
    // exist by then.
    setSize (1000, 180);  // the editor's bounds replace this before the panel is first shown
    startTimer (timerIntervalMs);
}

HalvornAudioProcessorEditor::PartialEditorComponent::~PartialEditorComponent()
{
    // Stopped before the faders are touched: timerCallback() walks the same array, and the Timer
    // base is destroyed only after the members.
    stopTimer();
    for (auto* fader : faders)
        fader->setLookAndFeel (nullptr);
}

void HalvornAudioProcessorEditor::PartialEditorComponent::resized()
{
    // Width alone sets the scale: 980 gives 1, 1470 gives 1.5.
    const auto s = static_cast<float> (getWidth()) / static_cast<float> (designWidth);
    for (int i = 0; i < faders.size(); ++i)
        faders[i]->setBounds (panels::partialFader (i, s));
}

// Either sign is enough: the flag kept by the drag callbacks, or a mouse button still down on the
// fader.
bool HalvornAudioProcessorEditor::PartialEditorComponent::isHeld (int partial) const
{
    return held[static_cast<size_t> (partial)] || faders[partial]->isMouseButtonDown();
}

// Polls the gains and moves the faders that differ. A gain between two steps, say 0.123 against a
// shown 0.12, passes the test on every tick, but setValue snaps it to 0.12 again and nothing
// changes. Without dontSendNotification a larger change would come back through onValueChange and
// overwrite the exact gain with the rounded one.
void HalvornAudioProcessorEditor::PartialEditorComponent::timerCallback()
{
    for (int i = 0; i < faders.size(); ++i)
    {
        // Relaxed order is enough, since each gain is used on its own and no other data depends on
        // when it was written.
        const auto gain = processor.manualPartialGains[static_cast<size_t> (i)].load (std::memory_order_relaxed);
        auto& fader = *faders[i];
        if (std::abs (static_cast<float> (fader.getValue()) - gain) > 0.001f && ! isHeld (i))
            fader.setValue (gain, juce::dontSendNotification);
    }
}

//==============================================================================
HalvornAudioProcessorEditor::FilterEditorComponent::FilterEditorComponent (HalvornAudioProcessor& p,
                                                                            CustomLookAndFeel& laf)
    : processor (p), lookAndFeel (laf)
{
    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& fader = faders[i];
        const auto parameterID = idOf (faderParameters[i]);
        setUpFader (*this, fader, lookAndFeel);
        // The attachment supplies the parameter's range and current value, so no setRange is
        // needed here. Being declared after the faders, the attachments are destroyed first, while
        // the sliders they listen to still exist.
        attachments[i] = std::make_unique<SliderAttachment> (processor.apvts, parameterID, fader);
        fader.onDragStart = [this, parameterID] { processor.setLastTouchedParameter (parameterID); };
    }

    addAndMakeVisible (filterTypeBox);
    // IDs start at 1 because a combo box uses 0 for no selection. The items go in before the
    // attachment is made, as it picks one by index, scaled from the parameter's value by the
    // number of items.
    filterTypeBox.addItem ("Low Pass", 1);
    filterTypeBox.addItem ("Band Pass", 2);
    filterTypeBox.addItem ("High Pass", 3);
    filterTypeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.apvts, idOf (Param::filterType), filterTypeBox);
    filterTypeBox.setVisible (false);
}

HalvornAudioProcessorEditor::FilterEditorComponent::~FilterEditorComponent()
{
    for (auto& fader : faders)
        fader.setLookAndFeel (nullptr);
}

void HalvornAudioProcessorEditor::FilterEditorComponent::resized()
{
    const auto a = static_cast<float> (getWidth()) / static_cast<float> (designWidth);
    // Four faders to a row: index 5, the filter decay, lands in row 1, column 1, counting from 0.
    for (size_t i = 0; i < faders.size(); ++i)
        faders[i].setBounds (panels::filterFader (static_cast<int> (i) / 4, static_cast<int> (i) % 4, a));
    clickArea = panels::filterClickArea (a);
}

void HalvornAudioProcessorEditor::FilterEditorComponent::mouseDown (const juce::MouseEvent& e)
{
    // Right and bottom edges are outside, so the empty area held before the first resized()
    // accepts no press.
    if (e.x >= clickArea.getX() && e.y >= clickArea.getY() && e.x < clickArea.getRight() && e.y < clickArea.getBottom())
        stepFilterType();
}

void HalvornAudioProcessorEditor::FilterEditorComponent::stepFilterType()
{
    // Low Pass, Band Pass, High Pass, Low Pass; the attachment hears of it asynchronously.
    const auto count = filterTypeBox.getNumItems();
    // Guards the remainder below against division by zero.
    if (count == 0)
        return;
    // With nothing selected the index is -1, so the step leads to item 0; from the last of three,
    // (2 + 1) % 3 also gives 0.
    const auto next = (filterTypeBox.getSelectedItemIndex() + 1) % count;
    // The box's own selection changes at once and only its listeners wait, so the repaint below
    // already finds the new type.
    filterTypeBox.setSelectedId (filterTypeBox.getItemId (next), juce::sendNotificationAsync);
    repaint();  // and with it the editor's filter-type display over this panel
}

//==============================================================================
void HalvornAudioProcessorEditor::EffectsEditorComponent::DelayTimeFader::mouseDown (const juce::MouseEvent& e)
{
    // Decided once at the press and kept for the drag and the release, so the base slider sees
    // either the whole gesture or none of it.
    rightPressInProgress = e.mods.isRightButtonDown();
    if (! rightPressInProgress)
        juce::Slider::mouseDown (e);
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::DelayTimeFader::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPressInProgress)
        juce::Slider::mouseDrag (e);
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::DelayTimeFader::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step. The base class never saw this press, so it must not
    // be told of its release.
    if (std::exchange (rightPressInProgress, false))
        return;
    juce::Slider::mouseUp (e);
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::DelayTimeFader::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click can reset a slider to its default value; two quick right presses must not do
    // that.
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick (e);
}

HalvornAudioProcessorEditor::EffectsEditorComponent::EffectsEditorComponent (HalvornAudioProcessor& p,
                                                                              CustomLookAndFeel& laf)
    : processor (p), lookAndFeel (laf)
{
    const auto faders = getFaders();
    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& fader = *faders[i];
        const auto parameterID = idOf (faderParameters[i]);
        setUpFader (*this, fader, lookAndFeel);
        attachments[i] = std::make_unique<SliderAttachment> (processor.apvts, parameterID, fader);
        fader.onDragStart = [this, parameterID] { processor.setLastTouchedParameter (parameterID); };
    }

    // A child's presses do not reach its parent by themselves, so the panel registers as a
    // listener; the destructor has to undo this.
    delayTimeFader.addMouseListener (this, false);
}

HalvornAudioProcessorEditor::EffectsEditorComponent::~EffectsEditorComponent()
{
    delayTimeFader.removeMouseListener (this);
    for (auto* fader : getFaders())
        fader->setLookAndFeel (nullptr);
}

std::array<juce::Slider*, HalvornAudioProcessorEditor::EffectsEditorComponent::numFaders>
    HalvornAudioProcessorEditor::EffectsEditorComponent::getFaders() noexcept
{
    // The constructor pairs this list with faderParameters by index, so both must keep one order:
    // entry 3 is the delay time in each. The const overload repeats the order.
    return { &reverbSizeFader, &reverbTimeFader, &reverbMixFader, &delayTimeFader, &delayFeedbackFader, &delayMixFader };
}

std::array<const juce::Slider*, HalvornAudioProcessorEditor::EffectsEditorComponent::numFaders>
    HalvornAudioProcessorEditor::EffectsEditorComponent::getFaders() const noexcept
{
    return { &reverbSizeFader, &reverbTimeFader, &reverbMixFader, &delayTimeFader, &delayFeedbackFader, &delayMixFader };
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::resized()
{
    // The factor is 1/256, the inverse of designHeight, so this panel scales by height: 384 gives
    // 1.5.
    const auto a = static_cast<float> (getHeight()) * 0.00390625f;
    // On screen the delay is row 0 and the reverb row 1, the reverse of their order in
    // getFaders().
    delayTimeFader.setBounds (panels::effectsFader (0, 0, a));
    delayFeedbackFader.setBounds (panels::effectsFader (0, 1, a));
    delayMixFader.setBounds (panels::effectsFader (0, 2, a));
    reverbSizeFader.setBounds (panels::effectsFader (1, 0, a));
    reverbTimeFader.setBounds (panels::effectsFader (1, 1, a));
    reverbMixFader.setBounds (panels::effectsFader (1, 2, a));

    // Read after the fader is placed, since the label hangs from it: at a scale of 1.5 it starts 3
    // pixels below and is 18 high.
    const auto t = delayTimeFader.getBounds();
    delayDivisionLabel.setBounds (t.getX(), static_cast<int> (static_cast<float> (t.getBottom()) + 2.0f * a), t.getWidth(),
                                  static_cast<int> (12.0f * a));
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;
    createDelaySyncMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&delayTimeFader));
}

juce::PopupMenu HalvornAudioProcessorEditor::EffectsEditorComponent::createDelaySyncMenu()
{
    // The action may run after the window closed: it holds a safe pointer to the panel.
    juce::Component::SafePointer<EffectsEditorComponent> panel (this);
    // Copied into each item's action together with the safe pointer, so nothing refers to this
    // function's frame when a choice is made later.
    const auto choose = [panel] (bool on) {
        if (panel != nullptr)
            panel->setDelayTempoSync (on);
    };

    const auto synced = processor.params.raw (Param::delayTempoSync) >= 0.5f;
    juce::PopupMenu menu;
    menu.addItem ("Free", true, ! synced, [choose] { choose (false); });
    menu.addItem ("Tempo Sync", true, synced, [choose] { choose (true); });
    return menu;
}

void HalvornAudioProcessorEditor::EffectsEditorComponent::setDelayTempoSync (bool on)
{
    auto& parameter = processor.params.parameter (Param::delayTempoSync);
    // The host call takes a normalised value, hence the conversion from the parameter's own range.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (on ? 1.0f : 0.0f));
    // The lamp shows the choice at once; the editor timer keeps it in step afterwards.
    delayTimeFader.getProperties().set (CustomLookAndFeel::ledOnProperty, on);
    // Changing a property does not redraw a component, so the lamp needs this call.
    delayTimeFader.repaint();
}
