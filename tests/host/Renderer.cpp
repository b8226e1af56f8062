/*
 * Turns a command line into a WAV file by driving a loaded plug-in block by block, as a host
 * would. The arguments become an Options, from which the events and the total length are computed.
 * The sound is restored first and the parameters are set over it; silent blocks then run until the
 * parameter values read as they did before, or a time limit passes. Only after that are the notes
 * played into a buffer in memory, which is written out at the end. A step that fails prints its
 * reason on stderr and ends the run with a non-zero exit code.
 */
#include "Renderer.h"

#include "HostPresets.h"
#include "PluginHost.h"
#include "PluginState.h"
#include "StateFiles.h"

#include "editor/PresetMenu.h"
#include "presets/PresetLists.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace pallastra::host
{
// The defaults named here are plain text, so a changed default in Options has to be repeated by
// hand. The host tests look for the first line word for word.
const char* const rendererUsage = R"(usage: pallastra_host render --out FILE.wav [options]
       pallastra_host render --list-presets
       pallastra_host render | pallastra_host --help     print this text
       pallastra_host [Google Test options]              run the host tests

Renders the plug-in to a 24-bit stereo WAV file as a host plays it: the bundle is loaded
through its VST3 interfaces and given its sound (--preset or --state, then --param); silent
blocks run with the message loop until the plug-in has settled (its voices rebuilt, a parked
base waveform back); then the notes are played and the release tail rendered.
  --out FILE.wav       the file to write
  --preset NAME|FILE   a factory preset by its name in the preset menu, or a preset file
  --state FILE         a saved state of the plug-in (its own, or the whole host state)
  --param NAME=VALUE   set a parameter by its name, as its text (repeatable)
  --notes 60,64,67     MIDI notes to hold together (default 60)
  --velocity 0.8       note velocity, 0..1
  --seconds 2          how long the notes are held
  --tail 2             seconds rendered after the release
  --midi FILE.mid      play a MIDI file instead of --notes
  --rate 48000         sample rate
  --block 512          block size
  --bundle PATH        the .vst3 bundle (default: the one this build made)
  --list-presets       print the factory presets by category, as the preset menu lists them
)";

namespace
{
constexpr int usageError = 64;

struct Options
{
    // A File left default-constructed means the option was not given; parse, giveTheSound and
    // buildEvents test for that by comparing with juce::File().
    juce::File out, midiFile, stateFile, bundle = bundleUnderTest();
    juce::String preset;
    juce::Array<int> notes { 60 };
    float velocity = 0.8f;
    double seconds = 2.0, tail = 2.0, sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringPairArray parameters;
    bool listPresets = false, help = false;
};

// Empty when the arguments make a render, a listing or a request for help; else what is wrong.
juce::String parse (const juce::StringArray& args, Options& o)
{
    const auto fileArgument = [] (const juce::String& value) { return juce::File::getCurrentWorkingDirectory().getChildFile (value); };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--help" || flag == "-h")
        {
            o.help = true;
            continue;
        }
        if (flag == "--list-presets")
        {
            o.listPresets = true;
            continue;
        }
        // The flags above take no value; from here on one is required, and the next argument is
        // taken as it stands, even if it starts with dashes. An unknown flag at the very end is
        // therefore reported as lacking a value.
        if (i + 1 >= args.size())
            return flag.startsWith ("--") ? flag + " needs a value" : "unknown argument " + flag;
        const auto value = args[++i];

        // Numbers out of range are clamped, not refused, and text that is no number reads as 0:
        // --rate abc gives 8000. The lower limits on rate and block size keep the divisions by
        // them in settle away from zero.
        if (flag == "--out") o.out = fileArgument (value);
        else if (flag == "--midi") o.midiFile = fileArgument (value);
        else if (flag == "--state") o.stateFile = fileArgument (value);
        else if (flag == "--preset") o.preset = value;
        else if (flag == "--bundle") o.bundle = fileArgument (value);
        else if (flag == "--velocity") o.velocity = juce::jlimit (0.0f, 1.0f, value.getFloatValue());
        else if (flag == "--seconds") o.seconds = juce::jmax (0.0, value.getDoubleValue());
        else if (flag == "--tail") o.tail = juce::jmax (0.0, value.getDoubleValue());
        else if (flag == "--rate") o.sampleRate = juce::jlimit (8000.0, 384000.0, value.getDoubleValue());
        else if (flag == "--block") o.blockSize = juce::jlimit (1, 8192, value.getIntValue());
        else if (flag == "--param") o.parameters.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false));
        else if (flag == "--notes")
        {
            // Clearing drops the default 60, so the option replaces the chord instead of adding to
            // it: 60,64,200 gives 60, 64 and 127.
            o.notes.clear();
            for (const auto& n : juce::StringArray::fromTokens (value, ",", ""))
                o.notes.add (juce::jlimit (0, 127, n.getIntValue()));
        }
        else
            return "unknown option " + flag;
    }

    // Tested after the whole list has been read, so a wrong option beside --help is still an
    // error, while a missing --out is not.
    if (o.help || o.listPresets)
        return {};
    if (o.out == juce::File())
        return "--out is missing";
    if (o.preset.isNotEmpty() && o.stateFile != juce::File())
        return "--preset and --state both give the sound: choose one";
    return {};
}

