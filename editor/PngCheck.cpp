/*
 * Reads a PNG from a stream chunk by chunk and gives up at the first thing that does not fit,
 * without keeping the picture. isSoundPng needs the image header first, because the limit on pixel
 * data and the expected row layout are both worked out from it. It then hands the pixel data piece
 * by piece to a RowCheck, which inflates it into one reused row buffer and carries a half-filled
 * row over to the next piece or chunk. pixelDataSize counts with the same row layout.
 */
#include "PngCheck.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace pallastra::droppedimage
{
namespace
{
using juce::uint32;
using juce::uint64;
using juce::uint8;

// The PNG library's limits as built here: any chunk but pixel data is refused above its
// chunk memory limit, and pixel data is read in pieces of this size.
constexpr uint32 maxChunkLength = 0x7fffffffu;
constexpr uint64 maxAncillaryLength = 8'000'000;
constexpr size_t readPieceSize = 8192;
constexpr int maxFilterType = 4;

struct ImageHeader
{
    uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
};

int channelsOf (int colourType)
{
    switch (colourType)
    {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

// Refuses unknown colour types as well, so after this test a pixel has at least one channel and at
// most 64 bits.
bool isValidDepth (int colourType, int bitDepth)
{
    switch (colourType)
    {
        case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

// Needs 13 readable bytes at b; the caller checks the chunk's length first. A header that comes
// back has no zero size, so each of its row runs holds at least one row.
std::optional<ImageHeader> parseImageHeader (const uint8* b)
{
    ImageHeader h;
    h.width = juce::ByteOrder::bigEndianInt (b);
    h.height = juce::ByteOrder::bigEndianInt (b + 4);
    h.bitDepth = b[8];
    h.colourType = b[9];
    const auto compression = b[10], filter = b[11], interlace = b[12];
    if (h.width == 0 || h.height == 0 || h.width > maxChunkLength || h.height > maxChunkLength)
        return std::nullopt;
    if (! isValidDepth (h.colourType, h.bitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return std::nullopt;
    h.interlaced = interlace == 1;
    return h;
}

// The library's bound on one chunk of pixel data: the raw rows plus the compressor's
// overhead, never below the general limit.
uint64 maxPixelDataLength (const ImageHeader& h)
{
    // Samples below 8 bits count as a whole byte, so the bound errs upwards. A 100 x 50 RGB
    // picture at 8 bits gives a factor of 100 * 3 + 1 = 301 and a limit of 15050; the overhead of
    // 6 + 5 * (15050 / 301 + 1) = 261 makes it 15311, and the floor of 8000000 then wins.
    auto rowFactor = static_cast<uint64> (h.width) * static_cast<uint64> (channelsOf (h.colourType)) * (h.bitDepth > 8 ? 2u : 1u)
                     + 1u + (h.interlaced ? 6u : 0u);
    auto limit = h.height > 0xffffffffu / rowFactor ? static_cast<uint64> (maxChunkLength) : h.height * rowFactor;
    rowFactor = std::min<uint64> (rowFactor, 32566);
    limit += 6 + 5 * (limit / rowFactor + 1);
    return std::max (maxAncillaryLength, std::min<uint64> (limit, maxChunkLength));
}

// Rows of the same length, the filter byte included.
struct RowRun
{
    uint64 rows;
    size_t bytes;
};

std::vector<RowRun> rowRunsOf (const ImageHeader& h)
{
    const auto bitsPerPixel = static_cast<uint64> (channelsOf (h.colourType)) * static_cast<uint64> (h.bitDepth);
    // One filter byte plus the pixels rounded up to whole bytes: 10 pixels of 1 bit take 1 + (10 +
    // 7) / 8 = 3 bytes.
    const auto rowBytes = [bitsPerPixel] (uint64 pixels) { return static_cast<size_t> (1 + (pixels * bitsPerPixel + 7) / 8); };

    if (! h.interlaced)
        return { { h.height, rowBytes (h.width) } };

    // The seven interlace passes; a pass without pixels has no rows at all.
    struct Pass
    {
        uint32 x0, y0, dx, dy;
    };
    constexpr Pass passes[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    std::vector<RowRun> runs;
    for (const auto& p : passes)
    {
        // Rounds up, after testing the offset because the unsigned subtraction would wrap. In the
        // second pass (x0 4, dx 8) a width of 5 gives (5 - 4 + 7) / 8 = 1 column, a width of 4
        // none.
        const auto columns = h.width > p.x0 ? (static_cast<uint64> (h.width) - p.x0 + p.dx - 1) / p.dx : 0;
        const auto rows = h.height > p.y0 ? (static_cast<uint64> (h.height) - p.y0 + p.dy - 1) / p.dy : 0;
        if (columns > 0 && rows > 0)
            runs.push_back ({ rows, rowBytes (columns) });
    }
    return runs;
}

// Inflates the pixel data as the library does, one row per call and the input in the pieces
// the library reads, and checks each row's filter type. Data after the last row must be no
// more than the end of the compressed stream.
class RowCheck
{
public:
    explicit RowCheck (const ImageHeader& header) : runs (rowRunsOf (header))
    {
        size_t longest = 0;
        for (const auto& r : runs)
            longest = std::max (longest, r.bytes);
        row.resize (longest);
        // Window size 0: the one the stream's own header names, as the library asks for.
        ready = inflateInit2 (&stream, 0) == Z_OK;
    }

    ~RowCheck()
    {
        if (ready)
            inflateEnd (&stream);
    }

    // A copy would share zlib's internal state, and both destructors would free it. Moving is
    // ruled out too, so the object is built in place.
    RowCheck (const RowCheck&) = delete;
    RowCheck& operator= (const RowCheck&) = delete;

    // Uses up all the input before it returns true, so the caller can refill its buffer. The loop
    // cannot spin: an inflate call without progress gives Z_BUF_ERROR, which step refuses.
    bool feed (const uint8* data, size_t size)
    {
        if (! ready)
            return false;
        stream.next_in = const_cast<Bytef*> (data);
        stream.avail_in = static_cast<uInt> (size);
        while (stream.avail_in > 0)
            if (! step())
                return false;
        return true;
    }

    bool complete() const noexcept { return ready && ended && run == runs.size(); }

private:
    bool step()
    {
        if (ended)
            return false;  // more data after the end of the stream

        // Once every row is in, runs[run] would be out of range, so output goes to this scratch
        // space; a single byte landing there means the stream holds more than the picture needs.
        std::array<uint8, 64> tail {};
        const bool allRowsIn = run == runs.size();
        const auto rowBytes = allRowsIn ? tail.size() : runs[run].bytes;
        // A row cut by the end of a piece resumes where it stopped: with 120 of 301 bytes filled,
        // room for 181 is offered.
        stream.next_out = allRowsIn ? tail.data() : row.data() + filled;
        stream.avail_out = static_cast<uInt> (rowBytes - (allRowsIn ? 0 : filled));
        const auto room = stream.avail_out;

        const auto result = inflate (&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
        ended = result == Z_STREAM_END;
        const auto produced = static_cast<size_t> (room - stream.avail_out);

        if (allRowsIn)
            return produced == 0;

        filled += produced;
        if (filled < rowBytes)
            return ! ended;  // the stream may not end inside a row

        // The filter type is judged once the row is whole. A stream that ends here, before the
        // last row, is caught by complete().
        if (row[0] > maxFilterType)
            return false;
        filled = 0;
        if (++rowInRun == runs[run].rows)
        {
            rowInRun = 0;
            ++run;
        }
        return true;
    }

    std::vector<RowRun> runs;
    std::vector<uint8> row;
    z_stream stream {};
    bool ready = false, ended = false;
    size_t run = 0, filled = 0;
    uint64 rowInRun = 0;
};

bool isLetter (uint8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bit 0x20 separates lower case from upper: 'I' (0x49) has it clear and is critical, 't' (0x74)
// has it set.
bool isCritical (const uint8* type) { return (type[0] & 0x20) == 0; }
bool is (const uint8* type, const char* name) { return std::memcmp (type, name, 4) == 0; }

bool readExactly (juce::InputStream& in, uint8* dest, size_t count)
{
    return in.read (dest, static_cast<int> (count)) == static_cast<int> (count);
}
}  // namespace

// Takes its arguments unchecked. An 8 x 8 grey picture at 8 bits needs 8 * 9 = 72 bytes, but 79
// when interlaced, as its 15 shorter rows each bring a filter byte.
juce::uint64 pixelDataSize (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, bool interlaced)
{
    ImageHeader h;
    h.width = width;
    h.height = height;
    h.bitDepth = bitDepth;
    h.colourType = colourType;
    h.interlaced = interlaced;
    uint64 total = 0;
    for (const auto& run : rowRunsOf (h))
        total += run.rows * run.bytes;
    return total;
}

bool isSoundPng (juce::InputStream& in)
{
    static constexpr uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    std::array<uint8, 8> start {};
    if (! readExactly (in, start.data(), start.size()) || std::memcmp (start.data(), signature, sizeof (signature)) != 0)
        return false;

    std::optional<ImageHeader> header;
    std::optional<RowCheck> rows;
    bool hasPalette = false, inPixelData = false, pastPixelData = false;
    std::vector<uint8> piece (readPieceSize);

    for (;;)
    {
        std::array<uint8, 8> chunkHead {};
        if (! readExactly (in, chunkHead.data(), chunkHead.size()))
            return false;
        const auto length = juce::ByteOrder::bigEndianInt (chunkHead.data());
        const auto* type = chunkHead.data() + 4;
        if (length > maxChunkLength || ! std::all_of (type, type + 4, isLetter))
            return false;

        const bool isHeader = is (type, "IHDR"), isPixelData = is (type, "IDAT");
        // Equal means wrong both ways: no header yet and some other chunk, or a header already and
        // a second one. Past this test, any chunk but the header finds header and rows filled,
        // which the dereferences below rely on.
        if (header.has_value() == isHeader)
            return false;  // the image header comes first, and only once
        if (length > (isPixelData ? maxPixelDataLength (*header) : maxAncillaryLength))
            return false;

        auto crc = crc32 (0, type, 4);
        if (isHeader)
        {
            if (length != 13 || ! readExactly (in, piece.data(), 13) || ! (header = parseImageHeader (piece.data())))
                return false;
            crc = crc32 (crc, piece.data(), 13);
            rows.emplace (*header);
        }
        else
        {
            for (uint32 left = length; left > 0;)
            {
                const auto n = static_cast<uint32> (std::min<size_t> (left, piece.size()));
                if (! readExactly (in, piece.data(), n))
                    return false;
                crc = crc32 (crc, piece.data(), n);
                // The data is inflated before the chunk's checksum and place in the file are
                // known; both are still tested below.
                if (isPixelData && ! rows->feed (piece.data(), n))
                    return false;
                left -= n;
            }
        }

        std::array<uint8, 4> stored {};
        if (! readExactly (in, stored.data(), stored.size()) || juce::ByteOrder::bigEndianInt (stored.data()) != crc)
            return false;

        // Needed because IHDR is itself critical and would be refused at the end of the chain
        // below.
        if (isHeader)
            continue;

        if (isPixelData)
        {
            if (pastPixelData || (header->colourType == 3 && ! hasPalette))
                return false;
            inPixelData = true;
            continue;
        }
        // inPixelData is never cleared, so the first other chunk after pixel data closes it for
        // good: IDAT, tEXt, IDAT fails at the second IDAT.
        pastPixelData = inPixelData;

        if (is (type, "PLTE"))
        {
            // The bit of value 2 is clear in colour types 0 and 4 and set in 2, 3 and 6. A palette
            // holds 1 to 256 entries of 3 bytes, so 768 bytes pass while 770 and 771 do not.
            const bool greyOnly = (header->colourType & 2) == 0;
            if (hasPalette || inPixelData || greyOnly || length == 0 || length % 3 != 0 || length > 3 * 256)
                return false;
            hasPalette = true;
        }
        else if (is (type, "IEND"))
        {
            return inPixelData && length == 0 && rows->complete();
        }
        else if (isCritical (type))
        {
            return false;  // a critical chunk the library does not know stops it
        }
    }
}
}  // namespace pallastra::droppedimage
