#pragma once

#include <juce_graphics/juce_graphics.h>

// The framework's JPEG decoder lets the JPEG library carry on after a fatal error (its error
// handler just returns), which the library built here does not survive: a broken table or
// frame header crashes the process. Dropped JPEGs are decoded here instead, with the
// library's own way out of an error, and a broken file gives no picture.
namespace pallastra::droppedimage
{
// The JPEG from the stream's position as an RGB picture, at the finest of the library's scales
// (1, 1/2, 1/4, 1/8) at which its decode work stays within maxDecodeWork; invalid when the
// library reports an error (warnings about damaged pixel data are not errors: the picture is
// what it decoded), when the library finds a picture larger than the header check allows, and
// when the work counted while decoding (blocks of each scan, bytes read, pixels given out)
// passes the bound.
juce::Image decodeJpeg (juce::InputStream&);
}  // namespace pallastra::droppedimage
