#pragma once

#include "engine/SpectrogramBuffer.h"

// The undo history of grid edits: snapshots of both grids inside the shared buffer, newest
// last, at most SpectrogramBuffer::maxUndoStates of them. There is no redo.
namespace pallastra::undo
{
// Records both grids as the newest snapshot, dropping the oldest when the history is full.
// Takes the grid lock.
void push (SpectrogramBuffer& buffer);

// Restores both grids from the newest snapshot and removes it. With an empty history the
// grids stay as they are and the answer is false. Takes the grid lock.
bool pop (SpectrogramBuffer& buffer);
}  // namespace pallastra::undo
