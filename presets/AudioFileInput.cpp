/*
 * Opens a sound file for analysis in two passes: a walk over the raw chunk headers, then the
 * framework's own reader on a fresh stream. The first four bytes choose the RIFF or the AIFF walk,
 * and any other content goes straight to the registered formats. Each walk mirrors the steps of
 * the matching reader, so it returns true at the point where that reader would stop or refuse, and
 * false when a chunk it would visit does not fit. The reader that results feeds the analysis one
 * window at a time, mixed to mono.
 */
#include "AudioFileInput.h"

#include "HostState.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace pallastra::audiofile
{
namespace
{
using juce::int64;
using juce::uint32;
using juce::uint64;

// Puts the first character in the lowest byte, the order readRaw32 uses, so tags compare as plain
// integers whatever the host's byte order: "RIFF" gives 0x46464952.
constexpr uint32 fourCC (const char (&name)[5]) noexcept
{
    return static_cast<uint32> (static_cast<unsigned char> (name[0])) | (static_cast<uint32> (static_cast<unsigned char> (name[1])) << 8)
         | (static_cast<uint32> (static_cast<unsigned char> (name[2])) << 16) | (static_cast<uint32> (static_cast<unsigned char> (name[3])) << 24);
}

// Sound files with more channels than this are not worth analysing; the bound also keeps the
// readers' frame arithmetic small.
constexpr unsigned int maxChannels = 256;

enum class Container
{
    none,
    riff,
    aiff
};

// Reads the chunk walk of a stream with plain bounds: every read is checked against the total.
class ChunkReader
{
public:
    explicit ChunkReader (juce::InputStream& source) : stream (source), total (source.getTotalLength()) {}

    int64 size() const noexcept { return total; }

    bool read (int64 position, void* destination, int numBytes)
    {
        // The bounds are tested before the stream moves, so a refused read leaves its position
        // alone. Each read sets its own absolute position, which lets the walks jump about freely.
        if (position < 0 || position + numBytes > total || ! stream.setPosition (position))
            return false;
        return stream.read (destination, numBytes) == numBytes;
    }

    bool readRaw32 (int64 position, uint32& value)
    {
        unsigned char b[4];
        if (! read (position, b, 4))
            return false;
        // Built byte by byte, so the value is little-endian on every host.
        value = static_cast<uint32> (b[0]) | (static_cast<uint32> (b[1]) << 8) | (static_cast<uint32> (b[2]) << 16) | (static_cast<uint32> (b[3]) << 24);
        return true;
    }

    bool readBigEndian32 (int64 position, uint32& value)
    {
        uint32 raw = 0;
        if (! readRaw32 (position, raw))
            return false;
        // The raw value was assembled as little-endian, so the swap is right on every host: the
        // bytes 00 00 00 12 (hex) are read as 0x12000000 and become 0x12, which is 18.
        value = juce::ByteOrder::swap (raw);
        return true;
    }

    bool readLittleEndian64 (int64 position, int64& value)
    {
        // The low half is stored first, the high half four bytes later.
        uint32 low = 0, high = 0;
        if (! readRaw32 (position, low) || ! readRaw32 (position + 4, high))
            return false;
        value = static_cast<int64> ((static_cast<uint64> (high) << 32) | low);
        return true;
    }

    // A chunk's payload fits when its declared size ends within the stream; a missing pad
    // byte after the last chunk is tolerated.
    bool fits (int64 payloadStart, uint64 payloadSize) const noexcept
    {
        // Compares against the space that is left instead of adding start and size, because a
        // 64-bit size from an RF64 header could overflow the sum. The first test keeps the
        // subtraction from going negative: with 100 bytes in total and a start of 60, sizes up to
        // 40 fit.
        return payloadStart <= total && payloadSize <= static_cast<uint64> (total - payloadStart);
    }

private:
    juce::InputStream& stream;
    int64 total;
};

Container containerOf (ChunkReader& in)
{
    uint32 magic = 0;
    if (! in.readRaw32 (0, magic))
        return Container::none;
    if (magic == fourCC ("RIFF") || magic == fourCC ("RF64"))
        return Container::riff;
    if (magic == fourCC ("FORM"))
        return Container::aiff;
    return Container::none;
}

// The framework parses these chunks' text as XML, recursively.
bool xmlPayloadIsShallow (ChunkReader& in, int64 start, uint32 size)
{
    // The caller has already checked that the payload fits, so this allocation cannot exceed the
    // file's size. An empty payload reads nothing and passes.
    std::vector<char> text (size);
    if (size > 0 && ! in.read (start, text.data(), static_cast<int> (size)))
        return false;
    return hoststate::xmlIsSafeToParse (text.data(), text.size(), hoststate::maxXmlNesting);
}

// Sub-chunks of an "adtl" list must lie within the file as well.
bool listFits (ChunkReader& in, int64 payloadStart, uint32 payloadSize)
{
    uint32 listType = 0;
    // Lists of other types, and those too short to hold a type, pass without a walk; the caller
    // has already checked their outer size.
    if (payloadSize < 4 || ! in.readRaw32 (payloadStart, listType) || listType != fourCC ("adtl"))
        return true;

    const auto end = payloadStart + static_cast<int64> (payloadSize);
    // Starts after the four-byte list type and stops when fewer than 8 bytes remain, as they
    // cannot hold another type and length.
    for (auto pos = payloadStart + 4; pos + 8 <= end;)
    {
        uint32 length = 0;
        if (! in.readRaw32 (pos + 4, length))
            return false;
        if (! in.fits (pos + 8, length))
            return false;
        // Odd payloads are followed by a pad byte: a length of 5 moves on by 8 + 5 + 1 = 14.
        pos += 8 + static_cast<int64> (length) + (length & 1);
    }
    return true;
}

// Walks the chunks as the framework's WAV reader does (including RF64's 64-bit sizes).
bool riffChunksFit (ChunkReader& in)
{
    uint32 magic = 0, riffSize = 0, wave = 0;
    if (! in.readRaw32 (0, magic) || ! in.readRaw32 (4, riffSize) || ! in.readRaw32 (8, wave) || wave != fourCC ("WAVE"))
        return true;  // the reader refuses it on its own

    const bool isRF64 = magic == fourCC ("RF64");
    // The RIFF size counts from byte 8, hence the 8 added to get an end position. An RF64 file
    // takes its end from the "ds64" chunk below.
    uint64 end = isRF64 ? 0 : static_cast<uint64> (riffSize) + 8;
    int64 dataLength64 = 0;
    int64 pos = 12;

    // In an RF64 file "ds64" must be the first chunk, at byte 12. Its payload starts at byte 20
    // with the 64-bit RIFF size, followed at byte 28 by the 64-bit data size.
    if (isRF64)
    {
        uint32 type = 0, length = 0;
        if (! in.readRaw32 (pos, type) || type != fourCC ("ds64") || ! in.readRaw32 (pos + 4, length) || length < 28)
            return true;  // the reader refuses it on its own
        if (! in.fits (pos + 8, length))
            return false;
        int64 riffSize64 = 0;
        if (! in.readLittleEndian64 (pos + 8, riffSize64) || ! in.readLittleEndian64 (pos + 16, dataLength64))
            return false;
        end = static_cast<uint64> (riffSize64) + 8;
        pos += 8 + static_cast<int64> (length) + (length & 1);
    }

    static constexpr uint32 knownChunks[] { fourCC ("fmt "), fourCC ("bext"), fourCC ("smpl"), fourCC ("inst"), fourCC ("INST"), fourCC ("cue "),
                                            fourCC ("axml"), fourCC ("iXML"), fourCC ("LIST"), fourCC ("acid"), fourCC ("Trkn") };

    // The declared end and the real size both limit the walk, so a RIFF size larger than the file
    // does no harm by itself; only the chunks met on the way are judged.
    while (static_cast<uint64> (pos) < end && pos + 8 <= in.size())
    {
        uint32 type = 0, length = 0;
        if (! in.readRaw32 (pos, type) || ! in.readRaw32 (pos + 4, length))
            return false;
        const auto payload = pos + 8;

        if (type == fourCC ("data"))
        {
            // The 64-bit length from "ds64" wins when it is above 0; otherwise the chunk's own
            // 32-bit length counts, as in a plain RIFF file.
            const uint64 size = (isRF64 && dataLength64 > 0) ? static_cast<uint64> (dataLength64) : length;
            if (! in.fits (payload, size))
                return true;  // sound data cut short: the reader reads silence past the end and stops there
            // Sound data is padded to an even size too: 101 bytes starting at 44 put the next
            // chunk at 146.
            pos = payload + static_cast<int64> (size + (size & 1));
            continue;
        }

        if (! in.fits (payload, length))
            return false;

        const bool known = std::find (std::begin (knownChunks), std::end (knownChunks), type) != std::end (knownChunks);
        // A listed chunk of length 0 does not end the walk; it is stepped over by its 8 header
        // bytes.
        if (! known && length == 0)
            return true;  // the reader stops walking here

        // These tests come after the fit check above, since both helpers rely on the payload lying
        // within the file.
        if ((type == fourCC ("axml") || type == fourCC ("iXML")) && ! xmlPayloadIsShallow (in, payload, length))
            return false;
        if (type == fourCC ("LIST") && ! listFits (in, payload, length))
            return false;

        pos = payload + static_cast<int64> (length) + (length & 1);
    }
    return true;
}

// The framework's reading of a "cate" chunk walks its tags in steps of 50 or 118 bytes and
// reads three bytes at each step without checking the end: refuse the chunks where that would
// pass the end.
bool categoryTagsStayInside (ChunkReader& in, int64 payload, uint32 length)
{
    // The tags begin after the first four payload bytes.
    const auto blockStart = payload + 4;
    const auto available = std::max<int64> (0, in.size() - blockStart);
    // The block is the rest of the payload, cut to what the file holds. A length below 4 takes
    // everything up to the end of the file instead: with 200 bytes left, a length of 104 gives 100
    // and a length of 3 gives 200.
    const auto size = std::min<int64> (length >= 4 ? static_cast<int64> (length) - 4 : available, available);

    std::vector<char> data (static_cast<size_t> (size));
    if (size > 0 && ! in.read (blockStart, data.data(), static_cast<int> (size)))
        return false;

    // A tag begins with one uppercase and two lowercase letters, such as "Roc". The caller must
    // make sure that at + 2 is still inside the block, as no bounds are checked here.
    const auto isValidTag = [&] (int64 at) {
        const auto c0 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at)]));
        const auto c1 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at + 1)]));
        const auto c2 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at + 2)]));
        return juce::CharacterFunctions::isLetterOrDigit (c0) && juce::CharacterFunctions::isUpperCase (c0)
            && juce::CharacterFunctions::isLetterOrDigit (c1) && juce::CharacterFunctions::isLowerCase (c1)
            && juce::CharacterFunctions::isLetterOrDigit (c2) && juce::CharacterFunctions::isLowerCase (c2);
    };

    // Every pass moves on by at least 50 bytes, so the walk ends.
    for (int64 at = 0; at < size;)
    {
        // Fewer than three bytes left means the reader's next look would pass the end. With a size
        // of 52, a first step of 50 leaves only two bytes, and the chunk is refused.
        if (at + 3 > size)
            return false;

        bool isGenre = false;
        if (isValidTag (at))
        {
            const auto* text = data.data() + at;
            const auto textLength = static_cast<size_t> (size - at);
            // The name ends at the first zero byte, or at the end of the block when there is none.
            const auto tagLength = static_cast<int> (std::find (text, text + textLength, '\0') - text);
            const auto tag = juce::String::fromUTF8 (text, tagLength);
            for (const char* genre : { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic", "Cinematic/New Age", "Orchestral",
                                       "Country/Folk", "Experimental", "Other Genre" })
                isGenre = isGenre || tag == genre;
        }
        // An entry that names one of the genres takes 118 bytes, any other 50.
        at += isGenre ? 118 : 50;

        // A zero byte here means no tag starts at this position, so the nearest valid tag 50, 118
        // or 168 bytes further on is taken. The limits cover the three bytes isValidTag reads: a
        // tag at + 50 needs at + 52 inside the block. When none matches, the position stays and
        // the loop steps on from it.
        if (at < size && data[static_cast<size_t> (at)] == 0)
        {
            if (at + 52 < size && isValidTag (at + 50))
                at += 50;
            else if (at + 120 < size && isValidTag (at + 118))
                at += 118;
            else if (at + 170 < size && isValidTag (at + 168))
                at += 168;
        }
    }
    return true;
}

