/*
 * Tests what happens when files are dropped on the editor canvas: which names it accepts, how a
 * picture becomes the partial grid, how an audio file fills both grids, and which damaged or
 * oversized files give no picture. The tests write files into a scratch folder, then either drop
 * them on the canvas or hand their bytes straight to the header reader and the loader. A picture
 * has changed the grid by the time the drop returns, while an audio result arrives later, so those
 * tests pump messages until the grids match. Several tests drop more than once and refill the
 * grids in between, so that a result cannot be left over from the drop before.
 */
#include "helpers/AudioFixtures.h"
#include "helpers/CanvasFixture.h"
#include "helpers/ImageFixtures.h"
#include "helpers/MessagePump.h"
#include "helpers/RecordingAlerts.h"

#include "editor/DroppedImage.h"
#include "presets/AudioFileInput.h"

namespace
{
namespace images = pallastra::test::images;
namespace dropped = pallastra::droppedimage;

// Shared ground for the drop tests: helpers that write input files, and comparisons against the
// processor's two grids. The helpers that return a file use EXPECT, since the ASSERT macros can
// only be used in functions returning void; a failed write is reported and the test still runs on.
class CanvasDrop : public pallastra::test::CanvasFixture
{
protected:
    // The format decides the bytes and the name is used as given, so a test can choose an
    // upper-case extension freely.
    juce::File pictureFile (const char* name, const juce::Image& picture, juce::ImageFileFormat& format)
    {
        const auto file = scratch.file (name);
        EXPECT_TRUE (images::write (file, picture, format));
        return file;
    }

    // Writes the bytes unchanged, which allows content that no encoder would produce and names
    // that disagree with the content.
    juce::File bytesFile (const char* name, const images::Bytes& bytes)
    {
        const auto file = scratch.file (name);
        EXPECT_TRUE (images::write (file, bytes));
        return file;
    }

    // One second of a 220 Hz sine: 48000 samples at 48000 Hz, as a 16-bit WAV file.
    juce::File toneFile (const char* name)
    {
        const auto file = scratch.file (name);
        juce::WavAudioFormat wav;
        EXPECT_TRUE (pallastra::test::writeAudioFile (file, wav, { pallastra::test::sine (48000, 220.0, 48000.0) }, 48000.0, 16));
        return file;
    }

    // Keeps the order of the arguments, which matters because a drop takes the first file in the
    // list that it can use.
    static juce::StringArray names (std::initializer_list<juce::File> files)
    {
        juce::StringArray list;
        for (const auto& f : files)
            list.add (f.getFullPathName());
        return list;
    }

    // What the analysis of the file gives, for comparing with what arrives in the grid.
    pallastra::analysis::Result analysisOf (const juce::File& file)
    {
        // Runs the analysis directly, with the processor's own format manager. The tests compare
        // the result for exact equality, so the same file has to give the same values on both
        // routes.
        return pallastra::audiofile::analyseFile (file, processor->formatManager);
    }

    // Exact comparison of both grids at once. As a condition for pumping messages it stays false
    // while one grid has its new values and the other has not.
    bool gridsAre (const pallastra::Grid& partials, const pallastra::Grid& noiseCells)
    {
        return copyOf (spectrum()) == partials && copyOf (noise()) == noiseCells;
    }

