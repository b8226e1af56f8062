#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <vector>

// Sound files built byte by byte, including ones that the framework's writers would never
// produce (chunks that lie about their sizes, tables that lie about their counts).
namespace pallastra::test::audiobytes
{
struct Bytes
{
    Bytes& text (const char* s)
    {
        out.write (s, std::strlen (s));
        return *this;
    }
    Bytes& le16 (int v)
    {
        out.writeShort (static_cast<short> (v));
        return *this;
    }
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
    Bytes& zeros (size_t n)
    {
        out.writeRepeatedByte (0, n);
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

inline juce::MemoryBlock textBlock (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

inline juce::MemoryBlock joined (const std::vector<juce::MemoryBlock>& parts)
{
    juce::MemoryBlock all;
    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());
    return all;
}

// A RIFF chunk whose declared size may differ from its payload.
inline juce::MemoryBlock riffChunk (const char* type, const juce::MemoryBlock& payload, juce::int64 declared = -1, bool pad = true)
{
    Bytes b;
    b.text (type).le32 (static_cast<juce::uint32> (declared >= 0 ? declared : static_cast<juce::int64> (payload.getSize()))).bytes (payload);
    if (pad && (payload.getSize() & 1) != 0)
        b.out.writeByte (0);
    return b.block();
}

inline juce::MemoryBlock aiffChunk (const char* type, const juce::MemoryBlock& payload, juce::int64 declared = -1)
{
    Bytes b;
    b.text (type).be32 (static_cast<juce::uint32> (declared >= 0 ? declared : static_cast<juce::int64> (payload.getSize()))).bytes (payload);
    if ((payload.getSize() & 1) != 0)
        b.out.writeByte (0);
    return b.block();
}

inline juce::MemoryBlock pcmFormat (int channels, int rate, int bits)
{
    Bytes b;
    const int blockAlign = channels * bits / 8;
    b.le16 (1).le16 (channels).le32 (static_cast<juce::uint32> (rate)).le32 (static_cast<juce::uint32> (rate * blockAlign)).le16 (blockAlign).le16 (bits);
    return b.block();
}

inline juce::MemoryBlock pcm16 (const std::vector<float>& samples, bool bigEndian = false)
{
    Bytes b;
    for (auto s : samples)
    {
        const auto v = static_cast<int> (std::lround (s * 32767.0f));
        bigEndian ? b.be16 (v) : b.le16 (v);
    }
    return b.block();
}

inline juce::MemoryBlock wav (const std::vector<juce::MemoryBlock>& chunks)
{
    const auto body = joined (chunks);
    Bytes b;
    b.text ("RIFF").le32 (static_cast<juce::uint32> (4 + body.getSize())).text ("WAVE").bytes (body);
    return b.block();
}

// Mono 44.1 kHz "COMM" payload.
inline juce::MemoryBlock aiffCommon (int channels, juce::uint32 frames, int bits)
{
    Bytes b;
    b.be16 (channels).be32 (frames).be16 (bits);
    const unsigned char rate44100[10] { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    b.out.write (rate44100, 10);
    return b.block();
}

inline juce::MemoryBlock aiffSound (const std::vector<float>& samples)
{
    Bytes b;
    b.be32 (0).be32 (0).bytes (pcm16 (samples, true));
    return b.block();
}

inline juce::MemoryBlock aiff (const std::vector<juce::MemoryBlock>& chunks)
{
    const auto body = joined (chunks);
    Bytes b;
    b.text ("FORM").be32 (static_cast<juce::uint32> (4 + body.getSize())).text ("AIFF").bytes (body);
    return b.block();
}

// A "MARK" chunk that announces `count` markers in a payload of `size` bytes.
inline juce::MemoryBlock markChunk (int count, size_t size)
{
    Bytes b;
    b.be16 (count).zeros (size - 2);
    return aiffChunk ("MARK", b.block());
}

// A valid AIFF of the given samples, but for `chunks` "MARK" chunks that each announce 65535
// markers in 16 bytes: the framework's reader walks all of them, past the chunks' ends.
inline juce::MemoryBlock aiffWithMarkerFlood (const std::vector<float>& samples, int chunks)
{
    std::vector<juce::MemoryBlock> parts { aiffChunk ("COMM", aiffCommon (1, static_cast<juce::uint32> (samples.size()), 16)),
                                           aiffChunk ("SSND", aiffSound (samples)) };
    for (int i = 0; i < chunks; ++i)
        parts.push_back (markChunk (65535, 16));
    return aiff (parts);
}

// What a FLAC stream's information announces, and what each of its frames says of itself.
struct FlacLayout
{
    int channels = 1;  // 1 to 8
    int bits = 16;
    juce::uint32 maxBlockSize = 65535;
    int frameChannels = 1;
    int frameBits = 0;  // 8, 12, 16, 20, 24 or 32; 0 takes the stream information's
    juce::uint32 frameBlockSize = 65535;
};

// A FLAC stream of frames that each hold one constant value per channel (independent
// channels), so that a small file holds a long sound: with the default layout, mono, 16 bits,
// every frame the largest block (65535 samples). Without a stored length the stream
// information leaves the length out (as a stream written without seeking back does), and a
// reader must decode every frame to learn it.
inline juce::MemoryBlock constantFlac (int frames, bool storedLength, const FlacLayout& layout = {})
{
    constexpr juce::uint64 sampleRate = 44100;
    Bytes b;
    b.text ("fLaC");
    b.out.writeByte (static_cast<char> (0x80));  // the last metadata block: stream information, 34 bytes
    b.out.writeByte (0);
    b.be16 (34).be16 (static_cast<int> (layout.maxBlockSize)).be16 (static_cast<int> (layout.maxBlockSize)).zeros (6);  // frame sizes unknown
    const juce::uint64 length = storedLength ? static_cast<juce::uint64> (frames) * layout.frameBlockSize : 0;
    b.out.writeInt64BigEndian (static_cast<juce::int64> ((sampleRate << 44) | (static_cast<juce::uint64> (layout.channels - 1) << 41)
                                                         | (static_cast<juce::uint64> (layout.bits - 1) << 36) | length));
    b.zeros (16);  // no checksum

    const auto crc = [] (const std::vector<juce::uint8>& data, int width, juce::uint32 polynomial) {
        juce::uint32 value = 0;
        const auto top = 1u << (width - 1), mask = (top << 1) - 1;
        for (auto byte : data)
        {
            value ^= static_cast<juce::uint32> (byte) << (width - 8);
            for (int bit = 0; bit < 8; ++bit)
                value = ((value & top) != 0 ? (value << 1) ^ polynomial : value << 1) & mask;
        }
        return value;
    };

    const auto frameBits = layout.frameBits != 0 ? layout.frameBits : layout.bits;
    const auto bitsCode = [&]() -> juce::uint8 {
        switch (layout.frameBits)
        {
            case 8: return 1;
            case 12: return 2;
            case 16: return 4;
            case 20: return 5;
            case 24: return 6;
            case 32: return 7;
            default: return 0;
        }
    }();

    for (juce::uint32 n = 0; n < static_cast<juce::uint32> (frames); ++n)
    {
        // Fixed blocks, the block size at the end of the header, independent channels; then the
        // frame number, coded as UTF-8 codes a character.
        std::vector<juce::uint8> frame { 0xff, 0xf8, 0x70, static_cast<juce::uint8> (((layout.frameChannels - 1) << 4) | (bitsCode << 1)) };
        if (n < 0x80)
            frame.push_back (static_cast<juce::uint8> (n));
        else if (n < 0x800)
            frame.insert (frame.end(), { static_cast<juce::uint8> (0xc0 | (n >> 6)), static_cast<juce::uint8> (0x80 | (n & 0x3f)) });
        else if (n < 0x10000)
            frame.insert (frame.end(), { static_cast<juce::uint8> (0xe0 | (n >> 12)), static_cast<juce::uint8> (0x80 | ((n >> 6) & 0x3f)),
                                         static_cast<juce::uint8> (0x80 | (n & 0x3f)) });
        else
            frame.insert (frame.end(), { static_cast<juce::uint8> (0xf0 | (n >> 18)), static_cast<juce::uint8> (0x80 | ((n >> 12) & 0x3f)),
                                         static_cast<juce::uint8> (0x80 | ((n >> 6) & 0x3f)), static_cast<juce::uint8> (0x80 | (n & 0x3f)) });
        frame.insert (frame.end(), { static_cast<juce::uint8> ((layout.frameBlockSize - 1) >> 8), static_cast<juce::uint8> ((layout.frameBlockSize - 1) & 0xff) });
        frame.push_back (static_cast<juce::uint8> (crc (frame, 8, 0x07)));

        // One constant subframe per channel, 1 << (bits - 4) (4096 at 16 bits), the frame's
        // bits written from the top down; then zeros up to the next byte.
        juce::uint64 pending = 0;
        int pendingBits = 0;
        const auto put = [&] (juce::uint64 value, int width) {
            pending = (pending << width) | (value & ((juce::uint64 { 1 } << width) - 1));
            for (pendingBits += width; pendingBits >= 8; pendingBits -= 8)
                frame.push_back (static_cast<juce::uint8> (pending >> (pendingBits - 8)));
            pending &= (juce::uint64 { 1 } << pendingBits) - 1;
        };
        for (int c = 0; c < layout.frameChannels; ++c)
        {
            put (0, 8);  // a constant subframe, no wasted bits
            put (juce::uint64 { 1 } << (frameBits - 4), frameBits);
        }
        if (pendingBits > 0)
            put (0, 8 - pendingBits);

        const auto check = crc (frame, 16, 0x8005);
        frame.insert (frame.end(), { static_cast<juce::uint8> (check >> 8), static_cast<juce::uint8> (check & 0xff) });
        b.out.write (frame.data(), frame.size());
    }
    return b.block();
}

// A stream the audio-file fuzzer made: its stream information announces five channels of 9
// bits, its frames hold one channel each.
inline juce::MemoryBlock fuzzedFlac()
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, "ZkxhQ4AAACIA+/+IiIiIiIiIiIiIiABAAABAAAAAiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIp//4cAAF/wJA/+//I6b/+HAABv/+9AAQAASg//hwAAf/AQAAAAAAAAD+nwAQAJmh");
    return out.getMemoryBlock();
}
}  // namespace pallastra::test::audiobytes
