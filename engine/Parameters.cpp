/*
 * Builds the host parameters from the table and gives the processor direct access to them. The
 * layout is created first and handed to the parameter tree; ParameterRefs then looks up each entry
 * in that tree once and keeps the pointers under the table index. On/off entries become
 * SwitchParameter objects, which snap each write and flag it for a later announcement to the host.
 */
#include "Parameters.h"

namespace pallastra
{
int findParameterIndex (const juce::String& id) noexcept
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return static_cast<int> (i);
    return -1;
}

SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn)
    : juce::RangedAudioParameter (parameterID, parameterName),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      value (defaultValue)
{
}

void SwitchParameter::setValue (float newValue)
{
    const auto snappedValue = newValue >= 0.5f ? 1.0f : 0.0f;  // NaN: off
    value.store (snappedValue, std::memory_order_relaxed);
    // Written as a negated equality so that NaN also counts as snapped. A write of 0.31 stores 0
    // and raises the flag; a write of 1 doesn't. The value is stored first, so whoever takes the
    // flag reads this value or a newer one.
    if (! (newValue == snappedValue))
        snapped.store (true);
}

// The framework's boolean texts and parsing, so hosts and the editor see what they saw before.
juce::String SwitchParameter::getText (float normalisedValue, int maximumLength) const
{
    return juce::String (normalisedValue >= 0.5f ? TRANS ("On") : TRANS ("Off")).substring (0, maximumLength);
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    const auto lower = text.toLowerCase();
    for (const auto* on : { "on", "yes", "true" })
        if (lower == TRANS (on))
            return 1.0f;
    for (const auto* off : { "off", "no", "false" })
        if (lower == TRANS (off))
            return 0.0f;
    // Text that matches no word is read as a number: "1" is on, while "0" or text without a
    // leading number is off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

static std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& s)
{
    const juce::ParameterID pid { s.id, 0 };

    switch (s.kind)
    {
        case ParamKind::Float:
            return std::make_unique<juce::AudioParameterFloat> (pid, s.name, juce::NormalisableRange<float> (s.min, s.max, s.step, s.skew),
                                                                s.defaultValue);
        case ParamKind::Int:
            return std::make_unique<juce::AudioParameterInt> (pid, s.name, static_cast<int> (s.min), static_cast<int> (s.max),
                                                              static_cast<int> (s.defaultValue));
        case ParamKind::Bool:
            return std::make_unique<SwitchParameter> (pid, s.name, s.defaultValue != 0.0f);
        case ParamKind::Choice:
        {
            juce::StringArray choices;
            // Every Choice entry gets the voice count names, so a second Choice parameter would
            // need its own list here. The assertion ties the list to the table: a maximum of 7
            // needs 8 names.
            for (auto* text : voiceCountChoiceNames)
                choices.add (text);
            jassert (choices.size() == static_cast<int> (s.max) + 1);
            return std::make_unique<juce::AudioParameterChoice> (pid, s.name, choices, static_cast<int> (s.defaultValue));
        }
    }
    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromTable()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& s : parameterTable)
        layout.add (makeParameter (s));
    return layout;
}

ParameterRefs::ParameterRefs (juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        // The pointers belong to the tree, which must outlive this object.
        rawValues[i] = tree.getRawParameterValue (parameterTable[i].id);
        parameters[i] = tree.getParameter (parameterTable[i].id);
        switches[i] = dynamic_cast<SwitchParameter*> (parameters[i]);
        jassert (rawValues[i] != nullptr && parameters[i] != nullptr);
        jassert ((switches[i] != nullptr) == (parameterTable[i].kind == ParamKind::Bool));
    }
}

void ParameterRefs::setAndNotify (Param p, float plainValue) const
{
    auto& param = parameter (p);
    // Converts through the parameter's own range: performance mode 1 in the range 0 to 2 becomes
    // 0.5.
    const auto normalised = param.convertTo0to1 (plainValue);
    param.setValue (normalised);
    param.sendValueChangedMessageToListeners (normalised);
}

void ParameterRefs::announceSnappedSwitches() const
{
    for (auto* toggle : switches)
        if (toggle != nullptr && toggle->takeSnappedWrite())
            toggle->sendValueChangedMessageToListeners (toggle->getValue());
}
}  // namespace pallastra