// Walks the chunks as the framework's AIFF reader does.
bool aiffChunksFit (ChunkReader& in)
{
    uint32 formSize = 0, formType = 0;
    if (! in.readBigEndian32 (4, formSize) || ! in.readRaw32 (8, formType))
        return true;
    if (formType != fourCC ("AIFF") && formType != fourCC ("AIFC"))
        return true;  // the reader refuses it on its own

    // The reader takes the size as signed: a negative size means no chunks are read.
    const auto end = 8 + static_cast<int64> (static_cast<juce::int32> (formSize));
    // Records which chunks have been met, because an unknown chunk ends the walk only after
    // "FVER", "SSND" and "COMM" have all been seen. Before that it is stepped over like the
    // others.
    bool hasVersion = false, hasData = false, hasFormat = false;

    for (int64 pos = 12; pos < end && pos + 8 <= in.size();)
    {
        uint32 type = 0, length = 0;
        if (! in.readRaw32 (pos, type) || ! in.readBigEndian32 (pos + 4, length))
            return false;
        const auto payload = pos + 8;
        const auto chunkEnd = payload + static_cast<int64> (length);

        if (type == fourCC ("SSND"))
        {
            hasData = true;
            if (! in.fits (payload, length))
                return true;  // sound data cut short
        }
        else
        {
            if (! in.fits (payload, length))
                return false;

            if (type == fourCC ("FVER"))
            {
                hasVersion = true;
                uint32 version = 0;
                if (! in.readBigEndian32 (payload, version) || (version != 0 && version != 0xa2805140))
                    return true;  // the reader stops walking here
            }
            else if (type == fourCC ("COMM"))
            {
                hasFormat = true;
            }
            else if (type == fourCC ("cate"))
            {
                if (! categoryTagsStayInside (in, payload, length))
                    return false;
            }
            else if (type != fourCC ("MARK") && type != fourCC ("COMT") && type != fourCC ("INST") && type != fourCC ("basc"))
            {
                if (hasVersion && hasData && hasFormat)
                    return true;  // the reader stops walking here
            }
        }

        // Rounds the end up to an even position, so a chunk ending at 53 is followed by one at 54.
        // The walk starts at 12, so chunks stay on even positions.
        pos = chunkEnd + (chunkEnd & 1);
    }
    return true;
}

