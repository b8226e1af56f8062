#include "engine/PluginProcessor.h"
#include "presets/JsonGuard.h"
#include "presets/PresetLists.h"

#include "tools/presetgen/Audition.h"
#include "tools/presetgen/Level.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
struct PresetResource
{
    const char* name;
    juce::String text;
};

std::vector<PresetResource> presetResources()
{
    std::vector<PresetResource> resources;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        if (! juce::String (name).endsWith ("_json"))
            continue;
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        resources.push_back ({ name, juce::String (data, static_cast<size_t> (size)) });
    }
    return resources;
}

TEST (FactoryLibrary, HoldsEveryCategoryAtItsCount)
{
    const std::map<juce::String, size_t> expected {
        { "Resynthesized", 20 }, { "Keys", 17 }, { "Organ", 16 }, { "Pad", 12 },  { "Movements", 12 },
        { "Arpeggiator", 12 },   { "Bass", 12 }, { "Tape", 10 },  { "Vocoder", 9 }, { "Art", 8 },
        { "Drones", 6 },         { "SFX", 5 },   { "Basic Waveforms", 5 }, { "Leads", 5 }, { "Bells", 4 },
    };

    std::map<juce::String, size_t> counts;
    for (const auto& preset : pallastra::presetlists::embeddedPresets())
        ++counts[preset.category];

    for (const auto& [category, count] : counts)
        EXPECT_EQ (expected.count (category), 1u) << "unexpected category " << category;
    for (const auto& [category, count] : expected)
        EXPECT_EQ (counts[category], count) << category;
    EXPECT_EQ (pallastra::presetlists::embeddedPresets().size(), 153u);
    EXPECT_EQ (HalvornAudioProcessor::buildFactoryPresets().size(), pallastra::presetlists::embeddedPresets().size() + 1);

    // Names are unique within a category, so the menu tells them apart.
    std::map<juce::String, int> names;
    for (const auto& preset : pallastra::presetlists::embeddedPresets())
        EXPECT_EQ (++names[preset.category + "/" + preset.name], 1) << preset.name;
}

// The library keeps files of every generation of the format, so the reader of older files
// is exercised by real data: 97 with "ondesMode" only, 3 adding "performanceMode" and
// "octaveShift", 3 adding "monoLegato" and "animLoop", 50 adding "voiceCount".
TEST (FactoryLibrary, SpansTheFourGenerationsOfTheFormat)
{
    int generations[5] {};
    for (const auto& resource : presetResources())
    {
        SCOPED_TRACE (resource.name);
        for (auto p = resource.text.getCharPointer(); ! p.isEmpty(); ++p)
            ASSERT_LT (static_cast<int> (*p), 128) << "not plain ASCII";

        const auto parsed = pallastra::jsonguard::parse (resource.text);
        ASSERT_TRUE (parsed.isObject());
        EXPECT_TRUE (parsed.hasProperty ("ondesMode"));
        const bool hasPerformance = parsed.hasProperty ("performanceMode") && parsed.hasProperty ("octaveShift");
        const bool hasLegato = parsed.hasProperty ("monoLegato") && parsed.hasProperty ("animLoop");
        const bool hasVoices = parsed.hasProperty ("voiceCount");
        EXPECT_TRUE (hasPerformance || ! hasLegato);
        EXPECT_TRUE (hasLegato || ! hasVoices);
        ++generations[hasVoices ? 4 : hasLegato ? 3 : hasPerformance ? 2 : 1];
    }

    EXPECT_EQ (generations[1], 97);
    EXPECT_EQ (generations[2], 3);
    EXPECT_EQ (generations[3], 3);
    EXPECT_EQ (generations[4], 50);
}

