#pragma once

#include "AudioAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Reading dropped audio files. A file is outside input: the framework's WAV and AIFF readers
// allocate metadata chunks from their header sizes, walk tables by the counts they announce and
// trust the frame layout they are told, so a RIFF or AIFF file is walked first and refused
// unless everything the reader will visit lies within the file and its chunks, in bounded
// amounts. Only the sample-data chunk may claim more than the file holds (a recording cut
// short): the reader reads silence there, and only the windows the analysis needs are read.
namespace pallastra::audiofile
{
// True when the stream is not a RIFF or AIFF file, or when every chunk of it fits: a chunk
// lies within the file, every table the reader walks by a count (markers, comments, cue points,
// loops) or entry by entry (list entries) lies within its chunk, and what the reader would do
// with the metadata in all stays small (a few thousand records, a few megabytes of text).
bool containerChunksFit (juce::InputStream& stream);

// The file as the checks and readers read it: buffered, and dry once the cancel flag (when
// given) is raised: reads then give nothing and the stream reports its end, so that a reader
// busy walking or decoding the file returns soon. Null when the file cannot be opened.
std::unique_ptr<juce::InputStream> openStream (const juce::File& file, const std::atomic<bool>* cancel = nullptr);

// The first reader that a registered format accepting the file's name gives for it, after
// the container check and a check of the layout the reader reports; null when none. FLAC
// files are read by createFlacReader in place of the framework's reader. The reader reads
// through openStream, with the same cancel flag.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::AudioFormatManager& formats,
                                                     const std::atomic<bool>* cancel = nullptr);

// Windows of channel 0 plus channel 1 read from a reader (further channels are ignored). A
// window the reader fails to read is silence, and the failure is remembered.
class ReaderWindowSource final : public analysis::WindowSource
{
public:
    explicit ReaderWindowSource (juce::AudioFormatReader& source);
    void readWindow (juce::int64 start, float* destination) override;
    bool readFailed() const noexcept { return failed; }

private:
    juce::AudioFormatReader& reader;
    juce::AudioBuffer<float> channels;
    bool failed = false;
};

// The whole analysis of one file; a file without a usable reader, or one whose reader fails to
// read a window, gives Status::fileError. The cancel flag is seen by the reader's stream as
// well as between windows.
analysis::Result analyseFile (const juce::File& file, juce::AudioFormatManager& formats, const std::atomic<bool>* cancel = nullptr);
}  // namespace pallastra::audiofile
