/*
 * Checks the reading of sound files against the analysis of the same samples in memory. Good files
 * are written by the framework's writers; broken ones are put together byte by byte, from chunks
 * whose declared size can differ from what they hold. A sound chunk that claims too much is still
 * read, with silence past the end of the file, while other chunks that do not fit, or carry values
 * a reader cannot take, make the whole file an error. Results are compared exactly, so both paths
 * have to add channels and place windows in the same way.
 */
#include "presets/AudioFileInput.h"

#include "helpers/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace an = pallastra::analysis;
namespace af = pallastra::audiofile;
using pallastra::test::Channels;
using pallastra::test::sine;

namespace
{
//==============================================================================
// Byte-level builders for files that the framework's writers would never produce.
struct Bytes
{
    // Writes the characters without the closing zero, as chunk names are stored. Each builder
    // returns the object itself, so a header reads as one chain in file order.
    Bytes& text (const char* s)
    {
        out.write (s, std::strlen (s));
        return *this;
    }
    // Takes an int and keeps its low 16 bits, so signed samples and unsigned header fields can
    // both be passed.
    Bytes& le16 (int v)
    {
        out.writeShort (static_cast<short> (v));
        return *this;
    }
    // Unsigned, so that claims above 2 GB such as 0xfffffffe can be written; the bit pattern
    // survives the cast to int.
    Bytes& le32 (juce::uint32 v)
    {
        out.writeInt (static_cast<int> (v));
        return *this;
    }
    Bytes& be16 (int v)
    {
        out.writeShortBigEndian (static_cast<short> (v));
        return *this;
    }
    Bytes& be32 (juce::uint32 v)
    {
        out.writeIntBigEndian (static_cast<int> (v));
        return *this;
    }
    Bytes& bytes (const juce::MemoryBlock& b)
    {
        out.write (b.getData(), b.getSize());
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

// A RIFF chunk whose declared size may differ from its payload.
juce::MemoryBlock riffChunk (const char* type, const juce::MemoryBlock& payload, juce::int64 declared = -1, bool pad = true)
{
    // The default of -1 declares the true size. With "abcd" and a declared 0x7fffffff the header
    // claims 2 GB, but four bytes follow.
    Bytes b;
    b.text (type).le32 (static_cast<juce::uint32> (declared >= 0 ? declared : static_cast<juce::int64> (payload.getSize()))).bytes (payload);
    // Chunks start at even offsets, so an odd payload gets one more byte, which the declared size
    // does not count. Without the pad the chunk ends at an odd offset.
    if (pad && (payload.getSize() & 1) != 0)
        b.out.writeByte (0);
    return b.block();
}

// The same for AIFF, which stores its sizes with the high byte first.
juce::MemoryBlock aiffChunk (const char* type, const juce::MemoryBlock& payload, juce::int64 declared = -1)
{
    Bytes b;
    b.text (type).be32 (static_cast<juce::uint32> (declared >= 0 ? declared : static_cast<juce::int64> (payload.getSize()))).bytes (payload);
    if ((payload.getSize() & 1) != 0)
        b.out.writeByte (0);
    return b.block();
}

juce::MemoryBlock pcmFormat (int channels, int rate, int bits)
{
    Bytes b;
    // Bytes for one sample of every channel: two channels of 16 bits take 4. With 12 bits the
    // division rounds down to 1, which only serves the test that expects such a file to be
    // refused.
    const int blockAlign = channels * bits / 8;
    // The sixteen bytes of a plain PCM format chunk: tag, channels, rate, bytes per second, block
    // size, bits. Mono 16-bit at 44100 Hz gives 88200 bytes per second.
    b.le16 (1).le16 (channels).le32 (static_cast<juce::uint32> (rate)).le32 (static_cast<juce::uint32> (rate * blockAlign)).le16 (blockAlign).le16 (bits);
    return b.block();
}

juce::MemoryBlock pcm16 (const std::vector<float>& samples, bool bigEndian = false)
{
    Bytes b;
    for (auto s : samples)
    {
        // Scaling by 32767 keeps both ends in range: 1.0 becomes 32767 and -1.0 becomes -32767.
        const auto v = static_cast<int> (std::lround (s * 32767.0f));
        bigEndian ? b.be16 (v) : b.le16 (v);
    }
    return b.block();
}

juce::MemoryBlock wav (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryBlock body;
    for (const auto& c : chunks)
        body.append (c.getData(), c.getSize());
    Bytes b;
    // The size in the header counts the four letters "WAVE" and the chunks, but not the eight
    // bytes before them, so a file of 172 bytes declares 164.
    b.text ("RIFF").le32 (static_cast<juce::uint32> (4 + body.getSize())).text ("WAVE").bytes (body);
    return b.block();
}

juce::MemoryBlock aiffCommon (int channels, juce::uint32 frames, int bits)
{
    Bytes b;
    b.be16 (channels).be32 (frames).be16 (bits);
    // AIFF stores the sample rate as a ten-byte extended float, for which C++ has no portable
    // type, so the bytes are given ready-made. Files from this builder all share this rate.
    const unsigned char rate44100[10] { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    b.out.write (rate44100, 10);
    return b.block();
}

juce::MemoryBlock aiffSound (const std::vector<float>& samples)
{
    Bytes b;
    // The sound chunk begins with an offset and a block size. Both are zero here, so the samples
    // follow directly after these eight bytes.
    b.be32 (0).be32 (0).bytes (pcm16 (samples, true));
    return b.block();
}

juce::MemoryBlock aiff (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryBlock body;
    for (const auto& c : chunks)
        body.append (c.getData(), c.getSize());
    Bytes b;
    // As with RIFF, the size covers the form type and the chunks but not the eight bytes before
    // them.
    b.text ("FORM").be32 (static_cast<juce::uint32> (4 + body.getSize())).text ("AIFF").bytes (body);
    return b.block();
}

juce::MemoryBlock textBlock (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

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
        // The reader passes to the caller, who has to delete it. Without a reader the default
        // result is returned, which the comparison then holds against the real one.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            return {};
        // Reads the whole length into memory at once, so this helper is meant for files whose
        // header tells the truth.
        const auto n = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), n);
        reader->read (&buffer, 0, n, 0, true, true);
        std::vector<float> mono (static_cast<size_t> (n));
        // The channels are added, not averaged, and later channels are left out. A mono file is
        // taken as it is.
        for (int i = 0; i < n; ++i)
            mono[static_cast<size_t> (i)] = buffer.getSample (0, i) + (buffer.getNumChannels() > 1 ? buffer.getSample (1, i) : 0.0f);
        return an::analyse (mono.data(), n, reader->sampleRate);
    }

