/*
 * Checks that the processor's host parameters, its value tree and pallastra::parameterTable agree.
 * A table position, the host's parameter index and the Param enumerator are used as the same
 * number, so reordering one without the others breaks these tests. Values go in normalised through
 * setValueNotifyingHost or plain through setAndNotify, and come back as plain values from the
 * tree's raw atomics or from params. On/off parameters are also followed through the timer
 * callback and through saving and restoring a state.
 */
#include "helpers/ProcessorFixture.h"

#include <limits>
#include <map>

using pallastra::Param;

namespace
{
class ParametersTest : public pallastra::test::ProcessorFixture
{
};

TEST_F (ParametersTest, HostSeesTheTableInOrderWithItsNamesAndDefaults)
{
    const auto& hostParams = processor->getParameters();
    // The loop reads the table with the host's index, so a differing count ends the test before
    // any element is read.
    ASSERT_EQ (hostParams.size(), 56);

    for (int i = 0; i < hostParams.size(); ++i)
    {
        const auto& spec = pallastra::parameterTable[static_cast<size_t> (i)];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParams[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), spec.id) << i;
        EXPECT_EQ (p->getName (100), spec.name) << i;
        // The raw value is in the parameter's own units, not 0 to 1, so it compares directly with
        // the table's default.
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (spec.id)->load(), spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, spec.min) << spec.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, spec.max) << spec.id;
    }

    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (hostParams.getFirst())->getParameterID(), "ATTACK");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (hostParams.getLast())->getParameterID(), "VOICE_COUNT");
}

TEST_F (ParametersTest, KindsAndRangesHoldTheirLimits)
{
    struct Case
    {
        const char* id;
        float requested;
        float expected;
    };
    // Every request lies outside its parameter's range, and the expected value is the end of the
    // range it overshoots.
    const Case cases[] = {
        { "VOICE_COUNT", 9.0f, 7.0f },      { "VOICE_COUNT", -1.0f, 0.0f },   { "OCTAVE_SHIFT", 5.0f, 3.0f },
        { "OCTAVE_SHIFT", -5.0f, -3.0f },   { "ARP_OCTAVES", 0.0f, 1.0f },    { "ARP_OCTAVES", 6.0f, 4.0f },
        { "DELAY_FEEDBACK", 2.0f, 0.95f },  { "MASTER_GAIN", -90.0f, -60.0f }, { "ATTACK", 0.0f, 0.001f },
        { "FILTER_CUTOFF", 30000.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = processor->apvts.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // convertTo0to1 first pulls the plain value to a legal one: 9 for VOICE_COUNT becomes 7,
        // normalises to 1 and is stored as 7.
        p->setValueNotifyingHost (p->convertTo0to1 (c.requested));
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (c.id)->load(), c.expected) << c.id;
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (processor->apvts.getParameter ("VOICE_COUNT")), nullptr);
    EXPECT_NE (dynamic_cast<pallastra::SwitchParameter*> (processor->apvts.getParameter ("MONO")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (processor->apvts.getParameter ("HARMONIC_MODE")), nullptr);
    auto* voiceCount = processor->apvts.getParameter ("VOICE_COUNT");
    // getDefaultValue is normalised, which is the form getText expects. The text counts voices,
    // while the stored value is a choice index from 0 to 7.
    EXPECT_EQ (voiceCount->getText (voiceCount->getDefaultValue(), 100), "8 Voices");
}

TEST_F (ParametersTest, OnOffParametersHoldZeroOrOneAfterAnyWriteAndTellTheHost)
{
    // Keeps the latest value heard for each parameter index. Erasing an entry before a step and
    // counting it afterwards shows whether that step sent a notification.
    struct HostReads : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override { last[index] = newValue; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> last;
    } host;
    processor->addListener (&host);

    // The midpoint belongs to On: 0.5 is held as 1 and 0.4999 as 0. NaN has to end as 0, so that
    // it does not stay in the parameter.
    const struct
    {
        float written, held;
    } writes[] = { { 0.31f, 0.0f }, { 0.79f, 1.0f }, { 0.5f, 1.0f }, { 0.4999f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f },
                   { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto p : { Param::mono, Param::monoLegato, Param::animLoop, Param::delayTempoSync, Param::arpOn })
    {
        const auto index = static_cast<int> (p);
        auto& parameter = processor->params.parameter (p);
        ASSERT_EQ (pallastra::spec (p).kind, pallastra::ParamKind::Bool);
        EXPECT_EQ (parameter.getNumSteps(), 2);
        EXPECT_TRUE (parameter.isDiscrete());
        EXPECT_TRUE (parameter.isBoolean());
        EXPECT_EQ (parameter.getDefaultValue(), pallastra::spec (p).defaultValue);
        EXPECT_EQ (parameter.getText (0.0f, 100), "Off");
        EXPECT_EQ (parameter.getText (1.0f, 100), "On");
        EXPECT_EQ (parameter.getValueForText ("on"), 1.0f);
        EXPECT_EQ (parameter.getValueForText ("0"), 0.0f);

        for (const auto& w : writes)
        {
            host.last.erase (index);
            parameter.setValueNotifyingHost (w.written);
            // Snapping takes effect within the write itself, so both reads must give 0 or 1 before
            // the timer has run.
            EXPECT_EQ (parameter.getValue(), w.held) << parameter.getName (100) << " after " << w.written;
            EXPECT_EQ (processor->params.raw (p), w.held) << parameter.getName (100) << " after " << w.written;

            // The host heard the value it wrote; the timer tells it the one held, once.
            processor->timerCallback();
            // NaN compares unequal to everything, so it counts as snapped and the host is expected
            // to read 0. Expecting w.written there would fail, as NaN does not equal itself.
            const auto snapped = ! (w.written == w.held);
            ASSERT_EQ (host.last.count (index), 1u);
            // After 0.31 the host first hears 0.31, then 0 from the timer. After 1.0 no correction
            // is needed, and the entry still holds the 1.0 from the write.
            EXPECT_EQ (host.last[index], snapped ? w.held : w.written) << parameter.getName (100) << " after " << w.written;
            host.last.erase (index);
            // A second tick must be silent, otherwise the host would be sent the same correction
            // again and again.
            processor->timerCallback();
            EXPECT_EQ (host.last.count (index), 0u);
        }

        // A state round trip reads back what the parameter held.
        parameter.setValueNotifyingHost (0.79f);
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        HalvornAudioProcessor restored;
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored.params.parameter (p).getValue(), 1.0f) << parameter.getName (100);
        parameter.setValueNotifyingHost (0.31f);
        processor->getStateInformation (state);
        // The same instance is restored again after it held 1, so the 0 read next cannot be an
        // untouched default.
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored.params.parameter (p).getValue(), 0.0f) << parameter.getName (100);
    }
    processor->removeListener (&host);
}

