/*
 * Tests a preset's round trip between a live processor and a JSON file, and the checks that
 * outside text passes on its way in. The writer tests set up state on the fixture's processor,
 * save it to a temporary folder, then compare the file's bytes or the record read from it with
 * that state. The reader tests go the other way: short hand-written JSON goes in and single fields
 * of the resulting record are checked. The last groups feed raw bytes to the layers before the
 * parser, with pairs of inputs that sit just inside and just outside a limit.
 */
#include "helpers/ProcessorFixture.h"
#include "presets/JsonGuard.h"
#include "presets/PresetFormat.h"
#include "presets/PresetTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using pallastra::Param;
using pallastra::test::readText;

namespace
{
namespace presetformat = pallastra::presetformat;

// A juce::String built straight from a char pointer expects plain ASCII, so literals with bytes
// above 127 have to come through here to be decoded as UTF-8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Compares representation, not value: == would take -0.0 for 0.0 and would reject a NaN that had
// been kept exactly.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Tests of the saving side. GoogleTest builds a new fixture object for each test, so the state set
// on one object does not carry over to the next.
class PresetWriterTest : public pallastra::test::ProcessorFixture
{
protected:
    // Every grid cell, gain and parameter at a value of its own, awkward floats included.
    void makeEveryValueDistinct()
    {
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        juce::Random random (1234);
        {
            // One lock covers the writes to both grids. The inner scope releases it before the
            // gains and parameters are set, so no parameter notification runs while this thread
            // holds the grid mutex.
            const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
            for (auto& cell : processor->spectrogramBuffer.spectrum)
                cell = random.nextFloat();
            // The factor lifts some cells above 1, so a writer or reader that clamped to 0..1
            // would be caught.
            for (auto& cell : processor->spectrogramBuffer.noiseSpectrum)
                cell = random.nextFloat() * 1.5f;
            // These overwrite random cells, so they must come after the loops. 0.3f has no exact
            // binary form, 1.0e-7f tends to print with an exponent, the smallest denormal vanishes
            // if anything flushes it to zero, and 123456.789f is really 123456.7890625, which
            // needs more digits than a short print gives.
            processor->spectrogramBuffer.spectrum[0] = 0.3f;
            processor->spectrogramBuffer.spectrum[1] = 1.0e-7f;
            processor->spectrogramBuffer.spectrum[2] = std::numeric_limits<float>::denorm_min();
            processor->spectrogramBuffer.noiseSpectrum[5] = 123456.789f;
        }
        for (auto& gain : processor->manualPartialGains)
            gain = random.nextFloat();

        // setValueNotifyingHost takes a normalised value from 0 to 1, so a random fraction is
        // valid for a parameter of any range.
        for (int i = 0; i < pallastra::numParameters; ++i)
            processor->params.parameter (static_cast<Param> (i)).setValueNotifyingHost (random.nextFloat());
    }

    // Compares a record with the processor's current state, so nothing may change the processor
    // between the save and this call. Grids and gains are compared as raw bytes, parameters one by
    // one so that a failure names the parameter.
    void expectRecordHoldsTheProcessorsSound (const SynthPreset& preset)
    {
        EXPECT_EQ (std::memcmp (preset.spectrum.data(), processor->spectrogramBuffer.spectrum.data(), sizeof (pallastra::Grid)), 0);
        EXPECT_EQ (std::memcmp (preset.noiseSpectrum.data(), processor->spectrogramBuffer.noiseSpectrum.data(), sizeof (pallastra::Grid)), 0);
        const auto gains = pallastra::loadGains (processor->manualPartialGains);
        EXPECT_EQ (std::memcmp (preset.manualPartialGains.data(), gains.data(), sizeof (gains)), 0);

        // The visitor is instantiated once for each field type, and the type picks the comparison.
        // The processor holds each value as a float: float fields must match it bit for bit, int
        // fields match its whole part, and the remaining case, bool, matches whether it is
        // non-zero.
        preset.forEachParameter ([&] (Param p, const auto& field) {
            using Field = std::decay_t<decltype (field)>;
            const auto raw = processor->params.raw (p);
            if constexpr (std::is_same_v<Field, float>)
                EXPECT_TRUE (sameBits (field, raw)) << pallastra::spec (p).id << ": " << field << " vs " << raw;
            else if constexpr (std::is_same_v<Field, int>)
                EXPECT_EQ (field, static_cast<int> (raw)) << pallastra::spec (p).id;
            else
                EXPECT_EQ (field, raw != 0.0f) << pallastra::spec (p).id;
        });
    }

