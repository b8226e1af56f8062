/*
 * Drives the editor's canvas with simulated mouse events and checks what reaches the spectrogram
 * grids, the synth voices, the state tree and the sound parameters. The early tests settle the
 * geometry: a flat point goes through the screen's bend, back out of it and into a frame and a
 * row, and the picture's dots must lie where a press paints. The stroke tests follow press, drag
 * and release through painting, undo and mirroring, and the last ones flatten the canvas menu into
 * plain entries and run their actions. Frames count from the left and rows from the bottom, 128 by
 * 32 cells. Pixel positions depend on the canvas size, so a test that resizes the window does it
 * before asking for them.
 */
#include "helpers/CanvasFixture.h"

#include "editor/BrushStroke.h"
#include "editor/CanvasGeometry.h"
#include "editor/SpectrogramPicture.h"

#include <map>
#include <set>

namespace
{
using pallastra::Param;
using Canvas = pallastra::test::CanvasFixture;

TEST_F (Canvas, SitsOnTheScreenAtItsDesignSize)
{
    EXPECT_EQ (canvas().getBounds(), editor->canvasBounds);
    EXPECT_EQ (canvas().getWidth(), 512);
    EXPECT_EQ (canvas().getHeight(), 361);
    EXPECT_FALSE (canvas().isOpaque());
    EXPECT_FALSE (canvas().isDrawing);
    // LongStrokesKeepABoundedHistory... finds at most 500 points after 600 drags, so room for 1000
    // lets a stroke append points without moving the vector's storage.
    EXPECT_GE (canvas().strokePoints.capacity(), 1000u);
}

TEST_F (Canvas, MousePositionsMapOntoTheGridAsItIsDrawn)
{
    using pallastra::barrelDistort;
    using pallastra::canvas::normalisedPosition;
    struct Case
    {
        float x, y;  // on the flat grid, before the screen's bend
        int width, height;
        // The expected values leave a margin of 3 pixels on the left and right and none above or
        // below: nx = (x - 3) / (width - 6) and ny = 1 - y / height, both clamped to 0..1. For x =
        // 129.5 that is 126.5 / 506 = 0.25, and for y = 90.25 it is 1 - 0.25 = 0.75. In the
        // 6-pixel case (5 - 3) / 1 = 2 is clamped to 1.
        float nx, ny;
    };
    const Case cases[] = {
        { 3.0f, 361.0f, 512, 361, 0.0f, 0.0f },      // left margin, bottom edge
        { 509.0f, 0.0f, 512, 361, 1.0f, 1.0f },      // right margin, top edge
        { 256.0f, 180.5f, 512, 361, 0.5f, 0.5f },    // the middle
        { 129.5f, 90.25f, 512, 361, 0.25f, 0.75f },  // a quarter in from the top-left corner
        { 2.0f, 0.0f, 512, 361, 0.0f, 1.0f },        // in the left margin
        { -40.0f, 900.0f, 512, 361, 0.0f, 0.0f },    // outside: clamped to the edge cell
        { 900.0f, -40.0f, 512, 361, 1.0f, 1.0f },
        { 5.0f, 5.0f, 6, 10, 1.0f, 0.5f },           // 6 pixels wide or less: a divisor of 1
    };
    for (const auto& c : cases)
    {
        const auto w = static_cast<float> (c.width);
        const auto h = static_cast<float> (c.height);
        // The flat point is bent first because normalisedPosition takes a point as seen on the
        // screen and takes the bend out itself.
        const auto n = normalisedPosition (barrelDistort ({ c.x, c.y }, w, h), c.width, c.height);
        EXPECT_NEAR (n.x, c.nx, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR (n.y, c.ny, 1e-5f) << c.x << "," << c.y;
    }

    // An x that is not a number must give the left edge and must not spoil y, which is expected to
    // follow the flat formula 1 - y / height with no bend taken out.
    const auto unknown = normalisedPosition ({ std::nanf (""), 5.0f }, 512, 361);
    EXPECT_EQ (unknown.x, 0.0f);
    EXPECT_FLOAT_EQ (unknown.y, 1.0f - 5.0f / 361.0f);
}

TEST_F (Canvas, UndoingTheScreensBendFindsThePointItWasBentFrom)
{
    using pallastra::barrelDistort;
    using pallastra::barrelUndistort;
    // The first element spells out std::pair because the element type is deduced from it; the bare
    // braces after it could not supply one. The steps of 1/16 are exact in binary, so both loops
    // really reach 1.5 and cover points up to half a screen outside each edge.
    for (const auto& [w, h] : { std::pair { 256.0f, 180.0f }, { 512.0f, 361.0f }, { 2048.0f, 1444.0f } })
        for (float fx = -0.5f; fx <= 1.5f; fx += 0.0625f)
            for (float fy = -0.5f; fy <= 1.5f; fy += 0.0625f)
            {
                const juce::Point<float> flat (fx * w, fy * h);
                const auto back = barrelUndistort (barrelDistort (flat, w, h), w, h);
                // The tolerance grows with the screen: 2e-4 of 512 pixels is about 0.1 pixel, far
                // less than a column's width of roughly 4 pixels.
                EXPECT_NEAR (back.x, flat.x, 2e-4f * w) << w << ": " << fx << "," << fy;
                EXPECT_NEAR (back.y, flat.y, 2e-4f * h) << w << ": " << fx << "," << fy;
            }
    // The centre is the fixed point of the bend, so it must come back exactly and is compared
    // without a tolerance.
    EXPECT_EQ (barrelUndistort ({ 256.0f, 180.5f }, 512.0f, 361.0f), juce::Point<float> (256.0f, 180.5f));
}

// The window at half, once and four times its design size: the canvas is 256 x 180, 512 x 361
// and 2048 x 1444.
constexpr int windowWidths[] = { 563, 1126, 4504 };

TEST_F (Canvas, EveryPointOfADrawnCellMapsToThatCellAtEveryScale)
{
    using pallastra::canvas::frameAt;
    using pallastra::canvas::rowAt;
    using pallastra::canvas::rowsUp;
    for (const auto windowWidth : windowWidths)
    {
        // Multiplying before dividing matters in whole numbers, since 633 / 1126 alone would be 0.
        // A width of 563 gives 356379 / 1126, cut to 316.
        editor->setSize (windowWidth, windowWidth * 633 / 1126);
        const auto width = canvas().getWidth();
        const auto height = canvas().getHeight();
        const auto w = static_cast<float> (width);
        const auto h = static_cast<float> (height);
        const auto column = pallastra::canvas::drawingWidth (width) / 128.0f;
        // The 32 rows share the full height, because there is no margin above or below: at 361
        // pixels a band is about 11.3 pixels high.
        const auto band = h / 32.0f;

        // Just inside each corner of every cell's column and row band, as the picture bends them.
        for (int frame = 0; frame < pallastra::numFrames; ++frame)
            for (int row = 0; row < pallastra::numPartials; ++row)
                for (const auto& [across, up] : { std::pair { 0.02f, 0.02f }, { 0.98f, 0.02f }, { 0.02f, 0.98f }, { 0.98f, 0.98f } })
                {
                    // The corners are inset by 2% of a cell, so that a point lies clearly on one
                    // side of the border and rounding does not decide the result. The y is
                    // subtracted from the height because row 0 is at the bottom while pixels count
                    // downwards.
                    const juce::Point<float> flat (3.0f + (static_cast<float> (frame) + across) * column,
                                                   h - (static_cast<float> (row) + up) * band);
                    const auto n = pallastra::canvas::normalisedPosition (pallastra::barrelDistort (flat, w, h), width, height);
                    // ASSERT ends the test at the first wrong cell; with 16384 points per window
                    // size, one shifted border would otherwise flood the log.
                    ASSERT_EQ (frameAt (n.x), frame) << width << " wide, row " << row << " at " << across << "," << up;
                    ASSERT_EQ (rowAt (rowsUp (n.y)), row) << width << " wide, frame " << frame << " at " << across << "," << up;
                }
    }
}

TEST_F (Canvas, APressAtTheCentreOfADrawnCellPaintsExactlyThatCellAtEveryScale)
{
    // The two outermost columns and the two that meet at the middle, where an error in the margins
    // or in the mirroring of the bend would show.
    const int frames[] = { 0, 63, 64, 127 };
    // The fixed seed makes the dots scatter the same way on each run.
    juce::Random random (7);
    pallastra::picture::Plan plan;
    for (const auto windowWidth : windowWidths)
    {
        editor->setSize (windowWidth, windowWidth * 633 / 1126);
        ASSERT_EQ (canvas().getBounds(), editor->canvasBounds);

        // Where the renderer scatters the dots of these cells: within 2 pixels of each centre.
        pallastra::picture::Inputs lit;
        // All 32 rows of the chosen frames are lit alike, which lets the dots of one cell be found
        // below by a fixed stride.
        for (const auto frame : frames)
            for (int row = 0; row < pallastra::numPartials; ++row)
                at (lit.noiseSpectrum, frame, row) = 1.0f;
        // The plan is made again for each window size, since the dot positions are in pixels of
        // the current canvas.
        pallastra::picture::makePlan (plan, lit, canvas().getWidth(), canvas().getHeight(), random);

        for (const auto frame : frames)
            for (int row = 0; row < pallastra::numPartials; ++row)
            {
                const auto centre = pixelOf (frame, row);
                // A cell has five dots, and the rows of a frame follow one another from
                // frameStart. The dots of row 3 are therefore at offsets 15 to 19.
                const auto firstDot = plan.frameStart[static_cast<size_t> (frame)] + static_cast<size_t> (row) * 5;
                for (auto d = firstDot; d < firstDot + 5; ++d)
                    ASSERT_TRUE (std::abs (plan.dots[d].position.x - centre.x) <= 2.0f
                                 && std::abs (plan.dots[d].position.y - centre.y) <= 2.0f)
                        << "the picture draws cell " << frame << "," << row << " elsewhere";

                // Clearing before each dab keeps the cell painted in the previous pass out of the
                // comparison with the whole grid.
                fillGrids (0.0f, 0.0f);
                dab (frame, row);
                pallastra::Grid expected {};
                // The test sets neither the brush size nor its intensity, so this relies on the
                // editor starting with a one-cell brush at intensity 1.
                at (expected, frame, row) = 1.0f;
                ASSERT_EQ (copyOf (spectrum()), expected) << canvas().getWidth() << " wide: cell " << frame << "," << row;
                ASSERT_EQ (copyOf (noise()), pallastra::Grid {});
            }
    }
}

TEST_F (Canvas, AStrokeAlongADrawnRowStaysInIt)
{
    for (const auto windowWidth : windowWidths)
    {
        editor->setSize (windowWidth, windowWidth * 633 / 1126);
        for (const auto row : { 0, 5, 16, 26, 31 })
        {
            // Along the row as it is drawn, bent with the screen, six frames a step.
            fillGrids (0.0f, 0.0f);
            press (pixelOf (0, row));
            // The drags land on frames 0, 6, 12 and so on, and the canvas has to fill the cells
            // between them. A segment is sampled at 21 points, as AFastStrokeFromEdgeToEdge...
            // shows, so a step of six frames leaves no gaps.
            for (int frame = 0; frame < pallastra::numFrames; frame += 6)
                drag (pixelOf (frame, row));
            // The loop stops at 126, the last multiple of 6 below 128, so the row needs one more
            // drag to reach its final cell.
            drag (pixelOf (127, row));
            release (pixelOf (127, row));

            pallastra::Grid expected {};
            for (int frame = 0; frame < pallastra::numFrames; ++frame)
                at (expected, frame, row) = 1.0f;
            EXPECT_EQ (copyOf (spectrum()), expected) << canvas().getWidth() << " wide: row " << row;
        }
    }
}

TEST_F (Canvas, AClickWithoutMovementSnapshotsButChangesNoCell)
{
    fillGrids (0.25f, 0.5f);
    const auto before = copyOf (spectrum());
    // The depth is compared with its value before the press, so snapshots already on the stack do
    // not matter.
    const auto undoDepth = processor->spectrogramBuffer.undoStack.size();

    press (pixelOf (60, 12));
    EXPECT_TRUE (canvas().isDrawing);
    release (pixelOf (60, 12));
    EXPECT_FALSE (canvas().isDrawing);
    EXPECT_TRUE (canvas().strokePoints.empty());

    EXPECT_EQ (copyOf (spectrum()), before);
    // ASSERT stops here if no snapshot was pushed, because the pop below would then have nothing
    // of this click to take back. After the pop the grid must equal the copy, which shows that the
    // snapshot held the cells as they were before the press.
    ASSERT_EQ (processor->spectrogramBuffer.undoStack.size(), undoDepth + 1);
    processor->popSpectrogramUndoState();
    EXPECT_EQ (copyOf (spectrum()), before);
}

TEST_F (Canvas, AFastStrokeFromEdgeToEdgePaintsTwentyOneColumns)
{
    const auto row = 20;
    // One y serves both ends of the stroke, since the bend is the same at the left and right
    // edges. The x values 0 and the full width lie in the margins and clamp to frames 0 and 127.
    const auto y = pixelOf (0, row).y;
    press ({ 0.0f, y });
    drag ({ static_cast<float> (canvas().getWidth()), y });
    release ({ static_cast<float> (canvas().getWidth()), y });

    std::set<int> expected;
    // The whole stroke is a single segment, sampled at 21 evenly spaced points whose frame is cut
    // to a whole number: j = 1 gives 6.35, so frame 6, and j = 10 gives 63.5, so frame 63. The
    // frames between the samples stay empty.
    for (int j = 0; j <= 20; ++j)
        expected.insert (static_cast<int> (static_cast<float> (j) / 20.0f * 127.0f));
    // Checks the expectation itself: neighbouring samples are 6.35 frames apart, so no two of them
    // may fall into the same column.
    ASSERT_EQ (expected.size(), 21u);
    EXPECT_TRUE (expected.count (0) == 1 && expected.count (127) == 1);

    for (int frame = 0; frame < pallastra::numFrames; ++frame)
        EXPECT_EQ (at (spectrum(), frame, row), expected.count (frame) == 1 ? 1.0f : 0.0f) << "frame " << frame;
}

TEST_F (Canvas, BrushFootprintsFollowTheirSizeAndTheEdges)
{
    struct Case
    {
        float size;
        int row;
        // A row written with a share of 0 must be listed, because the brush replaces the old value
        // and leaves 0 there, whereas a row missing from the map must keep its old value. The
        // shares follow 1 - |d| / (n / 2), where d is the distance in rows and n is the size cut
        // to a whole number: size 10 gives 1 - 1/5 = 0.8 one row away, and 2.7 acts like 2. An
        // even n reaches one row further up than down, and that extra row gets 0.
        std::map<int, float> rows;  // the rows written, each with its share of the intensity
    };
    const Case cases[] = {
        { 1.0f, 10, { { 10, 1.0f } } },
        { 1.9f, 10, { { 10, 1.0f } } },                       // below 2: one cell
        { 2.0f, 10, { { 10, 1.0f }, { 11, 0.0f } } },         // the row above is set to 0
        { 2.7f, 10, { { 10, 1.0f }, { 11, 0.0f } } },
        { 3.0f, 10, { { 9, 1.0f / 3.0f }, { 10, 1.0f }, { 11, 1.0f / 3.0f } } },
        { 10.0f, 15, { { 11, 0.2f }, { 12, 0.4f }, { 13, 0.6f }, { 14, 0.8f }, { 15, 1.0f }, { 16, 0.8f }, { 17, 0.6f }, { 18, 0.4f },
                       { 19, 0.2f }, { 20, 0.0f } } },
        // At the top the rows past the edge all land on row 31, and the last write (0) stays.
        { 10.0f, 31, { { 27, 0.2f }, { 28, 0.4f }, { 29, 0.6f }, { 30, 0.8f }, { 31, 0.0f } } },
        // At the bottom the rows below 0 come first, so row 0 ends at the full intensity.
        { 10.0f, 0, { { 0, 1.0f }, { 1, 0.8f }, { 2, 0.6f }, { 3, 0.4f }, { 4, 0.2f }, { 5, 0.0f } } },
    };

    constexpr float intensity = 0.8f;
    // None of the expected products equals 0.5 (the nearest is 0.6 * 0.8 = 0.48), so a row wrongly
    // skipped or wrongly written cannot pass for the other.
    constexpr float untouched = 0.5f;
    for (const auto& c : cases)
    {
        fillGrids (untouched, untouched);
        editor->brushSize = c.size;
        editor->brushIntensity = intensity;
        dab (64, c.row);

        for (int row = 0; row < pallastra::numPartials; ++row)
        {
            const auto it = c.rows.find (row);
            const auto expected = it != c.rows.end() ? it->second * intensity : untouched;
            EXPECT_NEAR (at (spectrum(), 64, row), expected, 1e-6f) << "size " << c.size << " at row " << c.row << ", row " << row;
        }
        EXPECT_EQ (at (spectrum(), 63, c.row), untouched) << "one frame only";
        EXPECT_EQ (at (spectrum(), 65, c.row), untouched) << "one frame only";
        EXPECT_EQ (copyOf (noise()), [&] { pallastra::Grid g; g.fill (untouched); return g; }()) << "the noise grid stays";
    }
}

TEST_F (Canvas, EraseClearsBothGridsWhateverTheTarget)
{
    fillGrids (0.5f, 0.5f);
    // Target 1 is the noise grid, as the next test shows; erasing has to clear the spectrum as
    // well.
    editor->drawTarget = 1;
    editor->eraseMode = true;
    editor->brushSize = 3.0f;
    dab (30, 8);

    for (auto* grid : { &spectrum(), &noise() })
        for (int row = 0; row < pallastra::numPartials; ++row)
            EXPECT_EQ (at (*grid, 30, row), row >= 7 && row <= 9 ? 0.0f : 0.5f) << row;

    // The editor's toggle is what sets the mode.
    editor->eraseMode = false;
    // dontSendNotification changes the toggle without running its callbacks, so onClick is called
    // by hand. The mode was set to false just before, so a true afterwards can come only from that
    // callback.
    editor->drawEraseToggle.setToggleState (true, juce::dontSendNotification);
    editor->drawEraseToggle.onClick();
    EXPECT_TRUE (editor->eraseMode);
}

TEST_F (Canvas, TheNoiseTargetPaintsOnlyTheNoiseGrid)
{
    fillGrids (0.0f, 0.0f);
    editor->drawTarget = 1;
    editor->brushIntensity = 0.6f;
    dab (100, 3);

    EXPECT_FLOAT_EQ (at (noise(), 100, 3), 0.6f);
    EXPECT_EQ (copyOf (spectrum()), pallastra::Grid {});
}

TEST_F (Canvas, EveryDragRefreshesTheVoicesAndMouseUpMirrorsTheGrid)
{
    // Reads one cell from the state tree, where a grid is an array of frames that each hold an
    // array of rows. It returns -1 when the property is absent or not an array, so a missing
    // mirror is not mistaken for an empty cell.
    const auto mirrored = [this] (const char* property, int frame, int row) {
        const auto state = processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE");
        const auto data = state.getProperty (property);
        return data.isArray() ? static_cast<float> (data[frame][row]) : -1.0f;
    };
    // Writes the mirror once up front, so that the later check for 0 during the drag finds an old
    // value and not a missing property.
    processor->updateSpectrogramStateFromBuffer();
    ASSERT_EQ (mirrored ("harmonicData", 50, 16), 0.0f);

    press (pixelOf (50, 16));
    drag (pixelOf (52, 16));

    // Every voice plays the new cells at once; the mirror waits for the release.
    const auto shared = copyOf (spectrum());
    // Without this check the voices could match a grid in which nothing was painted.
    ASSERT_EQ (at (spectrum(), 50, 16), 1.0f);
    for (int i = 0; i < processor->synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (i));
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->currentSpectrumCopy(), shared) << "voice " << i;
    }
    EXPECT_EQ (mirrored ("harmonicData", 50, 16), 0.0f);

