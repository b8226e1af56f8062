#include "JpegDecode.h"

#include "DroppedImage.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace pallastra::droppedimage
{
namespace
{
// Decode work (see maxDecodeWork): every block of a scan's components is decoded, the
// entropy-coded bytes are read symbol by symbol, and every pixel given out is converted. A
// progressive scan costs more a block and far more a byte (its refinements), and arithmetic
// coding twice as much a byte.
struct WorkRates
{
    juce::int64 perBlock, perFourBytes;
};
constexpr WorkRates sequentialRates { 4, 5 }, progressiveRates { 9, 16 };
const WorkRates& ratesOf (const jpeg_decompress_struct& info) { return info.progressive_mode ? progressiveRates : sequentialRates; }
juce::int64 byteWork (const jpeg_decompress_struct& info, juce::int64 bytes) { return bytes * ratesOf (info).perFourBytes * (info.arith_code ? 2 : 1) / 4; }
juce::int64 outputWork (juce::int64 pixels) { return pixels; }
// What a progressive file's scans usually add up to, in passes over all of its blocks.
constexpr juce::int64 typicalProgressivePasses = 5;

// The library's own bound on what it allocates (a progressive file keeps every coefficient).
constexpr long maxLibraryMemory = 96L << 20;

// A progressive file can hold thousands of tiny scans, each costing a pass over the whole
// picture; like the library's own safe interface, more than this many is an error.
constexpr int maxScans = 500;

constexpr size_t sourceBufferSize = 1 << 16;

// The library's errors end in a jump back to the step that called it. The steps below keep
// nothing with a destructor in their frames, so the jump skips no clean-up.
struct Decoder
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    jpeg_source_mgr source {};
    std::jmp_buf escape {};

    juce::InputStream* stream = nullptr;
    std::array<JOCTET, sourceBufferSize> buffer {};
    juce::int64 work = 0;
    int chargedScan = 0;
};

Decoder& decoderOf (j_common_ptr common) { return *static_cast<Decoder*> (common->client_data); }
Decoder& decoderOf (j_decompress_ptr info) { return *static_cast<Decoder*> (info->client_data); }

[[noreturn]] void jumpOut (j_common_ptr common) { std::longjmp (decoderOf (common).escape, 1); }
void ignoreMessage (j_common_ptr, int) {}
void ignoreOutput (j_common_ptr) {}

void charge (Decoder& d, juce::int64 work)
{
    d.work += work;
    if (d.work > maxDecodeWork)
        jumpOut (reinterpret_cast<j_common_ptr> (&d.info));
}

// Each scan is charged once, when the library starts on it, for the blocks of its components.
void chargeScans (Decoder& d)
{
    if (d.info.input_scan_number == d.chargedScan || d.info.comps_in_scan <= 0)
        return;
    d.chargedScan = d.info.input_scan_number;
    if (d.chargedScan > maxScans)
        jumpOut (reinterpret_cast<j_common_ptr> (&d.info));

    juce::int64 blocks = 0;
    for (int i = 0; i < d.info.comps_in_scan; ++i)
        blocks += static_cast<juce::int64> (d.info.cur_comp_info[i]->width_in_blocks) * d.info.cur_comp_info[i]->height_in_blocks;
    charge (d, blocks * ratesOf (d.info).perBlock);
}

void monitorProgress (j_common_ptr common) { chargeScans (decoderOf (common)); }

// The stream read in pieces; past its end the library is handed an end-of-image marker and
// warned of the damage, as its own file source does.
void initSource (j_decompress_ptr) {}
void termSource (j_decompress_ptr) {}

boolean fillInputBuffer (j_decompress_ptr info)
{
    auto& d = decoderOf (info);
    auto n = d.stream->read (d.buffer.data(), static_cast<int> (d.buffer.size()));
    if (n <= 0)
    {
        WARNMS (info, JWRN_JPEG_EOF);
        d.buffer[0] = 0xff;
        d.buffer[1] = JPEG_EOI;
        n = 2;
    }
    d.source.next_input_byte = d.buffer.data();
    d.source.bytes_in_buffer = static_cast<size_t> (n);
    charge (d, byteWork (*info, n));
    return TRUE;
}

void skipInputData (j_decompress_ptr info, long count)
{
    auto& d = decoderOf (info);
    while (count > static_cast<long> (d.source.bytes_in_buffer))
    {
        count -= static_cast<long> (d.source.bytes_in_buffer);
        fillInputBuffer (info);
    }
    if (count > 0)
    {
        d.source.next_input_byte += count;
        d.source.bytes_in_buffer -= static_cast<size_t> (count);
    }
}

// The total blocks of all components at full size.
juce::int64 blocksOf (const jpeg_decompress_struct& info)
{
    juce::int64 blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += static_cast<juce::int64> (info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
    return blocks;
}

// The finest scale (of 1, 1/2, 1/4 and 1/8) at which the whole decode fits the bound, judged
// from the blocks, the bytes of the file and the pixels given out; 1/8 when none does, the
// counting then deciding.
unsigned int scaleFor (Decoder& d, juce::int64 fileBytes)
{
    const auto passes = d.info.progressive_mode ? typicalProgressivePasses : 1;
    const auto fixedWork = blocksOf (d.info) * passes * ratesOf (d.info).perBlock + byteWork (d.info, fileBytes);

    for (unsigned int denominator : { 1u, 2u, 4u })
    {
        d.info.scale_num = 1;
        d.info.scale_denom = denominator;
        jpeg_calc_output_dimensions (&d.info);
        if (fixedWork + outputWork (static_cast<juce::int64> (d.info.output_width) * d.info.output_height) <= maxDecodeWork)
            return denominator;
    }
    return 8;
}

bool readHeader (Decoder& d, juce::int64 fileBytes)
{
    if (setjmp (d.escape) != 0)
        return false;
    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    chargeScans (d);
    // Every coefficient of a progressive file is kept, and it takes at least two scans.
    if (d.info.progressive_mode && blocksOf (d.info) * 2 * progressiveRates.perBlock > maxDecodeWork)
        return false;

    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = 1;
    d.info.scale_denom = scaleFor (d, fileBytes);
    jpeg_calc_output_dimensions (&d.info);
    charge (d, outputWork (static_cast<juce::int64> (d.info.output_width) * d.info.output_height));
    return d.info.output_components == 3;
}

bool readRows (Decoder& d, juce::uint8* firstRow, int lineStride, int pixelStride, bool withAlpha)
{
    if (setjmp (d.escape) != 0)
        return false;
    if (! jpeg_start_decompress (&d.info))
        return false;
    const auto width = static_cast<int> (d.info.output_width);
    JSAMPARRAY row = (*d.info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&d.info), JPOOL_IMAGE, d.info.output_width * 3, 1);
    while (d.info.output_scanline < d.info.output_height)
    {
        auto* dest = firstRow + static_cast<ptrdiff_t> (d.info.output_scanline) * lineStride;
        if (jpeg_read_scanlines (&d.info, row, 1) != 1)
            return false;
        const auto* src = row[0];
        for (int x = 0; x < width; ++x, src += 3, dest += pixelStride)
        {
            if (withAlpha)
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
        }
    }
    // The picture is complete; what follows its last scan is not read.
    return true;
}
}  // namespace

