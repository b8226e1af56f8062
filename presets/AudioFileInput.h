#pragma once

#include "AudioAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Reading dropped audio files. A file is outside input: the framework's WAV and AIFF readers
// allocate metadata chunks from their header sizes and trust the frame layout they are told,
// so a RIFF or AIFF file is walked first and refused unless every chunk the reader will visit
// lies within the file. Only the sample-data chunk may claim more than the file holds (a
// recording cut short): the reader reads silence there, and only the windows the analysis
// needs are read.
namespace pallastra::audiofile
{
// True when the stream is not a RIFF or AIFF file, or when every chunk of it fits.
bool containerChunksFit (juce::InputStream& stream);

// The first reader that a registered format accepting the file's name gives for it, after
// the container check and a check of the layout the reader reports; null when none.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::AudioFormatManager& formats);

// Windows of channel 0 plus channel 1 read from a reader (further channels are ignored).
class ReaderWindowSource final : public analysis::WindowSource
{
public:
    explicit ReaderWindowSource (juce::AudioFormatReader& source);
    void readWindow (juce::int64 start, float* destination) override;

private:
    juce::AudioFormatReader& reader;
    juce::AudioBuffer<float> channels;
};

// The whole analysis of one file; a file without a usable reader gives Status::fileError.
analysis::Result analyseFile (const juce::File& file, juce::AudioFormatManager& formats, const std::atomic<bool>* cancel = nullptr);
}  // namespace pallastra::audiofile
