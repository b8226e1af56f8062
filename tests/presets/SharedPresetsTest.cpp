#include "engine/PluginProcessor.h"
#include "presets/PresetTestSupport.h"
#include "presets/SharedPresets.h"

#include <thread>

namespace
{
using pallastra::test::TempFolder;

// A small preset file: its attack and one grid cell tell one reading from another.
juce::String presetText (const juce::String& name, float attack, const juce::String& category = "Cat")
{
    return "{\"name\": \"" + name + "\", \"category\": \"" + category + "\", \"attack\": " + juce::String (attack, 2)
           + ", \"spectrum\": [[" + juce::String (attack, 2) + "]]}";
}

struct Listing
{
    juce::StringArray names;
    std::vector<const SynthPreset*> records;
};

// Instances reading one folder, as a host's instances all read the same user folder.
class SharedUserPresets : public ::testing::Test
{
protected:
    juce::File writeAt (const juce::String& name, float attack, juce::int64 modifiedSeconds, const juce::String& category = "Cat")
    {
        auto file = folder.write (name + ".json", presetText (name, attack, category));
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (t0 + 1000 * modifiedSeconds)));
        return file;
    }

    std::unique_ptr<HalvornAudioProcessor> instance() const
    {
        auto processor = std::make_unique<HalvornAudioProcessor>();
        processor->userPresetFolder = folder.folder;
        processor->scanForUserPresets();
        return processor;
    }

    static Listing listingOf (const HalvornAudioProcessor& processor)
    {
        Listing listing;
        for (size_t i = 0; i < processor.userPresets.size(); ++i)
        {
            listing.names.add (processor.userPresets[i].name);
            listing.records.push_back (processor.userPresets.record (i).get());
        }
        return listing;
    }

    TempFolder folder;
    // Whole seconds, as the framework keeps modification times here.
    const juce::int64 t0 = (juce::Time::currentTimeMillis() / 1000 - 1000) * 1000;
};

TEST_F (SharedUserPresets, ALaterInstanceGetsTheSameListAndTheSameRecords)
{
    writeAt ("b", 0.25f, 0);
    writeAt ("a", 0.5f, 1, "");
    writeAt ("c", 0.75f, 2);

    const auto first = instance();
    const auto second = instance();
    const auto one = listingOf (*first), two = listingOf (*second);
    EXPECT_EQ (one.names, juce::StringArray ({ "b", "a", "c" }));
    EXPECT_EQ (two.names, one.names);
    EXPECT_EQ (two.records, one.records);  // shared, not read again

    // The records are those the reader makes of the files.
    for (size_t i = 0; i < first->userPresets.size(); ++i)
    {
        const auto read = pallastra::test::readText (folder.file (one.names[static_cast<int> (i)] + ".json").loadFileAsString());
        ASSERT_TRUE (read.has_value());
        const auto& shared = second->userPresets[i];
        EXPECT_EQ (shared.attack, read->attack);
        EXPECT_EQ (shared.spectrum, read->spectrum);
        EXPECT_EQ (shared.category, read->category.isEmpty() ? juce::String ("User") : read->category);
    }

    // A rescan keeps what did not change, too.
    first->scanForUserPresets();
    EXPECT_EQ (listingOf (*first).records, one.records);
}