    juce::AudioFormatManager formats;
    pallastra::test::ScratchFolder scratch;
};

// Compares for exact equality, with no tolerance: the same samples through the same arithmetic
// have to give the same bits.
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
    // The extension has to match the format, since the name decides which readers are asked.
    const Case cases[] { { "float.wav", &wavFormat, 32 }, { "pcm16.wav", &wavFormat, 16 }, { "pcm24.aif", &aiffFormat, 24 },
                         { "tone.aiff", &aiffFormat, 16 }, { "tone24.flac", &flacFormat, 24 }, { "tone16.flac", &flacFormat, 16 } };

    const Channels tone { sine (44100, 220.0, 44100.0, 0.3f), sine (44100, 220.0, 44100.0, 0.2f) };
    for (const auto& c : cases)
    {
        const auto f = scratch.file (c.name);
        ASSERT_TRUE (pallastra::test::writeAudioFile (f, *c.format, tone, 44100.0, c.bits)) << c.name;
        // The bin is checked apart from the full comparison, so a mistake shared by both paths
        // would still show in the pitch.
        const auto result = af::analyseFile (f, formats);
        ASSERT_EQ (result.status, an::Status::ok) << c.name;
        EXPECT_FLOAT_EQ (result.fundamentalHz, 20.0f * 44100.0f / 4096.0f) << c.name;
        expectSameResult (result, expectedFor (f));
    }
}