// The frame layouts the WAV and AIFF readers can copy; anything else would make them divide
// by zero or loop without progress.
bool readerLayoutIsUsable (const juce::AudioFormatReader& reader, Container container)
{
    // Tested as a float, so a rate that is above 0 only in double precision, such as 1e-60,
    // becomes 0 and is refused.
    const auto rate = static_cast<float> (reader.sampleRate);
    if (! (std::isfinite (rate) && rate > 0.0f) || reader.numChannels < 1 || reader.numChannels > maxChannels || reader.lengthInSamples < 0)
        return false;

    // The sample-width rule below applies only to RIFF and AIFF files; other formats may report
    // other widths.
    if (container == Container::none)
        return true;

    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
}  // namespace

bool containerChunksFit (juce::InputStream& stream)
{
    ChunkReader in (stream);
    switch (containerOf (in))
    {
        case Container::riff: return riffChunksFit (in);
        case Container::aiff: return aiffChunksFit (in);
        case Container::none: break;
    }
    return true;
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::AudioFormatManager& formats)
{
    // Kept outside the block because the layout check needs it later, while the stream used for
    // the walk is closed before a reader opens the file again.
    Container container = Container::none;
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;
        ChunkReader in (*stream);
        container = containerOf (in);
        if (! containerChunksFit (*stream))
            return nullptr;
    }

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        // Each attempt gets a new stream at the start of the file, since createReaderFor takes
        // over the one it is given.
        auto stream = file.createInputStream();
        if (stream == nullptr)
            continue;

        // The format deletes the stream itself when it cannot read it.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
        // The first reader obtained decides: when its layout is refused the result is null, and no
        // later format is tried.
        if (reader != nullptr)
            return readerLayoutIsUsable (*reader, container) ? std::move (reader) : nullptr;
    }
    return nullptr;
}

