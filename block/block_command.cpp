// BLOCK: the menu, the copy with its corner mark on the screen only, and the
// repeated paste into the form and the view.
#include "block/block_command.h"

#include <cassert>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "editor/message_line.h"

namespace {

// Single-line upper left corner: the mark of the first corner.
constexpr char CORNER_MARK = '\xDA';

// The narrowest block: the second corner at least two columns right of the
// first.
constexpr int BLOCK_WIDTH_MIN = 3;

// Puts the covered character back over the corner mark, if the mark's row
// is still on the view; anchorRow has followed every scroll since.
void takeMarkOff(int covered, int left) {
    const int r = EditorState.anchorRow;
    if (r >= 1 && r <= VIEW_ROWS) fastPrintCharacter(covered, r, left);
}

// Lets the user place the cursor on a corner under the prompt. On Esc the
// command is cancelled: the view rewritten from the snapshot also takes
// away a corner mark already on the screen.
bool cornerMarked(std::string_view prompt) {
    if (askForPosition(prompt)) return true;
    cancelCommand();
    return false;
}

}  // namespace

void blockCommand() {
    for (;;) {
        const int choice = askForChoice("", MENU_BLOCK);
        if (choice == BLOCK_PASTE) {
            pasteBlock();
            return;
        }
        if (choice != BLOCK_COPY) return;
        copyBlock();
        if (EditorState.keyCode == CODE_ESC) return;
    }
}

void copyBlock() {
    EditorRecord& s = EditorState;
    if (!cornerMarked("Mark upper left corner then press ENTER, (Esc-Main Menu)")) return;
    const int covered = charAt(s.cursorRow, s.cursorColumn);
    fastPrintCharacter(static_cast<unsigned char>(CORNER_MARK), s.cursorRow, s.cursorColumn);
    const int top = s.cursorLine;
    const int left = s.cursorColumn;
    s.anchorRow = s.cursorRow;

    if (!cornerMarked("Mark lower right corner then press ENTER, (Esc-Main Menu)")) return;
    if (s.cursorLine < top || s.cursorColumn - left + 1 < BLOCK_WIDTH_MIN) {
        // The previous block, if any, stays as it was.
        reportCursorError();
        takeMarkOff(covered, left);
        return;
    }

    s.blockTop = top;
    s.blockLeft = left;
    s.blockBottom = s.cursorLine;
    s.blockWidth = s.cursorColumn - left + 1;
    s.copyBufferFilled = true;
    for (int k = s.blockTop; k <= s.blockBottom; ++k) {
        CopyBuffer[k] = FormBuffer[k].substr(s.blockLeft - 1, s.blockWidth);
    }
    takeMarkOff(covered, left);
    // The copy-buffer mark shows at once, not only after the next move.
    showStatus();
}

void pasteBlock() {
    EditorRecord& s = EditorState;
    if (!s.copyBufferFilled) {
        showMessageAndWait("Copy buffer is empty.  Press <ANY KEY>");
        return;
    }
    for (;;) {
        clearMessageLine();
        printText("Mark upper left corner of area, CR-Paste  Esc-Main Menu");
        moveCursor();
        if (s.keyCode == CODE_ESC) return;
        int line = s.cursorLine;
        int row = s.cursorRow;
        const int column = s.cursorColumn;
        if (line + (s.blockBottom - s.blockTop) > FORM_LINES ||
            column + s.blockWidth - 1 > FORM_COLUMNS) {
            reportCursorError();
            continue;
        }
        clearMessageLine();
        // Only the copy buffer is read, so a target that overlaps the copied
        // area still receives the characters as they were copied. Rows below
        // the view go into the form only and show when the view reaches them.
        for (int k = s.blockTop; k <= s.blockBottom; ++k) {
            const std::string& slot = CopyBuffer[k];
            assert(static_cast<int>(slot.size()) == s.blockWidth);
            FormBuffer[line].replace(column - 1, s.blockWidth, slot);
            if (row <= VIEW_ROWS) fastPrint(slot, row, column);
            ++line;
            ++row;
        }
    }
}
