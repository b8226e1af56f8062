// Writes the factory presets from their recipes:
//   pallastra_presetgen <folder>           writes every file and removes stale ones
//   pallastra_presetgen --check <folder>   fails when the folder differs from the recipes
//   pallastra_presetgen --levels <folder>  plays the folder's presets as they stand: each one's
//                                          loudness and peaks, and the library's spread
#include "Draft.h"
#include "Level.h"
#include "Writer.h"

#include "presets/PresetFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
using namespace presetgen;

// The factory set: categories and how many presets each holds.
const std::map<std::string, int> expectedCounts {
    { "Resynthesized", 20 }, { "Keys", 17 }, { "Organ", 16 }, { "Pad", 12 },  { "Movements", 12 },
    { "Arpeggiator", 12 },   { "Bass", 12 }, { "Tape", 10 },  { "Vocoder", 9 }, { "Art", 8 },
    { "Drones", 6 },         { "SFX", 5 },   { "Basic Waveforms", 5 }, { "Leads", 5 }, { "Bells", 4 },
};

// Returns false so that a caller can report and give up in one statement. Callers that want to go
// on store the result in a flag instead.
bool fail (const std::string& message)
{
    std::cerr << "pallastra_presetgen: " << message << "\n";
    return false;
}

// Names the first thing that differs, or returns an empty string when the presets match. The
// parameter's preset key is used as its name, ready for the error message.
std::string differenceBetween (const SynthPreset& a, const SynthPreset& b)
{
    if (a.name != b.name || a.category != b.category)
        return "name or category";
    // The arrays are compared byte for byte, which is stricter than comparing values: 0.0 and -0.0
    // count as different here.
    if (std::memcmp (a.spectrum.data(), b.spectrum.data(), sizeof (a.spectrum)) != 0)
        return "spectrum";
    if (std::memcmp (a.noiseSpectrum.data(), b.noiseSpectrum.data(), sizeof (a.noiseSpectrum)) != 0)
        return "noiseSpectrum";
    if (std::memcmp (a.manualPartialGains.data(), b.manualPartialGains.data(), sizeof (a.manualPartialGains)) != 0)
        return "manualPartialGains";

    // forEachParameter walks one preset at a time, so the first pass stores the values of a by
    // parameter and the second holds those of b against them. Every field is compared as a float,
    // whatever its own type.
    std::array<float, pallastra::numParameters> values {};
    a.forEachParameter ([&] (pallastra::Param p, const auto& field) { values[static_cast<size_t> (p)] = static_cast<float> (field); });
    std::string different;
    b.forEachParameter ([&] (pallastra::Param p, const auto& field) {
        // Once a key has been stored the remaining parameters are passed over, so the first
        // difference is the one reported.
        if (different.empty() && values[static_cast<size_t> (p)] != static_cast<float> (field))
            different = pallastra::spec (p).presetKey;
    });
    return different;
}

// The draft stays beside its text because the check may have to write the text again with another
// master gain.
struct GeneratedFile
{
    std::string name;
    std::string text;
    Draft draft;
};

// The levels are those measured at a master gain of 0 dB, not at the gain stored next to them.
struct LevelReport
{
    std::string label;
    PresetLevels levels;
    float masterGain;
};

std::string decibelText (double db) { return juce::String (db, 1).toStdString(); }

// What the levelling could not do, for the sound designer: the presets that the gain range kept
// off the target (the ones the peak ceiling keeps below it are many and meant; --levels lists
// every preset), and any that did not sound finite.
void printOffTarget (const std::vector<LevelReport>& report)
{
    for (const auto& r : report)
    {
        // Gains in dB add up: a note at -24.5 dB with a master gain of 6.5 dB ends at -18.0 dB.
        const auto loudness = r.levels.note.loudnessDb() + r.masterGain;
        const auto finite = r.levels.note.finite && r.levels.chord.finite;
        // The levelling clamps to these two limits, so a gain that was held back equals one of
        // them exactly. A note at -40 dB with low peaks asks for 22 dB, gets 12 and ends at -28
        // dB, which is 10 dB off the target and so is listed.
        const auto atRangeEnd = r.masterGain <= lowestLevellingGain || r.masterGain >= highestLevellingGain;
        if ((std::abs (loudness - targetLoudnessDb) > 1.0 && atRangeEnd) || ! finite)
            std::cerr << "pallastra_presetgen: note: off the target: " << r.label << ": " << decibelText (loudness)
                      << " dB at a master gain of " << decibelText (r.masterGain) << " dB" << (finite ? "" : ", NOT FINITE") << "\n";
    }
}

