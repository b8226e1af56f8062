#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reading FLAC streams for the analysis. The framework's FLAC reader copies each decoded frame
// by the channel count, sample size and block size of the stream information, so a frame that
// says otherwise makes it read channel buffers the decoder never filled. This reader decodes
// through the same library in the same steps, and gives the same samples for a valid stream,
// but checks every frame against the stream information first: a frame that disagrees ends
// the decoding, and from then on every read fails.
namespace pallastra::audiofile
{
// A reader of the stream (which it owns, whatever the outcome); null when the stream holds
// no stream information with a sample rate. The reader does not decode a stream to learn its
// length: one whose stream information leaves the length out reads as 0 samples long.
std::unique_ptr<juce::AudioFormatReader> createFlacReader (juce::InputStream* stream);
}  // namespace pallastra::audiofile
