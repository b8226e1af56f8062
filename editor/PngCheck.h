#pragma once

#include <juce_core/juce_core.h>

// The framework's PNG decoder cannot survive any error the PNG library reports: its error
// handler returns into a stack frame that has already gone, and the process crashes (a
// single wrong byte in the compressed rows is enough). It also ignores short reads, so a file
// cut short feeds the library stale bytes. A PNG is therefore handed to it only when the
// library will find nothing to stop at.
namespace pallastra::droppedimage
{
// True when the PNG from the stream's position is sound all through: the full signature;
// every chunk whole, named with letters, within the library's size limits and with its
// checksum; a valid image header first; a palette where one is needed, before the pixel
// data; no unknown critical chunk; the pixel data in one run of chunks, inflating (with the
// window its own header names, fed as the library feeds it) to exactly the rows the image
// needs, each row with a known filter type; and an end chunk. The position is left anywhere.
bool isSoundPng (juce::InputStream&);

// The bytes the library inflates and unfilters for a picture: every row of every pass, each
// with its filter byte.
juce::uint64 pixelDataSize (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, bool interlaced);
}  // namespace pallastra::droppedimage
