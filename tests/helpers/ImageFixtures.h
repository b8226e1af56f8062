#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

// Picture files for the drop tests: real ones written by the framework, and headers made
// byte by byte (including ones that lie about their size).
namespace pallastra::test::images
{
using Bytes = std::vector<juce::uint8>;

inline void appendBigEndian32 (Bytes& b, juce::uint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back (static_cast<juce::uint8> (v >> shift));
}

inline void appendLittleEndian16 (Bytes& b, int v)
{
    b.push_back (static_cast<juce::uint8> (v & 0xff));
    b.push_back (static_cast<juce::uint8> ((v >> 8) & 0xff));
}

inline void appendBigEndian16 (Bytes& b, int v)
{
    b.push_back (static_cast<juce::uint8> ((v >> 8) & 0xff));
    b.push_back (static_cast<juce::uint8> (v & 0xff));
}

inline juce::uint32 crc32 (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline void appendPngChunk (Bytes& b, const char* type, const Bytes& payload)
{
    appendBigEndian32 (b, static_cast<juce::uint32> (payload.size()));
    const auto start = b.size();
    b.insert (b.end(), type, type + 4);
    b.insert (b.end(), payload.begin(), payload.end());
    appendBigEndian32 (b, crc32 (b.data() + start, b.size() - start));
}

// A zlib stream of that many zero bytes.
inline Bytes zlibZeros (size_t count)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        const std::vector<char> zeros (65536, 0);
        for (size_t written = 0; written < count; written += zeros.size())
            zlib.write (zeros.data(), std::min (zeros.size(), count - written));
    }
    const auto* data = static_cast<const juce::uint8*> (compressed.getData());
    return Bytes (data, data + compressed.getDataSize());
}

// A PNG whose header claims the size; its pixel data is a compressed run of zeros (a small
// file that would make the decoder allocate for the whole claimed size).
inline Bytes pngClaiming (juce::uint32 width, juce::uint32 height, size_t zeroBytes = 0)
{
    Bytes b { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    Bytes header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    header.insert (header.end(), { 8, 6, 0, 0, 0 });  // 8-bit RGBA
    appendPngChunk (b, "IHDR", header);

    if (zeroBytes > 0)
        appendPngChunk (b, "IDAT", zlibZeros (zeroBytes));
    appendPngChunk (b, "IEND", {});
    return b;
}

// The pieces of a PNG built chunk by chunk.
inline Bytes pngImageHeader (juce::uint32 width, juce::uint32 height, juce::uint8 bitDepth = 8, juce::uint8 colourType = 2,
                             juce::uint8 interlace = 0)
{
    Bytes payload;
    appendBigEndian32 (payload, width);
    appendBigEndian32 (payload, height);
    payload.insert (payload.end(), { bitDepth, colourType, 0, 0, interlace });
    return payload;
}

// Rows in a zlib stream of stored blocks, so that every raw byte stays where a test can see it.
inline Bytes zlibStored (const Bytes& raw)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 0);
        zlib.write (raw.data(), raw.size());
    }
    const auto* data = static_cast<const juce::uint8*> (compressed.getData());
    return Bytes (data, data + compressed.getDataSize());
}

struct PngChunk
{
    const char* type;
    Bytes payload;
};