void listPresets()
{
    // As the preset menu lists them.
    const auto& presets = presetlists::embeddedPresets();
    // A category holds indices into the preset list. The two spaces before a name are how the host
    // test tells presets from category headings.
    for (const auto& category : presetmenu::factoryCategories (presets))
    {
        std::cout << category.name << "\n";
        for (const auto i : category.presets)
            std::cout << "  " << presets[static_cast<size_t> (i)].name << "\n";
    }
}

// The plug-in's own state with the preset in it, as the component's stream a host restores.
bool stateForPreset (juce::AudioPluginInstance& plugin, const juce::String& nameOrFile, CheckedState& state, juce::String& error)
{
    SynthPreset preset;
    if (! findPreset (nameOrFile, preset, error))
        return false;
    if (const auto lost = whatTheStateCannotCarry (preset); lost.isNotEmpty())
        std::cerr << "note: " << lost << "\n";

    auto own = openState (plugin);
    if (own.plugin == nullptr)
    {
        error = "the plug-in gave the host no state to start from";
        return false;
    }
    putPresetIntoState (preset, *own.plugin);
    // Put together in the order openState took it apart, blob first and wrapper data after it. The
    // check at the end also fills the grids in `state` that restoreState compares with.
    juce::MemoryBlock stream;
    juce::AudioProcessor::copyXmlToBinary (*own.plugin, stream);
    stream.append (own.wrapperTail.getData(), own.wrapperTail.getSize());
    return checkPluginState (stream, state, error);
}

// The sound the plug-in is given before the parameters: a preset or a saved state, restored as
// a host restores a project. False with a message on stderr.
bool giveTheSound (juce::AudioPluginInstance& plugin, const Options& o)
{
    if (o.preset.isEmpty() && o.stateFile == juce::File())
        return true;

    CheckedState state;
    juce::String error;
    // Both routes end in a CheckedState, so a preset goes through the same restore and read-back
    // as a saved file. If a route fails, its reason is in `error` and restoreState is not called.
    const auto ready = o.preset.isNotEmpty() ? stateForPreset (plugin, o.preset, state, error) : readStateFile (o.stateFile, state, error);
    if (! ready || ! restoreState (plugin, state, error))
    {
        std::cerr << error << "\n";
        return false;
    }
    return true;
}

// getValueForText turns each text into the normalised value the setter takes. Names must match
// exactly, case included. An unknown name does not stop the loop, so one run reports them all, and
// the known ones have been set even when the result is false.
bool applyParameters (juce::AudioPluginInstance& plugin, const juce::StringPairArray& values)
{
    bool allFound = true;
    for (const auto& name : values.getAllKeys())
    {
        bool found = false;
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
            {
                p->setValueNotifyingHost (p->getValueForText (values[name]));
                found = true;
            }
        if (! found)
            std::cerr << "no parameter named \"" << name << "\"\n";
        allFound = allFound && found;
    }
    return allFound;
}

// The events to play, in samples from the start, and the length to render. False with a
// message when the MIDI file does not read.
bool buildEvents (const Options& o, juce::MidiBuffer& events, int& totalSamples)
{
    if (o.midiFile != juce::File())
    {
        juce::FileInputStream in (o.midiFile);
        juce::MidiFile file;
        if (! in.openedOk() || ! file.readFrom (in))
        {
            std::cerr << "cannot read " << o.midiFile.getFullPathName() << " as a MIDI file\n";
            return false;
        }
        file.convertTimestampTicksToSeconds();
        double end = 0.0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* e : *file.getTrack (t))
                if (! e->message.isMetaEvent())
                {
                    // Meta events, such as tempo changes, are neither sent nor counted in the
                    // length. An event at 1.5 s lands on sample 72000 at 48 kHz; if it is the
                    // last, a 2 s tail makes 168000 samples in all.
                    end = juce::jmax (end, e->message.getTimeStamp());
                    events.addEvent (e->message, static_cast<int> (e->message.getTimeStamp() * o.sampleRate));
                }
        totalSamples = static_cast<int> ((end + o.tail) * o.sampleRate);
        return true;
    }

    const auto release = static_cast<int> (o.seconds * o.sampleRate);
    for (auto note : o.notes)
    {
        events.addEvent (juce::MidiMessage::noteOn (1, note, o.velocity), 0);
        events.addEvent (juce::MidiMessage::noteOff (1, note), release);
    }
    totalSamples = release + static_cast<int> (o.tail * o.sampleRate);
    return true;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Runs on the thread that also calls processBlock, so the plug-in's message callbacks come between
