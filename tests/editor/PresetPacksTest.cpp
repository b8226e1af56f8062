/*
 * Checks the import of preset packs, from the rules for one archive entry up to the message the
 * user sees. The plain tests call the entry functions directly: one maps an entry name to a target
 * file, the other reads a stream up to a limit. The fixture tests build real zip archives with
 * Pack and send them through the editor or straight to install(). They then compare the user
 * folder, the processor's preset list and the recorded messages. Installing and reporting finish
 * within the call, while the change notification is posted and needs the message pump.
 */
#include "PresetMenuSupport.h"
#include "editor/PresetPacks.h"
#include "presets/OutsideInput.h"

#include <cstring>

namespace
{
using namespace pallastra::presetpacks;
using pallastra::alerts::Icon;
using PresetPacks = pallastra::test::PresetMenuFixture;

// A zip archive written in the test: entries in order, deflated unless stored is asked.
struct Pack
{
    // The stream gets its own copy of the data, because the builder reads it only in writeTo(),
    // when the block made by the text overload is already gone. A compression of 0 stores the
    // bytes as they are.
    Pack& add (const juce::String& name, const juce::MemoryBlock& data, int compression = 9)
    {
        // An empty block is not copied: the framework's copy hands memcpy a null pointer.
        auto* stream = data.isEmpty() ? new juce::MemoryInputStream (nullptr, 0, false) : new juce::MemoryInputStream (data, true);
        builder.addEntry (stream, compression, name, juce::Time::getCurrentTime());
        return *this;
    }

    // The byte count leaves out the terminating zero, so the entry holds exactly the text and can
    // be compared with the installed file.
    Pack& add (const juce::String& name, const juce::String& text, int compression = 9)
    {
        return add (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), compression);
    }

    juce::File writeTo (const juce::File& file) const
    {
        (void) file.deleteFile();
        // This stream appends to an existing file, so the deletion above is what makes the archive
        // start at its first byte.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return file;
    }

    // Owns the streams given to addEntry(), which is why add() does not delete them.
    juce::ZipFile::Builder builder;
};

// Name and category go into the JSON without escaping, so callers must not pass quotes or
// backslashes.
juce::String presetText (const juce::String& name, const juce::String& category = "Pack")
{
    return "{ \"name\": \"" + name + "\", \"category\": \"" + category + "\", \"attack\": 0.5 }";
}

TEST (PresetPackEntries, NamesInstallFlatInsideTheFolderOrNotAtAll)
{
    const pallastra::test::TempFolder temp;
    const auto& folder = temp.folder;
    struct Case
    {
        const char* entry;
        const char* target;  // nullptr: not installed
    };
    // Accepted entries keep just their last path component, with both slashes counting as
    // separators: "Pack/Bass/Sub.json" becomes "Sub.json". One "." or ".." component refuses the
    // whole entry, even when the last part would be usable. Absolute paths and drive prefixes are
    // refused too, as are a bare ".json", device names such as CON and characters that Windows
    // forbids.
    const Case cases[] = {
        { "Lead.json", "Lead.json" },
        { "Pack/Bass/Sub.json", "Sub.json" },
        { "Pack\\Win\\Keys.json", "Keys.json" },
        { "UPPER.JSON", "UPPER.JSON" },
        { "Mixed.Json", "Mixed.Json" },
        { "Pack/", nullptr },
        { "Pack\\", nullptr },
        { "Pack/readme.txt", nullptr },
        { "Pack/preset.json.txt", nullptr },
        { "__MACOSX/Pack/._Lead.json", nullptr },
        { "__MACOSX\\._Lead.json", nullptr },
        { "../Escape.json", nullptr },
        { "..\\Escape.json", nullptr },
        { "Pack/../../Escape.json", nullptr },
        { "Pack\\..\\..\\Escape.json", nullptr },
        { "./Here.json", nullptr },
        { "/etc/Abs.json", nullptr },
        { "\\Abs.json", nullptr },
        { "\\\\server\\share\\Abs.json", nullptr },
        { "C:\\Drive.json", nullptr },
        { "C:Drive.json", nullptr },
        { "Pack/.json", nullptr },
        { "Pack/CON.json", nullptr },
        { "Pack/What?.json", nullptr },
        { "", nullptr },
        // "__MACOSX" is a prefix test, case-sensitive as archives write it.
        { "__macosx/Lower.json", "Lower.json" },
    };

    for (const auto& c : cases)
    {
        const auto target = targetFor (c.entry, folder);
        if (c.target == nullptr)
            EXPECT_FALSE (target.has_value()) << c.entry;
        else
        {
            ASSERT_TRUE (target.has_value()) << c.entry;
            EXPECT_EQ (*target, folder.getChildFile (c.target)) << c.entry;
            EXPECT_EQ (target->getParentDirectory(), folder) << c.entry;
        }
    }
}

