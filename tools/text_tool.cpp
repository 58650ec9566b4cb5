// The text tool: typing at the cursor, the "Reposition ?" loop with CENTER
// and RESPOSITON, and the acceptance that writes the text into the form.
#include "tools/text_tool.h"

#include <string>

#include "console/console.h"
#include "console/conversions.h"
#include "console/line_input.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "editor/message_line.h"
#include "tools/tool_steps.h"

namespace {

constexpr double CENTRE_COLUMN = 40;
constexpr double CENTRE_DIVISOR = 2;

// The column that centres a text of the given length: 40 - n / 2, a half
// going to the even neighbour. A text of 79 or 80 characters starts on
// column 1, the only column where it fits.
int centredColumn(int length) {
    const int column = nearestInteger(CENTRE_COLUMN - length / CENTRE_DIVISOR);
    return column < 1 ? 1 : column;
}

// Moves the text to a position the user marks where it fits on its row;
// false on Esc. The column it stood on is remembered for Ctrl+End, also
// after a refused position.
bool markNewPosition(int length) {
    EditorRecord& s = EditorState;
    const int textColumn = s.cursorColumn;
    for (;;) {
        s.lastMarkColumn = textColumn;
        if (!askForPosition("Mark new text position and press ENTER, (Esc-Main Menu)")) return false;
        if (s.cursorColumn + length - 1 <= FORM_COLUMNS) return true;
        showMessageAndWait("Not enough room here, press <ANY KEY> to continue.");
    }
}

}  // namespace

void textTool() {
    EditorRecord& s = EditorState;
    if (!askForPosition("Position cursor and press ENTER, (Esc-Main Menu)")) return;

    // The text is typed on the form's row and held to the room left on it,
    // so the echo never runs onto other rows.
    clearMessageLine();
    printText("Enter text at cursor.");
    locate(s.cursorRow, s.cursorColumn, true);
    const std::string text = lineInput("", FORM_COLUMNS - s.cursorColumn + 1);
    const int length = static_cast<int>(text.size());
    // The form line under the text, to take the text off its row again.
    std::string formLine = FormBuffer[s.cursorLine];

    for (;;) {
        const int answer = askForChoice("Reposition ?  ", MENU_YES_NO, false);
        if (answer == 0) {
            fastPrint(formLine, s.cursorRow, 1);
            return;
        }
        if (answer == YES_NO_NO) {
            writeIntoForm(s.cursorLine, s.cursorColumn, text);
            // Erasing while typing blanked cells of the row; show the form there.
            fastPrint(FormBuffer[s.cursorLine], s.cursorRow, 1);
            return;
        }
        const int how = askForChoice("", MENU_TEXT, false);
        if (how == TEXT_CENTER) {
            fastPrint(formLine, s.cursorRow, 1);
            s.cursorColumn = centredColumn(length);
            fastPrint(text, s.cursorRow, s.cursorColumn);
        } else if (how == TEXT_RESPOSITON) {
            if (!markNewPosition(length)) {
                cancelCommand();
                return;
            }
            // The form is still that of the snapshot: this only redraws the
            // view, which takes the text off its old place.
            undoLastChange();
            formLine = FormBuffer[s.cursorLine];
            fastPrint(text, s.cursorRow, s.cursorColumn);
        }
    }
}
