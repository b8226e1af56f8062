#include "DroppedImage.h"

#include "GifCheck.h"
#include "JpegDecode.h"
#include "PngCheck.h"

#include <array>

namespace pallastra::droppedimage
{
namespace
{
    bool readBytes (juce::InputStream& in, juce::uint8* dest, int count) { return in.read (dest, count) == count; }

    std::optional<int> readByte (juce::InputStream& in)
    {
        juce::uint8 b = 0;
        if (! readBytes (in, &b, 1))
            return std::nullopt;
        return b;
    }

    bool skip (juce::InputStream& in, juce::int64 count)
    {
        const auto target = in.getPosition() + count;
        return in.setPosition (target) && in.getPosition() == target && target <= in.getTotalLength();
    }

    // Decode work (see maxDecodeWork): the library inflates and unfilters every byte of the
    // pixel data, then every pixel is converted; the GIF decoder's cost is mostly in its codes.
    juce::int64 pngWork (juce::uint64 pixelDataBytes, juce::uint64 pixels) { return static_cast<juce::int64> (pixelDataBytes + pixels); }
    juce::int64 gifPixelWork (juce::int64 pixels) { return pixels; }
    constexpr juce::int64 gifCodeWork = 16;

    // The first chunk after the signature must be IHDR (the decoder refuses anything else).
    std::optional<Header> readPngHeader (juce::InputStream& in)
    {
        std::array<juce::uint8, 29> b {};
        if (! readBytes (in, b.data(), static_cast<int> (b.size())))
            return std::nullopt;
        if (juce::ByteOrder::bigEndianInt (b.data() + 8) != 13 || std::memcmp (b.data() + 12, "IHDR", 4) != 0)
            return std::nullopt;

        const auto width = juce::ByteOrder::bigEndianInt (b.data() + 16);
        const auto height = juce::ByteOrder::bigEndianInt (b.data() + 20);
        if (width > 0x7fffffffu || height > 0x7fffffffu)
            return std::nullopt;
        Header header { Format::png, static_cast<int> (width), static_cast<int> (height) };
        header.work = pngWork (pixelDataSize (width, height, b[24], b[25], b[28] == 1), static_cast<juce::uint64> (width) * height);
        return header;
    }

    bool isStartOfFrame (int marker)
    {
        // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC).
        return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    }

    // The marker walk of the decoder: bytes before a marker are skipped, fill bytes of 0xff too,
    // and the first start-of-frame marker carries the size. Scan data or the end of the image
    // before it means there is no picture.
    std::optional<Header> readJpegHeader (juce::InputStream& in)
    {
        std::array<juce::uint8, 2> soi {};
        if (! readBytes (in, soi.data(), 2) || soi[0] != 0xff || soi[1] != 0xd8)
            return std::nullopt;

        for (;;)
        {
            auto c = readByte (in);
            while (c && *c != 0xff)
                c = readByte (in);
            while (c && *c == 0xff)
                c = readByte (in);
            if (! c)
                return std::nullopt;

            const auto marker = *c;
            if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                continue;  // a stuffed byte, TEM, RSTn or SOI: no length follows
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt;  // end of image or scan data before any frame

            std::array<juce::uint8, 2> lengthBytes {};
            if (! readBytes (in, lengthBytes.data(), 2))
                return std::nullopt;
            const auto length = static_cast<int> (juce::ByteOrder::bigEndianShort (lengthBytes.data()));
            if (length < 2)
                return std::nullopt;

            if (isStartOfFrame (marker))
            {
                std::array<juce::uint8, 5> frame {};  // precision, height, width
                if (length < 7 || ! readBytes (in, frame.data(), 5))
                    return std::nullopt;
                return Header { Format::jpeg, static_cast<int> (juce::ByteOrder::bigEndianShort (frame.data() + 3)),
                                static_cast<int> (juce::ByteOrder::bigEndianShort (frame.data() + 1)) };
            }

            if (! skip (in, length - 2))
                return std::nullopt;
        }
    }