// The two-channel buffer is allocated once here and reused for every window.
ReaderWindowSource::ReaderWindowSource (juce::AudioFormatReader& source) : reader (source), channels (2, analysis::windowSize) {}

void ReaderWindowSource::readWindow (juce::int64 start, float* destination)
{
    channels.clear();
    // Channels the reader lacks come back as zeros; a failed read leaves silence.
    if (! reader.read (channels.getArrayOfWritePointers(), 2, start, analysis::windowSize))
        channels.clear();

    const auto* left = channels.getReadPointer (0);
    const auto* right = channels.getReadPointer (1);
    for (int i = 0; i < analysis::windowSize; ++i)
    {
        // Each channel is checked by itself, so a bad sample on one side does not lose the other
        // side's value.
        const auto l = std::isfinite (left[i]) ? left[i] : 0.0f;
        const auto r = std::isfinite (right[i]) ? right[i] : 0.0f;
        const auto sum = l + r;
        // Two finite samples can still overflow when added: 3e38 + 3e38 exceeds the float range
        // and would be infinite.
        destination[i] = std::isfinite (sum) ? sum : 0.0f;
    }
}

analysis::Result analyseFile (const juce::File& file, juce::AudioFormatManager& formats, const std::atomic<bool>* cancel)
{
    auto reader = openReader (file, formats);
    if (reader == nullptr)
    {
        analysis::Result failed;
        failed.status = analysis::Status::fileError;
        return failed;
    }

    // The window source keeps a reference to the reader, so the reader must outlive it; it is
    // declared first and therefore destroyed last.
    ReaderWindowSource windows (*reader);
    return analysis::analyse (windows, reader->lengthInSamples, reader->sampleRate, cancel);
}
}  // namespace pallastra::audiofile