TEST_F (AudioFileInputTest, FramePlacementThroughFilesMatchesTheSamples)
{
    juce::WavAudioFormat wavFormat;
    // The edge lengths of the in-memory placement test, and one long file whose frames start at
    // many different places.
    for (juce::int64 length : { 4095, 4096, 5119, 5120, 6143, 6144, 100000 })
    {
        // A tone that grows with every hop, so windows at different starts differ.
        auto x = sine (length, 220.0, 44100.0, 0.1f);
        // The whole-number division gives steps: samples 0 to 1023 stay as they are, the next 1024
        // are 5 % louder, and so on. The longest tone reaches step 97, a gain of 5.85, so its peak
        // of 0.1 grows to 0.585 and stays below full scale.
        for (size_t n = 0; n < x.size(); ++n)
            x[n] *= 1.0f + static_cast<float> (n / 1024) * 0.05f;

        const auto f = scratch.file ("length" + juce::String (length) + ".wav");
        // At 32 bits the WAV keeps float samples, so the file can be compared with the vector
        // itself and not only with what a reader gives back.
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
    // At 96 kHz bins are 23.44 Hz apart, so 440 Hz lies at 18.8 and is found as bin 19, 445.3 Hz.
    EXPECT_FLOAT_EQ (r96.fundamentalHz, 19.0f * 96000.0f / 4096.0f);
    expectSameResult (r96, expectedFor (high));

    // Channels 2 and 3 carry a louder 1 kHz tone that must not count.
    const auto quad = scratch.file ("quad.wav");
    // Channel 1 is silent, so the sum is channel 0 alone. If the later channels were added, the 1
    // kHz tone, three times louder, would become the fundamental.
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
    // Text, no bytes at all, a broken container and a missing file all have to end in the same
    // status, without a crash.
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
    // 12 bytes of file header, 8 + 16 for the format and 8 + 128 for 64 samples make 172, which
    // shows that the builder added nothing else.
    ASSERT_EQ (f.getSize(), 172);

    std::unique_ptr<juce::AudioFormatReader> reader (af::openReader (f, formats));
    ASSERT_NE (reader, nullptr);
    // The reader believes the header: 0xfffffffe bytes at two per sample are 2147483647 samples.
    // The analysis has to cope with that length, as it is not corrected here.
    EXPECT_GT (reader->lengthInSamples, juce::int64 { 2000000000 });

    const auto result = af::analyseFile (f, formats);
    // Only a file error is ruled out. With 64 real samples and silence after them, the test leaves
    // open whether a pitch is found.
    EXPECT_NE (result.status, an::Status::fileError);
    for (auto v : result.spectrum)
        ASSERT_TRUE (std::isfinite (v));

    // The same holds for AIFF's sound chunk.
    const auto g = writeBytes ("lying-header.aif", aiff ({ aiffChunk ("COMM", aiffCommon (1, 0x7ffffff0, 16)), aiffChunk ("SSND", aiffSound (head), 0x7ffffff0) }));
    EXPECT_NE (af::analyseFile (g, formats).status, an::Status::fileError);
}

TEST_F (AudioFileInputTest, ChunksThatDoNotFitOrWouldMisleadTheReaderAreFileErrors)
{
    const auto x = sine (8192, 220.0, 44100.0);
    const auto fmt = riffChunk ("fmt ", pcmFormat (1, 44100, 16));
    const auto data = riffChunk ("data", pcm16 (x));
    // Well-formed XML with an honest size; the 300 nested levels alone are the fault. The accepted
    // file further down has two levels.
    const auto deepXml = textBlock (juce::String::repeatedString ("<a>", 300) + juce::String::repeatedString ("</a>", 300));
    Bytes adtl;
    // The outer LIST chunk fits the file, and only the label inside it claims too much, so a check
    // of the top-level chunks alone would miss it.
    adtl.text ("adtl").bytes (riffChunk ("labl", textBlock ("cue1"), 0xffffff00));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // Each file is a readable one with a single fault. Some chunks claim more than the file holds,
    // also after the sound data, where a check that stops early would not look. Others have true
    // sizes but contents to refuse: 4000 channels, 12 or 4 bits, a rate of zero, or 0x80000000
    // frames, one more than a signed 32-bit number can hold.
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

    // Carries on after a failure and prints the name, so one run shows every file that was wrongly
    // accepted.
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
    // These show that the refusals above come from the faults and not from the builders or from
    // the extra chunks as such. The unpadded file ends on a chunk of three bytes with the pad left
    // off, which still has to be accepted.
    for (const auto& c : good)
    {
        const auto result = af::analyseFile (writeBytes (c.name, c.bytes), formats);
        EXPECT_EQ (result.status, an::Status::ok) << c.name;
        EXPECT_FLOAT_EQ (result.fundamentalHz, 20.0f * 44100.0f / 4096.0f) << c.name;
    }
}

TEST_F (AudioFileInputTest, MetadataWrittenByTheFrameworkIsRead)
{
    juce::WavAudioFormat wavFormat;
    const auto f = scratch.file ("broadcast.wav");
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("A description", "Pallastra tests", "ref", juce::Time::getCurrentTime(), 0, "history");
    // A cue point as well as the broadcast text, so that the checks which refuse broken chunks are
    // also run on ones the framework wrote itself.
    metadata.set ("NumCuePoints", "1");
    metadata.set ("Cue0Identifier", "1");
    metadata.set ("Cue0Offset", "100");
    ASSERT_TRUE (pallastra::test::writeAudioFile (f, wavFormat, { sine (20000, 220.0, 44100.0) }, 44100.0, 16, metadata));
    const auto result = af::analyseFile (f, formats);
    EXPECT_EQ (result.status, an::Status::ok);
    // The extra chunks must not shift or change the samples. The time of writing stored in the
    // file differs from run to run, but plays no part in this comparison.
    expectSameResult (result, expectedFor (f));
}
}  // namespace
