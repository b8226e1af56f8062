#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The one declaration of the instrument's 56 host parameters. Everything that lists
// parameters (the tree layout, host-facing order, preset keys, the cached references the
// audio thread reads) walks this table, so a parameter is added or changed in one place.
namespace pallastra
{
// Selects the JUCE parameter class that makeParameter builds, and with it which numeric fields of
// a row take effect.
enum class ParamKind
{
    // Uses min, max, step and skew together as the parameter's range.
    Float,
    // Bounds and default are cast to int, so they should be whole numbers in the table; step and
    // skew are not read.
    Int,
    // Only the default is read, with anything other than 0 meaning on; the 0 and 1 bounds in the
    // rows have no effect on the built parameter.
    Bool,
    // The plain value is an index from 0 to max. The texts come from voiceCountChoiceNames
    // whatever the row, so a second Choice row would need its own list of names.
    Choice
};

// One row of the table. Rows are initialised by position, so moving or inserting a field here
// means changing every row as well.
struct ParameterSpec
{
    // The key for the tree, for saved state and for findParameterIndex. Renaming one cuts the link
    // to states saved under the old text.
    const char* id;
    const char* name;
    ParamKind kind;
    // The bounds and the default are plain values, not normalised ones; MASTER_GAIN runs from -60
    // to 12.
    float min;
    float max;
    float step;  // 0 = continuous (floats only)
    float skew;  // 1 = linear (floats only)
    // Must lie within min and max; for a Choice it is an index, not the selected number.
    float defaultValue;
    const char* presetKey;  // nullptr: not stored in presets
};

// Index of each parameter in the table, in host order.
enum class Param : int
{
    // With skew 0.3 the low end gets most of a control's travel: half way gives 0.001 + 1.999 *
    // 0.5^(1 / 0.3), about 0.199.
    attack,
    decay,
    sustain,
    release,
    partialDecay,
    // Linear, so the default of 0 sits at 60 / 72 of the travel, about 0.83, not in the middle.
    masterGain,
    stereoSpread,
    analogness,
    noise,
    noiseSpectrogram,
    // An Int limited to 0 and 1 rather than a Bool, so the host is given an integer parameter.
    noiseMode,
    // The smallest value equals the step, 0.00001, so this parameter never reaches 0.
    animSpeed,
    harmonicMode,
    mono,
    monoLegato,
    glissando,
    baseWaveform,
    // The one Int row with a negative minimum; a plain 0 is 0.5 when normalised.
    octaveShift,
    performanceMode,
    animMode,
    animLoop,
    // A Float whose step of 1 restricts it to the whole values 1 to 10.
    brushSize,
    brushIntensity,
    partialWeight,
    filterType,
    // Half the travel gives 20 + 19980 * 0.0992, about 2002. The default is the upper end of the
    // range.
    filterCutoff,
    filterResonance,
    filterEnvAmount,
    filterVelSensitivity,
    filterAttack,
    filterDecay,
    filterSustain,
    filterRelease,
    reverbTime,
    reverbSize,
    reverbMix,
    // With skew 0.5, half the travel gives about a quarter of the range, so the default of 500
    // lies almost exactly in the middle.
    delayTime,
    // The range ends at 0.95: a feedback gain of 1 or more would keep repeats from dying away.
    delayFeedback,
    delayMix,
    delayTempoSync,
    // The only row without a preset key, so code that walks the keys must test for null.
    dropoutAmt,
    lfoWave,
    lfoSpeed,
    // Unlike delayTempoSync this is an Int from 0 to 6, so reading it as a bool would merge six
    // different settings.
    lfoTempoSync,
    lfoSpecSpeedAmt,
    lfoFilterAmt,
    lfoPitchAmt,
    lfoPartialLevelsAmt,
    arpOn,
    arpSpeed,
    arpTempoSync,
    arpPattern,
    // Starts at 1, so a normalised 0 means 1 here and not 0.
    arpOctaves,
    arpNoteLength,
    arpSwing,
    // Holds an index, not a number of voices: the default 2 selects voiceCountTable[2], which is
    // 8.
    voiceCount,
    // Not a parameter but the number of them; new entries go above it, in the same place as their
    // table row.
    count
};

// voiceCount is 55, so this is 56. It sizes the table: a surplus row fails to compile, but a
// missing one leaves a zeroed last entry with a null identifier.
inline constexpr int numParameters = static_cast<int> (Param::count);

// clang-format off
inline constexpr std::array<ParameterSpec, numParameters> parameterTable {{
    { "ATTACK",                 "Attack",                 ParamKind::Float,  0.001f,   2.0f,     0.001f,   0.3f,  0.001f,  "attack" },
    { "DECAY",                  "Decay",                  ParamKind::Float,  0.001f,   2.0f,     0.001f,   0.3f,  0.1f,    "decay" },
    { "SUSTAIN",                "Sustain",                ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  1.0f,    "sustain" },
    { "RELEASE",                "Release",                ParamKind::Float,  0.001f,   10.0f,    0.001f,   0.3f,  0.2f,    "release" },
    { "PARTIAL_DECAY",          "Partial Decay",          ParamKind::Float,  0.01f,    1.0f,     0.0f,     1.0f,  0.3f,    "partialDecay" },
    { "MASTER_GAIN",            "Master Gain",            ParamKind::Float,  -60.0f,   12.0f,    0.0f,     1.0f,  0.0f,    "masterGain" },
    { "STEREO_SPREAD",          "Stereo Spread",          ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  1.0f,    "stereoSpread" },
    { "ANALOGNESS",             "Analogness",             ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.1f,    "analogness" },
    { "NOISE",                  "Noise",                  ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "noise" },
    { "NOISE_SPECTROGRAM",      "Noise Spectrogram",      ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.5f,    "noiseSpectrogram" },
    { "NOISE_MODE",             "Noise Mode",             ParamKind::Int,    0.0f,     1.0f,     1.0f,     1.0f,  0.0f,    "noiseMode" },
    { "ANIM_SPEED",             "Animation Speed",        ParamKind::Float,  0.00001f, 0.02f,    0.00001f, 0.75f, 0.001f,  "animSpeed" },
    { "HARMONIC_MODE",          "Harmonic Mode",          ParamKind::Int,    0.0f,     3.0f,     1.0f,     1.0f,  0.0f,    "harmonicMode" },
    { "MONO",                   "Mono",                   ParamKind::Bool,   0.0f,     1.0f,     1.0f,     1.0f,  0.0f,    "mono" },
    { "MONO_LEGATO",            "Mono Legato",            ParamKind::Bool,   0.0f,     1.0f,     1.0f,     1.0f,  1.0f,    "monoLegato" },
    { "GLISSANDO",              "Glissando",              ParamKind::Float,  0.0f,     2.0f,     0.001f,   0.5f,  0.0f,    "glissando" },
    { "BASE_WAVEFORM",          "Base Waveform",          ParamKind::Int,    0.0f,     3.0f,     1.0f,     1.0f,  0.0f,    "baseWaveform" },
    { "OCTAVE_SHIFT",           "Octave Shift",           ParamKind::Int,    -3.0f,    3.0f,     1.0f,     1.0f,  0.0f,    "octaveShift" },
    { "PERFORMANCE_MODE",       "Performance Mode",       ParamKind::Int,    0.0f,     2.0f,     1.0f,     1.0f,  0.0f,    "performanceMode" },
    { "ANIM_MODE",              "Animation Mode",         ParamKind::Int,    0.0f,     2.0f,     1.0f,     1.0f,  0.0f,    "animMode" },
    { "ANIM_LOOP",              "Animation Loop",         ParamKind::Bool,   0.0f,     1.0f,     1.0f,     1.0f,  1.0f,    "animLoop" },
    { "BRUSH_SIZE",             "Brush Size",             ParamKind::Float,  1.0f,     10.0f,    1.0f,     1.0f,  1.0f,    "brushSize" },
    { "BRUSH_INTENSITY",        "Brush Intensity",        ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  1.0f,    "brushIntensity" },
    { "PARTIAL_WEIGHT",         "Partial Weight",         ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.15f,   "partialWeight" },
    { "FILTER_TYPE",            "Filter Type",            ParamKind::Int,    0.0f,     2.0f,     1.0f,     1.0f,  0.0f,    "filterType" },
    { "FILTER_CUTOFF",          "Filter Cutoff",          ParamKind::Float,  20.0f,    20000.0f, 1.0f,     0.3f,  20000.0f,"filterCutoff" },
    { "FILTER_RESONANCE",       "Filter Resonance",       ParamKind::Float,  0.1f,     10.0f,    0.1f,     0.5f,  0.1f,    "filterResonance" },
    { "FILTER_ENV_AMOUNT",      "Filter Env Amount",      ParamKind::Float,  0.0f,     10000.0f, 1.0f,     0.5f,  0.0f,    "filterEnvAmount" },
    { "FILTER_VEL_SENSITIVITY", "Filter Vel Sensitivity", ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.5f,    "filterVelSensitivity" },
    { "FILTER_ATTACK",          "Filter Attack",          ParamKind::Float,  0.001f,   2.0f,     0.001f,   0.3f,  0.01f,   "filterAttack" },
    { "FILTER_DECAY",           "Filter Decay",           ParamKind::Float,  0.001f,   2.0f,     0.001f,   0.3f,  0.1f,    "filterDecay" },
    { "FILTER_SUSTAIN",         "Filter Sustain",         ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  1.0f,    "filterSustain" },
    { "FILTER_RELEASE",         "Filter Release",         ParamKind::Float,  0.001f,   5.0f,     0.001f,   0.3f,  0.2f,    "filterRelease" },
    { "REVERB_TIME",            "Reverb Time",            ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.3f,    "reverbTime" },
    { "REVERB_SIZE",            "Reverb Size",            ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.5f,    "reverbSize" },
    { "REVERB_MIX",             "Reverb Mix",             ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.2f,    "reverbMix" },
    { "DELAY_TIME",             "Delay Time",             ParamKind::Float,  1.0f,     2000.0f,  1.0f,     0.5f,  500.0f,  "delayTime" },
    { "DELAY_FEEDBACK",         "Delay Feedback",         ParamKind::Float,  0.0f,     0.95f,    0.0f,     1.0f,  0.5f,    "delayFeedback" },
    { "DELAY_MIX",              "Delay Mix",              ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.3f,    "delayMix" },
    { "DELAY_TEMPO_SYNC",       "Delay Tempo Sync",       ParamKind::Bool,   0.0f,     1.0f,     1.0f,     1.0f,  0.0f,    "delayTempoSync" },
    { "DROPOUT_AMT",            "Tape Dropout",           ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    nullptr },
    { "LFO_WAVE",               "LFO Waveform",           ParamKind::Int,    0.0f,     4.0f,     1.0f,     1.0f,  0.0f,    "lfoWave" },
    { "LFO_SPEED",              "LFO Speed",              ParamKind::Float,  0.01f,    30.0f,    0.01f,    0.3f,  1.0f,    "lfoSpeed" },
    { "LFO_TEMPO_SYNC",         "LFO Tempo Sync",         ParamKind::Int,    0.0f,     6.0f,     1.0f,     1.0f,  0.0f,    "lfoTempoSync" },
    { "LFO_SPEC_SPEED_AMT",     "LFO Spec Speed Amt",     ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "lfoSpecSpeedAmt" },
    { "LFO_FILTER_AMT",         "LFO Filter Amt",         ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "lfoFilterAmt" },
    { "LFO_PITCH_AMT",          "LFO Pitch Amt",          ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "lfoPitchAmt" },
    { "LFO_PARTIAL_LEVELS_AMT", "LFO Partial Levels Amt", ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "lfoPartialLevelsAmt" },
    { "ARP_ON",                 "Arp On",                 ParamKind::Bool,   0.0f,     1.0f,     1.0f,     1.0f,  0.0f,    "arpOn" },
    { "ARP_SPEED",              "Arp Speed",              ParamKind::Float,  0.01f,    30.0f,    0.01f,    0.3f,  4.0f,    "arpSpeed" },
    { "ARP_TEMPO_SYNC",         "Arp Tempo Sync",         ParamKind::Int,    0.0f,     6.0f,     1.0f,     1.0f,  0.0f,    "arpTempoSync" },
    { "ARP_PATTERN",            "Arp Pattern",            ParamKind::Int,    0.0f,     5.0f,     1.0f,     1.0f,  0.0f,    "arpPattern" },
    { "ARP_OCTAVES",            "Arp Octaves",            ParamKind::Int,    1.0f,     4.0f,     1.0f,     1.0f,  1.0f,    "arpOctaves" },
    { "ARP_NOTE_LENGTH",        "Arp Note Length",        ParamKind::Float,  0.01f,    1.0f,     0.0f,     1.0f,  0.5f,    "arpNoteLength" },
    { "ARP_SWING",              "Arp Swing",              ParamKind::Float,  0.0f,     1.0f,     0.0f,     1.0f,  0.0f,    "arpSwing" },
    { "VOICE_COUNT",            "Voice Count",            ParamKind::Choice, 0.0f,     7.0f,     1.0f,     1.0f,  2.0f,    "voiceCount" },
}};
// clang-format on

inline constexpr std::array<const char*, 8> voiceCountChoiceNames { "4 Voices",  "6 Voices",  "8 Voices",  "12 Voices",
                                                                    "16 Voices", "24 Voices", "48 Voices", "56 Voices" };

// The voice counts selected by the VOICE_COUNT choice index.
inline constexpr std::array<int, 8> voiceCountTable { 4, 6, 8, 12, 16, 24, 48, 56 };

// Param::count is not a valid argument, since it indexes one past the last row.
constexpr const ParameterSpec& spec (Param p) noexcept { return parameterTable[static_cast<size_t> (p)]; }

// An on/off parameter (the table's Bool kind). It holds exactly 0 or 1 whatever a host writes,
// the value it sounds with, saves and shows: the framework's boolean parameter keeps a written
// 0.31 as it is and only reads it as off. To a host it looks the same: two steps, "On"/"Off".
// A write that had to be snapped is remembered, so that the message thread can tell the host
// the value the parameter holds (a host keeps the value it wrote until it hears otherwise).
class SwitchParameter final : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn);

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // True once after a write that was neither 0 nor 1. Any thread.
    bool takeSnappedWrite() noexcept { return snapped.exchange (false); }