    pallastra::test::ScratchFolder scratch;
    // Collects reported errors in a list; the tests check that the list stays empty.
    pallastra::test::RecordingAlerts alerts;
};

TEST_F (CanvasDrop, AcceptsListsWithAnAudioOrImageNameInAnyCase)
{
    // The paths are made up, so the answer has to come from the names and not from the files.
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // One usable name in a list is enough. A .gif name is refused although GIF content is decoded
    // under another name, and "/a/png" is refused because it has no extension.
    const Case cases[] = {
        { { "/a/b.png" }, true },       { { "/a/b.JPG" }, true },  { { "/a/b.jpeg" }, true }, { { "/a/b.Wav" }, true },
        { { "/a/b.aif" }, true },       { { "/a/b.AIFF" }, true }, { { "/a/b.flac" }, true }, { { "/a/b.txt", "/a/c.jpg" }, true },
        { { "/a/b.txt", "/a/c.gif" }, false }, { { "/a/png" }, false }, { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (canvas().isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (" ");
}

TEST_F (CanvasDrop, APictureSetsThePartialGridPixelByPixel)
{
    // Two different levels, so that a mix-up of the two grids shows both after the drop and after
    // the undo.
    fillGrids (0.3f, 0.6f);
    const auto picture = images::gridSizedPicture();
    juce::PNGImageFormat png;
    canvas().filesDropped (names ({ pictureFile ("grid.png", picture, png) }), 10, 10);

    for (int i = 0; i < pallastra::numFrames; ++i)
        for (int j = 0; j < pallastra::numPartials; ++j)
        {
            // Picture rows count downwards and partials upwards, hence 31 - j: cell (0, 31) is the
            // top-left pixel (0, 0), and cell (127, 0) is the bottom-right pixel (127, 31).
            const auto pixel = picture.getPixelAt (i, 31 - j);
            // The strongest channel gives the level, not a mean: pure blue (0, 0, 255) gives 255 /
            // 255 = 1.0, where an average would give a third of that. The picture has the grid's
            // size, so no rescaling blurs the values and exact equality can be asked.
            const auto expected = static_cast<float> (std::max ({ pixel.getRed(), pixel.getGreen(), pixel.getBlue() })) / 255.0f;
            ASSERT_EQ (at (spectrum(), i, j), expected) << i << "," << j;
        }
    EXPECT_EQ (at (spectrum(), 0, 31), 1.0f) << "top-left: pure blue";
    EXPECT_EQ (at (spectrum(), 127, 0), 128.0f / 255.0f) << "bottom-right: mid grey";

    // The noise grid stays; the voices play the picture at once.
    pallastra::Grid noiseBefore;
    noiseBefore.fill (0.6f);
    EXPECT_EQ (copyOf (noise()), noiseBefore);
    // The synth hands out voices by their base class, so the cast is checked before the voice's
    // own copy of the grid is read.
    auto* voice = dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (0));
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->currentSpectrumCopy(), copyOf (spectrum()));

    // One undo brings both grids back as they were.
    processor->popSpectrogramUndoState();
    // This holds only if the drop took its snapshot before it wrote the picture into the grid.
    pallastra::Grid partialsBefore;
    partialsBefore.fill (0.3f);
    EXPECT_TRUE (gridsAre (partialsBefore, noiseBefore));
}

TEST_F (CanvasDrop, PicturesAreRecognisedByTheirContent)
{
    // A GIF saved under a .png name, built byte by byte: one white pixel, everywhere after
    // the rescale.
    const auto gif = bytesFile ("really-a-gif.png", images::gif (1, 1, 1, 1));
    // dropImageFile handles a single file and answers whether it was used.
    EXPECT_TRUE (canvas().dropImageFile (gif));
    EXPECT_EQ (at (spectrum(), 64, 16), 1.0f);

    // An upper-case extension, a JPEG (lossy, so only roughly the picture).
    fillGrids (0.0f, 0.0f);
    // The grids were cleared first, as the white GIF would otherwise still fill the cell read
    // below.
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (1.0f);
    juce::Image grey (juce::Image::RGB, 256, 64, true);
    grey.clear (grey.getBounds(), juce::Colour (0xff808080));
    canvas().filesDropped (names ({ pictureFile ("GREY.JPG", grey, jpeg) }), 0, 0);
    // Grey 0x80 is 128 / 255, about 0.502; the tolerance of 0.02 allows about five of 255 levels
    // for JPEG loss.
    EXPECT_NEAR (at (spectrum(), 64, 16), 128.0f / 255.0f, 0.02f);
}

TEST_F (CanvasDrop, TheWalkTakesTheFirstUsableFile)
{
    juce::PNGImageFormat png;
    const auto picture = pictureFile ("grid.png", images::gridSizedPicture(), png);
    const auto text = scratch.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a picture"));
    // Has an accepted name but four bytes that fit no picture format, so it is turned down on
    // decoding and not by its name.
    const auto broken = bytesFile ("broken.png", { 'n', 'o', 'p', 'e' });

    // A text file and a picture: the picture.
    canvas().filesDropped (names ({ text, picture }), 0, 0);
    // Cell (0, 31) serves as a marker: it reaches 1.0 from the blue top-left pixel of the
    // grid-sized picture, so it tells that this picture was the one taken.
    EXPECT_EQ (at (spectrum(), 0, 31), 1.0f);

    // An undecodable picture before another: the second one.
    fillGrids (0.0f, 0.0f);
    canvas().filesDropped (names ({ broken, picture }), 0, 0);
    EXPECT_EQ (at (spectrum(), 0, 31), 1.0f);

    // Nothing usable: nothing changes, nothing is reported.
    fillGrids (0.0f, 0.0f);
    // The two drops above may have left snapshots, so the depth is compared with its value here
    // and not with zero.
    const auto undoDepth = processor->spectrogramBuffer.undoStack.size();
    canvas().filesDropped (names ({ broken, text }), 0, 0);
    EXPECT_EQ (copyOf (spectrum()), pallastra::Grid {});
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), undoDepth);
    EXPECT_TRUE (alerts.messages.empty());
}