TEST (FactoryLibrary, EveryPresetReadsAsAFiniteSoundWithinItsRanges)
{
    for (const auto& preset : pallastra::presetlists::embeddedPresets())
    {
        SCOPED_TRACE (preset.category + "/" + preset.name);
        EXPECT_FALSE (preset.name.isEmpty());
        float loudest = 0.0f;
        for (const auto cell : preset.spectrum)
        {
            ASSERT_GE (cell, 0.0f);
            ASSERT_LE (cell, 1.0f);
            loudest = std::max (loudest, cell);
        }
        for (const auto cell : preset.noiseSpectrum)
            loudest = std::max (loudest, cell);
        EXPECT_GT (loudest, 0.0f) << "an empty grid";

        preset.forEachParameter ([] (pallastra::Param p, const auto& field) {
            const auto& s = pallastra::spec (p);
            EXPECT_GE (static_cast<float> (field), s.min) << s.id;
            EXPECT_LE (static_cast<float> (field), s.max) << s.id;
        });
    }
}
// Every preset sounds as a user first tries it: a held middle C (note 0 in the single-trigger
// performance mode, where only note 0 sounds) through the whole processor, effects and master
// gain included. Finite, audible, never clipping, and none far quieter than the others.
TEST (FactoryLibrary, EveryPresetSoundsAtALevelWithTheOthers)
{
    struct Played
    {
        juce::String label;
        presetgen::PresetSound sound;
    };
    std::vector<Played> played;
    for (const auto& preset : pallastra::presetlists::embeddedPresets())
        played.push_back ({ preset.category + "/" + preset.name, presetgen::Audition::play (preset) });
    ASSERT_FALSE (played.empty());

    auto medianOf = [&] (auto decibels) {
        std::vector<double> values;
        for (const auto& p : played)
            values.push_back (decibels (p.sound));
        std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const auto medianPeakDb = medianOf ([] (const presetgen::PresetSound& s) { return s.peakDb(); });
    const auto medianLoudnessDb = medianOf ([] (const presetgen::PresetSound& s) { return s.loudnessDb(); });

    for (const auto& [label, sound] : played)
    {
        SCOPED_TRACE (label);
        EXPECT_TRUE (sound.finite);
        EXPECT_GT (sound.loudnessDb(), -60.0) << "silent";
        EXPECT_LT (sound.peak, 1.0f) << "clips";
        EXPECT_GT (sound.peakDb(), medianPeakDb - 30.0) << "peak far below the library's " << medianPeakDb << " dB";
        // The generator levels the presets to one loudness; a preset far off it was levelled
        // against a different sound than the one it makes now.
        EXPECT_NEAR (sound.loudnessDb(), medianLoudnessDb, 10.0);
    }
}

// The two rules the library is levelled by, played as the generator plays them (Level.h): the
// held chord (arpeggiated where the preset arpeggiates) and the held middle C stay at or below
// the ceiling, and the note sits at the target unless one more step of gain would take a peak
// over the ceiling or the gain out of its range.
TEST (FactoryLibrary, EveryPresetLeavesRoomForAChordAndSitsAsNearTheTargetAsThatAllows)
{
    using namespace presetgen;
    constexpr double allowance = levellingStepDb / 2.0 + 0.01;  // the gain's rounding, and float noise

    for (const auto& preset : pallastra::presetlists::embeddedPresets())
    {
        SCOPED_TRACE ((preset.category + "/" + preset.name).toStdString() + " (regenerate with: cmake --build build --target regenerate_factory_presets)");
        const auto levels = levelsOf (preset);
        ASSERT_TRUE (levels.note.finite && levels.chord.finite);

        EXPECT_LE (levels.chord.stereoPeakDb(), peakCeilingDb) << "a chord clips";
        EXPECT_LE (levels.note.stereoPeakDb(), peakCeilingDb) << "a note clips";

        const auto offTarget = levels.note.loudnessDb() - targetLoudnessDb;
        EXPECT_LE (offTarget, allowance) << "louder than the target";
        if (offTarget < -allowance)
        {
            const auto loudestPeakDb = std::max (levels.note.stereoPeakDb(), levels.chord.stereoPeakDb());
            const bool roomForAStep = loudestPeakDb + levellingStepDb <= peakCeilingDb
                                      && preset.masterGain + static_cast<float> (levellingStepDb) <= highestLevellingGain;
            EXPECT_FALSE (roomForAStep) << "quieter than the target by " << -offTarget << " dB with room for more gain";
        }
    }
}
}  // namespace
