// Line input: the editing step over a line of its own, and the prompt
// with its echo at the console cursor.
#include "console/line_input.h"

#include <algorithm>
#include <cstdint>

#include "console/backend.h"
#include "console/console.h"
#include "console/keys.h"

namespace {

bool isWordCharacter(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return true;
    // The accented letters of the character set.
    return (code >= 128 && code <= 154) || (code >= 160 && code <= 165);
}

int length(const LineEdit& edit) { return static_cast<int>(edit.text.size()); }

void bell() { currentBackend().bell(); }

EditStep refused() {
    bell();
    return {EditOutcome::Refused};
}

EditStep moved() { return {EditOutcome::Moved}; }

// Makes the line the next text, its change starting at `from`, with the
// edit position at `position`; refused with the bell when the line would
// pass its limit or the caller does not accept it.
EditStep change(LineEdit& edit, std::string next, int from, int position) {
    if (next.size() > static_cast<std::size_t>(std::max(edit.limit, 0)) || (edit.accepts && !edit.accepts(next))) {
        return refused();
    }
    const int previous = length(edit);
    edit.text = std::move(next);
    edit.position = position;
    return {EditOutcome::Changed, from, previous};
}

// Puts text at the edit position, replacing or (in insert mode) inserting.
EditStep typeText(LineEdit& edit, const std::string& typed) {
    const auto at = static_cast<std::size_t>(edit.position);
    std::string next = edit.text;
    if (edit.insert) {
        next.insert(at, typed);
    } else {
        next.replace(at, typed.size(), typed);
    }
    return change(edit, std::move(next), edit.position, edit.position + static_cast<int>(typed.size()));
}

// Takes out the characters from `from` to before `to`, the edit position
// going to `position`; nothing changes when the range is empty.
EditStep eraseRange(LineEdit& edit, int from, int to, int position) {
    if (from >= to) {
        edit.position = position;
        return moved();
    }
    std::string next = edit.text;
    next.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    return change(edit, std::move(next), from, position);
}

EditStep moveTo(LineEdit& edit, int index) {
    edit.position = index;
    return moved();
}

int previousWordStart(const LineEdit& edit) {
    int i = edit.position;
    while (i > 0 && !isWordCharacter(edit.text[static_cast<std::size_t>(i - 1)])) --i;
    while (i > 0 && isWordCharacter(edit.text[static_cast<std::size_t>(i - 1)])) --i;
    return i;
}

int nextWordStart(const LineEdit& edit) {
    int i = edit.position;
    while (i < length(edit) && isWordCharacter(edit.text[static_cast<std::size_t>(i)])) ++i;
    while (i < length(edit) && !isWordCharacter(edit.text[static_cast<std::size_t>(i)])) ++i;
    return i;
}

// Deletes the character before the edit position; at the start of the
// line, the one at it.
EditStep backspace(LineEdit& edit) {
    if (edit.position > 0) return eraseRange(edit, edit.position - 1, edit.position, edit.position - 1);
    return eraseRange(edit, 0, std::min(1, length(edit)), 0);
}

EditStep left(LineEdit& edit) {
    edit.insert = false;
    return moveTo(edit, std::max(edit.position - 1, 0));
}

EditStep right(LineEdit& edit) {
    edit.insert = false;
    if (edit.position < length(edit)) return moveTo(edit, edit.position + 1);
    if (!edit.rightTypesBlank) return moved();
    return typeText(edit, " ");
}

EditStep tab(LineEdit& edit) {
    const int target = (edit.position / 8 + 1) * 8;
    return typeText(edit, std::string(static_cast<std::size_t>(target - edit.position), ' '));
}

EditStep eraseLine(LineEdit& edit) {
    edit.insert = false;
    return eraseRange(edit, 0, length(edit), 0);
}

EditStep eraseToEnd(LineEdit& edit) {
    edit.insert = false;
    return eraseRange(edit, edit.position, length(edit), edit.position);
}

EditStep toggleInsert(LineEdit& edit) {
    edit.insert = !edit.insert;
    return moved();
}

// Moves that switch insert mode off.
EditStep moveOutOfInsert(LineEdit& edit, int index) {
    edit.insert = false;
    return moveTo(edit, index);
}

// An extended key: the editing keys act, F1-F12 do nothing, the others
// ring the bell.
EditStep extendedKey(LineEdit& edit, int code) {
    switch (code) {
    case EXT_DEL: return eraseRange(edit, edit.position, std::min(edit.position + 1, length(edit)), edit.position);
    case EXT_INS: return toggleInsert(edit);
    case EXT_LEFT: return left(edit);
    case EXT_RIGHT: return right(edit);
    case EXT_HOME: return moveOutOfInsert(edit, 0);
    case EXT_END: return moveOutOfInsert(edit, length(edit));
    case EXT_CTRL_LEFT: return moveOutOfInsert(edit, previousWordStart(edit));
    case EXT_CTRL_RIGHT: return moveOutOfInsert(edit, nextWordStart(edit));
    case EXT_CTRL_END: return eraseToEnd(edit);
    default: break;
    }
    if ((code >= EXT_F1 && code <= EXT_F10) || code == EXT_F11 || code == EXT_F12) return moved();
    return refused();
}

// An ordinary key. Ctrl+C and Ctrl+Z are refused: ending at once would lose
// an unsaved form, and code 26 in a form ends its data when the file is
// read back.
EditStep ordinaryKey(LineEdit& edit, int code) {
    switch (code) {
    case CODE_ENTER: return {EditOutcome::Ended};
    case CODE_ESC:
    case CTRL_U: return eraseLine(edit);
    case CODE_BACKSPACE: return backspace(edit);
    case CODE_TAB: return tab(edit);
    case CTRL_R: return toggleInsert(edit);
    case CTRL_J: edit.insert = false; return moved();
    case CTRL_RIGHT_BRACKET: return left(edit);
    case CTRL_BACKSLASH: return right(edit);
    case CTRL_K: return moveOutOfInsert(edit, 0);
    case CTRL_N: return moveOutOfInsert(edit, length(edit));
    case CTRL_B: return moveOutOfInsert(edit, previousWordStart(edit));
    case CTRL_F: return moveOutOfInsert(edit, nextWordStart(edit));
    case CTRL_E: return eraseToEnd(edit);
    default: break;
    }
    // Ctrl+A, Ctrl+D, Ctrl+O to Ctrl+Q, Ctrl+S and Ctrl+V to Ctrl+Y are typed.
    const bool typedControl = code == 1 || code == 4 || (code >= 15 && code <= 17) || code == 19 ||
                              (code >= 22 && code <= 25);
    const bool refusedKey = code == CTRL_C || code == CTRL_Z || (code < 32 && !typedControl);
    if (refusedKey) return refused();
    return typeText(edit, std::string(1, static_cast<char>(code)));
}

// Where the echo of the line stands on the screen: `origin` is the screen
// cell of its first character counted from (1, 1) as 0; it moves up a row
// each time the echo scrolls the window, and may lie one row below the
// window while the line's start is still a pending wrap.
long Origin = 0;

long cellOfCursor() {
    return (static_cast<long>(Screen.cursorRow) - 1) * SCREEN_COLUMNS + (Screen.cursorColumn - 1);
}

// Puts the console cursor where the character at an index of the line is
// written next. The end of a line that filled column 80 stands as a pending
// wrap, as after written text; a cell below the window is reached the same
// way, so that writing there scrolls.
void placeCursorAt(const LineEdit& edit, int index) {
    long cell = Origin + index;
    const long windowStart = (static_cast<long>(Screen.windowTop) - 1) * SCREEN_COLUMNS;
    const long windowEnd = static_cast<long>(Screen.windowBottom) * SCREEN_COLUMNS;
    if (cell < windowStart) cell = windowStart;
    const bool pendingEnd = index > 0 && index == length(edit) && cell % SCREEN_COLUMNS == 0;
    if (cell >= windowEnd || (pendingEnd && cell > windowStart)) {
        if (cell > windowEnd) cell = windowEnd;
        Screen.cursorRow = static_cast<int>(cell / SCREEN_COLUMNS);
        Screen.cursorColumn = SCREEN_COLUMNS + 1;
    } else {
        Screen.cursorRow = static_cast<int>(cell / SCREEN_COLUMNS) + 1;
        Screen.cursorColumn = static_cast<int>(cell % SCREEN_COLUMNS) + 1;
    }
}

// Writes one character of the echo by the writing rules, following the
// line's start up when the window scrolls. Echoed codes are never control
// codes: those keys edit instead of being typed.
void echo(char c) {
    const bool scrolls = Screen.cursorColumn > SCREEN_COLUMNS && Screen.cursorRow == Screen.windowBottom;
    printCharacters(std::string_view(&c, 1));
    if (scrolls) Origin -= SCREEN_COLUMNS;
}

// Shows the line from an index to its end, blanks the cells of characters
// that an edit removed, and puts the cursor at the edit position.
void redrawFrom(const LineEdit& edit, int index, int previousLength) {
    placeCursorAt(edit, index);
    for (int i = index; i < length(edit); ++i) echo(edit.text[static_cast<std::size_t>(i)]);
    for (int i = length(edit); i < previousLength; ++i) {
        if (Origin + i >= 0) echo(' ');
    }
    placeCursorAt(edit, edit.position);
}

// Shows the cursor while the user types and puts back the visibility that
// locate set, however the input ends.
struct CursorWhileTyping {
    CursorWhileTyping() { Screen.cursorVisible = true; }
    ~CursorWhileTyping() {
        Screen.cursorVisible = cursorShownByLocate();
        Screen.insertCursor = false;
    }
    CursorWhileTyping(const CursorWhileTyping&) = delete;
    CursorWhileTyping& operator=(const CursorWhileTyping&) = delete;
};

}  // namespace

EditStep editLine(LineEdit& edit, std::string_view key) {
    if (key.empty()) return moved();
    edit.position = std::clamp(edit.position, 0, length(edit));
    const auto first = static_cast<std::uint8_t>(key[0]);
    if (first != 0) return ordinaryKey(edit, first);
    if (key.size() < 2) return refused();
    return extendedKey(edit, static_cast<std::uint8_t>(key[1]));
}

std::string lineInput(std::string_view prompt, int limit) {
    printCharacters(prompt);
    LineEdit edit;
    edit.limit = std::clamp(limit, 0, LINE_INPUT_LIMIT);
    Origin = cellOfCursor();
    showKeyGuide(KeyGuide::LineInput);
    const CursorWhileTyping cursor;
    for (;;) {
        Screen.insertCursor = edit.insert;
        const std::string k = waitAnyKey();
        if (k.empty()) continue;
        const EditStep step = editLine(edit, k);
        if (step.outcome == EditOutcome::Ended) break;
        if (step.outcome == EditOutcome::Changed) {
            redrawFrom(edit, step.from, step.previousLength);
        } else {
            placeCursorAt(edit, edit.position);
        }
    }
    return edit.text;
}
