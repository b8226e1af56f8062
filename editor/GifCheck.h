#pragma once

#include <juce_core/juce_core.h>

// The framework's GIF decoder trusts the compressed pixel data: a code size over 12 makes it
// write past its code table, codes beyond the next free one can tie its table into a loop that
// fills its stack without end, and a code size over 8 reads colours past its palette. The
// pixel data of a dropped GIF is therefore decoded once here, exactly as that decoder reads
// it, and the picture is handed to it only when every code it will read is sound.
namespace pallastra::droppedimage
{
// From just after the picture's descriptor (whose flags byte is given: local palette and its
// size): the palette, the code size and the codes. True when the code size is 2 to 8, every
// code is a colour, a clear code or an entry the table has (or makes with this very code),
// a colour follows each clear, and the codes give width x height pixels before any end code
// or the end of the data, all read from bytes of the data (never from stale buffer bytes),
// in no more than codeLimit codes (the decoder's time goes with the number of codes).
bool isSoundGifPicture (juce::InputStream&, int descriptorFlags, int width, int height, juce::int64 codeLimit);
}  // namespace pallastra::droppedimage