    release (pixelOf (52, 16));
    EXPECT_EQ (mirrored ("harmonicData", 50, 16), 1.0f);
    EXPECT_EQ (mirrored ("harmonicData", 52, 16), 1.0f);

    // A release of any button mirrors, even without a stroke.
    {
        // The inner block releases the mutex before mouseUp is called. A std::mutex is not
        // recursive, so holding it would deadlock if the release locked it on this same thread.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        at (noise(), 7, 7) = 0.75f;
    }
    canvas().mouseUp (eventAt ({ 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (mirrored ("noiseData", 7, 7), 0.75f);
}

TEST_F (Canvas, LongStrokesKeepABoundedHistoryAndRepaintOnlyTheNewestSegments)
{
    press (pixelOf (0, 0));
    // The strokes run along the rows from the bottom up, 128 drags to a row, so 600 drags end in
    // row 4.
    for (int i = 0; i < 600; ++i)
        drag (pixelOf (i % 128, (i / 128) % 32));
    // The size is checked before the release, which empties the history. The range 401 to 500 fits
    // a history that loses its oldest 100 points once it would hold 501.
    EXPECT_LE (canvas().strokePoints.size(), 500u);
    EXPECT_GE (canvas().strokePoints.size(), 401u);
    release (pixelOf (0, 0));

    // Only the 10 newest segments are painted again on each event, oldest first.
    std::vector<juce::Point<float>> points;
    // Twelve points in the centres of frames 0 to 11 of row 15 make 11 segments, one more than is
    // repainted. The segment from frame 0 to 1 is left out, yet cell 1 is still painted because
    // the next segment starts there.
    for (int i = 0; i < 12; ++i)
        pallastra::brush::addStrokePoint (points, { (static_cast<float> (i) + 0.5f) / 128.0f, 15.5f / 32.0f });
    pallastra::Grid partials {}, noiseCells {};
    pallastra::brush::paintNewestSegments (partials, noiseCells, points, {});
    EXPECT_EQ (at (partials, 0, 15), 0.0f) << "the oldest segment is not repainted";
    EXPECT_EQ (at (partials, 1, 15), 1.0f);
    EXPECT_EQ (at (partials, 11, 15), 1.0f);
}

TEST_F (Canvas, TheCursorIsARingSizedByTheBrush)
{
    editor->brushSize = 10.0f;
    canvas().mouseEnter (eventAt ({ 5.0f, 5.0f }));
    // lastCursorBrushSize holds the brush size the current ring was built for, so it tells whether
    // a mouse event rebuilt the cursor.
    EXPECT_FLOAT_EQ (canvas().lastCursorBrushSize, 10.0f);

    editor->brushSize = 10.005f;  // less than 0.01 away: kept
    canvas().mouseMove (eventAt ({ 6.0f, 5.0f }));
    EXPECT_FLOAT_EQ (canvas().lastCursorBrushSize, 10.0f);

    editor->brushSize = 4.0f;
    canvas().mouseMove (eventAt ({ 6.0f, 5.0f }));
    EXPECT_FLOAT_EQ (canvas().lastCursorBrushSize, 4.0f);

    // Entering always rebuilds.
    canvas().lastCursorBrushSize = 4.0f;
    canvas().mouseEnter (eventAt ({ 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (canvas().lastCursorBrushSize, 4.0f);
}

//==============================================================================
struct MenuEntry
{
    juce::String text;
    bool ticked = false, separator = false, header = false;
    // Not owned: it points at a submenu held by the menu the entry was read from, and is null for
    // an entry without one.
    const juce::PopupMenu* subMenu = nullptr;
    std::function<void()> action;
};

// Flattens one level of a menu; submenus are not entered but handed on as pointers. The text,
// flags and action are copies and outlive the menu, while the subMenu pointer does not.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isTicked, item.isSeparator, item.isSectionHeader, item.subMenu.get(), item.action });
    }
    return entries;
}

// Marks separators as "---" and section headers with "# ", so one list comparison checks the
// order, the kind and the wording of the entries together.
juce::StringArray textsOf (const std::vector<MenuEntry>& entries)
{
    juce::StringArray texts;
    for (const auto& e : entries)
        texts.add (e.separator ? "---" : (e.header ? "# " + e.text : e.text));
    return texts;
}

// Returns a reference into the caller's vector, which must stay alive while the reference is used.
// If no entry matches, it records a failure with ADD_FAILURE, because ASSERT cannot be used in a
// function that returns a value, and hands back a static empty entry.
const MenuEntry& entryNamed (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return e;
    ADD_FAILURE() << "no entry " << text;
    static const MenuEntry none;
    return none;
}

TEST_F (Canvas, TheMenuOffersTheSoundSettingsTopToBottom)
{
    // The entries point into their menus, which must outlive them.
    const auto plainMenu = canvas().createCanvasMenu (false);
    const auto plain = entriesOf (plainMenu);
    EXPECT_EQ (textsOf (plain), juce::StringArray ({ "Base Waveform", "Octave Shift", "---", "# Animation Mode", "Continuous",
                                                      "Mono-Retrigger", "Poly-Retrigger", "---", "# Loop", "Loop Retrigger" }));

    const auto commandMenu = canvas().createCanvasMenu (true);
    const auto withCommand = entriesOf (commandMenu);
    EXPECT_EQ (textsOf (withCommand),
               juce::StringArray ({ "Base Waveform", "Octave Shift", "---", "# Animation Mode", "Continuous", "Mono-Retrigger",
                                    "Poly-Retrigger", "---", "Performance Mode", "---", "# Loop", "Loop Retrigger" }));

    // A missing submenu becomes an empty list, so the comparison fails with a readable message and
    // no null pointer is followed.
    const auto sub = [] (const std::vector<MenuEntry>& entries, const char* name) {
        const auto* menu = entryNamed (entries, name).subMenu;
        return menu != nullptr ? entriesOf (*menu) : std::vector<MenuEntry> {};
    };
    EXPECT_EQ (textsOf (sub (plain, "Base Waveform")), juce::StringArray ({ "None", "Saw", "Square", "Triangle" }));
    EXPECT_EQ (textsOf (sub (plain, "Octave Shift")),
               juce::StringArray ({ "-3 Octave", "-2 Octave", "-1 Octave", "0 Octave", "+1 Octave", "+2 Octave", "+3 Octave" }));
    EXPECT_EQ (textsOf (sub (withCommand, "Performance Mode")), juce::StringArray ({ "Normal", "Ondes Mode", "Pedal Steel Mode" }));
}

TEST_F (Canvas, TheMenuOpensAtTheClick)
{
    // A window position other than 0,0 makes screen coordinates differ from the canvas's own, so
    // mixing up the two would show.
    editor->setTopLeftPosition (70, 40);
    for (const auto windowWidth : { 1126, 2252 })
    {
        editor->setSize (windowWidth, windowWidth * 633 / 1126);
        for (const auto& click : { juce::Point<int> (10, 12), { canvas().getWidth() / 2, canvas().getHeight() / 2 },
                                   { canvas().getWidth() - 5, canvas().getHeight() - 3 } })
        {
            const auto onScreen = juce::Point<int> (70, 40) + editor->canvasBounds.getPosition() + click;
            ASSERT_EQ (eventAt (click.toFloat(), juce::ModifierKeys::rightButtonModifier).getScreenPosition(), onScreen);

            const auto options = canvas().canvasMenuOptions (onScreen);
            // The target is a single pixel at the click. Were it the canvas's own area, the menu
            // would open at the edge of the canvas.
            EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (onScreen.x, onScreen.y, 1, 1)) << click.toString();
            EXPECT_EQ (options.getTargetComponent(), &canvas()) << "the canvas still owns the menu";
        }
    }
}

TEST_F (Canvas, MenuItemsTickTheCurrentValueAndSetItForTheHost)
{
    hostSets (Param::octaveShift, -2.0f);
    hostSets (Param::animMode, 2.0f);
    // The ticks are worked out when the menu is created, so the host's values have to be set
    // before this line.
    auto menu = canvas().createCanvasMenu (true);
    auto entries = entriesOf (menu);
    const auto octaves = entriesOf (*entryNamed (entries, "Octave Shift").subMenu);
    for (const auto& e : octaves)
        EXPECT_EQ (e.ticked, e.text == "-2 Octave") << e.text;
    EXPECT_TRUE (entryNamed (entries, "Poly-Retrigger").ticked);
    EXPECT_FALSE (entryNamed (entries, "Continuous").ticked);
    EXPECT_TRUE (entryNamed (entries, "Loop Retrigger").ticked);  // ANIM_LOOP starts on

    // Stands in for the host and records the index of each parameter whose value changes, so that
    // the number of notifications can be counted.
    struct HostHears : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float) override { heard.add (index); }
        void parameterGestureChanged (int, bool) override {}
        juce::Array<int> heard;
    } host;
    auto& waveform = processor->params.parameter (Param::baseWaveform);
    waveform.addListener (&host);
    // Item 2 is "Square", and its position in the menu is also the parameter's value. The listener
    // is attached for this one action and must be removed before host goes out of scope.
    entriesOf (*entryNamed (entries, "Base Waveform").subMenu)[2].action();
    waveform.removeListener (&host);
    EXPECT_EQ (raw (Param::baseWaveform), 2.0f);
    // One choice must reach the host as exactly one change.
    EXPECT_EQ (host.heard.size(), 1);

    // Here the value is the position minus 3, since the list starts at "-3 Octave": item 6 gives
    // +3.
    entriesOf (*entryNamed (entries, "Octave Shift").subMenu)[6].action();
    EXPECT_EQ (raw (Param::octaveShift), 3.0f);
    entriesOf (*entryNamed (entries, "Performance Mode").subMenu)[1].action();
    EXPECT_EQ (raw (Param::performanceMode), 1.0f);
    entryNamed (entries, "Mono-Retrigger").action();
    EXPECT_EQ (raw (Param::animMode), 1.0f);

    // "Loop Retrigger" flips the loop each time.
    entryNamed (entries, "Loop Retrigger").action();
    EXPECT_EQ (raw (Param::animLoop), 0.0f);
    menu = canvas().createCanvasMenu (false);
    // The old entries still point into submenus of the menu just replaced, so they are read again
    // before anything uses them. The new menu also carries the new tick.
    entries = entriesOf (menu);
    EXPECT_FALSE (entryNamed (entries, "Loop Retrigger").ticked);
    entryNamed (entries, "Loop Retrigger").action();
    EXPECT_EQ (raw (Param::animLoop), 1.0f);

    // Chosen after the window closed: nothing happens.
    const auto late = entryNamed (entries, "Continuous").action;
    // The copied action outlives both the menu and the editor. It must notice that its canvas is
    // gone: "Continuous" must leave the mode at 1, the value "Mono-Retrigger" set earlier.
    closeEditor();
    late();
    EXPECT_EQ (raw (Param::animMode), 1.0f);
}
}  // namespace
