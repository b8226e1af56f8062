/*
 * Renders the plug-in offline from command-line arguments to a 24-bit stereo WAV file. parse fills
 * an Options, the plug-in is loaded, restored, set up and prepared in that order, and buildEvents
 * lays out all MIDI on one timeline of samples. The main loop then cuts that timeline into blocks
 * and collects the audio in memory, and the file is written at the end.
 */
#include "Renderer.h"

#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace pallastra::host
{
namespace
{
const char* const usage = R"(usage: pallastra_host render --out FILE.wav [options]
  --notes 60,64,67     MIDI notes to hold together (default 60)
  --velocity 0.8       note velocity, 0..1
  --seconds 2          how long the notes are held
  --tail 2             seconds rendered after the release
  --midi FILE.mid      play a MIDI file instead of --notes
  --state FILE         restore a saved state blob first
  --param NAME=VALUE   set a parameter by its name, as its text (repeatable)
  --rate 48000         sample rate
  --block 512          block size
  --bundle PATH        the .vst3 bundle (default: the one this build made)
)";

// The initial values are the defaults for flags that are not given. `out` has none, and parse
// rejects a command line without it.
struct Options
{
    juce::File out, midiFile, stateFile, bundle = bundleUnderTest();
    juce::Array<int> notes { 60 };
    float velocity = 0.8f;
    double seconds = 2.0, tail = 2.0, sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringPairArray parameters;
};

// Reads strict pairs of flag and value, so the arguments must begin with the first flag, without
// the word render. An unknown flag or one without a value fails the whole line.
bool parse (const juce::StringArray& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (i + 1 >= args.size())
            return false;
        const auto value = args[++i];

        // getChildFile also accepts absolute paths, so both kinds work. Numbers outside their
        // range are pulled to the nearest limit: a velocity of 3 becomes 1. --param splits at the
        // first equals sign, so A=b=c sets A to b=c.
        if (flag == "--out") o.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (flag == "--midi") o.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (flag == "--state") o.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (flag == "--bundle") o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (flag == "--velocity") o.velocity = juce::jlimit (0.0f, 1.0f, value.getFloatValue());
        else if (flag == "--seconds") o.seconds = juce::jmax (0.0, value.getDoubleValue());
        else if (flag == "--tail") o.tail = juce::jmax (0.0, value.getDoubleValue());
        else if (flag == "--rate") o.sampleRate = juce::jlimit (8000.0, 384000.0, value.getDoubleValue());
        else if (flag == "--block") o.blockSize = juce::jlimit (1, 8192, value.getIntValue());
        else if (flag == "--param") o.parameters.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false));
        else if (flag == "--notes")
        {
            // Drops the default 60 first. 60,64,200 gives 60, 64 and 127, and a token that is not
            // a number gives 0.
            o.notes.clear();
            for (const auto& n : juce::StringArray::fromTokens (value, ",", ""))
                o.notes.add (juce::jlimit (0, 127, n.getIntValue()));
        }
        else
            return false;
    }
    return o.out != juce::File();
}

