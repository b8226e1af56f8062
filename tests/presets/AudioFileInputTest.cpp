/*
 * Checks how a sound file becomes an analysis result: opening it, refusing it when its structure
 * does not hold together, and reading its samples. Files are written to a scratch folder, either
 * by the framework's writers or byte by byte with chosen faults. Readable ones must give exactly
 * what the analysis gives for the same samples in memory; faulty ones must end as file errors,
 * often beside a near twin that is accepted. FLAC goes through a reader of its own, which is
 * compared with the framework's and fed frames that contradict the stream information.
 */
#include "presets/AudioFileInput.h"
#include "presets/FlacReader.h"

#include "helpers/AudioFileBytes.h"
#include "helpers/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace an = pallastra::analysis;
namespace af = pallastra::audiofile;
using pallastra::test::Channels;
using pallastra::test::sine;
using namespace pallastra::test::audiobytes;

namespace
{
//==============================================================================
class AudioFileInputTest : public ::testing::Test
{
protected:
    AudioFileInputTest() { formats.registerBasicFormats(); }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto f = scratch.file (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    // What the analysis should give: the reader's own samples, channels 0 and 1 added, analysed in memory.
    an::Result expectedFor (const juce::File& f)
    {
        // Opened through the manager rather than openReader, so that the expected result does not
        // depend on the checks under test.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            return {};
        // Reads the whole sound into memory with the length cut to an int, so it suits short test
        // files and not those that claim a huge length.
        const auto n = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), n);
        reader->read (&buffer, 0, n, 0, true, true);
        std::vector<float> mono (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
            mono[static_cast<size_t> (i)] = buffer.getSample (0, i) + (buffer.getNumChannels() > 1 ? buffer.getSample (1, i) : 0.0f);
        return an::analyse (mono.data(), n, reader->sampleRate);
    }

    juce::AudioFormatManager formats;
    pallastra::test::ScratchFolder scratch;
};

// Compares floats for equality, without a tolerance: both sides run the same analysis, so even a
// small difference between the samples of file and memory can show.
void expectSameResult (const an::Result& actual, const an::Result& expected)
{
    EXPECT_EQ (actual.status, expected.status);
    EXPECT_EQ (actual.fundamentalHz, expected.fundamentalHz);
    EXPECT_EQ (actual.spectrum, expected.spectrum);
    EXPECT_EQ (actual.noiseSpectrum, expected.noiseSpectrum);
}

TEST_F (AudioFileInputTest, RoundTripsThroughEveryWriterGiveTheReadersSamplesAnalysed)
{
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
    };
    const Case cases[] { { "float.wav", &wavFormat, 32 }, { "pcm16.wav", &wavFormat, 16 }, { "pcm24.aif", &aiffFormat, 24 },
                         { "tone.aiff", &aiffFormat, 16 }, { "tone24.flac", &flacFormat, 24 }, { "tone16.flac", &flacFormat, 16 } };

    const Channels tone { sine (44100, 220.0, 44100.0, 0.3f), sine (44100, 220.0, 44100.0, 0.2f) };
    for (const auto& c : cases)
    {
        const auto f = scratch.file (c.name);
        ASSERT_TRUE (pallastra::test::writeAudioFile (f, *c.format, tone, 44100.0, c.bits)) << c.name;
        const auto result = af::analyseFile (f, formats);
        ASSERT_EQ (result.status, an::Status::ok) << c.name;
        // 220 Hz lies at 220 * 4096 / 44100 = 20.4, so the strongest bin is 20 and the fundamental
        // comes out as 215.3 Hz rather than 220.
        EXPECT_FLOAT_EQ (result.fundamentalHz, 20.0f * 44100.0f / 4096.0f) << c.name;
        expectSameResult (result, expectedFor (f));
    }
}

