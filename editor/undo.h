// The one-level undo: a snapshot of the form before a command changes it,
// and the way back to it for OOPS and for a command the user cancels.
#pragma once

// Copies the form into the undo copy.
void takeSnapshot();
// Puts the form of the last snapshot back and rewrites the view over it;
// before the first snapshot there is nothing to restore.
void undoLastChange();
// The way out of a command left with Esc: the form as it was at the last
// snapshot, the view redrawn.
void cancelCommand();
