#include "presets/AudioFileInput.h"

#include "helpers/AudioFileBytes.h"
#include "helpers/AudioFixtures.h"

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

// Analysis of a dropped file: wall time and how much memory it takes beyond what the process
// already holds. Only the 129 windows are read, so the peak must not grow with the file's length.
namespace
{
constexpr double sampleRate = 48000.0;

// A stereo 16-bit WAV of the given length (a tone with harmonics), written once per length.
const juce::File& soundFile (int minutes)
{
    static std::map<int, juce::File> files;
    static pallastra::test::ScratchFolder folder;
    auto& f = files[minutes];
    if (f == juce::File())
    {
        f = folder.file ("bench-" + juce::String (minutes) + "min.wav");
        juce::WavAudioFormat wav;
        auto out = f.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), sampleRate, 2, 16, {}, 0));
        const int block = 48000;
        juce::AudioBuffer<float> buffer (2, block);
        for (juce::int64 start = 0; start < static_cast<juce::int64> (minutes) * 60 * 48000; start += block)
        {
            for (int n = 0; n < block; ++n)
            {
                const auto t = static_cast<double> (start + n) / sampleRate;
                const auto v = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t);
                buffer.setSample (0, n, static_cast<float> (v));
                buffer.setSample (1, n, static_cast<float> (0.8 * v));
            }
            writer->writeFromAudioSampleBuffer (buffer, 0, block);
        }
    }
    return f;
}

void reportCounters (benchmark::State& state, int minutes, double peakGrowth)
{
    state.counters["peak_rss_growth_mb"] = peakGrowth;
    // Seconds of processing per second of analysed audio.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (static_cast<double> (state.iterations()) * minutes * 60.0,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reference: the whole file read into one buffer first, then the same analysis.
pallastra::analysis::Result analyseWholeFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto n = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), n);
    reader->read (&buffer, 0, n, 0, true, true);
    buffer.addFrom (0, 0, buffer, 1, 0, n);
    return pallastra::analysis::analyse (buffer.getReadPointer (0), n, reader->sampleRate);
}

// The shipped path: a reader and the windows the analysis needs.
void BM_AnalyseFileWindowed (benchmark::State& state)
{
    const auto minutes = static_cast<int> (state.range (0));
    const auto& file = soundFile (minutes);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    double peakGrowth = 0.0, wallMs = 0.0;
    for (auto _ : state)
    {
        const pallastra::bench::PeakGrowth growth;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = pallastra::audiofile::analyseFile (file, formats);
        wallMs += juce::Time::getMillisecondCounterHiRes() - start;
        peakGrowth = std::max (peakGrowth, growth.megabytes());
        benchmark::DoNotOptimize (result.spectrum.data());
    }
    reportCounters (state, minutes, peakGrowth);

    const auto referenceStart = juce::Time::getMillisecondCounterHiRes();
    benchmark::DoNotOptimize (analyseWholeFile (file, formats).spectrum.data());
    const auto referenceMs = juce::Time::getMillisecondCounterHiRes() - referenceStart;
    state.counters["speedup_vs_reference"] = referenceMs / (wallMs / static_cast<double> (state.iterations()));
}
BENCHMARK (BM_AnalyseFileWindowed)->Arg (1)->Arg (10)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AnalyseFileWholeInMemory (benchmark::State& state)
{
    const auto minutes = static_cast<int> (state.range (0));
    const auto& file = soundFile (minutes);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    double peakGrowth = 0.0;
    for (auto _ : state)
    {
        const pallastra::bench::PeakGrowth growth;
        const auto result = analyseWholeFile (file, formats);
        peakGrowth = std::max (peakGrowth, growth.megabytes());
        benchmark::DoNotOptimize (result.spectrum.data());
    }
    reportCounters (state, minutes, peakGrowth);
}
BENCHMARK (BM_AnalyseFileWholeInMemory)->Arg (1)->Arg (10)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();

//==============================================================================
// Opening a reader: the container checks and the framework's own walk of the metadata. No file
// up to 100 MB may keep it busy for long, however it is made.
namespace bytes = pallastra::test::audiobytes;

// The most a file may ask of the readers and still be read: a table of as many records as are
// allowed, text and XML up to their limits, and the rest of 100 MB in the smallest chunks the
// walk steps over one by one.
juce::MemoryBlock worstReadableWav()
{
    constexpr size_t target = 100'000'000;
    bytes::Bytes cues;
    cues.le32 (4096);
    for (juce::uint32 i = 0; i < 4096; ++i)
        cues.le32 (i).le32 (i).text ("data").le32 (0).le32 (0).le32 (i * 100);
    bytes::Bytes xml;
    xml.text ("<a>");
    while (xml.out.getDataSize() < (1000 << 10))
        xml.text ("<b>x</b>\n");
    xml.text ("</a>");
    bytes::Bytes small;
    for (size_t size = 0; size < target - (16 << 20); size += 10)
        small.text ("junk").le32 (2).le16 (0);

    return bytes::wav ({ bytes::riffChunk ("fmt ", bytes::pcmFormat (1, 48000, 16)), bytes::riffChunk ("data", bytes::pcm16 (std::vector<float> (48000, 0.1f))),
                         bytes::riffChunk ("cue ", cues.block()), bytes::riffChunk ("iXML", xml.block()),
                         bytes::riffChunk ("bext", bytes::Bytes().zeros (14 << 20).block()), small.block() });
}

// 0: 50 chunks that each announce 65535 markers in 16 bytes; 1: the worst readable file above;
// 2: months of sound in 99 MB whose stream information leaves the length out; 3: a valid
// stereo file of 104 MB.
const juce::File& openedFile (int which)
{
    static std::map<int, juce::File> files;
    static pallastra::test::ScratchFolder folder;
    auto& f = files[which];
    if (f != juce::File())
        return f;
    if (which == 3)
        return f = soundFile (9);

    const auto content = which == 0   ? bytes::aiffWithMarkerFlood (std::vector<float> (48000, 0.1f), 50)
                         : which == 1 ? worstReadableWav()
                                      : bytes::constantFlac (6'200'000, false);
    f = folder.file (which == 0 ? "markers.aif" : which == 1 ? "worst.wav" : "unmeasured.flac");
    f.replaceWithData (content.getData(), content.getSize());
    return f;
}

void BM_OpenReader (benchmark::State& state)
{
    const auto& file = openedFile (static_cast<int> (state.range (0)));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    double longestMs = 0.0;
    bool opened = false;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto reader = pallastra::audiofile::openReader (file, formats);
        longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
        opened = reader != nullptr;
    }
    state.counters["open_ms"] = longestMs;
    state.counters["file_mb"] = static_cast<double> (file.getSize()) / 1e6;
    state.counters["opened"] = opened ? 1.0 : 0.0;
    state.SetLabel (file.getFileName().toStdString());
}
BENCHMARK (BM_OpenReader)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
}  // namespace