// The median, quietest and loudest of one measure over the library.
void printSpread (const char* what, std::vector<std::pair<double, std::string>> values)
{
    // The median, front and back below all need at least one element.
    if (values.empty())
        return;
    // Pairs sort by level and then by label, so equal levels come out in a fixed order. The vector
    // is the function's own copy, and the caller's order is left alone.
    std::sort (values.begin(), values.end());
    // With an even count this is the upper of the two middle values, for example the third of
    // four. It is not an average, so it belongs to a preset that can be named.
    const auto& median = values[values.size() / 2];
    std::cout << what << ": median " << decibelText (median.first) << " dB (" << median.second << "), quietest "
              << decibelText (values.front().first) << " dB (" << values.front().second << "), loudest "
              << decibelText (values.back().first) << " dB (" << values.back().second << ")\n";
}

// Every preset of the folder as it stands, at its own master gain: a line each, then the spread.
bool printLevelsOf (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json");
    if (files.isEmpty())
        return fail ("no presets in " + folder.getFullPathName().toStdString());
    // The order in which a folder search returns files is not fixed. Sorting keeps two listings
    // comparable line by line.
    files.sort();

    std::vector<std::pair<double, std::string>> noteLoudness, chordLoudness, notePeaks, chordPeaks;
    int chordsAboveCeiling = 0;
    for (const auto& file : files)
    {
        SynthPreset preset;
        // One file that does not read ends the listing, after the lines of the files before it
        // have been printed.
        if (! pallastra::presetformat::readPresetFile (file, preset))
            return fail (file.getFileName().toStdString() + " does not read");
        const auto label = (preset.category + " / " + preset.name).toStdString();
        const auto levels = levelsOf (preset);
        std::cout << label << ": note " << decibelText (levels.note.loudnessDb()) << " dB, peak "
                  << decibelText (levels.note.peakDb()) << " dB; chord " << decibelText (levels.chord.loudnessDb())
                  << " dB, peak " << decibelText (levels.chord.stereoPeakDb()) << " dB; master gain "
                  << decibelText (preset.masterGain) << " dB" << (levels.note.finite && levels.chord.finite ? "" : ", NOT FINITE") << "\n";
        noteLoudness.emplace_back (levels.note.loudnessDb(), label);
        chordLoudness.emplace_back (levels.chord.loudnessDb(), label);
        // The note is listed by its loudest single channel, the chord by its stereo peak, which is
        // the measure the levelling holds against the ceiling.
        notePeaks.emplace_back (levels.note.peakDb(), label);
        chordPeaks.emplace_back (levels.chord.stereoPeakDb(), label);
        chordsAboveCeiling += levels.chord.stereoPeakDb() > peakCeilingDb ? 1 : 0;
    }

    std::cout << "\n" << files.size() << " presets; loudness is the loudest 400 ms, a chord's peak is with every voice at the centre\n";
    printSpread ("note loudness", noteLoudness);
    printSpread ("note peak", notePeaks);
    printSpread ("chord loudness", chordLoudness);
    printSpread ("chord peak", chordPeaks);
    std::cout << "chords peaking above " << decibelText (peakCeilingDb) << " dBFS: " << chordsAboveCeiling << "\n";
    return true;
}