// The events to play, in samples from the start, and the length to render.
juce::MidiBuffer buildEvents (const Options& o, int& totalSamples)
{
    // A readable MIDI file takes precedence over the notes. One that cannot be parsed is reported,
    // and the code falls through to the notes.
    juce::MidiBuffer events;

    if (o.midiFile.existsAsFile())
    {
        juce::FileInputStream in (o.midiFile);
        juce::MidiFile file;
        if (in.openedOk() && file.readFrom (in))
        {
            // Has to run before the timestamps are used, as the arithmetic below is in seconds.
            file.convertTimestampTicksToSeconds();
            double end = 0.0;
            for (int t = 0; t < file.getNumTracks(); ++t)
                for (const auto* e : *file.getTrack (t))
                    if (! e->message.isMetaEvent())
                    {
                        // The length follows the last event that is not a meta event, so a late
                        // end-of-track marker does not extend the render.
                        end = juce::jmax (end, e->message.getTimeStamp());
                        // An event at 1.5 s lands on sample 72000 at 48 kHz. The buffer keeps its
                        // events in time order, which merges the tracks.
                        events.addEvent (e->message, static_cast<int> (e->message.getTimeStamp() * o.sampleRate));
                    }
            totalSamples = static_cast<int> ((end + o.tail) * o.sampleRate);
            return events;
        }
        std::cerr << "cannot read " << o.midiFile.getFullPathName() << "\n";
    }

    // With the defaults the release is at sample 96000 and the total is 192000. With --tail 0 the
    // release equals the total, so the note-offs lie just past the last block and are not sent.
    const auto release = static_cast<int> (o.seconds * o.sampleRate);
    for (auto note : o.notes)
    {
        events.addEvent (juce::MidiMessage::noteOn (1, note, o.velocity), 0);
        events.addEvent (juce::MidiMessage::noteOff (1, note), release);
    }
    totalSamples = release + static_cast<int> (o.tail * o.sampleRate);
    return events;
}

// An unknown name is reported but does not stop the render. The text is converted by the
// parameter, because the setter takes a normalised value.
void applyParameters (juce::AudioPluginInstance& plugin, const juce::StringPairArray& values)
{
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
    }
}
}  // namespace

// Returns 0 once the file is written, 64 for bad arguments and 1 when loading, reading the state
// or writing fails.
int runRenderer (const juce::StringArray& args)
{
    Options o;
    if (! parse (args, o))
    {
        std::cerr << usage;
        return 64;
    }

    juce::String error;
    auto plugin = loadPlugin (o.bundle, o.sampleRate, o.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    if (o.stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! o.stateFile.loadFileAsData (state))
        {
            std::cerr << "cannot read " << o.stateFile.getFullPathName() << "\n";
            return 1;
        }
        plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }
    // Comes after the state is restored, so that --param overrides what the state holds.
    applyParameters (*plugin, o.parameters);

    plugin->setPlayConfigDetails (0, 2, o.sampleRate, o.blockSize);
    plugin->prepareToPlay (o.sampleRate, o.blockSize);

    int totalSamples = 0;
    const auto events = buildEvents (o, totalSamples);

    // Holds at least one sample, so a render of length zero still writes a file, with one silent
    // sample in it.
    juce::AudioBuffer<float> output (2, juce::jmax (1, totalSamples));
    output.clear();
    juce::AudioBuffer<float> block (2, o.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += o.blockSize)
    {
        // The last block may be shorter: 1000 samples at a block size of 512 make blocks of 512
        // and 488. It does not exceed the size given to prepareToPlay, and setSize reuses the
        // memory.
        const auto n = juce::jmin (o.blockSize, totalSamples - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        midi.clear();
        // Positions become relative to the block: sample 72000 falls in the block starting at
        // 71680, at offset 320. The half-open range puts an event in one block only, even on a
        // boundary.
        for (const auto metadata : events)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + n)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - start);

        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    plugin->releaseResources();

    // FileOutputStream appends to an existing file, so an old one is deleted first.
    o.out.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (o.out);
    // A successful createWriterFor takes over the stream, hence the release below. If it fails,
    // the unique_ptr still owns the stream and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (stream->openedOk() ? wav.createWriterFor (stream.get(), o.sampleRate, 2, 24, {}, 0) : nullptr);
    if (writer != nullptr)
        stream.release();  // the writer owns it now
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
    {
        std::cerr << "cannot write " << o.out.getFullPathName() << "\n";
        return 1;
    }

    // gainToDecibels stops at -100 by default, so a silent render reports a peak of -100 dBFS.
    std::cout << "wrote " << o.out.getFullPathName() << ": " << totalSamples << " samples, peak "
              << juce::Decibels::gainToDecibels (output.getMagnitude (0, output.getNumSamples())) << " dBFS\n";
    return 0;
}
}  // namespace pallastra::host
