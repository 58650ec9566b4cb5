#include "console/line_input.h"

#include <algorithm>
#include <cstdint>

#include "console/backend.h"
#include "console/console.h"
#include "console/keys.h"

namespace {

// Ctrl+letter codes of the line editor.
constexpr int CTRL_B = 2;
constexpr int CTRL_C = 3;
constexpr int CTRL_E = 5;
constexpr int CTRL_F = 6;
constexpr int CTRL_J = 10;
constexpr int CTRL_K = 11;
constexpr int CTRL_N = 14;
constexpr int CTRL_R = 18;
constexpr int CTRL_U = 21;
constexpr int CTRL_Z = 26;
constexpr int CTRL_BACKSLASH = 28;
constexpr int CTRL_RIGHT_BRACKET = 29;

// The line being edited and where it stands on the screen. `origin` is the
// screen cell of its first character counted from (1, 1) as 0; it moves up
// a row each time the echo scrolls the window, and may lie one row below
// the window while the line's start is still a pending wrap.
struct LineEdit {
    std::string text;
    int position = 0;
    bool insert = false;
    long origin = 0;
    int limit = LINE_INPUT_LIMIT;
};

LineEdit Edit;

bool isWordCharacter(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return true;
    // The accented letters of the character set.
    return (code >= 128 && code <= 154) || (code >= 160 && code <= 165);
}

int length() { return static_cast<int>(Edit.text.size()); }

long cellOfCursor() {
    return (static_cast<long>(Screen.cursorRow) - 1) * SCREEN_COLUMNS + (Screen.cursorColumn - 1);
}

// Puts the console cursor where the character at an index of the line is
// written next. The end of a line that filled column 80 stands as a pending
// wrap, as after written text; a cell below the window is reached the same
// way, so that writing there scrolls.
void placeCursorAt(int index) {
    long cell = Edit.origin + index;
    const long windowStart = (static_cast<long>(Screen.windowTop) - 1) * SCREEN_COLUMNS;
    const long windowEnd = static_cast<long>(Screen.windowBottom) * SCREEN_COLUMNS;
    if (cell < windowStart) cell = windowStart;
    const bool pendingEnd = index > 0 && index == length() && cell % SCREEN_COLUMNS == 0;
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
    if (scrolls) Edit.origin -= SCREEN_COLUMNS;
}

// Shows the line from an index to its end, blanks the cells of characters
// that an edit removed, and puts the cursor at the edit position.
void redrawFrom(int index, int previousLength) {
    placeCursorAt(index);
    for (int i = index; i < length(); ++i) echo(Edit.text[static_cast<std::size_t>(i)]);
    for (int i = length(); i < previousLength; ++i) {
        if (Edit.origin + i >= 0) echo(' ');
    }
    placeCursorAt(Edit.position);
}

void bell() { currentBackend().bell(); }

// Puts text at the edit position, replacing or (in insert mode) inserting;
// refused with the bell when the line would grow past its limit.
void typeText(const std::string& typed) {
    const int previous = length();
    const auto at = static_cast<std::size_t>(Edit.position);
    std::string next = Edit.text;
    if (Edit.insert) {
        next.insert(at, typed);
    } else {
        next.replace(at, typed.size(), typed);
    }
    if (next.size() > static_cast<std::size_t>(Edit.limit)) {
        bell();
        return;
    }
    Edit.text = next;
    const int from = Edit.position;
    Edit.position += static_cast<int>(typed.size());
    redrawFrom(from, previous);
}

void eraseRange(int from, int to) {
    const int previous = length();
    Edit.text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    redrawFrom(from, previous);
}

void moveTo(int index) {
    Edit.position = index;
    placeCursorAt(index);
}

int previousWordStart() {
    int i = Edit.position;
    while (i > 0 && !isWordCharacter(Edit.text[static_cast<std::size_t>(i - 1)])) --i;
    while (i > 0 && isWordCharacter(Edit.text[static_cast<std::size_t>(i - 1)])) --i;
    return i;
}

int nextWordStart() {
    int i = Edit.position;
    while (i < length() && isWordCharacter(Edit.text[static_cast<std::size_t>(i)])) ++i;
    while (i < length() && !isWordCharacter(Edit.text[static_cast<std::size_t>(i)])) ++i;
    return i;
}

void backspace() {
    if (Edit.position > 0) {
        --Edit.position;
        eraseRange(Edit.position, Edit.position + 1);
    } else if (length() > 0) {
        eraseRange(0, 1);
    }
}

void deleteAtPosition() {
    if (Edit.position < length()) eraseRange(Edit.position, Edit.position + 1);
}

void right() {
    if (Edit.position < length()) {
        moveTo(Edit.position + 1);
    } else {
        typeText(" ");
    }
}

void tab() {
    const int target = (Edit.position / 8 + 1) * 8;
    typeText(std::string(static_cast<std::size_t>(target - Edit.position), ' '));
}

void eraseLine() {
    Edit.position = 0;
    eraseRange(0, length());
}

// An extended key: the editing keys act, F1-F12 do nothing, the others
// ring the bell.
void extendedKey(int code) {
    switch (code) {
    case EXT_DEL: deleteAtPosition(); return;
    case EXT_INS: Edit.insert = !Edit.insert; return;
    case EXT_LEFT: Edit.insert = false; if (Edit.position > 0) moveTo(Edit.position - 1); return;
    case EXT_RIGHT: Edit.insert = false; right(); return;
    case EXT_HOME: Edit.insert = false; moveTo(0); return;
    case EXT_END: Edit.insert = false; moveTo(length()); return;
    case EXT_CTRL_LEFT: Edit.insert = false; moveTo(previousWordStart()); return;
    case EXT_CTRL_RIGHT: Edit.insert = false; moveTo(nextWordStart()); return;
    case EXT_CTRL_END: Edit.insert = false; eraseRange(Edit.position, length()); return;
    default: break;
    }
    if ((code >= EXT_F1 && code <= EXT_F10) || code == EXT_F11 || code == EXT_F12) return;
    bell();
}

// An ordinary key; returns true for Enter. Ctrl+C and Ctrl+Z are refused:
// ending at once would lose an unsaved form, and code 26 in a form ends its
// data when the file is read back.
bool ordinaryKey(int code) {
    switch (code) {
    case CODE_ENTER: return true;
    case CODE_ESC:
    case CTRL_U: Edit.insert = false; eraseLine(); return false;
    case CODE_BACKSPACE: backspace(); return false;
    case CODE_TAB: tab(); return false;
    case CTRL_R: Edit.insert = !Edit.insert; return false;
    case CTRL_J: Edit.insert = false; return false;
    case CTRL_RIGHT_BRACKET: Edit.insert = false; if (Edit.position > 0) moveTo(Edit.position - 1); return false;
    case CTRL_BACKSLASH: Edit.insert = false; right(); return false;
    case CTRL_K: Edit.insert = false; moveTo(0); return false;
    case CTRL_N: Edit.insert = false; moveTo(length()); return false;
    case CTRL_B: Edit.insert = false; moveTo(previousWordStart()); return false;
    case CTRL_F: Edit.insert = false; moveTo(nextWordStart()); return false;
    case CTRL_E: Edit.insert = false; eraseRange(Edit.position, length()); return false;
    default: break;
    }
    // Ctrl+A, Ctrl+D, Ctrl+O to Ctrl+Q, Ctrl+S and Ctrl+V to Ctrl+Y are typed.
    const bool typedControl = code == 1 || code == 4 || (code >= 15 && code <= 17) || code == 19 ||
                              (code >= 22 && code <= 25);
    const bool refused = code == CTRL_C || code == CTRL_Z || (code < 32 && !typedControl);
    if (refused) {
        bell();
    } else {
        typeText(std::string(1, static_cast<char>(code)));
    }
    return false;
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

std::string lineInput(std::string_view prompt, int limit) {
    printCharacters(prompt);
    Edit = LineEdit{};
    Edit.limit = std::clamp(limit, 0, LINE_INPUT_LIMIT);
    Edit.origin = cellOfCursor();
    showKeyGuide(KeyGuide::LineInput);
    const CursorWhileTyping cursor;
    for (;;) {
        Screen.insertCursor = Edit.insert;
        const std::string k = waitAnyKey();
        if (k.empty()) continue;
        const auto first = static_cast<std::uint8_t>(k[0]);
        if (first == 0) {
            if (k.size() > 1) {
                extendedKey(static_cast<std::uint8_t>(k[1]));
            } else {
                bell();
            }
        } else if (ordinaryKey(first)) {
            break;
        }
    }
    return Edit.text;
}