    // The decoder's walk: the screen's size must be positive, and the first image descriptor
    // gives the size of the picture it makes.
    std::optional<Header> readGifHeader (juce::InputStream& in)
    {
        std::array<juce::uint8, 13> b {};
        if (! readBytes (in, b.data(), static_cast<int> (b.size())))
            return std::nullopt;
        if (std::memcmp (b.data(), "GIF87a", 6) != 0 && std::memcmp (b.data(), "GIF89a", 6) != 0)
            return std::nullopt;
        if (juce::ByteOrder::littleEndianShort (b.data() + 6) == 0 || juce::ByteOrder::littleEndianShort (b.data() + 8) == 0)
            return std::nullopt;

        const auto paletteBytes = [] (int flags) { return (flags & 0x80) != 0 ? 3 * (2 << (flags & 7)) : 0; };
        if (! skip (in, paletteBytes (b[10])))
            return std::nullopt;

        // One length-prefixed block; its length, or nothing at the end of the data.
        const auto skipBlock = [&in]() -> std::optional<int> {
            const auto n = readByte (in);
            if (! n || ! skip (in, *n))
                return std::nullopt;
            return n;
        };
        // Blocks up to and including the empty one that ends them.
        const auto skipBlocks = [&skipBlock] {
            for (;;)
            {
                const auto n = skipBlock();
                if (! n)
                    return false;
                if (*n == 0)
                    return true;
            }
        };

        for (;;)
        {
            const auto c = readByte (in);
            if (! c || *c == ';')
                return std::nullopt;
            if (*c == '!')
            {
                // The decoder reads a graphic control extension's first block on its own and
                // then blocks until an empty one, as for every other extension.
                const auto type = readByte (in);
                if (! type || (*type == 0xf9 && ! skipBlock()) || ! skipBlocks())
                    return std::nullopt;
                continue;
            }
            if (*c != ',')
                continue;

            std::array<juce::uint8, 9> descriptor {};
            if (! readBytes (in, descriptor.data(), static_cast<int> (descriptor.size())))
                return std::nullopt;
            Header header { Format::gif, static_cast<int> (juce::ByteOrder::littleEndianShort (descriptor.data() + 4)),
                            static_cast<int> (juce::ByteOrder::littleEndianShort (descriptor.data() + 6)), descriptor[8] };
            header.work = gifPixelWork (static_cast<juce::int64> (header.width) * header.height);
            return header;
        }
    }
}  // namespace

std::optional<Header> readHeader (juce::InputStream& in)
{
    const auto start = in.getPosition();
    auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
    if (format == nullptr || ! in.setPosition (start))
        return std::nullopt;

    const auto name = format->getFormatName();
    if (name == "PNG")
        return readPngHeader (in);
    if (name == "JPEG")
        return readJpegHeader (in);
    if (name == "GIF")
        return readGifHeader (in);
    return std::nullopt;
}

bool isDecodable (const Header& header) noexcept
{
    return header.width >= 1 && header.height >= 1 && header.width <= maxSide && header.height <= maxSide
           && static_cast<juce::int64> (header.width) * header.height <= maxPixels && header.work <= maxDecodeWork;
}

juce::Image load (juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto header = readHeader (in);
    if (! header || ! isDecodable (*header))
        return {};
    if (header->format == Format::gif
        && ! isSoundGifPicture (in, header->gifPictureFlags, header->width, header->height, (maxDecodeWork - header->work) / gifCodeWork))
        return {};
    if (! in.setPosition (start))
        return {};
    if (header->format == Format::png && (! isSoundPng (in) || ! in.setPosition (start)))
        return {};

    if (header->format == Format::jpeg)
        return decodeJpeg (in);
    auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
    return format != nullptr ? format->decodeImage (in) : juce::Image();
}

juce::Image load (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};
    juce::BufferedInputStream buffered (stream, 8192);
    return load (buffered);
}

Grid toPartialGrid (const juce::Image& picture)
{
    Grid grid {};
    const auto scaled = picture.rescaled (numFrames, numPartials, juce::Graphics::highResamplingQuality);
    for (int i = 0; i < numFrames; ++i)
        for (int j = 0; j < numPartials; ++j)
        {
            const auto colour = scaled.getPixelAt (i, numPartials - 1 - j);
            const auto brightest = std::max ({ colour.getRed(), colour.getGreen(), colour.getBlue() });
            grid[static_cast<size_t> (cellIndex (i, j))] = static_cast<float> (brightest) / 255.0f;
        }
    return grid;
}
}  // namespace pallastra::droppedimage