private:
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    const float defaultValue;
    std::atomic<float> value;
    std::atomic<bool> snapped { false };
};

// Index of a parameter identifier in the table, or -1 when it names none.
int findParameterIndex (const juce::String& id) noexcept;

// Builds the host-facing layout from the table, in table order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromTable();

// References to every parameter's raw value and object, resolved once when the tree exists,
// so neither the audio thread nor the message thread looks a parameter up by string.
class ParameterRefs
{
public:
    // The tree must already hold all table parameters and must outlive this object, which keeps
    // plain pointers into it.
    explicit ParameterRefs (juce::AudioProcessorValueTreeState& tree);

    // Relaxed order makes each value whole but promises nothing between values: two parameters
    // changed together may be seen one new and one old.
    float raw (Param p) const noexcept { return rawValues[index (p)]->load (std::memory_order_relaxed); }
    // The cast cuts towards zero. Int and Choice parameters hold whole numbers, so nothing is lost
    // there, but a Float of 0.95 would read as 0.
    int rawInt (Param p) const noexcept { return static_cast<int> (raw (p)); }
    // Any value other than exactly 0 counts as true, so a Float of 0.001 would too.
    bool rawBool (Param p) const noexcept { return raw (p) != 0.0f; }

    // Const covers only the stored pointers; the parameter itself can be changed through the
    // result, which is how the const setAndNotify writes.
    juce::RangedAudioParameter& parameter (Param p) const noexcept { return *parameters[index (p)]; }

    // Writes a plain value so that the host records it: set the normalised value, then tell
    // the listeners with that same value. The one way the processor writes a parameter.
    void setAndNotify (Param p, float plainValue) const;

    // Tells the host the value of each on/off parameter whose last writes had to be snapped to
    // 0 or 1, so the host reads what the parameter holds. Message thread.
    void announceSnappedSwitches() const;

private:
    // The enumerator's number is the array position, which holds only while the enum and the table
    // keep the same order.
    static size_t index (Param p) noexcept { return static_cast<size_t> (p); }

    std::array<std::atomic<float>*, numParameters> rawValues {};
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<SwitchParameter*, numParameters> switches {};  // null for the other kinds
};
}  // namespace pallastra