TEST (PresetPackEntries, MalformedNameBytesAreDecodedBeforeTheChecks)
{
    // The framework keeps an entry's name bytes as they are; a lead byte can swallow the
    // separator or dot that follows it unless the bytes are decoded first.
    const pallastra::test::TempFolder temp;
    const auto named = [] (const char* bytes) { return juce::String::fromUTF8 (bytes, static_cast<int> (std::strlen (bytes))); };

    // 0xE2 announces a three-byte character, so an undecoded reading could take the "/" and the
    // first dot as part of it and miss the "..". Decoded first, the byte stands alone and the ".."
    // component is seen and refused.
    EXPECT_FALSE (targetFor (named ("\xE2/../Escape.json"), temp.folder).has_value());
    // Here the stray byte belongs to the folder name, which is therefore not "..", and the last
    // component installs as usual.
    EXPECT_EQ (targetFor (named ("Pack/\xF0../x.json"), temp.folder), std::optional<juce::File> (temp.folder.getChildFile ("x.json")));
    // The stray byte at the end becomes a character of its own, so the name no longer ends in
    // ".json".
    EXPECT_FALSE (targetFor (named ("x.json\xC3"), temp.folder).has_value());
    const auto kept = targetFor (named ("Odd\xFF.json"), temp.folder);
    ASSERT_TRUE (kept.has_value());
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character that stands in for the
    // invalid byte.
    EXPECT_EQ (kept->getFileName(), juce::String::fromUTF8 ("Odd\xEF\xBF\xBD.json"));
    EXPECT_EQ (kept->getParentDirectory(), temp.folder);
}

TEST (PresetPackEntries, ReadsNoMoreThanOneByteBeyondTheLimit)
{
    // Counts the bytes actually handed out, so the test can see how far readAtMost() went and not
    // just what it returned.
    struct CountingStream : juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        int read (void* dest, int n) override
        {
            const auto got = juce::MemoryInputStream::read (dest, n);
            consumed += got;
            return got;
        }
        juce::int64 consumed = 0;
    };

    const juce::MemoryBlock data (1000, true);
    for (const auto& [size, limit, fits] : std::vector<std::tuple<size_t, size_t, bool>> {
             { 0, 10, true }, { 10, 10, true }, { 11, 10, false }, { 1000, 10, false }, { 1000, 999, false }, { 1000, 1000, true } })
    {
        // The stream reads straight from data without a copy, which works because data outlives it
        // and size is at most its 1000 bytes.
        CountingStream in (data.getData(), size, false);
        const auto got = readAtMost (in, limit);
        EXPECT_EQ (got.has_value(), fits) << size << " " << limit;
        if (fits)
        {
            EXPECT_EQ (got->getSize(), size);
        }
        // One byte past the limit is enough to know that the input is too long. For 1000 bytes and
        // a limit of 10, at most 11 may be read, so an oversized entry is not unpacked in full.
        EXPECT_LE (in.consumed, static_cast<juce::int64> (limit + 1));
    }
}