// 32-bit float files keep the samples unchanged, so the file's result can be compared with the
// analysis of x itself. The lengths sit on both sides of the edges where another window fits: 4095
// has none, and up to 6143 every frame still reads from sample 0.
TEST_F (AudioFileInputTest, FramePlacementThroughFilesMatchesTheSamples)
{
    juce::WavAudioFormat wavFormat;
    for (juce::int64 length : { 4095, 4096, 5119, 5120, 6143, 6144, 100000 })
    {
        // A tone that grows with every hop, so windows at different starts differ.
        auto x = sine (length, 220.0, 44100.0, 0.1f);
        // The integer division makes the steps: samples 0 to 1023 keep the level 0.1, the next
        // 1024 rise to 0.105, and the end of the longest file reaches 0.1 * 5.85 = 0.585, within
        // full scale.
        for (size_t n = 0; n < x.size(); ++n)
            x[n] *= 1.0f + static_cast<float> (n / 1024) * 0.05f;

        const auto f = scratch.file ("length" + juce::String (length) + ".wav");
        ASSERT_TRUE (pallastra::test::writeAudioFile (f, wavFormat, { x }, 44100.0, 32));
        const auto result = af::analyseFile (f, formats);
        expectSameResult (result, an::analyse (x.data(), length, 44100.0));
        if (length == 4095)
        {
            EXPECT_EQ (result.status, an::Status::ok);
            EXPECT_EQ (result.spectrum, pallastra::Grid {});
        }
    }
}

TEST_F (AudioFileInputTest, HighSampleRatesAndExtraChannels)
{
    juce::WavAudioFormat wavFormat;

    const auto high = scratch.file ("96k.wav");
    ASSERT_TRUE (pallastra::test::writeAudioFile (high, wavFormat, { sine (96000, 440.0, 96000.0), sine (96000, 440.0, 96000.0) }, 96000.0, 24));
    const auto r96 = af::analyseFile (high, formats);
    ASSERT_EQ (r96.status, an::Status::ok);
    // The bins are wider at this rate, 23.4 Hz each: 440 Hz lies at 18.8 and is found on bin 19,
    // which is 445.3 Hz.
    EXPECT_FLOAT_EQ (r96.fundamentalHz, 19.0f * 96000.0f / 4096.0f);
    expectSameResult (r96, expectedFor (high));

    // Channels 2 and 3 carry a louder 1 kHz tone that must not count.
    const auto quad = scratch.file ("quad.wav");
    // Channel 1 is silent, so the mix is the quiet tone alone. Were channels 2 and 3 counted, the
    // 1 kHz tone would win and the fundamental would land near bin 93.
    const Channels four { sine (30000, 220.0, 44100.0, 0.3f), std::vector<float> (30000, 0.0f), sine (30000, 1000.0, 44100.0, 0.9f),
                          sine (30000, 1000.0, 44100.0, 0.9f) };
    ASSERT_TRUE (pallastra::test::writeAudioFile (quad, wavFormat, four, 44100.0, 16));
    const auto r4 = af::analyseFile (quad, formats);
    ASSERT_EQ (r4.status, an::Status::ok);
    EXPECT_FLOAT_EQ (r4.fundamentalHz, 20.0f * 44100.0f / 4096.0f);
    expectSameResult (r4, expectedFor (quad));
}

TEST_F (AudioFileInputTest, FilesWithoutAReaderAreFileErrors)
{
    EXPECT_EQ (af::analyseFile (writeBytes ("notes.wav", textBlock ("This is a text file, not a sound.\n")), formats).status, an::Status::fileError);
    EXPECT_EQ (af::analyseFile (writeBytes ("empty.flac", {}), formats).status, an::Status::fileError);
    EXPECT_EQ (af::analyseFile (writeBytes ("junk.aif", textBlock ("FORMjunk")), formats).status, an::Status::fileError);
    EXPECT_EQ (af::analyseFile (scratch.file ("missing.wav"), formats).status, an::Status::fileError);
    // The name decides which readers are asked: a good WAV named .flac is not read.
    juce::WavAudioFormat wavFormat;
    const auto misnamed = scratch.file ("sound.flac");
    ASSERT_TRUE (pallastra::test::writeAudioFile (misnamed, wavFormat, { sine (8192, 220.0, 44100.0) }, 44100.0, 16));
    EXPECT_EQ (af::analyseFile (misnamed, formats).status, an::Status::fileError);
}

