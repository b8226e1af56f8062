/*
 * Builds the host's parameters from parameterTable and links the built objects back to table
 * positions. createParameterLayoutFromTable turns each row into one JUCE parameter, and the tree
 * takes ownership of the result. Once that tree exists, ParameterRefs looks up each identifier a
 * single time and keeps the pointers under the row's index.
 */
#include "Parameters.h"

namespace pallastra
{
int findParameterIndex (const juce::String& id) noexcept
{
    // A linear walk with a case-sensitive text comparison: "DECAY" gives 1, "decay" gives -1.
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return static_cast<int> (i);
    return -1;
}

// The caller owns the returned parameter; the kind decides which fields of the row are read.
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
            return std::make_unique<juce::AudioParameterBool> (pid, s.name, s.defaultValue != 0.0f);
        case ParamKind::Choice:
        {
            juce::StringArray choices;
            for (auto* text : voiceCountChoiceNames)
                choices.add (text);
            // The names and the row's max must agree: 8 names, and 7 + 1 = 8.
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
        rawValues[i] = tree.getRawParameterValue (parameterTable[i].id);
        parameters[i] = tree.getParameter (parameterTable[i].id);
        jassert (rawValues[i] != nullptr && parameters[i] != nullptr);
    }
}

// Out-of-range values are held to the parameter's range first. For OCTAVE_SHIFT, a plain 1 becomes
// (1 + 3) / 6, about 0.667.
void ParameterRefs::setAndNotify (Param p, float plainValue) const
{
    auto& param = parameter (p);
    const auto normalised = param.convertTo0to1 (plainValue);
    param.setValue (normalised);
    // setValue alone tells no listener, and the tree refreshes its raw value as one.
    param.sendValueChangedMessageToListeners (normalised);
}
}  // namespace pallastra
