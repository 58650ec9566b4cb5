// The one-level undo over the form and its undo copy.
#include "editor/undo.h"

#include "editor/cursor.h"
#include "editor/form_model.h"

void takeSnapshot() {
    for (int n = 1; n <= FORM_LINES; ++n) UndoBuffer[n] = FormBuffer[n];
}

// Before the first snapshot the undo copy's lines are still empty: there is
// nothing to restore, and the form the user has is left as it is.
void undoLastChange() {
    if (UndoBuffer[1].empty()) return;
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = UndoBuffer[n];
    writeView();
}

void cancelCommand() { undoLastChange(); }
