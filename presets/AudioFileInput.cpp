#include "AudioFileInput.h"

#include "FlacReader.h"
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

// The framework's readers walk a file's metadata while they open it, in loops that nothing can
// stop. These bound what one file may ask of that walk in all, so that opening a reader stays
// short (and deleting the processor meanwhile never waits long): real files hold a few dozen
// records and a few kilobytes of text.
constexpr juce::int64 maxRecords = 4096;                // markers, comments, cue points, loops, list entries
constexpr juce::int64 maxMetadataBytes = 16 << 20;      // payloads the readers read whole and keep as text
constexpr juce::int64 maxXmlBytes = 1 << 20;            // of those, the ones parsed as XML

// The readers read their metadata a few bytes at a time, so they read through a buffer; a long
// read is served in pieces of this size.
constexpr int streamBufferSize = 1 << 16;

// What the readers will do with the metadata met so far.
class ReaderWork
{
public:
    bool addRecords (juce::int64 n) noexcept { return add (records, n, maxRecords); }
    bool addMetadata (juce::int64 bytes) noexcept { return add (metadataBytes, bytes, maxMetadataBytes); }
    bool addXml (juce::int64 bytes) noexcept { return add (xmlBytes, bytes, maxXmlBytes) && addMetadata (bytes); }

private:
    static bool add (juce::int64& total, juce::int64 n, juce::int64 limit) noexcept
    {
        if (n < 0 || n > limit - total)
            return false;
        total += n;
        return true;
    }

    juce::int64 records = 0, metadataBytes = 0, xmlBytes = 0;
};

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

    bool readByte (int64 position, unsigned int& value)
    {
        unsigned char b = 0;
        if (! read (position, &b, 1))
            return false;
        value = b;
        return true;
    }

    bool readBigEndian16 (int64 position, unsigned int& value)
    {
        unsigned char b[2];
        if (! read (position, b, 2))
            return false;
        value = (static_cast<unsigned int> (b[0]) << 8) | b[1];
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
bool xmlPayloadIsShallow (ChunkReader& in, int64 start, uint32 size, ReaderWork& work)
{
    if (! work.addXml (size))
        return false;
    std::vector<char> text (size);
    if (size > 0 && ! in.read (start, text.data(), static_cast<int> (size)))
        return false;
    return hoststate::xmlIsSafeToParse (text.data(), text.size(), hoststate::maxXmlNesting);
}

// The count at the start of a chunk as the reader takes it: from the chunk's bytes, zeros
// where the chunk is shorter than the count.
uint32 leadingCount (ChunkReader& in, int64 payload, uint32 length, int64 offset)
{
    unsigned char b[4] {};
    const auto available = std::clamp<int64> (static_cast<int64> (length) - offset, 0, 4);
    if (available > 0 && ! in.read (payload + offset, b, static_cast<int> (available)))
        return 0;
    return static_cast<uint32> (b[0]) | (static_cast<uint32> (b[1]) << 8) | (static_cast<uint32> (b[2]) << 16) | (static_cast<uint32> (b[3]) << 24);
}

// A table of fixed-size records after a header ("cue " points, "smpl" loops): the reader loops
// over the count the header gives, so that many records must fit in the chunk.
bool recordTableFits (ChunkReader& in, int64 payload, uint32 length, int64 countOffset, int64 headerSize, int64 recordSize, ReaderWork& work)
{
    const auto count = leadingCount (in, payload, length, countOffset);
    if (count == 0)
        return true;
    return static_cast<uint64> (headerSize) + static_cast<uint64> (count) * static_cast<uint64> (recordSize) <= length && work.addRecords (count);
}

bool isKnownInfoType (uint32 type)
{
    using W = juce::WavAudioFormat;
    static const char* const names[] {
        W::riffInfoArchivalLocation, W::riffInfoArtist, W::riffInfoBaseURL, W::riffInfoCinematographer, W::riffInfoComment,
        W::riffInfoComments, W::riffInfoComment2, W::riffInfoCommissioned, W::riffInfoCopyright, W::riffInfoCostumeDesigner,
        W::riffInfoCountry, W::riffInfoCropped, W::riffInfoDateCreated, W::riffInfoDateTimeOriginal, W::riffInfoDefaultAudioStream,
        W::riffInfoDimension, W::riffInfoDirectory, W::riffInfoDistributedBy, W::riffInfoDotsPerInch, W::riffInfoEditedBy,
        W::riffInfoEighthLanguage, W::riffInfoEncodedBy, W::riffInfoEndTimecode, W::riffInfoEngineer, W::riffInfoFifthLanguage,
        W::riffInfoFirstLanguage, W::riffInfoFourthLanguage, W::riffInfoGenre, W::riffInfoKeywords, W::riffInfoLanguage,
        W::riffInfoLength, W::riffInfoLightness, W::riffInfoLocation, W::riffInfoLogoIconURL, W::riffInfoLogoURL,
        W::riffInfoMedium, W::riffInfoMoreInfoBannerImage, W::riffInfoMoreInfoBannerURL, W::riffInfoMoreInfoText, W::riffInfoMoreInfoURL,
        W::riffInfoMusicBy, W::riffInfoNinthLanguage, W::riffInfoNumberOfParts, W::riffInfoOrganisation, W::riffInfoPart,
        W::riffInfoProducedBy, W::riffInfoProductName, W::riffInfoProductionDesigner, W::riffInfoProductionStudio, W::riffInfoRate,
        W::riffInfoRated, W::riffInfoRating, W::riffInfoRippedBy, W::riffInfoSecondaryGenre, W::riffInfoSecondLanguage,
        W::riffInfoSeventhLanguage, W::riffInfoSharpness, W::riffInfoSixthLanguage, W::riffInfoSoftware, W::riffInfoSoundSchemeTitle,
        W::riffInfoSource, W::riffInfoSourceFrom, W::riffInfoStarring_ISTR, W::riffInfoStarring_STAR, W::riffInfoStartTimecode,
        W::riffInfoStatistics, W::riffInfoSubject, W::riffInfoTapeName, W::riffInfoTechnician, W::riffInfoThirdLanguage,
        W::riffInfoTimeCode, W::riffInfoTitle, W::riffInfoTrackNo, W::riffInfoTrackNumber, W::riffInfoURL,
        W::riffInfoVegasVersionMajor, W::riffInfoVegasVersionMinor, W::riffInfoVersion, W::riffInfoWatermarkURL, W::riffInfoWrittenBy,
        W::riffInfoYear
    };

    // As the reader compares them: each byte of the type in upper case against the name.
    return std::any_of (std::begin (names), std::end (names), [type] (const char* name) {
        for (int i = 0; i < 4; ++i)
            if (static_cast<juce::juce_wchar> (name[i]) != juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> ((type >> (i * 8)) & 0xff)))
                return false;
        return true;
    });
}