TEST_F (CanvasDrop, APictureThatLiesAboutItsSizeIsNeverDecoded)
{
    // 1.6 KB that claim 100000 x 100000 pixels (40 GB for the decoder).
    const auto bomb = images::pngClaiming (100000, 100000, 2 * 1024 * 1024);
    EXPECT_LT (bomb.size(), 4096u);
    const auto bombFile = bytesFile ("bomb.png", bomb);
    // Refused before a snapshot is taken: the undo history must still be empty afterwards, or the
    // next undo would appear to do nothing.
    EXPECT_FALSE (canvas().dropImageFile (bombFile));
    EXPECT_TRUE (processor->spectrogramBuffer.undoStack.empty());

    // The walk goes on to the next file.
    juce::PNGImageFormat png;
    canvas().filesDropped (names ({ bombFile, pictureFile ("grid.png", images::gridSizedPicture(), png) }), 0, 0);
    EXPECT_EQ (at (spectrum(), 0, 31), 1.0f);

    // The same for a JPEG frame header and a GIF picture far larger than their screen.
    for (const auto& bytes : { images::jpegHeader (60000, 60000), images::gif (1, 1, 65535, 65535), images::gif (1, 1, 0, 5) })
    {
        // With false the stream reads the bytes in place without copying them, so they have to
        // outlive it. The same holds for the other memory streams in these tests.
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        EXPECT_FALSE (dropped::load (in).isValid());
    }
}

TEST_F (CanvasDrop, HeadersGiveTheSizeTheDecoderWouldAllocate)
{
    // Two separate answers are tested: whether a size can be read at all, and whether a picture of
    // that size may be decoded. A PNG of zero width has a header with a size but is not decodable;
    // one claiming 0x80000000 pixels across has no valid header.
    struct Case
    {
        const char* name;
        images::Bytes bytes;
        bool hasHeader;
        int width, height;
        bool decodable;
    };
    // PNG work for RGBA is 5 x width x height + height. At 2756 x 2756 that is 37,980,436 units
    // and is accepted, at 2757 x 2757 it is 38,008,002 and is refused, so the bound lies between
    // them. A JPEG is held to its pixel count instead: 100,000,000 passes and 100,010,000 does
    // not.
    const Case cases[] = {
        { "PNG at the side limit", images::pngClaiming (16384, 1), true, 16384, 1, true },
        { "PNG one past the side limit", images::pngClaiming (16385, 1), true, 16385, 1, false },
        // RGBA: the rows' bytes (4 a pixel and a filter byte a row) and the pixels, a unit each.
        { "PNG of the most work decoded", images::pngClaiming (2756, 2756), true, 2756, 2756, true },
        { "PNG of a little more work", images::pngClaiming (2757, 2757), true, 2757, 2757, false },
        { "PNG of 100 megapixels", images::pngClaiming (10000, 10000), true, 10000, 10000, false },
        { "grey PNG of 100 megapixels (120 KB took 690 MB)", images::pngFile ({ { "IHDR", images::pngImageHeader (10000, 10000, 8, 0) } }), true, 10000, 10000, false },
        { "RGB PNG of 96 megapixels (290 KB took 663 MB)", images::pngFile ({ { "IHDR", images::pngImageHeader (16000, 6000, 8, 2) } }), true, 16000, 6000, false },
        { "JPEG of exactly 100 megapixels", images::jpegHeader (10000, 10000), true, 10000, 10000, true },
        { "JPEG just over 100 megapixels", images::jpegHeader (10001, 10000), true, 10001, 10000, false },
        { "PNG of zero width", images::pngClaiming (0, 10), true, 0, 10, false },
        { "PNG over 31 bits", images::pngClaiming (0x80000000u, 1), false, 0, 0, false },
        { "JPEG baseline", images::jpegHeader (640, 480), true, 640, 480, true },
        { "JPEG progressive, huge", images::jpegHeader (20000, 20000, 0xc2), true, 20000, 20000, false },
        { "JPEG of zero height", images::jpegHeader (640, 0), true, 640, 0, false },
        { "GIF: the picture's size counts, not the screen's", images::gif (1, 1, 300, 200), true, 300, 200, true },
        { "GIF with extensions and a local palette", images::gif (10, 10, 120, 30, true), true, 120, 30, true },
        { "GIF of zero width", images::gif (4, 4, 0, 4), true, 0, 4, false },
        { "GIF with an empty screen", images::gif (0, 4, 4, 4), false, 0, 0, false },
        { "text", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }, false, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto header = dropped::readHeader (in);
        // ASSERT stops the test on a mismatch; where no header was expected, the loop then moves
        // on before the empty optional is read.
        ASSERT_EQ (header.has_value(), c.hasHeader) << c.name;
        if (! header)
            continue;
        EXPECT_EQ (header->width, c.width) << c.name;
        EXPECT_EQ (header->height, c.height) << c.name;
        EXPECT_EQ (dropped::isDecodable (*header), c.decodable) << c.name;
    }

    // Cut short, or scan data before any frame: no picture.
    auto cut = images::jpegHeader (640, 480);
    // Ends the data before a complete frame header, so there is no size to report.
    cut.resize (30);
    auto scanFirst = images::jpegHeader (640, 480);
    // Turns the frame's marker into 0xda, start of scan. The index depends on the byte layout that
    // jpegHeader produces and has to follow any change to it.
    scanFirst[25] = 0xda;
    auto shortGif = images::gif (10, 10, 120, 30, true);
    shortGif.resize (20);
    for (const auto* bytes : { &cut, &scanFirst, &shortGif })
    {
        juce::MemoryInputStream in (bytes->data(), bytes->size(), false);
        EXPECT_FALSE (dropped::readHeader (in).has_value());
    }
}