TEST_F (AudioFileInputTest, ASoundChunkClaimingMoreThanTheFileHoldsIsReadAsSilenceBeyondItsEnd)
{
    // 172 bytes whose data chunk claims 4 GB: reading it whole would ask for gigabytes.
    const auto head = sine (64, 220.0, 44100.0);
    const auto f = writeBytes ("lying-header.wav", wav ({ riffChunk ("fmt ", pcmFormat (1, 44100, 16)), riffChunk ("data", pcm16 (head), 0xfffffffe) }));
    // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and 64 samples of 2 bytes make
    // 172. The claimed 0xfffffffe bytes would be 2147483647 samples, which is why the length below
    // exceeds two billion.
    ASSERT_EQ (f.getSize(), 172);

    std::unique_ptr<juce::AudioFormatReader> reader (af::openReader (f, formats));
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, juce::int64 { 2000000000 });

    // The analysis reads windows of 4096 samples at its frame positions, 128 at most, so the
    // claimed length need not cost memory or time. What the sound then gives is left open, as long
    // as it is no file error and the cells are finite.
    const auto result = af::analyseFile (f, formats);
    EXPECT_NE (result.status, an::Status::fileError);
    for (auto v : result.spectrum)
        ASSERT_TRUE (std::isfinite (v));

    // The same holds for AIFF's sound chunk.
    const auto g = writeBytes ("lying-header.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 0x7ffffff0, 16)), aiffChunk ("SSND", aiffSound (head), 0x7ffffff0) }));
    EXPECT_NE (af::analyseFile (g, formats).status, an::Status::fileError);
}

