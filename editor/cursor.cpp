// The cursor over the form, the status line at the right end of the message
// row, and the scrolling of the 24-row view over the 55 form lines.
#include "editor/cursor.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "editor/form_model.h"
#include "editor/help.h"

namespace {

// The view's last possible top line: form line 55 on row 24.
constexpr int LAST_VIEW_TOP = FORM_LINES - VIEW_ROWS + 1;

// Waits for a key and stores it with the code of its last character. F1
// shows the help and the wait goes on, as if no key had come.
void readKeyIntoState() {
    EditorState.lastKey.clear();
    while (EditorState.lastKey.empty()) {
        EditorState.lastKey = waitAnyKey(WindowKeys::Pages);
        if (EditorState.lastKey == extendedKeyText(EXT_F1)) {
            showHelp();
            EditorState.lastKey.clear();
        }
    }
    EditorState.keyCode = static_cast<unsigned char>(EditorState.lastKey.back());
}

// How far a key moves the cursor along the row: one column for Left and
// Right, eight for Ctrl+Left and Ctrl+Right, 0 for any other key.
int columnStep(int keyCode) {
    switch (keyCode) {
    case EXT_LEFT: return -1;
    case EXT_RIGHT: return 1;
    case EXT_CTRL_LEFT: return -8;
    case EXT_CTRL_RIGHT: return 8;
    default: return 0;
    }
}

// Moves the cursor along its row by the step of the last key; false, with
// the cursor where it was, for a key that has no step.
bool stepAlongRow() {
    const int step = columnStep(EditorState.keyCode);
    EditorState.cursorColumn += step;
    return step != 0;
}

// Brings a cursor that has left columns lowest to 80 in again from the
// other end: below lowest to column 80, past 80 to lowest.
void wrapColumn(int lowest) {
    EditorRecord& s = EditorState;
    if (s.cursorColumn < lowest) {
        s.cursorColumn = FORM_COLUMNS;
    } else if (s.cursorColumn > FORM_COLUMNS) {
        s.cursorColumn = lowest;
    }
}

// Keeps the cursor on the form after a move: one-line scrolls at the top
// and bottom rows, the beep at the form's first and last line, and columns
// wrapping to the other edge.
void settleCursor() {
    EditorRecord& s = EditorState;
    if (s.cursorRow < 1) {
        s.cursorRow = 1;
        if (s.cursorLine > 0) {
            scrollDown();
            fastPrint(FormBuffer[s.cursorLine], 1, 1);
            s.anchorRow += 1;
        } else {
            beep();
        }
    }
    if (s.cursorLine < 1) s.cursorLine = 1;
    if (s.cursorRow > VIEW_ROWS && s.keyCode == EXT_DOWN) {
        s.cursorRow = VIEW_ROWS;
        if (s.cursorLine > FORM_LINES) {
            s.cursorLine = FORM_LINES;
            beep();
        } else {
            scrollUp();
            fastPrint(FormBuffer[s.cursorLine], VIEW_ROWS, 1);
            s.anchorRow -= 1;
        }
    }
    wrapColumn(1);
    showStatus();
}

// Home: line 1, column 1, rewriting the view only when it does not already
// start at line 1. A tool's first mark moves with the view.
void moveHome() {
    EditorRecord& s = EditorState;
    const int top = viewTop();
    s.cursorLine = 1;
    s.cursorRow = 1;
    s.cursorColumn = 1;
    if (top != 1) {
        writeView();
        s.anchorRow += top - 1;
    }
}

// End: line 55, column 80 on row 24, the view always rewritten. A tool's
// first mark moves with the view.
void moveEnd() {
    EditorRecord& s = EditorState;
    s.anchorRow -= LAST_VIEW_TOP - viewTop();
    s.cursorLine = FORM_LINES;
    s.cursorRow = VIEW_ROWS;
    s.cursorColumn = FORM_COLUMNS;
    writeView();
}

}  // namespace

void showStatus() {
    locate(MESSAGE_ROW, 70, false);
    setColor(7, 0);
    printFormatted("Y=## X=## ", {EditorState.cursorLine, EditorState.cursorColumn});
    // The mark fills column 80 and leaves a wrap pending; nothing scrolls.
    printText(EditorState.copyBufferFilled ? "\xFE" : " ");
}

void moveCursor() {
    EditorRecord& s = EditorState;
    for (;;) {
        // Pointing at the form counts as editing it, whether or not the
        // command then changes a cell: QUIT and LOAD ask before they lose
        // anything a command may have done.
        s.formEdited = true;
        locate(s.cursorRow, s.cursorColumn, true);
        showKeyGuide(KeyGuide::Position);
        readKeyIntoState();
        switch (s.keyCode) {
        case EXT_UP:
            s.cursorRow -= 1;
            s.cursorLine -= 1;
            break;
        case EXT_DOWN:
            s.cursorRow += 1;
            s.cursorLine += 1;
            break;
        case EXT_CTRL_END:
            s.cursorColumn = s.lastMarkColumn;
            break;
        case EXT_HOME:
            moveHome();
            break;
        case EXT_END:
            moveEnd();
            showStatus();
            continue;
        case CODE_ENTER:
        case CODE_ESC:
            return;
        default:
            if (!stepAlongRow()) continue;
            break;
        }
        settleCursor();
    }
}

void moveCursorInRow() {
    EditorRecord& s = EditorState;
    // The first column right of the mark; with the mark on column 80 there
    // is none, and the cursor stays on column 80.
    const int lowest = std::clamp(s.anchorColumn + 1, 1, FORM_COLUMNS);
    for (;;) {
        locate(s.cursorRow, s.cursorColumn, true);
        showKeyGuide(KeyGuide::RowPosition);
        readKeyIntoState();
        switch (s.keyCode) {
        case EXT_HOME:
            s.cursorColumn = lowest;
            break;
        case CODE_ENTER:
        case CODE_ESC:
            return;
        default:
            if (!stepAlongRow()) continue;
            break;
        }
        wrapColumn(lowest);
        showStatus();
    }
}

void scrollViewForward() {
    const int top = viewTop();
    if (top + VIEW_ROWS > FORM_LINES) return;
    scrollUp();
    fastPrint(FormBuffer[top + VIEW_ROWS], VIEW_ROWS, 1);
    EditorState.cursorLine += 1;
    showStatus();
}

void scrollViewBack() {
    const int top = viewTop();
    if (top <= 1) return;
    scrollDown();
    fastPrint(FormBuffer[top - 1], 1, 1);
    EditorState.cursorLine -= 1;
    showStatus();
}

// Writes every cell of rows 1-24, so nothing needs clearing first.
void writeView() {
    const int top = viewTop();
    for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[top + r - 1], r, 1);
}

void redrawView() {
    setColor(7, 0);
    clearScreen();
    writeView();
}