// An "INFO" list as the reader walks it: a name, then a size cut to what is left of the list,
// then the text of a name it knows; after a name it does not know it reads the next name from
// the next eight bytes, so a list of such names costs one step per eight bytes.
bool infoListFits (ChunkReader& in, int64 payload, int64 chunkEnd, ReaderWork& work)
{
    for (auto pos = payload + 4; pos < chunkEnd;)
    {
        if (! work.addRecords (1))
            return false;

        uint32 type = 0, declared = 0;
        if (! in.readRaw32 (pos, type) || pos + 4 >= chunkEnd || ! in.readRaw32 (pos + 4, declared))
            return true;  // past the file's end the reader reads zeros and stops
        pos += 8;

        const auto length = std::min<int64> (chunkEnd - (pos - 4), static_cast<juce::int32> (declared));
        if (length <= 0)
            return true;  // the reader stops here
        if (isKnownInfoType (type))
        {
            if (! work.addMetadata (length))
                return false;
            pos += length;
        }
    }
    return true;
}

// An "adtl" list: labels, notes and text entries, each within the list and long enough for its
// fixed fields (the reader takes the text's length from what is left of the entry).
bool adtlListFits (ChunkReader& in, int64 payload, uint32 length, ReaderWork& work)
{
    const auto end = payload + static_cast<int64> (length);
    for (auto pos = payload + 4; pos + 8 <= end;)
    {
        uint32 type = 0, size = 0;
        if (! work.addRecords (1) || ! in.readRaw32 (pos, type) || ! in.readRaw32 (pos + 4, size))
            return false;
        const auto entry = pos + 8;
        if (! in.fits (entry, size) || static_cast<int64> (size) > end - entry)
            return false;

        const uint32 fixedPart = (type == fourCC ("labl") || type == fourCC ("note")) ? 4 : type == fourCC ("ltxt") ? 20 : 0;
        if (size < fixedPart || (fixedPart > 0 && ! work.addMetadata (size - fixedPart)))
            return false;
        pos = entry + static_cast<int64> (size) + (size & 1);
    }
    return true;
}

