#pragma once

#include <juce_graphics/juce_graphics.h>

// The framework's JPEG decoder lets the JPEG library carry on after a fatal error (its error
// handler just returns), which the library built here does not survive: a broken table or
// frame header crashes the process. Dropped JPEGs are decoded here instead, with the
// library's own way out of an error, and a broken file gives no picture.
namespace pallastra::droppedimage
{
// The JPEG from the stream's position as an RGB picture; invalid when the library reports an
// error (warnings about damaged pixel data are not errors: the picture is what it decoded),
// and when the library finds a picture larger than isDecodable allows.
juce::Image decodeJpeg (juce::InputStream&);
}  // namespace pallastra::droppedimage