TEST_F (SharedUserPresets, ChangedAddedAndRemovedFilesAreSeenByTheNextInstance)
{
    writeAt ("resized", 0.25f, 0);
    const auto retimed = writeAt ("retimed", 0.25f, 1);
    const auto rewritten = writeAt ("rewritten", 0.25f, 2);
    writeAt ("kept", 0.25f, 3);
    const auto removed = writeAt ("removed", 0.25f, 4);
    const auto first = instance();
    const auto before = listingOf (*first);
    ASSERT_EQ (before.names, juce::StringArray ({ "resized", "retimed", "rewritten", "kept", "removed" }));

    // Another size; the same size at another time; the same size and the same time (in the
    // framework's whole seconds), rewritten within that second; one gone and one new.
    ASSERT_TRUE (folder.file ("resized.json").replaceWithText (presetText ("resized", 12.5f)));
    ASSERT_TRUE (folder.file ("resized.json").setLastModificationTime (juce::Time (t0)));
    ASSERT_TRUE (retimed.replaceWithText (presetText ("retimed", 0.5f)));
    ASSERT_TRUE (retimed.setLastModificationTime (juce::Time (t0 + 5000)));
    const auto rewrittenSize = rewritten.getSize();
    ASSERT_TRUE (rewritten.replaceWithText (presetText ("rewritten", 0.75f)));
    ASSERT_TRUE (rewritten.setLastModificationTime (juce::Time (t0 + 2000)));
    ASSERT_EQ (rewritten.getSize(), rewrittenSize);
    ASSERT_TRUE (removed.deleteFile());
    writeAt ("added", 0.25f, 6);

    const auto second = instance();
    const auto after = listingOf (*second);
    ASSERT_EQ (after.names, juce::StringArray ({ "resized", "rewritten", "kept", "retimed", "added" }));
    const auto& presets = second->userPresets;
    EXPECT_EQ (presets[0].attack, 12.5f);
    EXPECT_EQ (presets[1].attack, 0.75f);
    EXPECT_EQ (presets[1].spectrum[0], 0.75f);
    EXPECT_EQ (presets[3].attack, 0.5f);
    EXPECT_EQ (presets[4].attack, 0.25f);
    EXPECT_EQ (after.records[2], before.records[3]);  // "kept" is still the one reading
    for (const auto index : { 0, 1, 3 })
        EXPECT_NE (after.records[static_cast<size_t> (index)], before.records[static_cast<size_t> (index)]);

    // The earlier instance keeps the records it listed until it scans again.
    EXPECT_EQ (first->userPresets[0].attack, 0.25f);
    EXPECT_EQ (first->userPresets.size(), 5u);
    first->scanForUserPresets();
    EXPECT_EQ (listingOf (*first).records, after.records);
}

TEST_F (SharedUserPresets, RecordsNoInstanceListsAreReleased)
{
    writeAt ("only", 0.25f, 0);
    auto first = instance();
    auto second = instance();
    const std::weak_ptr<const SynthPreset> record = first->userPresets.record (0);

    first.reset();
    EXPECT_FALSE (record.expired());
    second->scanForUserPresets();
    EXPECT_EQ (second->userPresets.record (0), record.lock());

    // Deleted, or no longer in the list after a rescan: the memory goes.
    ASSERT_TRUE (folder.file ("only.json").deleteFile());
    second->scanForUserPresets();
    EXPECT_TRUE (second->userPresets.empty());
    EXPECT_TRUE (record.expired());
}

// Hosts may create instances on threads of their own, several at once.
using SharedUserPresetsThread = SharedUserPresets;

TEST_F (SharedUserPresetsThread, InstancesMadeOnSeveralThreadsAtOnceShareOneReading)
{
    constexpr int files = 40;
    for (int i = 0; i < files; ++i)
        writeAt ("p" + juce::String (i), 0.01f * static_cast<float> (i), i);

    constexpr int threads = 4;
    const auto readAtOnce = [this] {
        std::vector<std::unique_ptr<HalvornAudioProcessor>> made (threads);
        std::vector<std::thread> workers;
        for (auto& processor : made)
            workers.emplace_back ([this, &processor] { processor = instance(); });
        for (auto& worker : workers)
            worker.join();
        return made;
    };

    // Nobody held the records before: each file is still shared as one record.
    const auto made = readAtOnce();
    const auto expected = listingOf (*made[0]);
    ASSERT_EQ (expected.names.size(), files);
    for (const auto& processor : made)
        EXPECT_EQ (listingOf (*processor).records, expected.records);

    // With those alive, more instances on other threads find them.
    for (const auto& processor : readAtOnce())
        EXPECT_EQ (listingOf (*processor).records, expected.records);
}
}  // namespace