TEST_F (CanvasDrop, HeadersAgreeWithWhatTheDecoderMakes)
{
    // Unequal, odd sides show swapped width and height, or a size rounded up to whole JPEG blocks.
    juce::Image picture (juce::Image::RGB, 37, 21, true);
    picture.clear ({ 3, 3, 10, 10 }, juce::Colours::orange);
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    for (auto* format : std::initializer_list<juce::ImageFileFormat*> { &png, &jpeg })
    {
        juce::MemoryOutputStream out;
        ASSERT_TRUE (format->writeImageToStream (picture, out));
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        const auto header = dropped::readHeader (in);
        ASSERT_TRUE (header.has_value()) << format->getFormatName();
        EXPECT_EQ (header->width, 37);
        EXPECT_EQ (header->height, 21);
        // Back to the first byte, so that load sees the whole file whatever the header reader has
        // consumed.
        in.setPosition (0);
        EXPECT_EQ (dropped::load (in).getBounds(), picture.getBounds()) << format->getFormatName();
    }

    const auto gif = images::gif (10, 10, 120, 30, true);
    juce::MemoryInputStream in (gif.data(), gif.size(), false);
    // The expected size is that of the picture, 120 x 30, although the GIF's screen claims 10 x
    // 10.
    EXPECT_EQ (dropped::load (in).getBounds(), juce::Rectangle<int> (120, 30));
}