TEST_F (ParametersTest, PresetKeysAreLowerCamelCaseOfTheIdentifierAndDropoutHasNone)
{
    for (const auto& spec : pallastra::parameterTable)
    {
        if (juce::String (spec.id) == "DROPOUT_AMT")
        {
            EXPECT_EQ (spec.presetKey, nullptr);
            continue;
        }

        // The key is rebuilt from the identifier: DELAY_FEEDBACK is lowered to delay_feedback, the
        // underscore is dropped and the letter after it raised, which gives delayFeedback.
        juce::String expected;
        bool upperNext = false;
        for (auto c : juce::String (spec.id).toLowerCase())
        {
            if (c == '_')
                upperNext = true;
            else
            {
                expected += upperNext ? juce::CharacterFunctions::toUpperCase (c) : c;
                upperNext = false;
            }
        }
        ASSERT_NE (spec.presetKey, nullptr) << spec.id;
        EXPECT_EQ (juce::String (spec.presetKey), expected) << spec.id;
    }
}

TEST_F (ParametersTest, CachedReferencesFollowTheTreeAndNotifyTheHost)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    } listener;

    auto& base = processor->params.parameter (Param::baseWaveform);
    base.addListener (&listener);
    // setAndNotify takes the plain value, so 2.0f is the waveform number itself and the caller
    // does not normalise it.
    processor->params.setAndNotify (Param::baseWaveform, 2.0f);
    // The listener lives in this function while the parameter belongs to the fixture's processor,
    // so it has to be detached before it goes out of scope.
    base.removeListener (&listener);

    EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("BASE_WAVEFORM")->load(), 2.0f);
    // At least one call is required, not exactly one, so repeated notifications of one change are
    // accepted.
    EXPECT_GE (listener.changes, 1);
}
}  // namespace
