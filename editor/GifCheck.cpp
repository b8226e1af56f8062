#include "GifCheck.h"

#include <array>
#include <optional>
#include <vector>

namespace pallastra::droppedimage
{
namespace
{
using juce::uint8;

constexpr int maxCodes = 4096;

// The decoder's bit reader: it refills when the next code would reach the end of what it
// holds, keeping the last two bytes, and reads a code from its buffer whether or not the
// bytes there came from the data. Here a code that would touch a byte not read from the data
// refuses the picture; -1 is the decoder's own end of data.
class CodeReader
{
public:
    explicit CodeReader (juce::InputStream& source) : in (source) {}

    std::optional<int> next (int codeSize)
    {
        if (currentBit + codeSize >= lastBit)
        {
            if (finished)
                return -1;
            // The two bytes kept, and whether each came from the data (at the first
            // refill the decoder copies two bytes from before its buffer).
            const auto fromData = [this] (int index) { return index >= 2 ? index < lastByteIndex : index >= 0 && keptFromData[static_cast<size_t> (index)]; };
            const std::array<bool, 2> kept { fromData (lastByteIndex - 2), fromData (lastByteIndex - 1) };
            if (lastByteIndex >= 2)
            {
                buffer[0] = buffer[static_cast<size_t> (lastByteIndex - 2)];
                buffer[1] = buffer[static_cast<size_t> (lastByteIndex - 1)];
            }
            keptFromData = kept;

            uint8 n = 0;
            if (in.read (&n, 1) != 1 || in.read (buffer.data() + 2, n) != n)
                return std::nullopt;  // cut short: the decoder's reader goes astray
            finished = n == 0;
            lastByteIndex = 2 + n;
            currentBit = (currentBit - lastBit) + 16;
            lastBit = (2 + n) * 8;
        }

        if (currentBit + codeSize > lastBit)
            return std::nullopt;
        for (int byte = currentBit >> 3; byte < 2 && byte <= (currentBit + codeSize - 1) >> 3; ++byte)
            if (! keptFromData[static_cast<size_t> (byte)])
                return std::nullopt;

        int result = 0;
        for (int j = 0; j < codeSize; ++j, ++currentBit)
            result |= ((buffer[static_cast<size_t> (currentBit >> 3)] >> (currentBit & 7)) & 1) << j;
        return result;
    }

private:
    juce::InputStream& in;
    std::array<uint8, 260> buffer {};
    int currentBit = 0, lastBit = 0, lastByteIndex = 0;
    std::array<bool, 2> keptFromData {};
    bool finished = false;
};
}  // namespace

bool isSoundGifPicture (juce::InputStream& in, int descriptorFlags, int width, int height, juce::int64 codeLimit)
{
    if ((descriptorFlags & 0x80) != 0)
    {
        const auto paletteBytes = 3 * (2 << (descriptorFlags & 7));
        const auto end = in.getPosition() + paletteBytes;
        if (end > in.getTotalLength() || ! in.setPosition (end))
            return false;
    }

    uint8 minimumCodeSize = 0;
    if (in.read (&minimumCodeSize, 1) != 1 || minimumCodeSize < 2 || minimumCodeSize > 8)
        return false;

    const int clearCode = 1 << minimumCodeSize, endCode = clearCode + 1;
    int codeSize = 0, maxCode = 0, maxCodeSize = 0;
    const auto resetTable = [&] {
        codeSize = minimumCodeSize + 1;
        maxCodeSize = 2 * clearCode;
        maxCode = clearCode + 2;
    };
    resetTable();

    // Pixels each table entry stands for; colours stand for one.
    std::vector<juce::int64> lengths (maxCodes, 1);
    const auto needed = static_cast<juce::int64> (width) * height;
    CodeReader reader (in);
    juce::int64 codesRead = 0;
    const auto nextCode = [&] (int size) -> std::optional<int> {
        if (++codesRead > codeLimit)
            return std::nullopt;
        return reader.next (size);
    };

    // The first code (after any clears) is a colour.
    int oldCode = 0;
    for (;;)
    {
        const auto code = nextCode (codeSize);
        if (! code || *code < 0 || *code == endCode || *code > clearCode)
            return false;
        if (*code != clearCode)
        {
            oldCode = *code;
            break;
        }
    }

    for (juce::int64 made = 1; made < needed;)
    {
        const auto code = nextCode (codeSize);
        if (! code || *code < 0 || *code == endCode)
            return false;  // broken, or the pixels end early

        if (*code == clearCode)
        {
            resetTable();
            const auto colour = nextCode (codeSize);
            if (! colour || *colour < 0 || *colour >= clearCode)
                return false;
            oldCode = *colour;
            ++made;
            continue;
        }

        if (*code >= maxCodes || (maxCode < maxCodes && *code > maxCode))
            return false;  // an entry the table does not have yet

        const auto length = *code == maxCode && maxCode < maxCodes ? lengths[static_cast<size_t> (oldCode)] + 1 : lengths[static_cast<size_t> (*code)];
        made += length;

        if (maxCode < maxCodes)
        {
            lengths[static_cast<size_t> (maxCode)] = lengths[static_cast<size_t> (oldCode)] + 1;
            ++maxCode;
            if (maxCode >= maxCodeSize && maxCodeSize < maxCodes)
            {
                maxCodeSize <<= 1;
                ++codeSize;
            }
        }
        oldCode = *code;
    }
    return true;
}
}  // namespace pallastra::droppedimage