    // Belongs to the fixture object, so each test has its own and may reuse simple file names.
    pallastra::test::TempFolder folder;
};

// The processor's state is set once and stays the same for all names; only the two text members
// vary. Each pass saves to the same path, so from the second pass on the save also replaces an
// existing file.
TEST_F (PresetWriterTest, SavedPresetReadsBackEveryFieldBitForBit)
{
    makeEveryValueDistinct();

    // Some literals are split because a hex escape takes in every hex digit that follows: written
    // as one piece, the "be" after \x9c would become part of the escape.
    const juce::String names[] = {
        "Plain",
        "Say \"hello\"",
        "back\\slash \\\\ and /slash",
        utf8 ("\xc3\x9c" "ber Gr" "\xc3\xb6" "\xc3\x9f" "e \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe6\x97\xa5\xe6\x9c\xac"),
        utf8 ("\xf0\x9f\x8e\xb9 Keys"),  // beyond the basic plane: written as a surrogate pair
        "tab\there\nnew line",
        "",
    };

    for (const auto& name : names)
    {
        // With the empty name this gives " category", so an empty text member is also tried beside
        // one that is not empty.
        const auto category = name + " category";
        const auto file = folder.file ("saved.json");
        ASSERT_TRUE (processor->savePresetToFile (file, name, category));

        // A new record on each pass, so a field the reader failed to set cannot pass on a value
        // left from the pass before.
        SynthPreset preset;
        ASSERT_TRUE (presetformat::readPresetFile (file, preset));
        EXPECT_EQ (preset.name, name);
        EXPECT_EQ (preset.category, category);
        expectRecordHoldsTheProcessorsSound (preset);
    }
}

TEST_F (PresetWriterTest, SavedFileIsPlainAsciiAndHoldsTheUnreadMembers)
{
    // The reader ignores brushSize, so its value is looked up further down in the parsed JSON and
    // not in a record.
    processor->params.setAndNotify (Param::brushSize, 7.0f);
    const auto file = folder.file ("a.json");
    ASSERT_TRUE (processor->savePresetToFile (file, utf8 ("\xc3\xa9t\xc3\xa9"), "C"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The name holds two letters of two UTF-8 bytes each, so a writer that copied bytes through
    // would fail here. The cast matters where char is signed: byte 0xc3 would be negative and pass
    // a plain "less than 128".
    for (size_t i = 0; i < bytes.getSize(); ++i)
        ASSERT_LT (static_cast<unsigned char> (bytes[i]), 128u) << "at " << i;

    const auto parsed = juce::JSON::parse (file);
    EXPECT_EQ (parsed["brushSize"], juce::var (7.0));
    EXPECT_EQ (parsed["useManualPartialGains"], juce::var (true));
    // hasProperty is needed because indexing a missing member yields a void value without saying
    // that the member is absent.
    EXPECT_FALSE (parsed.hasProperty ("dropoutAmt"));
    EXPECT_FALSE (parsed.hasProperty ("DROPOUT_AMT"));
}

// The text of the framework's multi-line writer, built line by line from the rules the file
// format pins: member order, two-space indent, one element per line, CR LF, whole numbers
// with one decimal, booleans for the two legacy members, no line break after the last brace.
// Fractional numbers use the framework's own number form, whose digits the format leaves open.
TEST_F (PresetWriterTest, SavedTextIsTheMultiLineFormOfTheFormat)
{
    {
        // The chosen cells pin the layout. Frame 0, partial 1 in one grid and frame 1, partial 0
        // in the other would trade places if rows and columns were swapped, and (127, 31) is the
        // last cell, whose line takes no comma.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        processor->spectrogramBuffer.spectrum[pallastra::cellIndex (0, 1)] = 1.0f;
        processor->spectrogramBuffer.spectrum[pallastra::cellIndex (127, 31)] = 0.3f;
        processor->spectrogramBuffer.noiseSpectrum[pallastra::cellIndex (1, 0)] = 0.5f;
    }
    // Only the last gain leaves its default of 0.5, so the expected list is 31 lines of "0.5," and
    // a final "1.0" without a comma.
    processor->manualPartialGains[31] = 1.0f;
    processor->params.setAndNotify (Param::animLoop, 0.0f);
    processor->params.setAndNotify (Param::voiceCount, 7.0f);
    processor->params.setAndNotify (Param::octaveShift, -2.0f);

    const auto file = folder.file ("exact.json");
    ASSERT_TRUE (processor->savePresetToFile (file, "Tiny \"One\"", "Tests"));

    const auto number = [] (double v) { return juce::JSON::toString (juce::var (v)); };
    juce::StringArray lines;
    lines.add ("{");
    lines.add ("  \"name\": \"Tiny \\\"One\\\"\",");
    lines.add ("  \"category\": \"Tests\",");
    lines.add ("  \"manualPartialGains\": [");
    for (int k = 0; k < 32; ++k)
        lines.add (juce::String ("    ") + (k == 31 ? "1.0" : "0.5,"));
    lines.add ("  ],");
    lines.add ("  \"useManualPartialGains\": true,");

    // Adds one grid as 4354 lines: the opening line, 128 rows of 34 lines (two brackets and 32
    // cells) and the closing line. The last cell of a row and the last row take no comma; the
    // grid's own closing bracket does, because other members follow both grids.
    const auto addGrid = [&] (const char* key, const std::function<const char* (int, int)>& cell) {
        lines.add (juce::String ("  \"") + key + "\": [");
        for (int frame = 0; frame < 128; ++frame)
        {
            lines.add ("    [");
            for (int partial = 0; partial < 32; ++partial)
                lines.add (juce::String ("      ") + cell (frame, partial) + (partial < 31 ? "," : ""));
            lines.add (juce::String ("    ]") + (frame < 127 ? "," : ""));
        }
        lines.add ("  ],");
    };
    // Kept in a local because the lambda below hands out a pointer into this string's text, which
    // has to outlive the call to addGrid. The widening from float to double is what produces the
    // long digits checked at the end.
    const auto pointThree = number (static_cast<double> (0.3f));
    addGrid ("spectrum", [&] (int f, int p) { return f == 0 && p == 1 ? "1.0" : f == 127 && p == 31 ? pointThree.toRawUTF8() : "0.0"; });
    addGrid ("noiseSpectrum", [] (int f, int p) { return f == 1 && p == 0 ? "0.5" : "0.0"; });

    // Fractional defaults appear as the tree holds them, in the framework's number form.
    const auto n = [&] (Param p) { return number (static_cast<double> (processor->params.raw (p))); };
    // The order of entries is part of the check, since they are joined as listed. Untouched values
    // are the parameters' own defaults, not those of a blank record: masterGain is 0.0 here but 6
    // in a blank record. octaveShift, animLoop and voiceCount show the values set above.
    const std::pair<const char*, juce::String> members[] = {
        { "attack", n (Param::attack) },   { "decay", n (Param::decay) },     { "sustain", "1.0" },
        { "release", n (Param::release) }, { "partialDecay", n (Param::partialDecay) }, { "masterGain", "0.0" },
        { "brushSize", "1.0" },           { "brushIntensity", "1.0" },       { "partialWeight", n (Param::partialWeight) },
        { "stereoSpread", "1.0" },        { "analogness", n (Param::analogness) }, { "animSpeed", n (Param::animSpeed) },
        { "harmonicMode", "0.0" },        { "noise", "0.0" },                { "noiseSpectrogram", "0.5" },
        { "noiseMode", "0.0" },           { "mono", "0.0" },                 { "monoLegato", "true" },
        { "performanceMode", "0.0" },     { "octaveShift", "-2.0" },         { "glissando", "0.0" },
        { "baseWaveform", "0.0" },        { "animMode", "0.0" },             { "animLoop", "false" },
        { "filterType", "0.0" },          { "filterCutoff", "20000.0" },     { "filterResonance", n (Param::filterResonance) },
        { "filterEnvAmount", "0.0" },     { "filterVelSensitivity", "0.5" }, { "filterAttack", n (Param::filterAttack) },
        { "filterDecay", n (Param::filterDecay) }, { "filterSustain", "1.0" }, { "filterRelease", n (Param::filterRelease) },
        { "reverbTime", n (Param::reverbTime) }, { "reverbSize", "0.5" },   { "reverbMix", n (Param::reverbMix) },
        { "delayTime", "500.0" },         { "delayFeedback", "0.5" },        { "delayMix", n (Param::delayMix) },
        { "delayTempoSync", "0.0" },      { "lfoWave", "0.0" },              { "lfoSpeed", n (Param::lfoSpeed) },
        { "lfoTempoSync", "0.0" },        { "lfoSpecSpeedAmt", "0.0" },      { "lfoFilterAmt", "0.0" },
        { "lfoPitchAmt", "0.0" },         { "lfoPartialLevelsAmt", "0.0" },  { "arpOn", "0.0" },
        { "arpSpeed", "4.0" },            { "arpTempoSync", "0.0" },         { "arpPattern", "0.0" },
        { "arpOctaves", "1.0" },          { "arpNoteLength", "0.5" },        { "arpSwing", "0.0" },
        { "voiceCount", "7.0" },
    };
    // The array takes its length from its initialiser, so an entry dropped or added by mistake
    // stops the build here and does not surface as a long text difference.
    static_assert (std::size (members) == 55);
    // voiceCount closes the object and so is the one member without a trailing comma. A new member
    // placed after it would need this condition moved.
    for (const auto& [key, value] : members)
        lines.add (juce::String ("  \"") + key + "\": " + value + (std::strcmp (key, "voiceCount") == 0 ? "" : ","));
    lines.add ("}");

    // Loaded as bytes so that the line endings are compared exactly as they are on disk.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto written = bytes.toString();
    // The separator goes only between lines, which is why nothing follows the last brace.
    const auto expected = lines.joinIntoString ("\r\n");
    // Compared by hand because the text runs to 8802 lines, and EXPECT_EQ would print both
    // versions. The two files are written with no line-ending conversion, so a difference in CR LF
    // still shows up.
    if (written != expected)
    {
        (void) folder.file ("expected.txt").replaceWithText (expected, false, false, nullptr);
        (void) folder.file ("written.txt").replaceWithText (written, false, false, nullptr);
        // The failure is recorded whatever diff prints, so the test fails even where the tool
        // cannot be started; only the detail is lost then.
        juce::ChildProcess diff;
        diff.start ("diff " + folder.file ("expected.txt").getFullPathName() + " " + folder.file ("written.txt").getFullPathName());
        ADD_FAILURE() << diff.readAllProcessOutput().substring (0, 2000);
    }
    EXPECT_EQ (pointThree, "0.300000011920929");  // the one fractional form the format spells out
}

TEST_F (PresetWriterTest, SaveReplacesAFileWholeAndFailsWithoutDamage)
{
    // The old content is 800,000 bytes and the new file is roughly 100 KB. Writing over it in
    // place without cutting it off would leave "old" at the end, which the check below looks for.
    const auto file = folder.write ("p.json", juce::String::repeatedString ("old ", 200000));
    ASSERT_TRUE (processor->savePresetToFile (file, "New", "C"));
    SynthPreset preset;
    ASSERT_TRUE (presetformat::readPresetFile (file, preset));
    EXPECT_EQ (preset.name, "New");
    EXPECT_FALSE (file.loadFileAsString().contains ("old"));

    // A folder that does not exist, and a target that is a folder: false, nothing written.
    EXPECT_FALSE (processor->savePresetToFile (folder.file ("missing/p.json"), "X", "C"));
    // A failed save must not create the parent folder either.
    EXPECT_FALSE (folder.file ("missing").exists());
    const auto subfolder = folder.file ("taken.json");
    ASSERT_TRUE (subfolder.createDirectory());
    EXPECT_FALSE (processor->savePresetToFile (subfolder, "X", "C"));
    EXPECT_TRUE (subfolder.isDirectory());

    // No temporary file is left beside the targets.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    // The two entries are p.json and taken.json. This second count includes hidden files, so a
    // temporary file with a hidden name would raise it while the count above stayed at 2.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// What the reader makes of each member form. Each case checks only the fields it is about.
struct ReaderCase
{
    const char* name;
    // A bare pointer that owns nothing: the text must outlive the case. Literals do, and texts
    // built at run time have to be held in locals declared before the table.
    const char* json;
    // Receives the finished record and runs only after the text was read successfully.
    std::function<void (const SynthPreset&)> check;
};

// Builds a JSON array by repeating one element, with "#" replaced by the index. jsonArray (3,
// "0.0#") gives [0.00,0.01,0.02]; from index 10 on that pattern would give 0.010, so it counts
// evenly for ten elements at most. An element without "#" is simply repeated.
juce::String jsonArray (int count, const juce::String& element)
{
    juce::StringArray elements;
    for (int i = 0; i < count; ++i)
        elements.add (element.replace ("#", juce::String (i)));
    return "[" + elements.joinIntoString (",") + "]";
}

TEST (PresetReader, MemberFormsReadAsTheFormatSays)
{
    // These strings own the text that the table's pointers refer to, so they must stay alive until
    // the loop at the end has finished.
    const auto gains10 = "{\"manualPartialGains\": " + jsonArray (10, "0.0#") + "}";
    const auto gains40 = "{\"manualPartialGains\": " + jsonArray (40, "1") + "}";
    const auto rows200 = "{\"spectrum\": " + jsonArray (200, "[0.25]") + "}";
    const auto row40 = "{\"noiseSpectrum\": [" + jsonArray (40, "0.75") + "]}";

    const std::vector<ReaderCase> cases = {
        { "gains: 10 numbers fill 0-9", gains10.toRawUTF8(),
          [] (auto& p) {
              EXPECT_FLOAT_EQ (p.manualPartialGains[9], 0.09f);
              EXPECT_EQ (p.manualPartialGains[10], 0.5f);
              EXPECT_EQ (p.manualPartialGains[31], 0.5f);
          } },
        { "gains: 40 numbers fill 32", gains40.toRawUTF8(), [] (auto& p) { EXPECT_EQ (p.manualPartialGains[31], 1.0f); } },
        { "gains: a number", R"({"manualPartialGains": 0.9})", [] (auto& p) { EXPECT_EQ (p.manualPartialGains[0], 0.5f); } },
        { "gains: a string", R"({"manualPartialGains": "0.9"})", [] (auto& p) { EXPECT_EQ (p.manualPartialGains[0], 0.5f); } },
        { "gains: elements that are not finite become 0", R"({"manualPartialGains": [1e999, -1e999, 0.25]})",
          [] (auto& p) {
              // A bad element becomes 0, not the gain default of 0.5, and still uses up its place,
              // so 0.25 lands at index 2.
              EXPECT_EQ (p.manualPartialGains[0], 0.0f);
              EXPECT_EQ (p.manualPartialGains[1], 0.0f);
              EXPECT_EQ (p.manualPartialGains[2], 0.25f);
          } },
        { "grid: 200 rows fill 128 frames", rows200.toRawUTF8(),
          [] (auto& p) {
              // Each row holds a single cell. Row 127 is the last one kept, the other 72 are
              // dropped, and cells the short rows do not reach stay 0.
              EXPECT_EQ (p.spectrum[pallastra::cellIndex (127, 0)], 0.25f);
              EXPECT_EQ (p.spectrum[pallastra::cellIndex (127, 1)], 0.0f);
          } },
        { "grid: a row of 40 fills 32 cells", row40.toRawUTF8(),
          [] (auto& p) {
              EXPECT_EQ (p.noiseSpectrum[31], 0.75f);
              // Index 32 is where the 33rd value would land if a long row ran on into the next
              // frame.
              EXPECT_EQ (p.noiseSpectrum[32], 0.0f);
          } },
        { "grid: a row that is a number", R"({"spectrum": [0.5, [0.5]]})",
          [] (auto& p) {
              // The bad row leaves its frame at zero but still counts as frame 0, so the row after
              // it goes to frame 1 and does not move up.
              EXPECT_EQ (p.spectrum[0], 0.0f);
              EXPECT_EQ (p.spectrum[pallastra::cellIndex (1, 0)], 0.5f);
          } },
        { "grid: cells of other types convert", R"({"spectrum": [["0.5", true, null, [1], 2]]})",
          [] (auto& p) {
              EXPECT_EQ (p.spectrum[0], 0.5f);
              EXPECT_EQ (p.spectrum[1], 1.0f);
              EXPECT_EQ (p.spectrum[2], 0.0f);
              EXPECT_EQ (p.spectrum[3], 0.0f);
              EXPECT_EQ (p.spectrum[4], 2.0f);  // not clamped
          } },
        { "grid: cells that are not finite become 0", R"({"spectrum": [[1e999, -1e999, 1e39, "1e9999999999", 0.5]]})",
          [] (auto& p) {
              // 1e39 is finite as a double but beyond the float limit of about 3.4e38, so it is
              // only caught if the test for finiteness holds for the narrowed value. The fourth
              // cell reaches the same result by way of text.
              for (int i = 0; i < 4; ++i)
                  EXPECT_EQ (p.spectrum[static_cast<size_t> (i)], 0.0f) << i;
              EXPECT_EQ (p.spectrum[4], 0.5f);
          } },
        { "grid: an object", R"({"spectrum": {"0": [1]}})", [] (auto& p) { EXPECT_EQ (p.spectrum[0], 0.0f); } },
        { "performanceMode wins over ondesMode", R"({"performanceMode": 2.0, "ondesMode": true})", [] (auto& p) { EXPECT_EQ (p.performanceMode, 2); } },
        { "ondesMode true", R"({"ondesMode": true})", [] (auto& p) { EXPECT_EQ (p.performanceMode, 1); } },
        { "ondesMode 1.0", R"({"ondesMode": 1.0})", [] (auto& p) { EXPECT_EQ (p.performanceMode, 1); } },
        { "ondesMode false", R"({"ondesMode": false})", [] (auto& p) { EXPECT_EQ (p.performanceMode, 0); } },
        { "performanceMode null with ondesMode", R"({"performanceMode": null, "ondesMode": true})", [] (auto& p) { EXPECT_EQ (p.performanceMode, 0); } },
        { "ints truncate toward zero", R"({"voiceCount": 2.9, "octaveShift": -1.5, "arpPattern": "3.7"})",
          [] (auto& p) {
              // Rounding down would turn -1.5 into -2; dropping the fraction gives -1. A number
              // written as text follows the same rule.
              EXPECT_EQ (p.voiceCount, 2);
              EXPECT_EQ (p.octaveShift, -1);
              EXPECT_EQ (p.arpPattern, 3);
          } },
        { "ints are not clamped, but stay ints", R"({"voiceCount": 9, "arpOctaves": 1e15, "harmonicMode": -1e15})",
          [] (auto& p) {
              EXPECT_EQ (p.voiceCount, 9);
              // 1e15 does not fit an int, and C++ leaves such a conversion undefined, so the value
              // is held at the int limits. That is a limit of the type: voiceCount 9 passes
              // through unchanged.
              EXPECT_EQ (p.arpOctaves, std::numeric_limits<int>::max());
              EXPECT_EQ (p.harmonicMode, std::numeric_limits<int>::min());
          } },
        { "bools from numbers, booleans and text", R"({"mono": 0.5, "arpOn": -2, "delayTempoSync": "true", "monoLegato": 0, "animLoop": "no"})",
          [] (auto& p) {
              // Any non-zero number is true, so 0.5 must not pass through an int first, where it
              // would become 0.
              EXPECT_TRUE (p.mono);
              EXPECT_TRUE (p.arpOn);
              EXPECT_TRUE (p.delayTempoSync);
              EXPECT_FALSE (p.monoLegato);
              EXPECT_FALSE (p.animLoop);
          } },
        { "null members read as 0, not their default", R"({"attack": null, "monoLegato": null, "arpOctaves": null, "name": null})",
          [] (auto& p) {
              // A member that is present but null counts as given, so it is converted to 0, false
              // or empty text. Left out altogether, monoLegato would be true and arpOctaves 1.
              EXPECT_EQ (p.attack, 0.0f);
              EXPECT_FALSE (p.monoLegato);
              EXPECT_EQ (p.arpOctaves, 0);
              EXPECT_EQ (p.name, "");
          } },
        { "floats from text and other types", R"({"attack": "0.25", "decay": [1], "sustain": {}, "release": true, "masterGain": -70})",
          [] (auto& p) {
              EXPECT_EQ (p.attack, 0.25f);
              EXPECT_EQ (p.decay, 0.0f);
              EXPECT_EQ (p.sustain, 0.0f);
              EXPECT_EQ (p.release, 1.0f);
              EXPECT_EQ (p.masterGain, -70.0f);  // not clamped
          } },
        { "values that are not finite take the default",
          R"({"attack": 1e999, "masterGain": -1e999, "filterCutoff": 1e39, "delayTime": "inf", "decay": "1e99999999999", "voiceCount": 1e999, "mono": 1e999, "monoLegato": -1e999})",
          [] (auto& p) {
              // Parameters differ from grid cells and gains here: a value that is not finite falls
              // back to the field's default, not to 0. Thus a masterGain of -1e999 reads as 6 and
              // does not go to the quiet end, and monoLegato stays true.
              EXPECT_EQ (p.attack, 0.01f);
              EXPECT_EQ (p.masterGain, 6.0f);
              EXPECT_EQ (p.filterCutoff, 20000.0f);
              EXPECT_EQ (p.delayTime, 500.0f);
              EXPECT_EQ (p.decay, 0.1f);
              EXPECT_EQ (p.voiceCount, 2);
              EXPECT_FALSE (p.mono);
              EXPECT_TRUE (p.monoLegato);
          } },
        { "numbers in any JSON form", R"({"attack": 5E-1, "decay": 2, "sustain": -0.0, "release": 1.5e+0})",
          [] (auto& p) {
              EXPECT_EQ (p.attack, 0.5f);
              EXPECT_EQ (p.decay, 2.0f);
              EXPECT_EQ (p.sustain, 0.0f);
              EXPECT_EQ (p.release, 1.5f);
          } },
        { "name and category are converted to text", R"({"name": 42, "category": true})",
          [] (auto& p) {
              EXPECT_EQ (p.name, "42");
              EXPECT_EQ (p.category, "1");
          } },
        { "unread members change nothing", R"({"brushSize": 9, "brushIntensity": 0, "useManualPartialGains": false, "dropoutAmt": 1})",
          [] (auto& p) {
              // Comparing with a blank record shows that useManualPartialGains being false does
              // not clear or alter the gains.
              SynthPreset blank;
              EXPECT_EQ (std::memcmp (p.manualPartialGains.data(), blank.manualPartialGains.data(), sizeof (blank.manualPartialGains)), 0);
          } },
    };

    for (const auto& c : cases)
    {
        // Adds the case name to failures raised inside check, whose own line would not say which
        // input was being read.
        SCOPED_TRACE (c.name);
        const auto preset = readText (c.json);
        // ASSERT ends the whole test here, because the next line dereferences the optional. The
        // cases after it do not run.
        ASSERT_TRUE (preset.has_value());
        c.check (*preset);
    }
}

TEST (PresetReader, AnEmptyObjectReadsAsTheBlankRecord)
{
    // Each value set here differs from its default, so a reader that merely skipped absent members
    // would fail: voiceCount has to return from 7 to 2.
    SynthPreset scribbled;
    scribbled.name = "x";
    scribbled.spectrum.fill (1.0f);
    scribbled.manualPartialGains.fill (0.0f);
    scribbled.attack = 1.0f;
    scribbled.voiceCount = 7;
    scribbled.monoLegato = false;
    ASSERT_TRUE (populatePresetFromVar (scribbled, juce::JSON::parse ("{}")));

    const SynthPreset blank;
    EXPECT_EQ (scribbled.name, "");
    EXPECT_EQ (scribbled.category, "");
    EXPECT_EQ (std::memcmp (scribbled.spectrum.data(), blank.spectrum.data(), sizeof (blank.spectrum)), 0);
    EXPECT_EQ (std::memcmp (scribbled.manualPartialGains.data(), blank.manualPartialGains.data(), sizeof (blank.manualPartialGains)), 0);
    scribbled.forEachParameter ([&] (Param p, const auto& field) {
        // Defaults are given as floats, so int and bool fields are converted first: true compares
        // as 1.
        EXPECT_EQ (static_cast<float> (field), pallastra::presetDefault (p)) << pallastra::spec (p).id;
    });

    // The defaults that differ from the parameters' own, and a few that matter.
    EXPECT_EQ (blank.attack, 0.01f);
    EXPECT_EQ (blank.masterGain, 6.0f);
    EXPECT_TRUE (blank.monoLegato);
    EXPECT_TRUE (blank.animLoop);
    EXPECT_EQ (blank.arpOctaves, 1);
    EXPECT_EQ (blank.voiceCount, 2);
    EXPECT_EQ (blank.filterCutoff, 20000.0f);
    EXPECT_EQ (blank.manualPartialGains[0], 0.5f);
}

TEST (PresetReader, ValuesThatAreNotObjectsLeaveTheRecordUntouched)
{
    // Includes near misses: an array that holds an object, and an object cut off inside its name,
    // from which no partial name may reach the record.
    for (const juce::String text : { "[1, 2]", "42", "\"text\"", "true", "null", "not json", "", "{\"name\": \"cut", "[{}]" })
    {
        SynthPreset preset;
        // Values unlike the blank record's, so that a reader which reset the record before
        // refusing the input would be noticed.
        preset.name = "kept";
        preset.attack = 1.5f;
        // The same text goes in by both routes, already parsed and as raw bytes, and both must
        // refuse without touching the record.
        EXPECT_FALSE (populatePresetFromVar (preset, juce::JSON::parse (text))) << text;
        EXPECT_FALSE (presetformat::readPresetData (text.toRawUTF8(), text.getNumBytesAsUTF8(), preset)) << text;
        EXPECT_EQ (preset.name, "kept");
        EXPECT_EQ (preset.attack, 1.5f);
    }
    // An object, but not the framework's dynamic object.
    struct Other : juce::ReferenceCountedObject
    {
    };
    SynthPreset preset;
    // Such a var still answers true to isObject, so that test alone is not enough; what is missing
    // is the DynamicObject behind it. The var takes a counted reference and deletes the object
    // when the temporary goes.
    EXPECT_FALSE (populatePresetFromVar (preset, juce::var (new Other())));
}

// The three older generations of the format, as files of each carried them.
TEST (PresetReader, OlderGenerationsReadWithTheirMissingMembersAtDefaults)
{
    // One input together with the values of the five fields that vary between generations.
    struct Generation
    {
        const char* name;
        const char* json;
        int performanceMode, octaveShift, voiceCount;
        bool monoLegato, animLoop;
    };
    // Entries that carry both mode members make them disagree, so performanceMode has to win: G3
    // has ondesMode true and yet expects 0. G1 has only ondesMode, and there true becomes 1.
    // Absent members show as octave shift 0, two voices, and true for both booleans.
    const Generation generations[] = {
        { "ondes mode only", R"({"name": "G1", "ondesMode": true, "mono": 1.0, "attack": 0.5})", 1, 0, 2, true, true },
        { "performance mode and octave shift", R"({"name": "G2", "ondesMode": false, "performanceMode": 2.0, "octaveShift": -1.0})", 2, -1, 2, true, true },
        { "mono legato and loop", R"({"name": "G3", "ondesMode": true, "performanceMode": 0.0, "octaveShift": 1.0, "monoLegato": false, "animLoop": false})",
          0, 1, 2, false, false },
        { "voice count", R"({"name": "G4", "ondesMode": false, "performanceMode": 1.0, "octaveShift": 0.0, "monoLegato": true, "animLoop": false, "voiceCount": 7.0})",
          1, 0, 7, true, false },
    };

    for (const auto& g : generations)
    {
        SCOPED_TRACE (g.name);
        const auto preset = readText (g.json);
        ASSERT_TRUE (preset.has_value());
        EXPECT_EQ (preset->performanceMode, g.performanceMode);
        EXPECT_EQ (preset->octaveShift, g.octaveShift);
        EXPECT_EQ (preset->voiceCount, g.voiceCount);
        EXPECT_EQ (preset->monoLegato, g.monoLegato);
        EXPECT_EQ (preset->animLoop, g.animLoop);
    }
}

// Text that would crash, hang or overflow the framework's parser is refused before it runs.
TEST (GuardedJsonReader, RefusesWhatTheFrameworkParserCannotReadSafely)
{
    using pallastra::jsonguard::isSafeToParse;
    // The checker takes a length in bytes, which for text beyond ASCII is larger than the number
    // of characters.
    const auto safe = [] (const juce::String& text) { return isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    // nested (3) gives [[[]]], so the argument is exactly the greatest depth reached.
    const auto nested = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };

    EXPECT_TRUE (safe (nested (64)));
    EXPECT_FALSE (safe (nested (65)));
    EXPECT_FALSE (safe (juce::String::repeatedString ("[", 50000)));                     // the 50 KB bomb
    EXPECT_FALSE (safe ("{\"a\": " + juce::String::repeatedString ("{\"b\": ", 70) + "1"));  // objects count too
    EXPECT_TRUE (safe ("[\"" + juce::String::repeatedString ("[{", 1000) + "\"]"));       // inside a string it is text
    EXPECT_TRUE (safe ("['\\'" + juce::String::repeatedString ("[", 1000) + "']"));       // single quotes, escapes
    EXPECT_FALSE (safe ("[\"\\\"\"" + juce::String::repeatedString ("[", 1000)));          // an escaped quote ends nothing

    // Whole-number digits are counted, not valued: 18 pass and 19 do not, although this 19-digit
    // number would itself still fit in 64 bits. A sign or a fraction does not change the count.
    EXPECT_TRUE (safe ("[123456789012345678]"));
    EXPECT_FALSE (safe ("[1234567890123456789]"));
    EXPECT_FALSE (safe ("[-1234567890123456789.5]"));
    EXPECT_TRUE (safe ("[0.12345678901234567890123456789]"));  // fraction digits are not accumulated
    // Exponent digits have their own limit: nine pass and ten do not. Leading zeros count as well,
    // so an exponent of 1 padded to ten digits is refused.
    EXPECT_TRUE (safe ("[1e999, 1e-123456789]"));
    EXPECT_FALSE (safe ("[1e1234567890]"));
    EXPECT_FALSE (safe ("[1E+0000000001]"));
    EXPECT_FALSE (safe ("[-"));       // the parser reads past the end of the text
    EXPECT_FALSE (safe ("[- x]"));
    EXPECT_TRUE (safe ("[- 5]"));

    // members (2) gives {"k0":0,"k1":0}. The index makes each key different, and the limit of 4096
    // members is inclusive.
    const auto members = [] (int count) {
        juce::String text = "{";
        for (int i = 0; i < count; ++i)
            text << (i > 0 ? "," : "") << "\"k" << i << "\":0";
        return text + "}";
    };
    EXPECT_TRUE (safe (members (4096)));
    EXPECT_FALSE (safe (members (4097)));

    // A zero byte ends the text, as it ends the parser's.
    const char withZero[] = "[1]\0[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[";
    // The length is passed explicitly so that the brackets after the zero byte are within the
    // range given; the one subtracted is the terminator the compiler appends to the literal.
    EXPECT_TRUE (isSafeToParse (withZero, sizeof (withZero) - 1));
}

TEST (GuardedJsonReader, RefusedAndOversizedTextReadsAsNotAnObject)
{
    using pallastra::jsonguard::parse;
    EXPECT_TRUE (parse ("{\"a\": [1, 2,]}").isObject());  // the framework's leniencies stay
    // Refused text comes back as a void value, the same type-level answer as for no value at all,
    // so callers only need to test for an object.
    EXPECT_TRUE (parse (juce::String::repeatedString ("[", 50000)).isVoid());
    EXPECT_TRUE (parse ("{\"a\": [-").isVoid());

    // Builds valid JSON of exactly the requested size: 24 bytes of head, the filler, and 2 bytes
    // to close. For 100 bytes that means 74 x's. The text is all ASCII, so length in characters
    // equals length in bytes.
    const auto padded = [] (size_t bytes) {
        const juce::String head = "{\"name\": \"big\", \"pad\": \"";
        return head + juce::String::repeatedString ("x", static_cast<int> (bytes - static_cast<size_t> (head.length()) - 2)) + "\"}";
    };
    EXPECT_TRUE (parse (padded (pallastra::outsideinput::maxTextBytes)).isObject());
    EXPECT_TRUE (parse (padded (pallastra::outsideinput::maxTextBytes + 1)).isVoid());
}
}  // namespace

namespace
{
// Bytes from outside become well-formed text, so no parser steps past the end of a buffer.
TEST (OutsideText, MalformedUtf8BecomesReplacementCharacters)
{
    using pallastra::outsideinput::textFromBytes;
    // std::string carries its own length, so zero bytes can be part of the input. A bare literal
    // would be cut at the first one, which is why those cases pass an explicit count.
    const auto text = [] (const std::string& bytes) { return textFromBytes (bytes.data(), bytes.size()); };
    const auto replacement = juce::String::charToString (0xfffd);

    EXPECT_EQ (text ("plain"), "plain");
    EXPECT_EQ (text ("\xc3\xbc\xe6\x97\xa5\xf0\x9f\x8e\xb9"), juce::String::fromUTF8 ("\xc3\xbc\xe6\x97\xa5\xf0\x9f\x8e\xb9"));
    EXPECT_EQ (text ("\xef\xbb\xbf{}"), "{}");                      // byte-order mark skipped
    EXPECT_EQ (text (std::string ("ab\0cd", 5)), "ab");             // a zero byte ends the text
    EXPECT_EQ (text (std::string ("a\xffz\0c", 5)), "a" + replacement + "z");  // after a bad byte too
    EXPECT_EQ (text ("\xef\xbb\xbf"), "");
    // Replacement goes byte by byte, not once for a whole broken sequence: two bad bytes here give
    // two marks, and the surrogate below gives three.
    EXPECT_EQ (text ("a\xf0\x89"), "a" + replacement + replacement);  // a sequence cut short at the end
    EXPECT_EQ (text ("\xe9t\xe9"), replacement + "t" + replacement);  // Latin-1
    EXPECT_EQ (text ("\xc0\xaf"), replacement + replacement);       // overlong
    EXPECT_EQ (text ("\xed\xa0\x80"), replacement + replacement + replacement);  // a surrogate
    EXPECT_EQ (text ("\xf4\x90\x80\x80").length(), 4);               // above U+10FFFF
    // The byte-order mark switches decoding to 16-bit units, so the zero bytes are halves of
    // letters here and do not end the text.
    EXPECT_EQ (text (std::string ("\xff\xfe" "a\0b\0", 6)), "ab");      // UTF-16 with its mark

    // Through the guarded reader: the preset still reads, its name marked where bytes were bad.
    const std::string file = "{\"name\": \"Caf\xe9\"}\t\xf0\x89";
    SynthPreset preset;
    // The stray bytes after the closing brace do not stop the object from being read.
    ASSERT_TRUE (presetformat::readPresetData (file.data(), file.size(), preset));
    EXPECT_EQ (preset.name, "Caf" + replacement);
}
}  // namespace