// blocks and not during one.
void runMessageLoopFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// As a host that has just opened a project: silent blocks, the message loop running in real
// time between them, until the plug-in has done what its first blocks ask of its message
// thread (a voice rebuild, and a second later the base waveform parked meanwhile back) and
// every parameter reads again what the sound gave it. A fixed number of blocks, so that the
// render does not depend on the machine's speed.
void settle (juce::AudioPluginInstance& plugin, const Options& o)
{
    constexpr double settleSeconds = 1.5;
    constexpr double longestWaitSeconds = 5.0;

    runMessageLoopFor (20);  // the plug-in's answers to the sound and the parameters
    // Taken after the loop above has run and before the first block, so it holds what the preset
    // or state and --param left. Values that move during the silent blocks have to return to
    // these.
    const auto given = parameterValues (plugin);

    juce::AudioBuffer<float> block (2, o.blockSize);
    juce::MidiBuffer midi;
    const auto silentBlock = [&] {
        block.clear();
        midi.clear();
        plugin.processBlock (block, midi);
    };

    // At 48 kHz and 512 samples a block, 1.5 s is 140.6 blocks, rounded up to 141.
    const auto blocks = static_cast<int> (std::ceil (settleSeconds * o.sampleRate / o.blockSize));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int b = 1; b <= blocks; ++b)
    {
        silentBlock();
        // Counted from the start and not from the previous block, 10.67 ms a block in that
        // example, so a late block shortens the next wait and delays do not add up.
        const auto due = start + 1000.0 * b * o.blockSize / o.sampleRate;
        runMessageLoopFor (juce::jmax (0, static_cast<int> (std::ceil (due - juce::Time::getMillisecondCounterHiRes()))));
    }

    // A machine too busy for the timer to keep time gets more, block by block.
    while (parameterValues (plugin) != given && juce::Time::getMillisecondCounterHiRes() - start < 1000.0 * longestWaitSeconds)
    {
        silentBlock();
        runMessageLoopFor (10);
    }
    if (parameterValues (plugin) != given)
        std::cerr << "note: the plug-in had not settled after " << longestWaitSeconds << " s\n";
}

bool writeWav (const juce::File& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // FileOutputStream appends to a file that already exists, so the old one has to go first.
    out.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (out);
    // On success the writer deletes the stream, on failure `stream` still does, which is why
    // release below waits for a writer that is not null.
    std::unique_ptr<juce::AudioFormatWriter> writer (stream->openedOk() ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);
    if (writer != nullptr)
        stream.release();  // the writer owns it now
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
}  // namespace

int runRenderer (const juce::StringArray& args)
{
    Options o;
    if (args.isEmpty())
        o.help = true;
    if (const auto wrong = parse (args, o); wrong.isNotEmpty())
    {
        std::cerr << "pallastra_host render: " << wrong << "\n" << rendererUsage;
        return usageError;
    }
    if (o.help)
    {
        std::cout << rendererUsage;
        return 0;
    }
    if (o.listPresets)
    {
        listPresets();
        return 0;
    }

    juce::String error;
    auto plugin = loadPlugin (o.bundle, o.sampleRate, o.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    juce::MidiBuffer events;
    int totalSamples = 0;
    // The order matters: a MIDI file that does not read stops the run before the plug-in's sound
    // is touched, and the parameters come after the sound because restoring a state would
    // overwrite them.
    if (! buildEvents (o, events, totalSamples) || ! giveTheSound (*plugin, o) || ! applyParameters (*plugin, o.parameters))
        return 1;

    // A render to a file is a host's offline bounce.
    plugin->setNonRealtime (true);
    plugin->setPlayConfigDetails (0, 2, o.sampleRate, o.blockSize);
    plugin->prepareToPlay (o.sampleRate, o.blockSize);
    settle (*plugin, o);

    // --seconds 0 with --tail 0 gives no samples; the buffer then still has one, and the loop
    // below does not run.
    juce::AudioBuffer<float> output (2, juce::jmax (1, totalSamples));
    output.clear();
    juce::AudioBuffer<float> block (2, o.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += o.blockSize)
    {
        const auto n = juce::jmin (o.blockSize, totalSamples - start);
        // The last block is shorter when the length is no multiple of the block size: 48000
        // samples at 512 end with a block of 384.
        block.setSize (2, n, false, false, true);
        block.clear();
        midi.clear();
        // The range includes its first sample and excludes the one after its last, so no event is
        // sent twice. Positions become relative to the block: a release at 96000 falls in the
        // block that starts at 95744, at position 256.
        for (const auto metadata : events)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + n)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - start);

        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);

        // What the plug-in's message thread has to do keeps being done while it plays.
        runMessageLoopFor (0);
    }
    plugin->releaseResources();

    // The file is touched only now, so a run that failed earlier leaves an existing one as it was.
    if (! writeWav (o.out, output, o.sampleRate))
    {
        std::cerr << "cannot write " << o.out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << o.out.getFullPathName() << ": " << totalSamples << " samples, peak "
              << juce::Decibels::gainToDecibels (output.getMagnitude (0, output.getNumSamples())) << " dBFS\n";
    return 0;
}
}  // namespace pallastra::host