TEST_F (CanvasDrop, APngIsDecodedOnlyWhenTheWholeFileIsSound)
{
    // White rows of the given pixel counts, each with filter type 0: RGB, or indices into a
    // palette whose first colour is white.
    const auto whiteRows = [] (std::initializer_list<int> pixelsPerRow, bool paletteIndices = false) {
        // A row is one filter byte and then 3 bytes a pixel for RGB or 1 for palette indices, so
        // rows of 2 and 2 RGB pixels make 2 x (1 + 6) = 14 bytes.
        images::Bytes raw;
        for (const auto pixels : pixelsPerRow)
        {
            raw.push_back (0);
            raw.insert (raw.end(), static_cast<size_t> (pixels * (paletteIndices ? 1 : 3)), paletteIndices ? 0x00 : 0xff);
        }
        return raw;
    };
    const auto rgb2x2 = images::pngImageHeader (2, 2);
    const auto rows2x2 = whiteRows ({ 2, 2 });
    // The reference file: the damaged variants below differ from it in one respect, so a refusal
    // can be put down to that one change.
    const auto sound = images::pngFile ({ { "IHDR", rgb2x2 }, { "IDAT", images::zlibStored (rows2x2) }, { "IEND", {} } });

    auto badFilter = rows2x2;
    // The first row takes bytes 0 to 6, so index 7 is the second row's filter byte. PNG defines
    // types 0 to 4, which makes 5 the first unknown one.
    badFilter[7] = 5;  // the second row's filter type
    auto plusOne = rows2x2;
    plusOne.push_back (0);
    auto cutShort = sound;
    // The last 12 bytes are the whole IEND chunk: 4 of length, 4 of type, no data, 4 of checksum.
    // The pixel data before it is complete, yet the file must be refused.
    cutShort.resize (sound.size() - 12);
    auto wrongChecksum = sound;
    // IEND fills the last 12 bytes, so the byte 13 from the end closes the chunk before it.
    // Flipping one bit leaves the pixels themselves intact.
    wrongChecksum[sound.size() - 13] ^= 1;  // the last byte of the pixel data's checksum
    auto signature = sound;
    signature[0] = 'x';  // the framework's format check reads only "PNG"
    const auto pixelData = images::zlibStored (rows2x2);
    const auto half = static_cast<std::ptrdiff_t> (pixelData.size() / 2);

    // 3 x 3 interlaced: passes 1, 4, 5, 6 (two rows) and 7 have pixels, 2 and 3 none.
    const auto interlaced = images::pngImageHeader (3, 3, 8, 2, 1);
    // Each pass has its own rows with their own filter bytes: 6 rows and 9 pixels make 6 + 27 = 33
    // bytes, where a plain 3 x 3 picture has 30. Counting by height alone would get this wrong.
    const auto interlacedRows = whiteRows ({ 1, 1, 2, 1, 1, 3 });
    auto interlacedShort = interlacedRows;
    interlacedShort.pop_back();

    // Colour type 3 stores palette indices; with a single white entry, index 0 is the one valid
    // value.
    const auto palette = images::pngImageHeader (2, 2, 8, 3);
    const images::Bytes whitePalette { 0xff, 0xff, 0xff };

    struct Case
    {
        const char* name;
        images::Bytes bytes;
        int side;  // of the decoded square picture; 0: never decoded
    };
    // The case of a chunk name's first letter decides whether an unknown chunk matters: ABCD is
    // critical and stops the decoding, abCd is ancillary and is passed over. IDAT chunks may be
    // split but have to follow each other directly, so the same abCd chunk between two halves
    // makes the file invalid.
    const Case cases[] = {
        { "sound", sound, 2 },
        { "a row with an unknown filter type",
          images::pngFile ({ { "IHDR", rgb2x2 }, { "IDAT", images::zlibStored (badFilter) }, { "IEND", {} } }), 0 },
        { "a row short", images::pngFile ({ { "IHDR", rgb2x2 }, { "IDAT", images::zlibStored (whiteRows ({ 2 })) }, { "IEND", {} } }), 0 },
        { "a byte too many", images::pngFile ({ { "IHDR", rgb2x2 }, { "IDAT", images::zlibStored (plusOne) }, { "IEND", {} } }), 0 },
        { "cut short before its end", cutShort, 0 },
        { "a wrong checksum", wrongChecksum, 0 },
        { "a wrong first signature byte", signature, 0 },
        { "no pixel data", images::pngFile ({ { "IHDR", rgb2x2 }, { "IEND", {} } }), 0 },
        { "an unknown critical chunk", images::pngFile ({ { "IHDR", rgb2x2 }, { "ABCD", {} }, { "IDAT", pixelData }, { "IEND", {} } }), 0 },
        { "an unknown ancillary chunk", images::pngFile ({ { "IHDR", rgb2x2 }, { "abCd", { 1, 2 } }, { "IDAT", pixelData }, { "IEND", {} } }), 2 },
        { "pixel data in two chunks",
          images::pngFile ({ { "IHDR", rgb2x2 },
                             { "IDAT", images::Bytes (pixelData.begin(), pixelData.begin() + half) },
                             { "IDAT", images::Bytes (pixelData.begin() + half, pixelData.end()) },
                             { "IEND", {} } }),
          2 },
        { "pixel data in two runs",
          images::pngFile ({ { "IHDR", rgb2x2 },
                             { "IDAT", images::Bytes (pixelData.begin(), pixelData.begin() + half) },
                             { "abCd", {} },
                             { "IDAT", images::Bytes (pixelData.begin() + half, pixelData.end()) },
                             { "IEND", {} } }),
          0 },
        { "interlaced", images::pngFile ({ { "IHDR", interlaced }, { "IDAT", images::zlibStored (interlacedRows) }, { "IEND", {} } }), 3 },
        { "interlaced, a byte short",
          images::pngFile ({ { "IHDR", interlaced }, { "IDAT", images::zlibStored (interlacedShort) }, { "IEND", {} } }), 0 },
        { "a palette picture", images::pngFile ({ { "IHDR", palette }, { "PLTE", whitePalette }, { "IDAT", images::zlibStored (whiteRows ({ 2, 2 }, true)) }, { "IEND", {} } }), 2 },
        { "a palette picture without its palette",
          images::pngFile ({ { "IHDR", palette }, { "IDAT", images::zlibStored (whiteRows ({ 2, 2 }, true)) }, { "IEND", {} } }), 0 },
        { "an image header of bit depth 3", images::pngFile ({ { "IHDR", images::pngImageHeader (2, 2, 3, 0) }, { "IDAT", pixelData }, { "IEND", {} } }), 0 },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto picture = dropped::load (in);
        ASSERT_EQ (picture.isValid(), c.side > 0) << c.name;
        if (c.side > 0)
        {
            EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (c.side, c.side)) << c.name;
            // Pixel (1, 1) lies in the second row, so a decoder that delivered just the first row
            // would be noticed.
            EXPECT_EQ (picture.getPixelAt (1, 1).getARGB(), 0xffffffffu) << c.name;
        }
    }

    // Dropped, the broken row leaves the grid and the undo history alone.
    const auto before = copyOf (spectrum());
    // Takes the unknown filter type by its position in the table, so that entry has to stay
    // second.
    const auto broken = bytesFile ("broken-row.png", cases[1].bytes);
    EXPECT_FALSE (canvas().dropImageFile (broken));
    EXPECT_EQ (copyOf (spectrum()), before);
    EXPECT_TRUE (processor->spectrogramBuffer.undoStack.empty());
}