bool listFits (ChunkReader& in, int64 payload, uint32 length, int64 chunkEnd, ReaderWork& work)
{
    uint32 listType = 0;
    if (length < 4 || ! in.readRaw32 (payload, listType))
        return true;
    if (listType == fourCC ("INFO") || listType == fourCC ("info"))
        return infoListFits (in, payload, chunkEnd, work);
    if (listType == fourCC ("adtl"))
        return adtlListFits (in, payload, length, work);
    return true;  // other lists are stepped over whole
}

// What the WAV reader does with one chunk it knows besides the format and the sound data.
bool riffMetadataFits (ChunkReader& in, uint32 type, int64 payload, uint32 length, ReaderWork& work)
{
    const auto chunkEnd = payload + static_cast<int64> (length) + (length & 1);

    if (type == fourCC ("axml") || type == fourCC ("iXML"))
        return xmlPayloadIsShallow (in, payload, length, work);
    if (type == fourCC ("LIST"))
        return listFits (in, payload, length, chunkEnd, work);
    if (type == fourCC ("cue "))
        return work.addMetadata (length) && recordTableFits (in, payload, length, 0, 4, 24, work);
    if (type == fourCC ("smpl"))
        return work.addMetadata (length) && recordTableFits (in, payload, length, 28, 36, 24, work);
    if (type == fourCC ("bext") || type == fourCC ("inst") || type == fourCC ("INST") || type == fourCC ("Trkn"))
        return work.addMetadata (length);
    return true;
}

// Walks the chunks as the framework's WAV reader does (including RF64's 64-bit sizes).
bool riffChunksFit (ChunkReader& in)
{
    uint32 magic = 0, riffSize = 0, wave = 0;
    if (! in.readRaw32 (0, magic) || ! in.readRaw32 (4, riffSize) || ! in.readRaw32 (8, wave) || wave != fourCC ("WAVE"))
        return true;  // the reader refuses it on its own

    const bool isRF64 = magic == fourCC ("RF64");
    uint64 end = isRF64 ? 0 : static_cast<uint64> (riffSize) + 8;
    int64 dataLength64 = 0;
    int64 pos = 12;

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
    ReaderWork work;

    while (static_cast<uint64> (pos) < end && pos + 8 <= in.size())
    {
        uint32 type = 0, length = 0;
        if (! in.readRaw32 (pos, type) || ! in.readRaw32 (pos + 4, length))
            return false;
        const auto payload = pos + 8;

        if (type == fourCC ("data"))
        {
            const uint64 size = (isRF64 && dataLength64 > 0) ? static_cast<uint64> (dataLength64) : length;
            if (! in.fits (payload, size))
                return true;  // sound data cut short: the reader reads silence past the end and stops there
            pos = payload + static_cast<int64> (size + (size & 1));
            continue;
        }

        if (! in.fits (payload, length))
            return false;

        const bool known = std::find (std::begin (knownChunks), std::end (knownChunks), type) != std::end (knownChunks);
        if (! known && length == 0)
            return true;  // the reader stops walking here

        if (! riffMetadataFits (in, type, payload, length, work))
            return false;

        pos = payload + static_cast<int64> (length) + (length & 1);
    }
    return true;
}

