/*
 * Decodes FLAC through libFLAC's callback interface and serves the samples as a JUCE reader.
 * Construction runs the decoder through the metadata, which sets the format fields and sizes the
 * reservoir. After that, readSamples copies from the reservoir and calls decodeFrom whenever the
 * wanted position is not in it; the decoder then calls back, on the same thread, into the stream
 * callbacks for bytes and into takeFrame with the decoded frame. The reservoir and bufferedRange
 * are the state these steps share, so one reader cannot serve two reads at once.
 */
#include "FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace pallastra::audiofile
{
namespace
{
using juce::int64;
using SampleRange = juce::Range<int64>;

class CheckedFlacReader final : public juce::AudioFormatReader
{
public:
    explicit CheckedFlacReader (juce::InputStream* stream) : AudioFormatReader (stream, "FLAC file")
    {
        lengthInSamples = 0;
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return;

        // The decoder hands this pointer back to each callback as its client, so the object must
        // stay at one address.
        ok = FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, streamLength, streamEnded, useFrame, useMetadata,
                                               ignoreError, this)
          == FLAC__STREAM_DECODER_INIT_STATUS_OK;
        if (ok)
            FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    // The decoder goes first; the base class deletes the stream afterwards, so the callbacks have
    // a stream for as long as the decoder exists.
    ~CheckedFlacReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    // The sample rate is set only by takeStreamInformation, so zero also means that no stream
    // information arrived.
    bool hasStreamInformation() const noexcept { return ok && sampleRate > 0; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int64 startSampleInFile, int numSamples) override
    {
        if (! ok || failed)
            return false;

        // Suppose 4608 to 8192 is buffered and 1000 samples are read from 8000. The first copy
        // takes 192 samples from reservoir index 3392, and the next frame supplies the other 808
        // at destination index 192.
        const auto copyBuffered = [&] (SampleRange range) {
            const auto from = static_cast<size_t> (range.getStart() - bufferedRange.getStart());
            const auto to = startOffsetInDestBuffer + (range.getStart() - startSampleInFile);
            for (int c = std::min (numDestChannels, static_cast<int> (numChannels)); --c >= 0;)
                if (destSamples[c] != nullptr)
                    std::memcpy (destSamples[c] + to, reservoirChannel (c) + from, static_cast<size_t> (range.getLength()) * sizeof (int));
        };

        const auto remaining = juce::Reservoir::doBufferedRead (SampleRange { startSampleInFile, startSampleInFile + numSamples },
                                                                [this] { return bufferedRange; }, copyBuffered,
                                                                [this] (int64 start) { decodeFrom (start); });

        // What could not be decoded, past the end or after a failure, becomes silence, so the
        // destination holds no stale samples.
        if (! remaining.isEmpty())
            for (int c = numDestChannels; --c >= 0;)
                if (destSamples[c] != nullptr)
                    std::memset (destSamples[c] + startOffsetInDestBuffer + (remaining.getStart() - startSampleInFile), 0,
                                 static_cast<size_t> (remaining.getLength()) * sizeof (int));
        // Silence past the end counts as success; only a rejected frame makes the read fail.
        return ! failed;
    }

private:
    // The next frame when the start follows what is buffered, else a seek; seeks go to whole
    // multiples of 512 samples, as the framework's reader does, so that both give the same
    // samples wherever a read starts.
    void decodeFrom (int64 start)
    {
        // The empty range ends the buffered read. It also lies at or beyond the length, so a later
        // read inside the file starts before it and takes the seek below.
        if (start >= lengthInSamples)
        {
            bufferedRange = SampleRange::emptyRange (start);
            return;
        }

        // The 511 lets a read shortly after a rounded-down start go on without another seek; a
        // first read at sample 100 just decodes the first frame.
        if (start < bufferedRange.getStart() || std::max (bufferedRange.getEnd(), bufferedRange.getStart() + 511) < start)
        {
            // The range start must be set before the decoder runs, because takeFrame only sets the
            // length. A seek for sample 5000 goes to 4608, and libFLAC trims the frame it delivers
            // to begin there.
            bufferedRange = SampleRange::emptyRange (start & ~int64 { 511 });
            FLAC__stream_decoder_seek_absolute (decoder, static_cast<FLAC__uint64> (bufferedRange.getStart()));
            return;
        }

        // Emptied first, so that if no frame arrives the old samples are not taken for the new
        // position.
        bufferedRange = SampleRange::emptyRange (bufferedRange.getEnd());
        FLAC__stream_decoder_process_single (decoder);
    }

    // The last stream information is the one the decoder keeps too.
    void takeStreamInformation (const FLAC__StreamMetadata_StreamInfo& info)
    {
        sampleRate = info.sample_rate;
        bitsPerSample = info.bits_per_sample;
        lengthInSamples = static_cast<int64> (info.total_samples);
        numChannels = info.channels;
        maxBlockSize = info.max_blocksize;

        // Twice the largest block: a frame is decoded into it whole.
        reservoirSize = 2 * static_cast<size_t> (maxBlockSize);
        // Channels lie one after another: with two channels and blocks of 4096, each has 8192
        // entries and the second starts at index 8192.
        reservoir.assign (numChannels * reservoirSize, 0);
    }

    // Passing this check is what keeps takeFrame within the reservoir, the channel pointers and a
    // valid shift. Shorter blocks pass, as the last frame or a trimmed one may be.
    bool frameMatchesStream (const FLAC__FrameHeader& header, const FLAC__int32* const buffer[]) const
    {
        return header.channels == numChannels && header.bits_per_sample == bitsPerSample && header.blocksize <= maxBlockSize
            && std::all_of (buffer, buffer + numChannels, [] (const FLAC__int32* channel) { return channel != nullptr; });
    }

    // Samples keep the framework's scaling, the top bits of a 32-bit integer; shifted unsigned,
    // so that a sample beyond its announced size wraps rather than overflows.
    FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        // The failure is never cleared: readSamples refuses from then on, even for samples
        // buffered earlier.
        if (failed || ! frameMatchesStream (frame.header, buffer))
        {
            failed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const auto length = static_cast<int> (frame.header.blocksize);
        // A 16-bit sample is shifted by 16, so 1 becomes 65536; a 32-bit one is not shifted.
        const auto shift = 32 - bitsPerSample;
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            const auto* source = buffer[c];
            auto* destination = reservoirChannel (static_cast<int> (c));
            for (int i = 0; i < length; ++i)
                destination[i] = static_cast<int> (static_cast<juce::uint32> (source[i]) << shift);
        }
        bufferedRange.setLength (length);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    int* reservoirChannel (int c) noexcept { return reservoir.data() + static_cast<size_t> (c) * reservoirSize; }

    static CheckedFlacReader& of (void* client) noexcept { return *static_cast<CheckedFlacReader*> (client); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        // The stream's read takes an int count, so larger requests are cut; a negative result is
        // passed on as zero bytes.
        const auto wanted = static_cast<int> (std::min<size_t> (*bytes, INT_MAX));
        *bytes = static_cast<size_t> (std::max (0, of (client).input->read (buffer, wanted)));
        // The end is not signalled here but through streamEnded, so a stream that runs dry must
        // also report itself exhausted.
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 position, void* client)
    {
        // The limit is tested before the cast, which could otherwise turn a huge position
        // negative.
        return position <= static_cast<FLAC__uint64> (std::numeric_limits<int64>::max()) && of (client).input->setPosition (static_cast<int64> (position))
                 ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                 : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* position, void* client)
    {
        *position = static_cast<FLAC__uint64> (std::max<int64> (0, of (client).input->getPosition()));
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus streamLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        const auto total = of (client).input->getTotalLength();
        // A negative total means the stream does not know its length.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = static_cast<FLAC__uint64> (total);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool streamEnded (const FLAC__StreamDecoder*, void* client) { return of (client).input->isExhausted(); }

    static FLAC__StreamDecoderWriteStatus useFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* client)
    {
        return of (client).takeFrame (*frame, buffer);
    }

    static void useMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            of (client).takeStreamInformation (metadata->data.stream_info);
    }

    // The decoder skips a damaged frame and goes on with the next, as the framework's reader lets it.
    static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    std::vector<int> reservoir;
    size_t reservoirSize = 0;
    unsigned int maxBlockSize = 0;
    // File positions of the samples held; index 0 of each channel is the range's start.
    SampleRange bufferedRange;
    bool ok = false, failed = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedFlacReader)
};
}  // namespace

std::unique_ptr<juce::AudioFormatReader> createFlacReader (juce::InputStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<CheckedFlacReader> (stream);
    // Returning null destroys the reader and the stream with it, so the caller must not delete the
    // stream.
    if (! reader->hasStreamInformation())
        return nullptr;
    return reader;
}
}  // namespace pallastra::audiofile
