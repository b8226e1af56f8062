#include "JpegDecode.h"

#include "DroppedImage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pallastra::droppedimage
{
namespace
{
// The library's errors end in a jump back to the step that called it. The steps below keep
// nothing with a destructor in their frames, so the jump skips no clean-up.
struct Decoder
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    std::jmp_buf escape {};
};

// A progressive file can hold thousands of tiny scans, each costing a pass over the whole
// picture; like the library's own safe interface, more than this many is an error.
constexpr int maxScans = 500;

[[noreturn]] void jumpOut (j_common_ptr common) { std::longjmp (static_cast<Decoder*> (common->client_data)->escape, 1); }
void ignoreMessage (j_common_ptr, int) {}
void ignoreOutput (j_common_ptr) {}

void limitScans (j_common_ptr common)
{
    if (reinterpret_cast<j_decompress_ptr> (common)->input_scan_number > maxScans)
        jumpOut (common);
}

bool readHeader (Decoder& d, const unsigned char* data, unsigned long size)
{
    if (setjmp (d.escape) != 0)
        return false;
    jpeg_mem_src (&d.info, data, size);
    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    d.info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&d.info);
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
    jpeg_finish_decompress (&d.info);
    return true;
}
}  // namespace

juce::Image decodeJpeg (juce::InputStream& in)
{
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    if (bytes.getSize() == 0)
        return {};

    Decoder d;
    d.info.err = jpeg_std_error (&d.errors);
    d.errors.error_exit = jumpOut;
    d.errors.emit_message = ignoreMessage;
    d.errors.output_message = ignoreOutput;
    d.info.client_data = &d;
    jpeg_create_decompress (&d.info);
    d.progress.progress_monitor = limitScans;
    d.info.progress = &d.progress;

    juce::Image picture;
    // The size the library will allocate for, checked again in case its marker walk found
    // another frame header than the one the caller read.
    if (readHeader (d, static_cast<const unsigned char*> (bytes.getData()), static_cast<unsigned long> (bytes.getSize()))
        && d.info.output_width <= static_cast<JDIMENSION> (maxSide) && d.info.output_height <= static_cast<JDIMENSION> (maxSide)
        && isDecodable ({ Format::jpeg, static_cast<int> (d.info.output_width), static_cast<int> (d.info.output_height) }))
    {
        picture = juce::Image (juce::Image::RGB, static_cast<int> (d.info.output_width), static_cast<int> (d.info.output_height), false);
        bool complete = false;
        {
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
            complete = readRows (d, pixels.data, pixels.lineStride, pixels.pixelStride, picture.hasAlphaChannel());
        }
        if (! complete)
            picture = {};
    }
    jpeg_destroy_decompress (&d.info);
    return picture;
}
}  // namespace pallastra::droppedimage