// The framework's reading of a "cate" chunk walks its tags in steps of 50 or 118 bytes and
// reads three bytes at each step without checking the end: refuse the chunks where that would
// pass the end. It also copies each tag together with everything after it in the chunk, which
// is counted as text the reader keeps.
bool categoryTagsStayInside (ChunkReader& in, int64 payload, uint32 length, ReaderWork& work)
{
    const auto blockStart = payload + 4;
    const auto available = std::max<int64> (0, in.size() - blockStart);
    const auto size = std::min<int64> (length >= 4 ? static_cast<int64> (length) - 4 : available, available);
    if (! work.addMetadata (size))
        return false;

    std::vector<char> data (static_cast<size_t> (size));
    if (size > 0 && ! in.read (blockStart, data.data(), static_cast<int> (size)))
        return false;

    const auto isValidTag = [&] (int64 at) {
        const auto c0 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at)]));
        const auto c1 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at + 1)]));
        const auto c2 = static_cast<juce::juce_wchar> (static_cast<unsigned char> (data[static_cast<size_t> (at + 2)]));
        return juce::CharacterFunctions::isLetterOrDigit (c0) && juce::CharacterFunctions::isUpperCase (c0)
            && juce::CharacterFunctions::isLetterOrDigit (c1) && juce::CharacterFunctions::isLowerCase (c1)
            && juce::CharacterFunctions::isLetterOrDigit (c2) && juce::CharacterFunctions::isLowerCase (c2);
    };

    for (int64 at = 0; at < size;)
    {
        if (at + 3 > size)
            return false;

        bool isGenre = false;
        if (isValidTag (at))
        {
            if (! work.addMetadata (size - at))
                return false;
            const auto* text = data.data() + at;
            const auto textLength = static_cast<size_t> (size - at);
            const auto tagLength = static_cast<int> (std::find (text, text + textLength, '\0') - text);
            const auto tag = juce::String::fromUTF8 (text, tagLength);
            for (const char* genre : { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic", "Cinematic/New Age", "Orchestral",
                                       "Country/Folk", "Experimental", "Other Genre" })
                isGenre = isGenre || tag == genre;
        }
        at += isGenre ? 118 : 50;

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

// "MARK" and "COMT" chunks: a 16-bit count, then that many records, each a fixed part, a text
// of the length the fixed part gives and a pad byte that keeps records on even sizes. The
// reader walks the count whatever the chunk's size, so every record must lie within the chunk.
struct TextRecordLayout
{
    int fixedSize;          // bytes before the text
    int lengthOffset;       // where in the fixed part the text's length is
    bool lengthIsByte;      // a byte (MARK) or a big-endian 16-bit word (COMT)
    bool padWhenEvenText;   // MARK pads a text of even length, COMT one of odd length

    // A record with an empty text.
    int smallestSize() const noexcept { return fixedSize + (padWhenEvenText ? 1 : 0); }
};

constexpr TextRecordLayout markerLayout { 7, 6, true, true };
constexpr TextRecordLayout commentLayout { 8, 6, false, false };

bool textRecordsFit (ChunkReader& in, int64 payload, uint32 length, const TextRecordLayout& layout, ReaderWork& work)
{
    unsigned int count = 0;
    if (! in.readBigEndian16 (payload, count) || count == 0)
        return true;  // past the file's end the reader reads a count of 0

    const auto end = payload + static_cast<int64> (length);
    if (2 + static_cast<int64> (count) * layout.smallestSize() > static_cast<int64> (length) || ! work.addRecords (count))
        return false;

    auto pos = payload + 2;
    for (unsigned int i = 0; i < count; ++i)
    {
        unsigned int textLength = 0;
        const bool read = layout.lengthIsByte ? in.readByte (pos + layout.lengthOffset, textLength)
                                              : in.readBigEndian16 (pos + layout.lengthOffset, textLength);
        const bool padded = ((textLength & 1) == 0) == layout.padWhenEvenText;
        pos += layout.fixedSize + static_cast<int64> (textLength) + (padded ? 1 : 0);
        if (! read || pos > end || ! work.addMetadata (textLength))
            return false;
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
    bool hasVersion = false, hasData = false, hasFormat = false;
    ReaderWork work;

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
            else if (type == fourCC ("MARK") || type == fourCC ("COMT"))
            {
                if (! textRecordsFit (in, payload, length, type == fourCC ("MARK") ? markerLayout : commentLayout, work))
                    return false;
            }
            else if (type == fourCC ("INST"))
            {
                if (! work.addMetadata (length))
                    return false;
            }
            else if (type == fourCC ("cate"))
            {
                if (! categoryTagsStayInside (in, payload, length, work))
                    return false;
            }
            else if (type != fourCC ("basc"))
            {
                if (hasVersion && hasData && hasFormat)
                    return true;  // the reader stops walking here
            }
        }

        pos = chunkEnd + (chunkEnd & 1);
    }
    return true;
}

// A FLAC stream must give its length in its stream information: without it a reader has to
// decode the whole sound to count it, which grows with the sound rather than the file (a small
// file of long constant frames takes minutes). The last stream-information block is the one
// the reader keeps. The decoder also searches byte by byte for the stream marker, so it must
// open the file (after at most one ID3v2 tag).
bool flacGivesItsLength (ChunkReader& in)
{
    int64 pos = 0;
    unsigned char head[10] {};
    if (in.read (0, head, 10) && std::memcmp (head, "ID3", 3) == 0)
    {
        int64 tagSize = 0;
        for (int i = 6; i < 10; ++i)
            tagSize = (tagSize << 7) | (head[i] & 0x7f);
        pos = 10 + tagSize;
    }

    unsigned char marker[4] {};
    if (! in.read (pos, marker, 4) || std::memcmp (marker, "fLaC", 4) != 0)
        return false;
    pos += 4;

    ReaderWork work;
    uint32 rate = 0;
    uint64 length = 0;
    for (bool last = false; ! last;)
    {
        unsigned char block[4] {};
        if (! work.addRecords (1) || ! in.read (pos, block, 4))
            return false;
        last = (block[0] & 0x80) != 0;
        const auto type = block[0] & 0x7f;
        const auto size = (static_cast<int64> (block[1]) << 16) | (static_cast<int64> (block[2]) << 8) | block[3];
        if (type == 127 || ! in.fits (pos + 4, static_cast<uint64> (size)))
            return false;

        if (type == 0)
        {
            // Sample rate (20 bits), channels (3), bits (5), then the length (36), after 10 bytes.
            unsigned char info[18] {};
            if (size < 34 || ! in.read (pos + 4, info, 18))
                return false;
            rate = (static_cast<uint32> (info[10]) << 12) | (static_cast<uint32> (info[11]) << 4) | (static_cast<uint32> (info[12]) >> 4);
            length = (static_cast<uint64> (info[13] & 0x0f) << 32) | juce::ByteOrder::bigEndianInt (info + 14);
        }
        pos += 4 + size;
    }
    return rate == 0 || length != 0;  // without a rate the reader gives nothing to read
}