// Each file has one fault in an otherwise readable sound. A third argument to the chunk helpers is
// the size written into the header in place of the payload's own, which is how a chunk comes to
// claim more than the file holds.
TEST_F (AudioFileInputTest, ChunksThatDoNotFitOrWouldMisleadTheReaderAreFileErrors)
{
    const auto x = sine (8192, 220.0, 44100.0);
    const auto fmt = riffChunk ("fmt ", pcmFormat (1, 44100, 16));
    const auto data = riffChunk ("data", pcm16 (x));
    // Well-formed and small, so what gets it refused is its 300 levels of nesting.
    const auto deepXml = textBlock (juce::String::repeatedString ("<a>", 300) + juce::String::repeatedString ("</a>", 300));
    Bytes adtl;
    // The list's own size is right and the labl entry inside it overstates its size, so a check of
    // the outer chunks alone would pass it.
    adtl.text ("adtl").bytes (riffChunk ("labl", textBlock ("cue1"), 0xffffff00));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] {
        { "bext.wav", wav ({ riffChunk ("bext", textBlock ("short"), 0xfffffff0), fmt, data }) },
        { "smpl.wav", wav ({ fmt, riffChunk ("smpl", textBlock ("abcd"), 0x7fffffff), data }) },
        { "cue.wav", wav ({ fmt, data, riffChunk ("cue ", textBlock ("abcd"), 0x40000000) }) },
        { "fmt.wav", wav ({ riffChunk ("fmt ", pcmFormat (1, 44100, 16), 0x10000000), data }) },
        { "unknown.wav", wav ({ fmt, riffChunk ("junk", textBlock ("x"), 0x20000000), data }) },
        { "adtl.wav", wav ({ fmt, riffChunk ("LIST", adtl.block()), data }) },
        { "axml.wav", wav ({ fmt, riffChunk ("axml", deepXml), data }) },
        { "channels.wav", wav ({ riffChunk ("fmt ", pcmFormat (4000, 44100, 16)), data }) },
        { "bits12.wav", wav ({ riffChunk ("fmt ", pcmFormat (1, 44100, 12)), data }) },
        { "rate0.wav", wav ({ riffChunk ("fmt ", pcmFormat (1, 0, 16)), data }) },
        { "inst.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 8192, 16)), aiffChunk ("INST", textBlock ("ab"), 0xfffffff0), aiffChunk ("SSND", aiffSound (x)) }) },
        { "comt.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 8192, 16)), aiffChunk ("SSND", aiffSound (x)), aiffChunk ("COMT", textBlock ("ab"), 0x7ffffff0) }) },
        { "cate.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 8192, 16)), aiffChunk ("cate", textBlock ("....Ab")), aiffChunk ("SSND", aiffSound (x)) }) },
        { "bits4.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 8192, 4)), aiffChunk ("SSND", aiffSound (x)) }) },
        { "frames.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 0x80000000, 16)), aiffChunk ("SSND", aiffSound (x)) }) },
    };

    // cue.wav has its bad chunk after the sound, so the check can't stop once the data is found.
    // The 0x80000000 frames of frames.aif are one more than a signed 32-bit number holds.
    for (const auto& c : cases)
        EXPECT_EQ (af::analyseFile (writeBytes (c.name, c.bytes), formats).status, an::Status::fileError) << c.name;

    // The same files without the fault are read.
    const Case good[] {
        { "plain.wav", wav ({ fmt, data }) },
        { "bext-ok.wav", wav ({ riffChunk ("bext", textBlock ("short")), fmt, data }) },
        { "axml-ok.wav", wav ({ fmt, riffChunk ("axml", textBlock ("<a><b>text</b></a>")), data }) },
        { "unpadded.wav", wav ({ fmt, data, riffChunk ("junk", textBlock ("odd"), -1, false) }) },
        { "plain.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 8192, 16)), aiffChunk ("SSND", aiffSound (x)) }) },
    };
    for (const auto& c : good)
    {
        const auto result = af::analyseFile (writeBytes (c.name, c.bytes), formats);
        EXPECT_EQ (result.status, an::Status::ok) << c.name;
        EXPECT_FLOAT_EQ (result.fundamentalHz, 20.0f * 44100.0f / 4096.0f) << c.name;
    }
}

// Here the outer chunk sizes are right, and the fault lies in what a chunk says about its
// contents: a count, an entry's length, or plain bulk that would keep the reader busy. The last
// file is a stream that does not store its length.
TEST_F (AudioFileInputTest, TablesTheReaderWalksMustFitTheirChunksAndStaySmall)
{
    const auto x = sine (8192, 220.0, 44100.0);
    const auto fmt = riffChunk ("fmt ", pcmFormat (1, 44100, 16));
    const auto data = riffChunk ("data", pcm16 (x));
    const auto comm = aiffChunk ("COMM", aiffCommon (1, 8192, 16));
    const auto ssnd = aiffChunk ("SSND", aiffSound (x));
    // A LIST of one entry: size is what the entry's header states, payload how many zero bytes
    // really follow, so the two can disagree.
    const auto adtl = [] (const char* type, juce::uint32 size, size_t payload) {
        Bytes b;
        b.text ("adtl").text (type).le32 (size).zeros (payload);
        return riffChunk ("LIST", b.block());
    };
    // Zeros up to the count, the count, then zeros up to size, which must be at least countOffset
    // + 4 or the unsigned subtraction wraps. With offset 0, count 1000 and size 28, a cue table
    // claims 1000 entries where 4 + 24 bytes hold one.
    const auto table = [] (const char* type, size_t countOffset, juce::uint32 count, size_t size) {
        Bytes b;
        b.zeros (countOffset).le32 (count).zeros (size - countOffset - 4);
        return riffChunk (type, b.block());
    };
    Bytes twoMarkers;  // the first marker's text runs past the chunk's end
    // Two markers announced; the first has number 1, position 0 and a text length of 40, of which
    // 13 bytes follow. writeByte ends the chain because it returns a bool, hence the second
    // statement.
    twoMarkers.be16 (2).be16 (1).be32 (0).out.writeByte (40);
    twoMarkers.zeros (13);
    Bytes unknownInfo;  // 40 KB of names the reader steps over eight bytes at a time
    unknownInfo.text ("INFO");
    for (int i = 0; i < 5000; ++i)
        unknownInfo.text ("ZZZZ").le32 (1);
    Bytes tags;  // the reader copies every tag with the whole rest of the chunk
    tags.zeros (4);
    // 50 bytes a tag make 200 KB. Copying the rest of the chunk for each of 4000 tags would add up
    // to about 400 MB.
    for (int i = 0; i < 4000; ++i)
        tags.text ("Drums").zeros (45);
    Bytes shallowXml;
    shallowXml.text ("<a>");
    // Two levels deep but about 1 MB long (120000 * 9 bytes), so this one tests the limit on size,
    // as the 300 nested elements in the test above do the one on depth.
    for (int i = 0; i < 120000; ++i)
        shallowXml.text ("<b>x</b>\n");
    shallowXml.text ("</a>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] {
        { "markers.aif", aiffWithMarkerFlood (x, 50) },
        { "marker-text.aif", aiff ({ comm, ssnd, aiffChunk ("MARK", twoMarkers.block()) }) },
        { "comments.aif", aiff ({ comm, aiffChunk ("COMT", Bytes().be16 (1000).zeros (30).block()), ssnd }) },
        { "cues.wav", wav ({ fmt, table ("cue ", 0, 1000, 28), data }) },
        { "loops.wav", wav ({ fmt, table ("smpl", 28, 100, 60), data }) },
        { "label.wav", wav ({ fmt, adtl ("labl", 2, 2), data }) },
        { "region.wav", wav ({ fmt, adtl ("ltxt", 12, 12), data }) },
        { "label-past-list.wav", wav ({ fmt, adtl ("labl", 64, 8), data, riffChunk ("junk", Bytes().zeros (64).block()) }) },
        { "many-cues.wav", wav ({ fmt, table ("cue ", 0, 4097, 4 + 24 * 4097), data }) },
        { "info-walk.wav", wav ({ fmt, riffChunk ("LIST", unknownInfo.block()), data }) },
        { "tags.aif", aiff ({ comm, aiffChunk ("cate", tags.block()), ssnd }) },
        { "much-xml.wav", wav ({ fmt, riffChunk ("iXML", shallowXml.block()), data }) },
        { "unmeasured.flac", constantFlac (100, false) },
    };

    // A labl entry starts with a 4-byte cue number and an ltxt entry with 20 fixed bytes, so 2 and
    // 12 are too short even though they fit. label-past-list.wav claims 64 bytes that the file
    // does hold, but partly in the chunks after the list. many-cues.wav is consistent and merely
    // one cue over the limit of 4096.
    for (const auto& c : cases)
        EXPECT_EQ (af::analyseFile (writeBytes (c.name, c.bytes), formats).status, an::Status::fileError) << c.name;

    // At the limits, and the long sound whose length is stored, they are read.
    const Case good[] {
        { "cues-at-limit.wav", wav ({ fmt, table ("cue ", 0, 4096, 4 + 24 * 4096), data }) },
        { "marker.aif", aiff ({ comm, aiffChunk ("MARK", Bytes().be16 (1).be16 (1).be32 (0).text ("\x03one").block()), ssnd }) },
        { "label-ok.wav", wav ({ fmt, adtl ("labl", 4, 4), data }) },
        { "measured.flac", constantFlac (100, true) },
    };
    // Opening is what is checked here: the constant sound of measured.flac has no pitch, so its
    // analysis would not be ok.
    for (const auto& c : good)
        EXPECT_NE (af::openReader (writeBytes (c.name, c.bytes), formats), nullptr) << c.name;
}

// Each channel's samples from the start, as the reader gives them (its own integer scaling).
std::vector<std::vector<int>> samplesOf (juce::AudioFormatReader& reader, juce::int64 start, int length)
{
    // Filled with -1 so that samples the reader leaves unwritten do not pass for the zeros of
    // silence.
    std::vector<std::vector<int>> channels (reader.numChannels, std::vector<int> (static_cast<size_t> (length), -1));
    std::vector<int*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());
    // Integers are compared rather than floats, and the false keeps a missing channel from being
    // filled with a copy of another.
    EXPECT_TRUE (reader.read (pointers.data(), static_cast<int> (pointers.size()), start, length, false));
    return channels;
}

TEST_F (AudioFileInputTest, FlacFilesReadAsTheFrameworksReaderReadsThem)
{
    juce::FlacAudioFormat flacFormat;
    juce::Random random (17);
    constexpr int length = 50001;  // the last block is a short one
    struct Case
    {
        int channels, bits, quality;
    };
    // The fastest setting codes blocks of 1152 samples, which do not fall on the framework's
    // seek points; the default ones of 4096.
    const Case cases[] { { 1, 16, 0 }, { 2, 16, 0 }, { 1, 24, 0 }, { 2, 24, 0 }, { 2, 16, 1 } };
    for (const auto& c : cases)
    {
        // Tones with noise, and full scale both ways, so that the encoder predicts and escapes.
        Channels content;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // Each channel has its own pitch, which shows channels that are swapped. Tone and
            // noise together reach 0.6 + 0.4 = 1.0 at most.
            auto x = sine (length, 220.0 * (ch + 1), 44100.0, 0.6f);
            for (auto& v : x)
                v = juce::jlimit (-1.0f, 1.0f, v + (random.nextFloat() - 0.5f) * 0.8f);
            x[100] = 1.0f;
            x[101] = -1.0f;
            content.push_back (x);
        }
        const auto name = "tone" + juce::String (c.channels) + "x" + juce::String (c.bits) + "q" + juce::String (c.quality) + ".flac";
        const auto f = scratch.file (name);
        ASSERT_TRUE (pallastra::test::writeAudioFile (f, flacFormat, content, 44100.0, c.bits, {}, c.quality)) << name;

        std::unique_ptr<juce::AudioFormatReader> framework (flacFormat.createReaderFor (new juce::FileInputStream (f), true));
        const auto checked = af::createFlacReader (new juce::FileInputStream (f));
        ASSERT_NE (framework, nullptr) << name;
        ASSERT_NE (checked, nullptr) << name;
        EXPECT_EQ (checked->lengthInSamples, length) << name;
        EXPECT_EQ (checked->lengthInSamples, framework->lengthInSamples) << name;
        EXPECT_EQ (checked->numChannels, framework->numChannels) << name;
        EXPECT_EQ (checked->bitsPerSample, framework->bitsPerSample) << name;
        EXPECT_EQ (checked->sampleRate, framework->sampleRate) << name;

        // The whole file, then reads that step on, start off a block, jump ahead, go back and
        // run past the end: each reader seeks and decodes by its own state.
        const std::pair<juce::int64, int> reads[] { { 0, length },  { 0, 4096 },    { 4096, 4096 }, { 1000, 4096 },        { 30001, 4096 },
                                                    { 2047, 3000 }, { 8191, 4096 }, { 1300, 4096 }, { length - 100, 4096 }, { length + 10, 512 } };
        // The same two readers serve all the reads, in this order, because what a read has to seek
        // depends on what was decoded before it. The read at length - 100 has 100 real samples and
        // 3996 past the end, the last one none at all; both must come out as the framework's do.
        for (const auto& [start, count] : reads)
            EXPECT_EQ (samplesOf (*checked, start, count), samplesOf (*framework, start, count)) << name << " from " << start;
    }
}

// The stream information passes by itself, so opening succeeds and the contradiction appears when
// a frame is decoded. longer-blocks.flac, for one, promises blocks of at most 4096 samples and
// sends 8192.
TEST_F (AudioFileInputTest, FlacFramesThatDisagreeWithTheStreamInformationAreFileErrors)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // Layouts: channels, bits and largest block of the stream information, then of the frames.
    const Case cases[] {
        { "fuzzed.flac", fuzzedFlac() },
        { "fewer-channels.flac", constantFlac (8, true, { 2, 16, 65535, 1, 0, 65535 }) },
        { "more-channels.flac", constantFlac (8, true, { 1, 16, 65535, 2, 0, 65535 }) },
        { "longer-blocks.flac", constantFlac (8, true, { 1, 16, 4096, 1, 0, 8192 }) },
        { "wider-samples.flac", constantFlac (8, true, { 1, 16, 65535, 1, 24, 65535 }) },
    };
    for (const auto& c : cases)
    {
        const auto f = writeBytes (c.name, c.bytes);
        EXPECT_EQ (af::analyseFile (f, formats).status, an::Status::fileError) << c.name;

        // The reader opens, but the read that meets such a frame fails, and every read after it.
        const auto reader = af::openReader (f, formats);
        ASSERT_NE (reader, nullptr) << c.name;
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), 4096);
        EXPECT_FALSE (reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, 4096)) << c.name;
        EXPECT_FALSE (reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, 4096)) << c.name;
    }

    // Frames that agree, whether they name their sizes or take them from the stream information,
    // are read: 1 << (bits - 4) in every channel, an eighth of full scale.
    const Case good[] {
        { "stereo24.flac", constantFlac (8, true, { 2, 24, 65535, 2, 24, 65535 }) },
        { "short-blocks.flac", constantFlac (8, true, { 1, 16, 4096, 1, 0, 4096 }) },
        { "eight-bits.flac", constantFlac (8, true, { 3, 8, 65535, 3, 0, 65535 }) },
    };
    for (const auto& c : good)
    {
        const auto f = writeBytes (c.name, c.bytes);
        const auto reader = af::openReader (f, formats);
        ASSERT_NE (reader, nullptr) << c.name;
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), 6000);
        // Starts 5000 samples before the end and asks for 6000, so sample 4999 is the last of the
        // sound and 5000 the first of the silence after it. For 16 bits the constant is 4096 of
        // 32768, for 24 bits 1048576 of 8388608: 0.125 exactly, so no tolerance is needed.
        ASSERT_TRUE (reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), reader->lengthInSamples - 5000, 6000)) << c.name;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            EXPECT_EQ (buffer.getSample (ch, 0), 0.125f) << c.name;
            EXPECT_EQ (buffer.getSample (ch, 4999), 0.125f) << c.name;
            EXPECT_EQ (buffer.getSample (ch, 5000), 0.0f) << c.name;
        }
        // A constant has no fundamental: read, but not a file error.
        EXPECT_EQ (af::analyseFile (f, formats).status, an::Status::analysisError) << c.name;
    }
}