// Takes each recipe from draft to finished text and fills both lists. Most failures end the run at
// once, but a parameter out of range lets the loop go on, so that one run can name several such
// presets. After a false result the lists may be incomplete and must not be written or checked
// against.
bool generate (std::vector<GeneratedFile>& files, std::vector<LevelReport>& report)
{
    std::vector<RecipeEntry> recipes;
    // The order of the recipes matters beyond the listing: it decides the number each preset gets
    // within its category, which is passed to fileName below.
    for (auto&& group : { basicAndKeyboardRecipes(), evolvingRecipes(), performanceRecipes(), analysedRecipes() })
        recipes.insert (recipes.end(), group.begin(), group.end());

    std::map<std::string, int> counts;
    std::map<Generation, int> generations;
    std::set<std::string> fileNames;
    bool allInRange = true;

    for (const auto& entry : recipes)
    {
        Draft draft;
        draft.preset.name = entry.name;
        draft.preset.category = entry.category;
        draft.generation = entry.generation;
        entry.recipe (draft);
        if (! draft.error.empty())
            return fail (std::string (entry.category) + " / " + entry.name + ": " + draft.error);
        // Comes before the levelling, the range check and the read-back, so that all three work on
        // the draft in the form that is written.
        canonicalise (draft);
        if (draft.levelled)
        {
            // Played as the file will hold it.
            const auto levels = levelsAtUnityGain (draft.preset);
            // Replaces whatever gain the recipe set. A note that measures as silent gets 0 dB; a
            // draft that is not levelled keeps its own gain.
            draft.preset.masterGain = levelledMasterGain (levels);
            report.push_back ({ std::string (entry.category) + " / " + entry.name, levels, draft.preset.masterGain });
        }

        const auto label = std::string (entry.category) + " / " + entry.name;
        // The count at the end walks the expected categories only, so a misspelt one would go
        // unnoticed without this test.
        if (expectedCounts.count (entry.category) == 0)
            return fail (label + ": unknown category");

        // Gathers the keys of all offending parameters of this preset into one message. It runs
        // after the levelling, so the chosen master gain is tested as well.
        std::string outOfRange;
        draft.preset.forEachParameter ([&] (pallastra::Param p, const auto& field) {
            const auto& s = pallastra::spec (p);
            if (static_cast<float> (field) < s.min || static_cast<float> (field) > s.max)
                outOfRange += std::string (" ") + s.presetKey;
        });
        if (! outOfRange.empty())
        {
            // fail returns false, so this prints the message and marks the whole run as failed
            // while the loop moves on to the next recipe.
            allInRange = fail (label + ": outside the parameter range:" + outOfRange);
            continue;
        }

        const auto text = fileText (draft);
        // The cast is needed where char is signed: a byte of 128 or more would be negative there
        // and pass the comparison.
        for (const auto c : text)
            if (static_cast<unsigned char> (c) >= 128)
                return fail (label + ": not plain ASCII");

        // What the plug-in reads must be exactly what the recipe made; a value the file's
        // generation cannot carry shows up here too.
        SynthPreset readBack;
        if (! pallastra::presetformat::readPresetData (text.data(), text.size(), readBack))
            return fail (label + ": the file does not read");
        if (const auto difference = differenceBetween (draft.preset, readBack); ! difference.empty())
            return fail (label + ": " + difference + " does not read back as made (missing from its generation?)");

        // A category met for the first time starts at 0 in the map and is raised before use, so
        // its first preset is number 1.
        const auto name = fileName (draft, ++counts[entry.category]);
        // Two presets with one file name would overwrite each other in the folder, so the second
        // is refused.
        if (! fileNames.insert (name).second)
            return fail (label + ": file name " + name + " is taken");
        ++generations[draft.generation];
        files.push_back ({ name, text, draft });
    }

    // Held back until here so that the loop could report further presets first.
    if (! allInRange)
        return false;

    // A wrong number of presets is only a note and does not fail the run, so the set can be
    // generated while it is still being filled.
    for (const auto& [category, expected] : expectedCounts)
        if (counts[category] != expected)
            std::cerr << "pallastra_presetgen: note: " << category << " has " << counts[category] << " of " << expected << " presets\n";
    std::cerr << "pallastra_presetgen: " << files.size() << " presets; by generation 1-4: " << generations[Generation::ondesMode] << ", "
              << generations[Generation::performanceMode] << ", " << generations[Generation::monoLegato] << ", "
              << generations[Generation::voiceCount] << "\n";
    return true;
}

