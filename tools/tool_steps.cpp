// The steps the drawing tools share.
#include "tools/tool_steps.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "console/console.h"
#include "editor/form_model.h"
#include "editor/message_line.h"

bool drawCharChosen() {
    if (!EditorState.drawChar.empty()) return true;
    reportNoDrawChar();
    return false;
}

unsigned char drawCharCode() {
    assert(EditorState.drawChar.size() == 1);
    // The cast keeps codes above 127, such as 205, from turning negative where plain char is
    // signed.
    return static_cast<unsigned char>(EditorState.drawChar[0]);
}

void writeIntoForm(int line, int column, std::string_view text) {
    assert(column >= 1 && column <= FORM_COLUMNS);
    std::string& formLine = FormBuffer[line];
    assert(formLine.size() == static_cast<std::size_t>(FORM_COLUMNS));
    const std::size_t at = static_cast<std::size_t>(column - 1);
    const std::size_t room = formLine.size() - at;
    // As many characters go out as come in, so the length never changes: at column 79 the room is
    // 2, and a five-character text stores only its first two.
    formLine.replace(at, std::min(text.size(), room), text.substr(0, room));
}
