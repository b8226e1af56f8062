/*
 * Checks which presets a folder scan lists, in what order and with what values, how the built-in
 * list ends, and which preset names map to a file. The scan tests write files with chosen
 * modification times into a temporary folder, run the processor's scan and compare the names
 * joined into one string. Times have to be set after writing and before scanning, since they
 * decide the order. The last two tests write no files: one inspects the built-in list, the other
 * compares returned paths.
 */
#include "helpers/ProcessorFixture.h"
#include "presets/PresetTestSupport.h"
#include "presets/UserPresetFiles.h"

#include <cstring>

using pallastra::Param;

namespace
{
// Name and category go in unescaped, so a quote or backslash in either would break the JSON.
juce::String presetText (const juce::String& name, const juce::String& category = "Cat")
{
    return "{\"name\": \"" + name + "\", \"category\": \"" + category + "\", \"attack\": 0.5}";
}

juce::StringArray namesOf (const pallastra::SharedPresetList& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p.name);
    return names;
}

class UserPresetScanTest : public pallastra::test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the next line already needs the processor.
        ProcessorFixture::SetUp();
        processor->userPresetFolder = folder.folder;
    }

    // The time is set after the text, because writing stamps the file with the current time.
    juce::File writeAt (const juce::String& fileName, const juce::String& text, juce::int64 modifiedMs)
    {
        auto file = folder.write (fileName, text);
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (modifiedMs)));
        return file;
    }

    // The names of the scanned list, joined by "|".
    std::string scan()
    {
        processor->scanForUserPresets();
        return namesOf (processor->userPresets).joinIntoString ("|").toStdString();
    }

    pallastra::test::TempFolder folder;
    // About 100 seconds in the past, so offsets of a few seconds stay older than any file saved
    // during the test.
    const juce::int64 t0 = juce::Time::currentTimeMillis() - 100000;
};

TEST_F (UserPresetScanTest, FolderWithoutPresetFilesGivesAnEmptyList)
{
    EXPECT_EQ (scan(), "");

    folder.write ("notes.txt", presetText ("Text"));
    // The name inside sub ends in .json, so listing it would mean the scan had gone into
    // subfolders.
    ASSERT_TRUE (folder.file ("sub").createDirectory());
    folder.write ("sub/inner.json", presetText ("Inner"));
    // A directory whose name matches the extension must not be taken for a preset file.
    ASSERT_TRUE (folder.file ("folder.json").createDirectory());
    EXPECT_EQ (scan(), "");
}

TEST_F (UserPresetScanTest, FilesListOldestFirstAndResavingMovesAFileToTheEnd)
{
    // File names, preset names and times disagree on purpose: b.json is the oldest, so sorting by
    // file name would give Second first.
    writeAt ("b.json", presetText ("First"), t0);
    writeAt ("a.json", presetText ("Second"), t0 + 1000);
    writeAt ("c.json", presetText ("Third"), t0 + 2000);
    EXPECT_EQ (scan(), "First|Second|Third");

    // Saving through the writer again gives the file a new time.
    ASSERT_TRUE (processor->savePresetToFile (folder.file ("b.json"), "First", "Cat"));
    // The new time is roughly t0 + 100000, later than c.json at t0 + 2000, so First moves behind
    // Third.
    EXPECT_EQ (scan(), "Second|Third|First");
}

TEST_F (UserPresetScanTest, EqualTimesListInFileNameOrder)
{
    // Written in an order that is neither sorted nor reversed, so creation order cannot pass for
    // name order.
    for (const auto* fileName : { "m.json", "B.json", "z.json", "a.json", "A b.json" })
        writeAt (fileName, presetText (juce::String (fileName).upToFirstOccurrenceOf (".", false, false)), t0);
    writeAt ("old.json", presetText ("old"), t0 - 10000);

    // Code-point order: capitals first.
    const std::string expected = "old|A b|B|a|m|z";
    EXPECT_EQ (scan(), expected);
    // A second scan must settle the ties in the same way.
    EXPECT_EQ (scan(), expected);
}

TEST_F (UserPresetScanTest, UnreadableFilesAreSkippedAndLaterOnesStillLoad)
{
    // Cutting ten characters removes the end from ack": 0.5} onwards, so the text stops inside the
    // attack key.
    const juce::String truncated = presetText ("Truncated").dropLastCharacters (10);
    // Well-formed JSON with a name; what sets it apart is its length of over 5 MiB.
    juce::String huge = "{\"name\": \"Huge\", \"pad\": \"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}";

    const std::pair<const char*, juce::String> files[] = {
        { "01.json", presetText ("Good 1") },
        { "02.json", "[1, 2, 3]" },
        { "03.json", truncated },
        { "04.json", juce::String::repeatedString ("[", 50000) },
        { "05.json", huge },
        { "06.json", "" },
        { "07.json", "not json at all" },
        { "08.json", "{\"spectrum\": " + juce::String::repeatedString ("[", 100) + "]}" },
        { "09.json", presetText ("Good 2", "") },
    };
    // One second apart, so time order equals table order: Good 2, at t0 + 8000, is reached only
    // after the seven refused files.
    for (size_t i = 0; i < std::size (files); ++i)
        writeAt (files[i].first, files[i].second, t0 + static_cast<juce::int64> (i) * 1000);

    EXPECT_EQ (scan(), "Good 1|Good 2");
    EXPECT_EQ (processor->userPresets[0].category, "Cat");
    EXPECT_EQ (processor->userPresets[1].category, "User");  // an empty category
    // 0.5 has an exact float value, so plain equality is enough.
    EXPECT_EQ (processor->userPresets[0].attack, 0.5f);
}

