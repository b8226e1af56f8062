/*
 * Checks the undo history of a SpectrogramBuffer: a push saves both of its grids on undoStack, and
 * a pop puts the newest saved pair back and tells whether there was one. The first two tests call
 * push and pop on a bare buffer, the last goes through the processor's own buffer and methods. A
 * push has to come before the edit it covers, since a pop brings back what the grids held at the
 * push.
 */
#include "presets/UndoHistory.h"

#include "helpers/ProcessorFixture.h"

namespace
{
// The noise grid gets the negated value, so a restore that swapped the two grids would fail the
// checks.
void fillBoth (SpectrogramBuffer& buffer, float value)
{
    buffer.spectrum.fill (value);
    buffer.noiseSpectrum.fill (-value);
}

TEST (UndoHistory, ElevenEditsThenElevenUndosStepBackThroughTheNewestTen)
{
    SpectrogramBuffer buffer;
    // Eleven pushes save the states 0 to 10, one more than the stack keeps, so 0 is dropped. The
    // grids end at 11, which no snapshot holds.
    for (int stroke = 0; stroke <= 10; ++stroke)
    {
        // Before stroke k the grids hold k; the stroke's start snapshots them.
        pallastra::undo::push (buffer);
        fillBoth (buffer, static_cast<float> (stroke + 1));
    }
    EXPECT_EQ (buffer.undoStack.size(), SpectrogramBuffer::maxUndoStates);

    for (int expected = 10; expected >= 1; --expected)
    {
        ASSERT_TRUE (pallastra::undo::pop (buffer));
        EXPECT_EQ (buffer.spectrum[0], static_cast<float> (expected));
        EXPECT_EQ (buffer.spectrum[pallastra::numCells - 1], static_cast<float> (expected));
        EXPECT_EQ (buffer.noiseSpectrum[17], -static_cast<float> (expected));
    }

    // The snapshot of the very first state was dropped: the eleventh undo changes nothing.
    EXPECT_FALSE (pallastra::undo::pop (buffer));
    EXPECT_EQ (buffer.spectrum[5], 1.0f);
    EXPECT_EQ (buffer.noiseSpectrum[5], -1.0f);
}

TEST (UndoHistory, UndoRestoresTheNoiseGridEvenWhenOnlyThePartialGridChanged)
{
    SpectrogramBuffer buffer;
    buffer.noiseSpectrum[pallastra::cellIndex (3, 4)] = 0.7f;
    pallastra::undo::push (buffer);

    buffer.spectrum[pallastra::cellIndex (1, 2)] = 0.9f;
    buffer.noiseSpectrum[pallastra::cellIndex (3, 4)] = 0.1f;  // changed by a later edit without a snapshot

    ASSERT_TRUE (pallastra::undo::pop (buffer));
    EXPECT_EQ (buffer.spectrum[pallastra::cellIndex (1, 2)], 0.0f);
    EXPECT_EQ (buffer.noiseSpectrum[pallastra::cellIndex (3, 4)], 0.7f);
    EXPECT_TRUE (buffer.undoStack.empty());
}

class ProcessorUndoTest : public pallastra::test::ProcessorFixture
{
};

TEST_F (ProcessorUndoTest, PushAndPopWorkOnTheProcessorsGrid)
{
    auto& buffer = processor->spectrogramBuffer;
    buffer.spectrum[10] = 0.25f;
    processor->pushSpectrogramUndoState();
    buffer.spectrum[10] = 0.75f;

    processor->popSpectrogramUndoState();
    EXPECT_EQ (buffer.spectrum[10], 0.25f);

    processor->popSpectrogramUndoState();  // empty history: nothing changes
    EXPECT_EQ (buffer.spectrum[10], 0.25f);
}
}  // namespace