TEST_F (PresetPacks, APackInstallsItsPresetFilesFlatAndReportsTheCount)
{
    const pallastra::test::TempFolder packs;
    const auto archive = Pack()
                             .add ("Pack/", juce::MemoryBlock())
                             .add ("Pack/Nested.json", presetText ("Nested"))
                             .add ("Pack/readme.txt", "not a preset")
                             .add ("__MACOSX/Pack/._Nested.json", presetText ("Resource fork"))
                             .writeTo (packs.file ("pack.zip"));

    juce::ChangeBroadcaster* heard = nullptr;
    struct Listener : juce::ChangeListener
    {
        juce::ChangeBroadcaster*& heard;
        explicit Listener (juce::ChangeBroadcaster*& h) : heard (h) {}
        void changeListenerCallback (juce::ChangeBroadcaster* b) override { heard = b; }
    } listener (heard);
    processor->addChangeListener (&listener);

    editor->importPresetPack (archive);

    // The search is recursive and counts folders too, so a total of 1 also proves that no "Pack"
    // folder was created.
    EXPECT_EQ (user.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
    EXPECT_TRUE (user.file ("Nested.json").existsAsFile());
    // The entry's text is installed as it came, not written anew from the parsed preset.
    EXPECT_EQ (user.file ("Nested.json").loadFileAsString(), presetText ("Nested"));
    EXPECT_EQ (userNames(), juce::StringArray ({ "Nested" }));
    ASSERT_EQ (alerts.messages.size(), 1u);
    EXPECT_EQ (alerts.messages[0].icon, Icon::info);
    EXPECT_EQ (alerts.messages[0].title, "Import Successful");
    EXPECT_EQ (alerts.messages[0].text, "1 preset(s) have been installed successfully!");
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (heard, processor.get());
    // Unregisters the stack object before it goes out of scope, since the processor lives on until
    // the fixture is torn down.
    processor->removeChangeListener (&listener);
}

TEST_F (PresetPacks, EntriesReplaceFilesOfTheirNameAndOnlyWrittenOnesCount)
{
    // Presets already in the folder; the pack's empty entry must not delete "Kept".
    addUserPreset ("Kept", "Mine");
    addUserPreset ("Replaced", "Mine");
    const auto kept = user.file ("Kept.json").loadFileAsString();

    juce::MemoryBlock huge;
    {
        // The inner block ends the stream's life before huge is used, because the stream trims the
        // memory block to its final size when it is destroyed.
        juce::MemoryOutputStream out (huge, false);
        out << "{ \"name\": \"Huge\", \"category\": \"";
        // The steps of 64 already add up to at least maxTextBytes, and the text around them takes
        // the entry over the limit. It would be valid JSON otherwise, so its size is the only
        // reason to skip it.
        for (size_t i = 0; i < pallastra::outsideinput::maxTextBytes; i += 64)
            out << juce::String::repeatedString ("x", 64);
        out << "\" }";
    }
    ASSERT_GT (huge.getSize(), pallastra::outsideinput::maxTextBytes);

    const pallastra::test::TempFolder packs;
    const auto archive = Pack()
                             .add ("Kept.json", juce::String())
                             .add ("Pack/Replaced.json", presetText ("Replaced", "Theirs"))
                             .add ("Stored.JSON", presetText ("Stored"), 0)
                             .add ("../Escape.json", presetText ("Escape"))
                             .add ("Pack\\..\\..\\Escape.json", presetText ("Escape"))
                             .add ("C:\\Escape.json", presetText ("Escape"))
                             .add ("Huge.json", huge)
                             .add ("Bomb.json", juce::String::repeatedString ("[", 100000))
                             .add ("Array.json", "[1, 2, 3]")
                             .add ("Text.json", "not json at all")
                             .add ("Infinite.json", "{ \"name\": \"Infinite\", \"attack\": 1e999 }")
                             .writeTo (packs.file ("mixed.zip"));

    editor->importPresetPack (archive);

    ASSERT_EQ (alerts.messages.size(), 1u);
    EXPECT_EQ (alerts.messages[0].title, "Import Successful");
    // The three are Replaced, Stored and Infinite. An entry that is skipped lowers the count but
    // does not make the import fail.
    EXPECT_EQ (alerts.messages[0].text, "3 preset(s) have been installed successfully!");

    EXPECT_EQ (user.file ("Kept.json").loadFileAsString(), kept);
    EXPECT_EQ (user.file ("Replaced.json").loadFileAsString(), presetText ("Replaced", "Theirs"));
    EXPECT_EQ (user.file ("Stored.JSON").loadFileAsString(), presetText ("Stored"));
    EXPECT_TRUE (user.file ("Infinite.json").existsAsFile());  // the reader turns it into 0
    for (const auto* skipped : { "Huge.json", "Bomb.json", "Array.json", "Text.json" })
        EXPECT_FALSE (user.file (skipped).exists()) << skipped;
    // The escaping names climb one or two levels, so the parents of both temporary folders are
    // checked as well as the preset folder itself.
    EXPECT_FALSE (user.folder.getParentDirectory().getChildFile ("Escape.json").exists());
    EXPECT_FALSE (packs.folder.getParentDirectory().getChildFile ("Escape.json").exists());
    EXPECT_FALSE (user.folder.getChildFile ("Escape.json").exists());
    // The two presets saved at the start are still there, one of them with new content, and
    // Stored.JSON and Infinite.json are new. Any file left behind by a refused entry would raise
    // the total.
    EXPECT_EQ (user.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 4);
}

TEST_F (PresetPacks, TheRescanAfterAnInstallListsTheRecordsTheChecksRead)
{
    const pallastra::test::TempFolder packs;
    const auto archive = Pack()
                             .add ("One.json", presetText ("One"))
                             .add ("Two.json", presetText ("Two", ""))
                             .add ("Three.json", "[1, 2, 3]")
                             .writeTo (packs.file ("pack.zip"));

    // Calling install() directly leaves the processor's list as it was, so the test has to rescan
    // before it looks there.
    const auto result = install (archive, user.folder);
    ASSERT_EQ (result.installed, 2);
    // Three.json holds an array and is refused, so it adds neither to the count nor to the
    // records.
    ASSERT_EQ (result.records.size(), 2u);
    rescan();
    ASSERT_EQ (processor->userPresets.size(), 2u);

    // Each listed record is the one the install read, and is what reading the file gives.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& listed = processor->userPresets.record (i);
        // Either record is accepted, because the test does not fix the order in which the scan
        // lists the two files.
        EXPECT_TRUE (listed == result.records[0] || listed == result.records[1]);
        const auto read = pallastra::test::readText (user.file (listed->name + ".json").loadFileAsString());
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (listed->attack, read->attack);
        EXPECT_EQ (listed->spectrum, read->spectrum);
        // A preset whose text gives an empty category is listed under "User", so the value read
        // from the file is mapped the same way before comparing.
        EXPECT_EQ (listed->category, read->category.isEmpty() ? juce::String ("User") : read->category);
    }
}

