#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

// A dropped picture is outside input: the framework's decoders trust the dimensions in the
// header and allocate for them, so a tiny file can ask for gigabytes. The size is read from
// the header first, by content as the framework's loader chooses the format, and a picture too
// large to be a sensible drop is never decoded.
namespace pallastra::droppedimage
{
inline constexpr int maxSide = 16384;
inline constexpr juce::int64 maxPixels = 100'000'000;

// A picture is decoded on the message thread, so what decoding it costs is estimated from its
// header (and, for a JPEG, counted as it is decoded) in units of about 5.5 ns of this machine's
// time, and a picture over this much work is not decoded: about 210 ms. The bound also keeps
// what a decode allocates to about 200 MB.
inline constexpr juce::int64 maxDecodeWork = 38'000'000;

enum class Format
{
    png,
    jpeg,
    gif
};

struct Header
{
    Format format;
    int width = 0, height = 0;
    int gifPictureFlags = 0;  // GIF: the picture descriptor's flags (local palette, interlace)
    juce::int64 work = 0;     // the decode work the header tells of (a GIF's codes and a JPEG's scans come later)
};

// The format (as the framework's loader would pick it) and the picture's size as the decoder
// will allocate it; nothing when the data is no PNG, JPEG or GIF or its header is cut short or
// broken. Reads from the stream's position; the position is left anywhere (for a GIF, just
// after the picture's descriptor).
std::optional<Header> readHeader (juce::InputStream&);

// Both sides at least 1, at most maxSide, at most maxPixels in all, and no more work than
// maxDecodeWork.
bool isDecodable (const Header&) noexcept;

// The picture, decoded only after its header passed (and, for a PNG, the whole file: see
// PngCheck.h and GifCheck.h; a JPEG is decoded by JpegDecode.h, at a reduced scale when a
// full one would be too much work); invalid otherwise.
juce::Image load (juce::InputStream&);
juce::Image load (const juce::File&);

// The picture as a partial grid: rescaled to 128 x 32, cell (i, j) the brightest of red, green
// and blue of pixel (i, 31 - j), alpha ignored. The left edge becomes frame 0, the top row
// partial 31.
Grid toPartialGrid (const juce::Image&);
}  // namespace pallastra::droppedimage