juce::Image decodeJpeg (juce::InputStream& in)
{
    const auto bytesLeft = in.getTotalLength() - in.getPosition();
    if (bytesLeft <= 0)
        return {};

    auto d = std::make_unique<Decoder>();
    d->stream = &in;
    d->info.err = jpeg_std_error (&d->errors);
    d->errors.error_exit = jumpOut;
    d->errors.emit_message = ignoreMessage;
    d->errors.output_message = ignoreOutput;
    d->info.client_data = d.get();
    jpeg_create_decompress (&d->info);
    d->info.mem->max_memory_to_use = maxLibraryMemory;
    d->progress.progress_monitor = monitorProgress;
    d->info.progress = &d->progress;
    d->source.init_source = initSource;
    d->source.fill_input_buffer = fillInputBuffer;
    d->source.skip_input_data = skipInputData;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = termSource;
    d->info.src = &d->source;

    juce::Image picture;
    // The size the library will allocate for, checked again in case its marker walk found
    // another frame header than the one the caller read.
    if (readHeader (*d, bytesLeft) && d->info.image_width <= static_cast<JDIMENSION> (maxSide) && d->info.image_height <= static_cast<JDIMENSION> (maxSide)
        && static_cast<juce::int64> (d->info.image_width) * d->info.image_height <= maxPixels)
    {
        picture = juce::Image (juce::Image::RGB, static_cast<int> (d->info.output_width), static_cast<int> (d->info.output_height), false);
        bool complete = false;
        {
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
            complete = readRows (*d, pixels.data, pixels.lineStride, pixels.pixelStride, picture.hasAlphaChannel());
        }
        if (! complete)
            picture = {};
    }
    jpeg_destroy_decompress (&d->info);
    return picture;
}
}  // namespace pallastra::droppedimage
