// The message line: the prompt area of row 25 and the messages that beep
// and wait for a key.
#include "editor/message_line.h"

#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "editor/form_model.h"
#include "editor/menu_bar.h"
#include "editor/menu_table.h"

namespace {

// Whether anything but blanks in 7 on 0 stands in the status line's
// columns: the status line itself, or a text that ran over it.
bool statusColumnsWritten() {
    for (int column = MESSAGE_COLUMNS + 1; column <= SCREEN_COLUMNS; ++column) {
        const Cell& cell = Screen.at(MESSAGE_ROW, column);
        if (cell.code != ' ' || cell.attribute != 0x07) return true;
    }
    return false;
}

}  // namespace

void clearMessageLine() {
    // Writing the status line over itself changes nothing.
    if (statusColumnsWritten()) showStatus();
    setColor(7, 0);
    locate(MESSAGE_ROW, 1, false);
    printText(std::string(MESSAGE_COLUMNS, ' '));
    locate(MESSAGE_ROW, 1, false);
}

void showMessageAndWait(std::string_view message) {
    clearMessageLine();
    beep();
    printText(message);
    blankRowBehind(currentColumn() - 1);
    EditorState.lastKey = waitKey();
}

void reportNoDrawChar() {
    showMessageAndWait("Must specify character in draw menu first.  Press <ANY KEY>");
}

void reportCursorError() {
    showMessageAndWait("Cursor position error.  Press <ANY KEY> ");
}

bool askForPosition(std::string_view prompt, void (*move)()) {
    clearMessageLine();
    printText(prompt);
    move();
    return EditorState.keyCode != CODE_ESC;
}

int askForChoice(std::string_view question, int menuId, bool scrolling) {
    clearMessageLine();
    printGlyphs(question);
    blankRowBehind(menuEnd(menuOf(menuId), currentColumn()));
    EditorState.currentMenu = menuId;
    EditorState.menuScrollDisabled = !scrolling;
    selectFromMenu();
    EditorState.menuScrollDisabled = false;
    return EditorState.keyCode == CODE_ESC ? 0 : EditorState.menuChoice;
}

void blankRowBehind(int reach) {
    if (reach <= MESSAGE_COLUMNS) return;
    const int column = currentColumn();
    printText(std::string(SCREEN_COLUMNS - column + 1, ' '));
    locate(MESSAGE_ROW, column);
}