TEST_F (CanvasDrop, AGifIsDecodedOnlyWhenEveryCodeIsSound)
{
    // 4 x 2 pixels; code size 2: colours 0 to 3, clear 4, end 5, the first free entry 6.
    const auto gifWith = [] (const images::Bytes& pixelData) {
        // Screen and picture are both 4 x 2, so a sound stream has to deliver exactly 8 pixels.
        auto b = images::gifHead (4, 2, 4, 2);
        b.insert (b.end(), pixelData.begin(), pixelData.end());
        b.push_back (';');
        return b;
    };
    using Codes = std::vector<images::GifCode>;
    // A code is its value and its width in bits. Code size 2 starts with codes 3 bits wide, one
    // more than the colours need, to make room for clear and end.
    const images::GifCode clear { 4, 3 }, white { 0, 3 }, end { 5, 3 };
    auto cutShort = gifWith (images::gifPixelData (2, images::gifColourRun (8)));
    // Removes the trailer and the last bytes of the coded picture before it.
    cutShort.resize (cutShort.size() - 3);

    // 64 x 66 pixels of colour 0, one a code: each code adds a table entry and the codes grow
    // a bit wider each time the table doubles, until it is full and they stay 12 bits wide.
    auto fullTable = images::gifHead (64, 66, 64, 66);
    {
        Codes codes { clear, white };
        int codeSize = 3, nextEntry = 6, sizeLimit = 8;
        // The first colour after a clear adds no entry, so counting starts at the second pixel.
        // Pixel 2 brings nextEntry to 8, and from pixel 3 on the codes have 4 bits. Pixel 4090
        // fills the table at 4096; the remaining 133 of the 4224 pixels are coded with a full
        // table.
        for (int pixel = 1; pixel < 64 * 66; ++pixel)
        {
            codes.push_back ({ 0, codeSize });
            // The width of the code just pushed is settled before this step; growing it earlier
            // would shift all later codes by a bit. Once sizeLimit is 4096 the width stays at 12.
            if (nextEntry < 4096 && ++nextEntry >= sizeLimit && sizeLimit < 4096)
            {
                sizeLimit <<= 1;
                ++codeSize;
            }
        }
        codes.push_back ({ 5, codeSize });
        const auto data = images::gifPixelData (2, codes);
        fullTable.insert (fullTable.end(), data.begin(), data.end());
        fullTable.push_back (';');
    }

    struct Case
    {
        const char* name;
        images::Bytes bytes;
        bool decodes;
    };
    // Code 6 right after the first white names the entry being made at that moment, white twice: 1
    // + 2 + 2 + 2 + 1 = 8 pixels. The repeated clears keep the table below 8 entries, so that
    // 3-bit codes stay valid throughout. Code 7 in the same place is one past the next free entry,
    // and code 6 directly after a clear has no earlier colour to build on.
    const Case cases[] = {
        { "sound", gifWith (images::gifPixelData (2, images::gifColourRun (8))), true },
        { "in blocks of one byte", gifWith (images::gifPixelData (2, images::gifColourRun (8), 1)), true },
        { "the entry this code makes", gifWith (images::gifPixelData (2, Codes { clear, white, { 6, 3 }, clear, white, white, clear, white, white, clear, white, end })), true },
        { "an entry the table does not have", gifWith (images::gifPixelData (2, Codes { clear, white, { 7, 3 }, clear, white, white, clear, white, white, end })), false },
        { "no colour first", gifWith (images::gifPixelData (2, Codes { clear, { 6, 3 }, white, white, white, white, white, white, white, end })), false },
        { "an end code before the last pixel", gifWith (images::gifPixelData (2, images::gifColourRun (7))), false },
        { "cut short", cutShort, false },
        { "a table that fills up", fullTable, true },
        { "code size 9 (colours past the palette)", gifWith (images::gifPixelData (9, Codes (8, { 0, 10 }))), false },
        { "code size 13 (codes past the table)", gifWith (images::gifPixelData (13, Codes (8, { 0, 14 }))), false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto picture = dropped::load (in);
        ASSERT_EQ (picture.isValid(), c.decodes) << c.name;
        if (c.decodes)
        {
            // Pixel (3, 1) is the last of the eight, so it is white only if the codes were
            // followed to the end.
            EXPECT_EQ (picture.getPixelAt (3, 1).getARGB(), 0xffffffffu) << c.name;
        }
    }
}

TEST_F (CanvasDrop, APictureTooMuchWorkToDecodeIsSkippedForTheNextName)
{
    // A sound PNG of 7.6 megapixels, just over the bound (see HeadersGiveTheSizeTheDecoderWouldAllocate),
    // and a sound GIF whose 4 megapixels come in codes of one or two pixels each.
    const auto rows = static_cast<size_t> (2757) * (1 + 4 * 2757);
    auto smallCodes = images::gifHead (2000, 2000, 2000, 2000);
    const auto codes = images::gifPixelData (2, images::gifColourRun (2000 * 2000));
    smallCodes.insert (smallCodes.end(), codes.begin(), codes.end());
    smallCodes.push_back (';');

    juce::PNGImageFormat png;
    const auto grid = pictureFile ("grid.png", images::gridSizedPicture(), png);
    // The GIF's name ends in .png because .gif is not an accepted extension; its content still has
    // it read as a GIF.
    const std::pair<const char*, images::Bytes> pictures[] { { "big.png", images::pngClaiming (2757, 2757, rows) }, { "codes.gif.png", smallCodes } };
    for (const auto& [name, bytes] : pictures)
    {
        const auto file = bytesFile (name, bytes);
        EXPECT_FALSE (dropped::load (file).isValid()) << name;
        fillGrids (0.0f, 0.0f);
        canvas().filesDropped (names ({ file, grid }), 0, 0);
        EXPECT_EQ (at (spectrum(), 0, 31), 1.0f) << name;  // the blue pixel of the next picture
    }

    // Just within the bound, the same PNG is decoded.
    const auto within = bytesFile ("within.png", images::pngClaiming (2756, 2756, static_cast<size_t> (2756) * (1 + 4 * 2756)));
    // One pixel less on each side is decoded in full, which shows that the refusal above is due to
    // the bound and not to the way the file is built.
    EXPECT_EQ (dropped::load (within).getWidth(), 2756);
}

TEST_F (CanvasDrop, ALargePhotoIsDecodedAtAReducedScaleAndGivesTheSameGrid)
{
    // The grid-sized picture blown up so that every cell is a flat block: at any scale the
    // block's middle, where the rescale samples, keeps the cell's colour.
    const auto reference = images::gridSizedPicture();
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    struct Case
    {
        int width, height;  // multiples of 128 x 32
        int decodedWidth;
    };
    // 3840 x 2880 gives blocks of 30 x 90 pixels a cell and keeps its scale. 7680 x 5760 gives
    // blocks of 60 x 180 and is decoded at half scale, which leaves 30 x 90 again.
    for (const auto& c : { Case { 3840, 2880, 3840 }, Case { 7680, 5760, 3840 } })  // 11 and 44 megapixels
    {
        // Low quality picks the nearest pixel and does not blend, which keeps the blocks flat up
        // to their edges.
        const auto photo = reference.rescaled (c.width, c.height, juce::Graphics::lowResamplingQuality);
        const auto file = pictureFile ("photo.jpg", photo, jpeg);
        const auto picture = dropped::load (file);
        ASSERT_TRUE (picture.isValid()) << c.width;
        EXPECT_EQ (picture.getWidth(), c.decodedWidth);
        // The proportions survive the reduction: 3840 x 5760 / 7680 = 2880. Multiplying first
        // keeps the integer division exact.
        EXPECT_EQ (picture.getHeight(), c.decodedWidth * c.height / c.width);

        const auto expected = dropped::toPartialGrid (reference);
        const auto grid = dropped::toPartialGrid (picture);
        // JPEG loss moves the colours a little, so a cell may differ by up to three of 255 levels.
        for (size_t i = 0; i < grid.size(); ++i)
            ASSERT_NEAR (grid[i], expected[i], 3.0f / 255.0f) << c.width << " cell " << i;
    }
}

TEST_F (CanvasDrop, ABrokenJpegGivesNoPictureAndADamagedOneWhatItHolds)
{
    juce::Image orange (juce::Image::RGB, 40, 24, true);
    orange.clear (orange.getBounds(), juce::Colour (0xffff8000));
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    ASSERT_TRUE (jpeg.writeImageToStream (orange, out));
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    const images::Bytes sound (data, data + out.getDataSize());

    // Finds the first place where 0xff is followed by the marker and gives the index of the 0xff,
    // from which the offsets below count. A missing marker is reported as a failure and gives
    // index 0, as a lambda that returns a value cannot use ASSERT.
    const auto segment = [&sound] (juce::uint8 marker) {
        for (size_t i = 0; i + 1 < sound.size(); ++i)
            if (sound[i] == 0xff && sound[i + 1] == marker)
                return i;
        ADD_FAILURE() << "no marker " << static_cast<int> (marker);
        return size_t {};
    };
    auto tooManyCodes = sound;  // a Huffman table whose counts add up to far more than 256
    // Marker, length and table id take 2 + 2 + 1 = 5 bytes, then come the 16 counts. Set to 255
    // each, they add up to 4080.
    std::fill_n (tooManyCodes.begin() + static_cast<std::ptrdiff_t> (segment (0xc4) + 5), 16, 0xff);
    auto noComponents = sound;  // a frame header with no colour components
    // The component count follows marker (2), length (2), precision (1), height (2) and width (2),
    // so it is at offset 9.
    noComponents[segment (0xc0) + 9] = 0;
    auto cut = sound;  // cut inside the pixel data: the library fills in the rest
    // The scan header of a three-component picture takes 14 bytes, which leaves about 26 bytes of
    // pixel data.
    cut.resize (segment (0xda) + 40);

    struct Case
    {
        const char* name;
        images::Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        { "sound", sound, true },
        { "too many Huffman codes", tooManyCodes, false },
        { "no components", noComponents, false },
        { "cut inside the pixel data", cut, true },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto picture = dropped::load (in);
        ASSERT_EQ (picture.isValid(), c.decodes) << c.name;
        if (c.decodes)
        {
            // The damaged picture keeps its full size too; its colours are not checked, since part
            // of them is filled in.
            EXPECT_EQ (picture.getBounds(), orange.getBounds()) << c.name;
        }
    }
    juce::MemoryInputStream in (sound.data(), sound.size(), false);
    // A pixel from the middle of the flat picture; four levels of tolerance cover the JPEG loss.
    const auto colour = dropped::load (in).getPixelAt (20, 12);
    EXPECT_NEAR (colour.getRed(), 255, 4);
    EXPECT_NEAR (colour.getGreen(), 128, 4);
    EXPECT_NEAR (colour.getBlue(), 0, 4);
}

//==============================================================================
TEST_F (CanvasDrop, AnAudioFileIsAnalysedIntoBothGridsLater)
{
    const auto tone = toneFile ("tone.wav");
    // Worked out before the drop, so that the wait below has a fixed target. The status check
    // matters: a failed analysis would leave nothing meaningful to wait for.
    const auto expected = analysisOf (tone);
    ASSERT_EQ (expected.status, pallastra::analysis::Status::ok);
    const auto undoDepth = processor->spectrogramBuffer.undoStack.size();

    juce::PNGImageFormat png;
    // The audio file comes first and ends the walk, so the picture after it must leave no trace.
    canvas().filesDropped (names ({ tone, pictureFile ("grid.png", images::gridSizedPicture(), png) }), 0, 0);
    ASSERT_TRUE (pallastra::test::pumpMessagesUntil ([&] { return gridsAre (expected.spectrum, expected.noiseSpectrum); }));

    // Only the audio file: no picture, no undo snapshot, no error.
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), undoDepth);
    EXPECT_TRUE (alerts.messages.empty());
    // Waits separately for the voice, whose copy of the grid may be updated later than the grids
    // themselves.
    ASSERT_TRUE (pallastra::test::pumpMessagesUntil ([&] {
        auto* voice = dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (0));
        return voice != nullptr && voice->currentSpectrumCopy() == expected.spectrum;
    }));
}