TEST_F (UserPresetScanTest, FilesAreReadAsTheFrameworkDecodesThem)
{
    // UTF-8 with and without a byte-order mark, UTF-16 with one; names are not unique.
    const auto name = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e");
    // The two flags choose UTF-16 and the byte-order mark: neither here, the mark alone next, then
    // both.
    ASSERT_TRUE (folder.file ("u8.json").replaceWithText (presetText (name), false, false, "\n"));
    ASSERT_TRUE (folder.file ("u8bom.json").replaceWithText (presetText (name), false, true, "\n"));
    ASSERT_TRUE (folder.file ("u16.json").replaceWithText (presetText (name), true, true, "\n"));
    for (const auto* f : { "u8.json", "u8bom.json", "u16.json" })
        ASSERT_TRUE (folder.file (f).setLastModificationTime (juce::Time (t0)));

    EXPECT_EQ (scan(), (name + "|" + name + "|" + name).toStdString());
}

TEST_F (UserPresetScanTest, AMissingFolderGivesAnEmptyList)
{
    // Replaces the folder chosen in SetUp with a path that was never created.
    processor->userPresetFolder = folder.file ("does-not-exist");
    EXPECT_EQ (scan(), "");
}

TEST (FactoryPresets, ListEndsWithTheBlankPresetInFile)
{
    const auto presets = HalvornAudioProcessor::buildFactoryPresets();
    // Has to stop the test on an empty list, since back() needs an element.
    ASSERT_FALSE (presets.empty());
    const auto& blank = presets.back();
    EXPECT_EQ (blank.name, "Blank Preset");
    EXPECT_EQ (blank.category, "File");

    const SynthPreset defaults;
    // Compares bytes, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ (std::memcmp (blank.spectrum.data(), defaults.spectrum.data(), sizeof (defaults.spectrum)), 0);
    EXPECT_EQ (std::memcmp (blank.noiseSpectrum.data(), defaults.noiseSpectrum.data(), sizeof (defaults.noiseSpectrum)), 0);
    blank.forEachParameter ([] (Param p, const auto& field) { EXPECT_EQ (static_cast<float> (field), pallastra::presetDefault (p)) << pallastra::spec (p).id; });

    // "File" holds nothing else.
    for (size_t i = 0; i + 1 < presets.size(); ++i)
        EXPECT_NE (presets[i].category, "File") << presets[i].name;

    // A new processor must offer as many presets as the builder returns and start on the blank
    // one.
    HalvornAudioProcessor processor;
    EXPECT_EQ (processor.factoryPresets.size(), presets.size());
    EXPECT_EQ (processor.currentPresetName, "Blank Preset");
}

// Which names map to a file of the user folder.
TEST (UserPresetFiles, NamesThatLeaveTheFolderOrEnterASubfolderGiveNoFile)
{
    const auto folder = juce::File ("/home/someone/.config/KelvikSynth/Presets");
    // Each name is paired with its expected file name in UTF-8, or nullptr for no file. Accepted
    // names keep their spaces and dots: three dots plus the extension give four. Device names are
    // refused in any case and with a trailing space, yet CONSOLE and COM0 pass because the whole
    // name has to match.
    const std::pair<juce::String, const char*> cases[] = {
        { "a", "a.json" },
        { "a b", "a b.json" },
        { " spaced ", " spaced .json" },
        { "...", "....json" },
        { "a.b", "a.b.json" },
        { "Say 'hi'", "Say 'hi'.json" },
        { juce::String::fromUTF8 ("\xc3\x9c" "ber \xf0\x9f\x8e\xb9"), "\xc3\x9c" "ber \xf0\x9f\x8e\xb9.json" },
        { "CONSOLE", "CONSOLE.json" },
        { "COM0", "COM0.json" },
        { "", nullptr },
        { ".", nullptr },
        { "..", nullptr },
        { "../x", nullptr },
        { "../../etc/passwd", nullptr },
        { "a/b", nullptr },
        { "a/", nullptr },
        { "/etc/passwd", nullptr },
        { "/", nullptr },
        { "~/x", nullptr },
        { "a\\b", nullptr },
        { "..\\..\\x", nullptr },
        { "C:\\x", nullptr },
        { "C:x", nullptr },
        { "a:b", nullptr },
        { "a*b", nullptr },
        { "a?b", nullptr },
        { "a\"b", nullptr },
        { "a<b", nullptr },
        { "a>b", nullptr },
        { "a|b", nullptr },
        { "tab\there", nullptr },
        { "new\nline", nullptr },
        { "CON", nullptr },
        { "nul", nullptr },
        { "Com1", nullptr },
        { "LPT9", nullptr },
        { "aux ", nullptr },
    };

    for (const auto& [name, expected] : cases)
    {
        const auto file = pallastra::userPresetFileFor (folder, name);
        if (expected == nullptr)
        {
            // The streamed text is evaluated only when the check fails, which is when file holds a
            // value to dereference.
            EXPECT_FALSE (file.has_value()) << "\"" << name << "\" gives " << file->getFullPathName();
            continue;
        }
        ASSERT_TRUE (file.has_value()) << "\"" << name << "\"";
        // Comparing the parent as well catches a name that climbs out of the folder or goes below
        // it.
        EXPECT_EQ (file->getParentDirectory(), folder) << name;
        EXPECT_EQ (file->getFileName(), juce::String::fromUTF8 (expected)) << name;
    }
}
}  // namespace