// Writes all the files first and removes stale ones afterwards. A failed write returns before
// anything is deleted, but files already replaced stay replaced.
bool write (const juce::File& folder, const std::vector<GeneratedFile>& files)
{
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName().toStdString());

    std::set<juce::String> written;
    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        if (! file.replaceWithData (f.text.data(), f.text.size()))
            return fail ("cannot write " + file.getFullPathName().toStdString());
        written.insert (file.getFileName());
    }
    // Looks at .json files directly in the folder, not in subfolders. Any that this run did not
    // write is removed, including one added by hand.
    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
        if (written.count (stale.getFileName()) == 0)
            (void) stale.deleteFile();
    return true;
}

bool sameBytes (const juce::MemoryBlock& bytes, const std::string& text)
{
    // The sizes are compared first, so memcmp never reads past the shorter of the two.
    return bytes.getSize() == text.size() && std::memcmp (bytes.getData(), text.data(), text.size()) == 0;
}

// A levelled file matches its recipe when it differs only in a master gain close to the one
// the levelling picks now: a small change in the voice or the effects must not make every
// file stale, a large one must.
bool sameButForALevelNearby (const juce::MemoryBlock& bytes, const GeneratedFile& f)
{
    SynthPreset committed;
    // A draft whose gain comes from its recipe gets no allowance and has to match byte for byte.
    if (! f.draft.levelled || ! pallastra::presetformat::readPresetData (bytes.getData(), bytes.getSize(), committed))
        return false;
    // With the tolerance of 1 dB, a committed gain of -6.0 dB passes when the levelling now picks
    // -5.0 and fails when it picks -4.5.
    if (std::abs (committed.masterGain - f.draft.preset.masterGain) > levelTolerance)
        return false;
    // Writes the recipe's text again with the committed gain and compares all of it, so any other
    // difference, even in formatting, still fails.
    auto asCommitted = f.draft;
    asCommitted.preset.masterGain = committed.masterGain;
    return sameBytes (bytes, fileText (asCommitted));
}

// Changes nothing in the folder and does not stop at the first mismatch, so one run names each
// file that differs and each that has no recipe.
bool check (const juce::File& folder, const std::vector<GeneratedFile>& files)
{
    bool same = true;
    std::set<juce::String> expected;
    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        expected.insert (file.getFileName());
        juce::MemoryBlock bytes;
        // The plain comparison comes first. The file is parsed and the text written again only
        // when the bytes differ.
        if (! file.loadFileAsData (bytes) || ! (sameBytes (bytes, f.text) || sameButForALevelNearby (bytes, f)))
            same = fail (f.name + " differs from its recipe");
    }
    // The counterpart of the stale files that write removes: here they make the check fail
    // instead.
    for (const auto& other : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
        if (expected.count (other.getFileName()) == 0)
            same = fail (other.getFileName().toStdString() + " has no recipe");
    if (! same)
        std::cerr << "pallastra_presetgen: regenerate with: cmake --build build --target regenerate_factory_presets\n";
    return same;
}
}  // namespace

int main (int argc, char** argv)
{
    // An option counts only together with a folder, which makes three arguments with the program's
    // name.
    const bool checking = argc == 3 && std::strcmp (argv[1], "--check") == 0;
    const bool listingLevels = argc == 3 && std::strcmp (argv[1], "--levels") == 0;
    if (argc != 2 && ! checking && ! listingLevels)
    {
        std::cerr << "usage: pallastra_presetgen [--check | --levels] <folder>\n";
        return 2;
    }

    // The levelling plays the presets through processors, which make a user preset folder
    // under the home folder: give them a temporary one.
    const auto home = juce::File::createTempFile ("presetgen-home");
    if (! home.createDirectory())
        return 1;
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Declared before the framework's initialiser and so destroyed after it: the folder is deleted
    // once the framework has shut down, on each return below.
    const struct RemoveHome
    {
        juce::File folder;
        ~RemoveHome() { (void) folder.deleteRecursively(); }
    } removeHome { home };
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // The folder is the last argument in every mode. getChildFile returns an absolute path as it
    // is, so both relative and absolute arguments work.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);
    if (listingLevels)
        return printLevelsOf (folder) ? 0 : 1;

    std::vector<GeneratedFile> files;
    std::vector<LevelReport> report;
    if (! generate (files, report))
        return 1;
    // Printed when writing and when checking alike, and without effect on the exit code.
    printOffTarget (report);

    return (checking ? check (folder, files) : write (folder, files)) ? 0 : 1;
}