inline Bytes pngFile (std::initializer_list<PngChunk> chunks)
{
    Bytes b { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    for (const auto& chunk : chunks)
        appendPngChunk (b, chunk.type, chunk.payload);
    return b;
}

// A JPEG header: start of image, an APP0 segment, stray and fill bytes, then a frame header
// with the given marker and size. Only the header; no scan follows.
inline Bytes jpegHeader (int width, int height, juce::uint8 frameMarker = 0xc0)
{
    Bytes b { 0xff, 0xd8, 0xff, 0xe0 };
    appendBigEndian16 (b, 16);
    b.insert (b.end(), { 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 });
    b.insert (b.end(), { 0x12, 0x34, 0xff, 0xff, 0xff, frameMarker });  // garbage, fill bytes
    appendBigEndian16 (b, 11);
    b.push_back (8);
    appendBigEndian16 (b, height);
    appendBigEndian16 (b, width);
    b.insert (b.end(), { 1, 1, 0x11, 0 });
    // Padding so the framework's format check (24 bytes) sees enough.
    b.insert (b.end(), 8, 0);
    return b;
}

// Compressed GIF pixel data as the codes given, packed low bit first in codes of the given
// sizes, in data blocks of at most blockSize bytes, with the code size byte first and the
// empty block last.
struct GifCode
{
    int value, bits;
};

inline Bytes gifPixelData (int minimumCodeSize, const std::vector<GifCode>& codes, size_t blockSize = 255)
{
    Bytes packed;
    int bitCount = 0;
    for (const auto& code : codes)
        for (int j = 0; j < code.bits; ++j, ++bitCount)
        {
            if (bitCount % 8 == 0)
                packed.push_back (0);
            packed.back() |= static_cast<juce::uint8> (((code.value >> j) & 1) << (bitCount % 8));
        }

    Bytes b { static_cast<juce::uint8> (minimumCodeSize) };
    for (size_t i = 0; i < packed.size(); i += blockSize)
    {
        const auto n = std::min (blockSize, packed.size() - i);
        b.push_back (static_cast<juce::uint8> (n));
        b.insert (b.end(), packed.begin() + static_cast<std::ptrdiff_t> (i), packed.begin() + static_cast<std::ptrdiff_t> (i + n));
    }
    b.push_back (0);
    return b;
}

// Codes for a run of pixels of colour 0 with code size 2 (clear 4, end 5): a clear before
// every two colours keeps the codes 3 bits wide; the end code follows.
inline std::vector<GifCode> gifColourRun (juce::int64 pixels)
{
    std::vector<GifCode> codes;
    for (juce::int64 i = 0; i < pixels; ++i)
    {
        if (i % 2 == 0)
            codes.push_back ({ 4, 3 });
        codes.push_back ({ 0, 3 });
    }
    codes.push_back ({ 5, 3 });
    return codes;
}

// A GIF up to its first picture's pixel data: screen and picture of the given sizes, a white
// and black palette. With extras, a graphic control extension whose first block is empty (the
// decoder then reads one more run of blocks), a comment and a local palette come first.
inline Bytes gifHead (int screenWidth, int screenHeight, int width, int height, bool extras = false)
{
    Bytes b { 'G', 'I', 'F', '8', '9', 'a' };
    appendLittleEndian16 (b, screenWidth);
    appendLittleEndian16 (b, screenHeight);
    b.insert (b.end(), { 0x80, 0, 0 });                      // a global palette of two colours
    b.insert (b.end(), { 0xff, 0xff, 0xff, 0x00, 0x00, 0x00 });  // white, black
    if (extras)
    {
        b.insert (b.end(), { '!', 0xf9, 0x00, 0x03, ',', ',', ',', 0x00 });  // commas inside blocks
        b.insert (b.end(), { '!', 0xfe, 0x02, 'h', 'i', 0x00 });
        b.push_back (0x42);  // a stray byte between blocks is skipped
    }
    b.push_back (',');
    appendLittleEndian16 (b, 0);
    appendLittleEndian16 (b, 0);
    appendLittleEndian16 (b, width);
    appendLittleEndian16 (b, height);
    if (extras)
    {
        b.push_back (0x80);  // local palette of two colours
        b.insert (b.end(), { 0xff, 0xff, 0xff, 0x00, 0x00, 0x00 });
    }
    else
    {
        b.push_back (0x00);
    }
    return b;
}

// The GIF with every pixel white (up to a bound: the larger sizes are never decoded).
inline Bytes gif (int screenWidth, int screenHeight, int width, int height, bool extras = false)
{
    auto b = gifHead (screenWidth, screenHeight, width, height, extras);
    const auto pixels = std::clamp<juce::int64> (static_cast<juce::int64> (width) * height, 1, 1 << 16);
    const auto data = gifPixelData (2, gifColourRun (pixels));
    b.insert (b.end(), data.begin(), data.end());
    b.push_back (';');
    return b;
}

inline bool write (const juce::File& file, const Bytes& bytes)
{
    file.deleteFile();
    return file.replaceWithData (bytes.data(), bytes.size());
}

inline bool write (const juce::File& file, const juce::Image& picture, juce::ImageFileFormat& format)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && format.writeImageToStream (picture, out);
}

inline bool writePng (const juce::File& file, const juce::Image& picture)
{
    juce::PNGImageFormat png;
    return write (file, picture, png);
}

// 128 x 32 pixels, every one different; pure blue top left, mid grey bottom right.
inline juce::Image gridSizedPicture()
{
    juce::Image picture (juce::Image::RGB, 128, 32, true);
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 32; ++y)
            picture.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 2), static_cast<juce::uint8> (y * 7),
                                                    static_cast<juce::uint8> (255 - x - y)));
    picture.setPixelAt (0, 0, juce::Colour (0, 0, 255));
    picture.setPixelAt (127, 31, juce::Colour (128, 128, 128));
    return picture;
}
}  // namespace pallastra::test::images