TEST_F (PresetPacks, NothingToInstallIsReportedAsAFailure)
{
    const pallastra::test::TempFolder packs;
    struct Case
    {
        juce::File archive;
        const char* text;
    };
    const auto notZip = packs.write ("notzip.zip", "this is plain text, not an archive");
    const auto emptyZip = Pack().writeTo (packs.file ("empty.zip"));
    const auto noPresets = Pack().add ("a.txt", "x").add ("Pack/", juce::MemoryBlock()).add ("Empty.json", juce::String()).writeTo (packs.file ("none.zip"));
    // A file that is no archive and an archive without entries share one message. The other one is
    // for an archive that can be read but holds nothing to install.
    const Case cases[] = {
        { notZip, "The selected .zip file is empty or invalid." },
        { emptyZip, "The selected .zip file is empty or invalid." },
        { noPresets, "No valid .json preset files were found in the selected .zip file." },
    };

    for (const auto& c : cases)
    {
        // Cleared for each archive, so the check for exactly one message applies to this import
        // alone.
        alerts.messages.clear();
        editor->importPresetPack (c.archive);
        ASSERT_EQ (alerts.messages.size(), 1u) << c.archive.getFileName();
        EXPECT_EQ (alerts.messages[0].icon, Icon::warning);
        EXPECT_EQ (alerts.messages[0].title, "Import Failed");
        EXPECT_EQ (alerts.messages[0].text, c.text);
    }

    // A cancelled chooser (no file), a missing file and a folder do nothing at all.
    alerts.messages.clear();
    for (const auto& f : { juce::File(), packs.file ("missing.zip"), packs.folder })
        editor->importPresetPack (f);
    EXPECT_TRUE (alerts.messages.empty());
    // None of the failed imports above may leave anything in the user folder either.
    EXPECT_TRUE (user.folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}
}  // namespace
