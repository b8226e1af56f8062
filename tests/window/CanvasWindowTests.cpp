/*
 * Drives the canvas through its real window: mouse strokes, right clicks and file drops go to the
 * window's peer, and the tests then read the processor's grid and undo stack. The helpers convert
 * canvas pixels to window coordinates and afterwards run the message loop briefly, so that posted
 * work is done before a test looks at the result. The base fixture skips these tests when no
 * virtual display is running.
 */
#include "EditorOnScreen.h"

#include "editor/CanvasGeometry.h"

#include "helpers/AudioFixtures.h"
#include "helpers/ImageFixtures.h"

namespace
{
using pallastra::test::runFor;

class CanvasOnScreen : public pallastra::test::EditorOnScreen
{
protected:
    SpectrogramComponent& canvas() { return *editor->spectrogramComponent; }

    // A press, moves with the button held and a release along the points (canvas pixels),
    // delivered through the window as the system delivers them.
    void stroke (std::initializer_list<juce::Point<int>> points, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        // The peer belongs to the top-level window, so points are converted from the canvas to
        // that window's component.
        auto* peer = canvas().getPeer();
        ASSERT_NE (peer, nullptr);
        // Kept across calls and moved on by a second each time, so that two strokes are not taken
        // for a double click.
        static juce::int64 time = juce::Time::currentTimeMillis();
        time += 1000;
        const auto send = [&] (juce::Point<int> p, juce::ModifierKeys mods) {
            // The global modifier state is set as well, for code that asks it instead of the
            // event.
            juce::ModifierKeys::currentModifiers = mods;
            time += 10;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->getComponent().getLocalPoint (&canvas(), p).toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        };
        // A hover without a button comes first, so the next event at the same point is the press.
        // Points a, b, c give five events 10 ms apart: hover a, press a, drag b, drag c, release
        // c. The list must not be empty.
        send (*points.begin(), {});
        for (const auto& p : points)
            send (p, button);
        send (*(points.end() - 1), {});
        runFor (30);
    }

    bool dropOnCanvas (const juce::StringArray& files)
    {
        auto* peer = canvas().getPeer();
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = peer->getComponent().getLocalPoint (&canvas(), canvas().getLocalBounds().getCentre());
        // As the system reports a drag: moves over the window, then the drop, or leaving.
        const auto interested = peer->handleDragMove (info);
        // A drop is sent only if the move was accepted; otherwise the drag leaves, as it would for
        // a refused file.
        const auto dropped = interested ? peer->handleDragDrop (info) : peer->handleDragExit (info);
        runFor (30);
        return interested && dropped;
    }

    float partialCell (int frame, int row)
    {
        // The grid is read under its mutex, which this helper takes itself, so a caller must not
        // already hold it.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        return processor->spectrogramBuffer.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, row))];
    }
};

TEST_F (CanvasOnScreen, AStrokeThroughTheWindowPaintsWhereThePointerWent)
{
    // Through the middles of three cells of row 15, as the picture draws them.
    const auto centre = [this] (int frame) {
        // Rounded to whole pixels because stroke takes integer points.
        return pallastra::canvas::cellCentre (frame, 15, canvas().getWidth(), canvas().getHeight()).roundToInt();
    };
    const auto depth = processor->spectrogramBuffer.undoStack.size();
    stroke ({ centre (20), centre (30), centre (40) });

    // Only frames 20, 30 and 40 are visited, so the 18 cells between them must be filled in by the
    // stroke. The whole row is checked, which also catches paint beyond either end.
    for (int frame = 0; frame < pallastra::numFrames; ++frame)
        EXPECT_EQ (partialCell (frame, 15), frame >= 20 && frame <= 40 ? 1.0f : 0.0f) << frame;
    EXPECT_EQ (partialCell (30, 14), 0.0f);
    EXPECT_EQ (partialCell (30, 16), 0.0f);
    // The whole stroke counts as one undo step, however many moves it had.
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), depth + 1);
    EXPECT_FALSE (canvas().isDrawing);
}

TEST_F (CanvasOnScreen, ARightClickOpensTheMenuAtThePointerAndPaintsNothing)
{
    const auto depth = processor->spectrogramBuffer.undoStack.size();
    for (const auto& at : { juce::Point<int> (200, 180), { 40, 300 }, { 470, 30 } })
    {
        // The drag of 60 pixels with the right button held would leave a trace if that button
        // painted.
        stroke ({ at, at + juce::Point<int> (60, 0) }, juce::ModifierKeys::rightButtonModifier);

        // The menu's window, the topmost one that is not the editor, hangs from the click.
        const auto click = canvas().localPointToGlobal (at);
        juce::Component* menu = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        // Walks from the last index down, as the desktop keeps its front window last.
        for (int i = desktop.getNumComponents(); --i >= 0 && menu == nullptr;)
            if (auto* c = desktop.getComponent (i); c != editor && c->isVisible())
                menu = c;
        ASSERT_NE (menu, nullptr) << "no menu opened";
        const auto area = menu->getScreenBounds();
        EXPECT_NEAR (area.getX(), click.x, 2) << at.toString();
        EXPECT_NEAR (area.getY(), click.y, 2) << at.toString();
        EXPECT_GT (area.getHeight(), 100);

        // The menu has to go before the next round, or the search above could find the old one.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";
        runFor (30);
    }
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), depth);
    EXPECT_EQ (partialCell (49, 15), 0.0f);
    EXPECT_FALSE (canvas().isDrawing);
}

TEST_F (CanvasOnScreen, FilesDroppedOnTheWindowReachTheCanvas)
{
    pallastra::test::ScratchFolder scratch;
    juce::PNGImageFormat png;
    const auto picture = scratch.file ("grid.png");
    ASSERT_TRUE (pallastra::test::images::write (picture, pallastra::test::images::gridSizedPicture(), png));
    const auto text = scratch.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("words"));

    // A text file alone is refused at the move, so no drop is delivered and the grid stays as it
    // was.
    EXPECT_FALSE (dropOnCanvas ({ text.getFullPathName() })) << "refused: no usable name";
    EXPECT_EQ (partialCell (0, 31), 0.0f);

    // One usable file is enough, even when it comes second in the list. Row 31 is the top row: the
    // picture's first line lands there.
    EXPECT_TRUE (dropOnCanvas ({ text.getFullPathName(), picture.getFullPathName() }));
    EXPECT_EQ (partialCell (0, 31), 1.0f);  // the picture's pure blue top-left pixel
}
}  // namespace