bool isFlac (const juce::AudioFormat& format) { return dynamic_cast<const juce::FlacAudioFormat*> (&format) != nullptr; }

bool isReadAsFlac (const juce::File& file, juce::AudioFormatManager& formats)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); isFlac (*format) && format->canHandleFile (file))
            return true;
    return false;
}

// FLAC streams are read by a reader that checks each frame against the stream information
// (the framework's trusts them); every other format by its own reader.
std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    if (isFlac (format))
        return createFlacReader (stream.release());
    // The format deletes the stream itself when it cannot read it.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
}

// The frame layouts the WAV and AIFF readers can copy; anything else would make them divide
// by zero or loop without progress.
bool readerLayoutIsUsable (const juce::AudioFormatReader& reader, Container container)
{
    const auto rate = static_cast<float> (reader.sampleRate);
    if (! (std::isfinite (rate) && rate > 0.0f) || reader.numChannels < 1 || reader.numChannels > maxChannels || reader.lengthInSamples < 0)
        return false;

    if (container == Container::none)
        return true;

    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
// Reads give nothing once the flag is raised.
class CancellableFileStream final : public juce::InputStream
{
public:
    CancellableFileStream (const juce::File& file, const std::atomic<bool>* cancelFlag) : source (file), cancel (cancelFlag) {}

    bool openedOk() const noexcept { return source.openedOk(); }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return isCancelled() || source.isExhausted(); }
    int read (void* destination, int numBytes) override { return isCancelled() ? 0 : source.read (destination, numBytes); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

private:
    bool isCancelled() const noexcept { return cancel != nullptr && cancel->load (std::memory_order_relaxed); }

    juce::FileInputStream source;
    const std::atomic<bool>* cancel;
};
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

std::unique_ptr<juce::InputStream> openStream (const juce::File& file, const std::atomic<bool>* cancel)
{
    auto source = std::make_unique<CancellableFileStream> (file, cancel);
    if (! source->openedOk())
        return nullptr;
    return std::make_unique<juce::BufferedInputStream> (source.release(), streamBufferSize, true);
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::AudioFormatManager& formats, const std::atomic<bool>* cancel)
{
    Container container = Container::none;
    {
        auto stream = openStream (file, cancel);
        if (stream == nullptr)
            return nullptr;
        ChunkReader in (*stream);
        container = containerOf (in);
        if (! containerChunksFit (*stream) || (isReadAsFlac (file, formats) && ! flacGivesItsLength (in)))
            return nullptr;
    }

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = openStream (file, cancel);
        if (stream == nullptr)
            continue;

        auto reader = readerFor (*format, std::move (stream));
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
    {
        failed = true;
        channels.clear();
    }

    const auto* left = channels.getReadPointer (0);
    const auto* right = channels.getReadPointer (1);
    for (int i = 0; i < analysis::windowSize; ++i)
    {
        const auto l = std::isfinite (left[i]) ? left[i] : 0.0f;
        const auto r = std::isfinite (right[i]) ? right[i] : 0.0f;
        const auto sum = l + r;
        destination[i] = std::isfinite (sum) ? sum : 0.0f;
    }
}

analysis::Result analyseFile (const juce::File& file, juce::AudioFormatManager& formats, const std::atomic<bool>* cancel)
{
    analysis::Result unreadable;
    unreadable.status = analysis::Status::fileError;

    auto reader = openReader (file, formats, cancel);
    if (reader == nullptr)
        return unreadable;

    ReaderWindowSource windows (*reader);
    auto result = analysis::analyse (windows, reader->lengthInSamples, reader->sampleRate, cancel);
    if (windows.readFailed() && result.status != analysis::Status::cancelled)
        return unreadable;
    return result;
}
}  // namespace pallastra::audiofile