TEST_F (AudioFileInputTest, MetadataWrittenByTheFrameworkIsRead)
{
    // Markers, labels, regions, loops, comments and text entries, as the framework writes them.
    auto wavMetadata = juce::WavAudioFormat::createBWAVMetadata ("A description", "Pallastra tests", "ref", juce::Time::getCurrentTime(), 0, "history");
    auto aiffMetadata = juce::StringPairArray();
    // These entries go to both formats; the region, the loop and the artist and comment texts are
    // set for the WAV alone below.
    for (auto* m : { &wavMetadata, &aiffMetadata })
    {
        m->set ("NumCuePoints", "2");
        m->set ("NumCueLabels", "2");
        for (int i = 0; i < 2; ++i)
        {
            // Keys count from 0 and identifiers from 1: Cue1 has identifier 2 and offset 200, the
            // value read back below. The two label texts have three and four letters, so that one
            // of them needs padding.
            const auto n = juce::String (i);
            m->set ("Cue" + n + "Identifier", juce::String (i + 1));
            m->set ("Cue" + n + "Offset", juce::String (100 * (i + 1)));
            m->set ("CueLabel" + n + "Identifier", juce::String (i + 1));
            m->set ("CueLabel" + n + "Text", i == 0 ? "odd" : "even");
        }
        m->set ("NumCueNotes", "1");
        m->set ("CueNote0Identifier", "1");
        m->set ("CueNote0Text", "a note");
        m->set ("MidiUnityNote", "60");
    }
    wavMetadata.set ("NumCueRegions", "1");
    wavMetadata.set ("CueRegion0Identifier", "2");
    wavMetadata.set ("CueRegion0SampleLength", "500");
    wavMetadata.set ("CueRegion0Text", "a region");
    wavMetadata.set ("NumSampleLoops", "1");
    wavMetadata.set ("Loop0Start", "10");
    wavMetadata.set ("Loop0End", "1000");
    wavMetadata.set (juce::WavAudioFormat::riffInfoArtist, "Someone");
    wavMetadata.set (juce::WavAudioFormat::riffInfoComment, "An odd comment");

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    const std::pair<juce::AudioFormat*, juce::StringPairArray> files[] { { &wavFormat, wavMetadata }, { &aiffFormat, aiffMetadata } };
    for (const auto& [format, metadata] : files)
    {
        const auto f = scratch.file ("marked" + format->getFileExtensions()[0]);
        ASSERT_TRUE (pallastra::test::writeAudioFile (f, *format, { sine (20000, 220.0, 44100.0) }, 44100.0, 16, metadata));
        const auto reader = af::openReader (f, formats);
        ASSERT_NE (reader, nullptr) << f.getFileName();
        EXPECT_EQ (reader->metadataValues["Cue1Offset"], "200") << f.getFileName();
        EXPECT_EQ (reader->metadataValues["CueNote0Text"], "a note") << f.getFileName();

        const auto result = af::analyseFile (f, formats);
        EXPECT_EQ (result.status, an::Status::ok);
        // The metadata chunks must not shift the sound: the samples analysed are still the ones
        // the framework's reader gives.
        expectSameResult (result, expectedFor (f));
    }
}
}  // namespace
