#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "helpers/RecordingAlerts.h"
#include "presets/PresetLists.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include <unistd.h>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Resident memory of this process in megabytes (/proc/self/statm).
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Preset files as the save dialog writes them, each painted like one of 16 factory sounds, with
// "@NAME@" in place of the name.
const juce::StringArray& savedPresetTexts()
{
    static const auto texts = [] {
        HalvornAudioProcessor writer;
        writer.setRateAndBufferSizeDetails (48000.0, 512);
        writer.prepareToPlay (48000.0, 512);
        const auto& factory = writer.factoryPresets;
        constexpr size_t sounds = 16;
        const auto scratch = juce::File::createTempFile ("json");
        juce::StringArray result;
        for (size_t s = 0; s < sounds; ++s)
        {
            writer.loadPreset (factory[s * (factory.size() - 1) / sounds]);
            (void) writer.savePresetToFile (scratch, "@NAME@", "Bench " + juce::String (s % 8));
            result.add (scratch.loadFileAsString());
        }
        (void) scratch.deleteFile();
        return result;
    }();
    return texts;
}

juce::String savedPresetText (int i)
{
    const auto& texts = savedPresetTexts();
    return texts[i % texts.size()].replace ("@NAME@", "User " + juce::String (i));
}

// The user preset folder every processor of this process scans, emptied at the start and at
// the end, so the other benchmarks find it empty; filled with `count` saved presets, each a
// second newer than the last.
class FilledUserFolder
{
public:
    explicit FilledUserFolder (int count = 0)
    {
        empty();
        (void) folder.createDirectory();
        const auto start = juce::Time::currentTimeMillis() - 1000LL * count;
        for (int i = 0; i < count; ++i)
        {
            const auto file = folder.getChildFile ("User " + juce::String (i) + ".json");
            (void) file.replaceWithText (savedPresetText (i), false, false, "\r\n");
            (void) file.setLastModificationTime (juce::Time (start + 1000LL * i));
        }
    }

    ~FilledUserFolder() { empty(); }

    void empty() const
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
            (void) file.deleteFile();
    }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KelvikSynth/Presets");
};

// Opening a project with many instances: the first instance in a process parses the embedded
// factory presets and reads the user folder (range 1: its number of presets), every later one
// copies the parsed factory records and shares the user records an earlier instance read.
// "first": no other instance lives, and each iteration builds and destroys one, timing both.
// "later": an earlier instance lives throughout, and each iteration builds one more that stays
// until the end, as in a project; the time is the construction. "rss_mb" is the growth of the
// resident memory while the new instance lives (for "first", of the first iteration, before
// freed memory can be reused).
void BM_ProcessorInstantiation (benchmark::State& state)
{
    const bool first = state.range (0) == 0;
    (void) savedPresetTexts();  // made before the folder is filled, by a processor that reads it empty
    const FilledUserFolder folder (static_cast<int> (state.range (1)));
    (void) pallastra::presetlists::embeddedPresets();  // later instances find the list parsed

    std::unique_ptr<HalvornAudioProcessor> earlier;
    if (! first)
        earlier = std::make_unique<HalvornAudioProcessor>();
    std::vector<std::unique_ptr<HalvornAudioProcessor>> kept;

    double growth = 0.0;
    size_t userPresets = 0;
    bool measured = false;
    for (auto _ : state)
    {
        const auto residentBefore = residentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        if (first)
            benchmark::DoNotOptimize (pallastra::presetlists::readEmbeddedPresets());
        auto processor = std::make_unique<HalvornAudioProcessor>();
        benchmark::DoNotOptimize (processor->factoryPresets.data());
        userPresets = processor->userPresets.size();
        if (! first)
        {
            state.SetIterationTime (secondsSince (start));
            growth += residentMegabytes() - residentBefore;
            kept.push_back (std::move (processor));
            continue;
        }
        if (! measured)
            growth = residentMegabytes() - residentBefore;
        measured = true;
        processor.reset();
        state.SetIterationTime (secondsSince (start));
    }

    state.SetLabel (first ? "first instance" : "later instance");
    state.counters["factory_presets"] = static_cast<double> (HalvornAudioProcessor::buildFactoryPresets().size());
    state.counters["user_presets"] = static_cast<double> (userPresets);
    state.counters["rss_mb"] = first ? growth : growth / static_cast<double> (state.iterations());
}
BENCHMARK (BM_ProcessorInstantiation)
    ->ArgNames ({ "later", "user_presets" })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 0, 5000 })
    ->Args ({ 1, 5000 })
    ->Iterations (4)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

