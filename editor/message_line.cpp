// The message line: the prompt area of row 25 and the messages that beep
// and wait for a key.
#include "editor/message_line.h"

#include <string>

#include "console/console.h"
#include "editor/form_model.h"

namespace {

// Columns 1-63 take prompts and menus; 64-69 and the status line are kept.
constexpr int PROMPT_COLUMNS = 63;

}  // namespace

void clearMessageLine() {
    setColor(7, 0);
    locate(MESSAGE_ROW, 1, false);
    printText(std::string(PROMPT_COLUMNS, ' '));
    locate(MESSAGE_ROW, 1, false);
}

void showMessageAndWait(std::string_view message) {
    clearMessageLine();
    beep();
    printText(message);
    EditorState.lastKey = waitKey();
}

void reportNoDrawChar() {
    showMessageAndWait("Must specify character in draw menu first.  Press <ANY KEY>");
}

void reportCursorError() {
    showMessageAndWait("Cursor position error.  Press <ANY KEY> ");
}
