// The renderer as a user runs it: the host executable started with "render", its exit code,
// what it prints and the WAV file it writes.

#include "PluginHost.h"
#include "PluginState.h"

#include "presets/PresetLists.h"
#include "helpers/AudioFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using pallastra::host::bundleUnderTest;
using pallastra::host::loadPlugin;

// exitCode stays -1 when the child could not be started or did not finish in time, which no test
// takes for an expected code.
struct Run
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr together
};

// Starts this same executable again, so the tests go through the real command line. Reading the
// output lasts until the child closes it; the two-minute limit applies only to the wait after
// that.
Run runHost (const juce::StringArray& args)
{
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName() };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command))
        return run;
    run.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (120000))
        run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

// A temporary folder that is deleted with its contents at the end of the scope. Hand it on by
// reference: a copy's destructor would delete the folder too.
struct Folder
{
    juce::File path = pallastra::test::uniqueTempFolder ("pallastra-renderer");
    Folder() { path.createDirectory(); }
    ~Folder() { path.deleteRecursively(); }
    juce::File file (const char* name) const { return path.getChildFile (name); }
};

// The buffer comes back empty when the file does not read as a WAV, and amplitudeAt then measures
// 0.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;
    if (reader != nullptr)
    {
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

// The amplitude at one frequency over [from, to) seconds of both channels.
double amplitudeAt (const juce::AudioBuffer<float>& audio, double frequency, double from, double to, double rate = 48000.0)
{
    // From 0.5 to 1.5 s at 48 kHz is samples 24000 to 72000. The end is cut to the audio's length,
    // so a short render is measured over what there is, and one that stops before the window gives
    // 0.
    const auto start = static_cast<int> (from * rate), end = std::min (audio.getNumSamples(), static_cast<int> (to * rate));
    if (end <= start)
        return 0.0;
    double power = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        power += pallastra::test::powerAt (audio.getReadPointer (ch, start), static_cast<size_t> (end - start), frequency, rate);
    return std::sqrt (power) / (end - start);
}

// Equal temperament from note 69 at 440 Hz; note 48 comes out at 130.8 Hz.
double hertzOf (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// How many of the held notes sound: those within 20 dB of the loudest, while all are held.
int soundingNotes (const juce::AudioBuffer<float>& audio, const std::vector<int>& notes)
{
    // The window lies inside the default hold of 2 s, clear of the attack and the release, so a
    // render measured here must not shorten the hold with --seconds.
    std::vector<double> levels;
    for (const auto note : notes)
        levels.push_back (amplitudeAt (audio, hertzOf (note), 0.5, 1.5));
    // `notes` must not be empty, because the iterator is dereferenced at once. In a silent render
    // the levels are 0 and so is the count.
    const auto loudest = *std::max_element (levels.begin(), levels.end());
    return static_cast<int> (std::count_if (levels.begin(), levels.end(), [loudest] (double l) { return loudest > 0.0 && l > 0.1 * loudest; }));
}

juce::String noteList (const std::vector<int>& notes)
{
    juce::StringArray texts;
    for (const auto n : notes)
        texts.add (juce::String (n));
    return texts.joinIntoString (",");
}

// A preset file of one sine (partial 0 in every frame), dry and steady, with the given members
// on top.
juce::File writeSinePreset (const Folder& folder, const char* fileName, const juce::NamedValueSet& members)
{
    // `root` holds a reference to the object, so the raw pointer stays valid as long as `root`
    // lives and needs no delete.
    auto* object = new juce::DynamicObject();
    const juce::var root (object);
    object->setProperty ("name", "Sine");
    object->setProperty ("category", "Test");
    juce::Array<juce::var> frames;
    for (int f = 0; f < 128; ++f)
        frames.add (juce::Array<juce::var> { 1.0 });
    object->setProperty ("spectrum", frames);
    for (const auto& [key, value] : juce::NamedValueSet { { "analogness", 0.0 }, { "reverbMix", 0.0 }, { "delayMix", 0.0 },
                                                           { "stereoSpread", 0.0 }, { "masterGain", -12.0 }, { "attack", 0.005 } })
        object->setProperty (key, value);
    // Set after the defaults, so a member with the same name as one above replaces it.
    for (const auto& [key, value] : members)
        object->setProperty (key, value);

    const auto file = folder.file (fileName);
    file.replaceWithText (juce::JSON::toString (root));
    return file;
}

// Two semitones keep neighbours apart for amplitudeAt: even 36 and 38, the lowest pair used, are 8
// Hz apart, while a one-second window resolves about 1 Hz.
std::vector<int> wholeTones (int first, int count)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (first + 2 * i);
    return notes;
}

// A bare render counts as a request for help and exits with 0; a render with options but no --out
// is a mistake and exits with 64. The usage is printed either way.
TEST (HostedRenderer, HelpAndABareRenderPrintTheUsageAndAWrongOptionIsRefused)
{
    const struct
    {
        juce::StringArray args;
        int exitCode;
    } cases[] = { { { "--help" }, 0 }, { { "render" }, 0 }, { { "render", "--help" }, 0 }, { { "render", "--bogus", "1" }, 64 },
                  { { "render", "--notes", "60" }, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runHost (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains ("usage: pallastra_host render --out FILE.wav")) << run.output;
        // Google Test prints this banner, so finding it would mean the child had run the test
        // suite instead of the renderer.
        EXPECT_FALSE (run.output.contains ("[==========]")) << "ran the tests";
    }
}

// Reads the listing back by its layout: an indented line is a preset and belongs to the last
// unindented line before it.
TEST (HostedRenderer, ListsTheFactoryPresetsByCategoryAsTheMenuDoes)
{
    const auto run = runHost ({ "render", "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray categories;
    std::map<juce::String, juce::String> categoryOf;
    juce::String current;
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        // emplace gives false for a name already in the map, which catches a preset listed under
        // two categories.
        if (line.startsWith ("  "))
            EXPECT_TRUE (categoryOf.emplace (line.substring (2), current).second) << "listed twice: " << line;
        else if (line.isNotEmpty() && ! line.startsWith ("KELVIK"))
            categories.add (current = line);
    }

    auto sorted = categories;
    sorted.sort (false);
    EXPECT_EQ (categories, sorted);
    // A fixed number: adding or removing a factory category means changing it here.
    EXPECT_EQ (categories.size(), 15);
    const auto& library = pallastra::presetlists::embeddedPresets();
    // Compared before the loop below, because operator[] adds an empty entry for a name that was
    // not listed.
    EXPECT_EQ (categoryOf.size(), library.size());
    for (const auto& preset : library)
        EXPECT_EQ (categoryOf[preset.name], preset.category) << preset.name;
}

TEST (HostedRenderer, APresetNameThatMatchesNoneIsAnErrorListingTheCloseOnes)
{
    Folder folder;
    const auto run = runHost ({ "render", "--out", folder.file ("x.wav").getFullPathName(), "--preset", "marimbaa" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("no factory preset is named \"marimbaa\"")) << run.output;
    EXPECT_TRUE (run.output.contains ("Marimba (Keys)")) << run.output;
    EXPECT_FALSE (folder.file ("x.wav").exists());
}

// The voice count, the mono switch and the base waveform take effect only once the plug-in's
// message thread has rebuilt its voices and brought the parked waveform back.
TEST (HostedRenderer, PlaysTheVoicesAPresetAsksFor)
{
    Folder folder;
    // The 24 notes run from 36 to 82. That is fewer than 56 voices and more than 8, so all of them
    // sound in the first case and only 8 in the second.
    const auto poly = wholeTones (36, 24);
    const std::vector<int> cluster { 48, 52, 55, 59 };
    const struct
    {
        const char* what;
        juce::String preset;
        std::vector<int> notes;
        int sounding;
    } cases[] = {
        { "56 voices", writeSinePreset (folder, "56.json", { { "voiceCount", 7 } }).getFullPathName(), poly, 24 },
        { "the default 8 voices", writeSinePreset (folder, "8.json", {}).getFullPathName(), poly, 8 },
        { "a mono factory preset", "Sub Sine", cluster, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = folder.file ("voices.wav");
        const auto run = runHost ({ "render", "--out", out.getFullPathName(), "--preset", c.preset, "--notes", noteList (c.notes) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (soundingNotes (readWav (out), c.notes), c.sounding);
    }
}

TEST (HostedRenderer, ABaseWaveformAddsASaw)
{
    Folder folder;
    const auto preset = writeSinePreset (folder, "sine.json", {}).getFullPathName();
    // Gives the stronger of the second and third harmonics relative to the fundamental, for note
    // 48 at 261.6 and 392.4 Hz. An ideal saw has 1/2 and 1/3 there and a sine nothing, so the
    // limits of 0.1 and 0.01 leave room on both sides.
    const auto harmonicsOver = [&] (const juce::StringArray& extra) {
        const auto out = folder.file ("saw.wav");
        juce::StringArray args { "render", "--out", out.getFullPathName(), "--preset", preset, "--notes", "48" };
        args.addArray (extra);
        const auto run = runHost (args);
        // EXPECT_EQ and not ASSERT_EQ, which returns without a value and so does not compile in a
        // lambda that returns a number.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto audio = readWav (out);
        const auto fundamental = amplitudeAt (audio, hertzOf (48), 0.5, 1.5);
        return std::max (amplitudeAt (audio, 2.0 * hertzOf (48), 0.5, 1.5), amplitudeAt (audio, 3.0 * hertzOf (48), 0.5, 1.5)) / fundamental;
    };

    EXPECT_LT (harmonicsOver ({}), 0.01) << "a sine alone";
    EXPECT_GT (harmonicsOver ({ "--param", "Base Waveform=1" }), 0.1) << "no saw";
}

// A state made by a hosted instance with every cell of the partial grid painted.
struct SavedStates
{
    juce::MemoryBlock host, plugin;
};

// Makes both forms of a state from one instance: `host` is what getStateInformation gives,
// `plugin` the plug-in's own blob read back after the painted grid was applied, without the
// wrapper's data. Both stay empty if the plug-in does not load or gives no state.
SavedStates savedStates()
{
    juce::String error;
    auto instance = loadPlugin (bundleUnderTest(), 48000.0, 512, error);
    SavedStates saved;
    if (instance == nullptr)
        return saved;
    auto state = pallastra::host::openState (*instance);
    if (state.plugin == nullptr)
        return saved;
    std::vector<float> cells (128 * 32, 0.5f);
    state.plugin->getChildByName ("SPECTROGRAM_DATA")->setAttribute ("harmonicData", juce::MemoryBlock (cells.data(), cells.size() * sizeof (float)).toBase64Encoding());
    pallastra::host::applyState (*instance, state);
    instance->getStateInformation (saved.host);
    juce::AudioProcessor::copyXmlToBinary (*pallastra::host::openState (*instance).plugin, saved.plugin);
    return saved;
}

TEST (HostedRenderer, RendersASavedStateAndRefusesOneThePlugInDoesNotTake)
{
    Folder folder;
    const auto saved = savedStates();
    // Stops the test when savedStates came back empty; the code below dereferences the XML parsed
    // from this blob.
    ASSERT_GT (saved.plugin.getSize(), 9u);

    const auto blobWithText = [] (const juce::String& xml) {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
        return blob;
    };
    // Starts from a state that is whole and spoils only the grid text, so the root and parameter
    // checks pass and the grid check has to refuse it.
    auto damagedGrids = juce::AudioProcessor::getXmlFromBinary (saved.plugin.getData(), static_cast<int> (saved.plugin.getSize()));
    damagedGrids->getChildByName ("SPECTROGRAM_DATA")->setAttribute ("harmonicData", "AAAAAAAAAAAA");
    juce::MemoryBlock damagedBlob;
    juce::AudioProcessor::copyXmlToBinary (*damagedGrids, damagedBlob);

    juce::MemoryBlock presetFile;
    writeSinePreset (folder, "sine.json", {}).loadFileAsData (presetFile);

    juce::Random random (7);
    juce::MemoryBlock noise (20000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* message;  // empty: renders
    } cases[] = {
        { "the plug-in's own state", saved.plugin, "" },
        { "the host's state of the instance", saved.host, "" },
        { "a preset file", presetFile, "not a state of this plug-in" },
        { "random bytes", noise, "not a state of this plug-in" },
        { "half a state", juce::MemoryBlock (saved.plugin.getData(), saved.plugin.getSize() / 2), "not a state of this plug-in" },
        { "another plug-in's state", blobWithText ("<OTHER_STATE><PARAMETERS/></OTHER_STATE>"), "its root element is OTHER_STATE" },
        { "grids that do not read", damagedBlob, "its grids do not read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto stateFile = folder.file ("state.bin");
        ASSERT_TRUE (stateFile.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto out = folder.file ("state.wav");
        // The cases share one file name, so a WAV left by an earlier case would spoil the check
        // that a refused state writes none.
        out.deleteFile();
        // One second at 48 kHz without a tail is 48000 samples, exactly the range whose magnitude
        // is read below.
        const auto run = runHost ({ "render", "--out", out.getFullPathName(), "--state", stateFile.getFullPathName(), "--seconds", "1", "--tail", "0" });

        if (*c.message == 0)
        {
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_GT (readWav (out).getMagnitude (0, 48000), 0.01f) << "the painted grid is silent";
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains (c.message)) << run.output;
            EXPECT_FALSE (out.exists());
        }
    }
}
}  // namespace