TEST_F (CanvasDrop, AnUndecodablePictureGivesWayToTheAudioFileAfterIt)
{
    const auto tone = toneFile ("tone.wav");
    const auto expected = analysisOf (tone);
    // The picture is refused by its claimed size and the walk goes on, across file kinds, to the
    // audio file.
    canvas().filesDropped (names ({ bytesFile ("bomb.png", images::pngClaiming (100000, 100000)), tone }), 0, 0);
    EXPECT_TRUE (pallastra::test::pumpMessagesUntil ([&] { return gridsAre (expected.spectrum, expected.noiseSpectrum); }));
}

TEST_F (CanvasDrop, ClosingTheWindowRightAfterADropLetsTheAnalysisFinish)
{
    const auto tone = toneFile ("tone.wav");
    // Taken before the drop, so that nothing slow stands between the drop and the closing of the
    // editor.
    const auto expected = analysisOf (tone);

    canvas().filesDropped (names ({ tone }), 0, 0);
    closeEditor();  // the posted repaint finds no canvas; the analysis goes on

    // The grids belong to the processor, which outlives the editor, so the result can still be
    // compared after the window is gone.
    EXPECT_TRUE (pallastra::test::pumpMessagesUntil ([&] { return gridsAre (expected.spectrum, expected.noiseSpectrum); }));
    EXPECT_TRUE (alerts.messages.empty());
}
}  // namespace