// A preset pack of `entries` saved presets under distinct names, deflated, written once.
juce::File presetPack (int entries)
{
    const auto pack = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pallastra-bench-pack-" + juce::String (entries) + ".zip");
    if (pack.existsAsFile())
        return pack;

    juce::ZipFile::Builder builder;
    for (int i = 0; i < entries; ++i)
    {
        const auto text = savedPresetText (i);
        juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
        builder.addEntry (new juce::MemoryInputStream (std::move (data)), 6, "Pack/User " + juce::String (i) + ".json", juce::Time::getCurrentTime());
    }
    juce::FileOutputStream out (pack);
    (void) builder.writeToStream (out, nullptr);
    return pack;
}

// What the message thread does for a pack import into an empty user folder, with the editor
// open: every entry checked and written, then the user list read again.
void BM_PresetPackImport (benchmark::State& state)
{
    const auto entries = static_cast<int> (state.range (0));
    const auto pack = presetPack (entries);
    const FilledUserFolder folder;
    HalvornAudioProcessor processor;
    std::unique_ptr<HalvornAudioProcessorEditor> editor (dynamic_cast<HalvornAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    pallastra::test::RecordingAlerts alerts;

    for (auto _ : state)
    {
        state.PauseTiming();
        folder.empty();
        processor.scanForUserPresets();
        state.ResumeTiming();
        editor->importPresetPack (pack);
    }

    state.counters["installed"] = static_cast<double> (processor.userPresets.size());
    processor.editorBeingDeleted (editor.get());
    (void) pack.deleteFile();
}
BENCHMARK (BM_PresetPackImport)->Arg (10000)->Iterations (1)->Unit (benchmark::kMillisecond);

// The one-time parse of the embedded factory set alone.
void BM_ParseEmbeddedFactoryPresets (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (pallastra::presetlists::readEmbeddedPresets());
}
BENCHMARK (BM_ParseEmbeddedFactoryPresets)->Unit (benchmark::kMillisecond);

// A preset load blocks the audio thread for all of its steps after the new voices are made.
// Two presets with a painted grid and 56 voices (arg 7; arg 2: 8 voices) are loaded in turn
// into a prepared processor. The iteration time is the whole load; "locked_ms" is the part
// that holds the callback lock, which a host's audio thread waits for.
void BM_PresetLoad (benchmark::State& state)
{
    HalvornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto& factory = processor.factoryPresets;
    std::array<SynthPreset, 2> presets { factory.front(), factory[factory.size() / 2] };
    for (auto& p : presets)
    {
        p.mono = false;
        p.voiceCount = static_cast<int> (state.range (0));
        p.baseWaveform = 2;  // parked, so the load takes that branch too
    }
    processor.loadPreset (presets[1]);  // the first load pays for first-time allocations

    double locked = 0.0;
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& preset = presets[next++ % presets.size()];
        const auto start = std::chrono::steady_clock::now();
        auto voices = processor.makeVoicesFor (preset);
        const auto lockFrom = std::chrono::steady_clock::now();
        processor.applyPreset (preset, std::move (voices));
        locked += secondsSince (lockFrom);
        state.SetIterationTime (secondsSince (start));
    }

    state.counters["voices"] = processor.synth.getNumVoices();
    state.counters["locked_ms"] = benchmark::Counter (locked * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_PresetLoad)->Arg (7)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond);
}  // namespace
