// The form model: the form being edited, its undo copy, the copy buffer, the
// program-wide editor state, the menu table and the code list.
#pragma once

#include <array>
#include <cassert>
#include <string>

constexpr int FORM_LINES = 55;
constexpr int FORM_COLUMNS = 80;
constexpr int VIEW_ROWS = 24;
constexpr int MESSAGE_ROW = 25;

// Codes that a form file does not give back as they were saved: a line feed
// or a carriage return splits the form's line in the file, and Ctrl+Z ends
// the file's data.
constexpr std::array<int, 3> UNLOADABLE_CODES = {10, 13, 26};
constexpr bool isUnloadableCode(int code) {
    for (const int unloadable : UNLOADABLE_CODES) {
        if (code == unloadable) return true;
    }
    return false;
}

// The attribute marks: the codes in a form line that start and end a bold,
// a superscript and an underline span, which the print job turns into
// printer codes.
constexpr int BOLD_START_MARK = 2;
constexpr int BOLD_END_MARK = 1;
constexpr int SUPERSCRIPT_START_MARK = 16;
constexpr int SUPERSCRIPT_END_MARK = 17;
constexpr int UNDERLINE_START_MARK = 23;
constexpr int UNDERLINE_END_MARK = 18;
constexpr bool isAttributeMark(int code) {
    for (const int mark : {BOLD_START_MARK, BOLD_END_MARK, SUPERSCRIPT_START_MARK, SUPERSCRIPT_END_MARK,
                           UNDERLINE_START_MARK, UNDERLINE_END_MARK}) {
        if (code == mark) return true;
    }
    return false;
}

// FORM_LINES lines numbered from 1.
struct FormLines {
    std::array<std::string, FORM_LINES> lines;
    std::string& operator[](int n) {
        assert(n >= 1 && n <= FORM_LINES);
        return lines[n - 1];
    }
    const std::string& operator[](int n) const {
        assert(n >= 1 && n <= FORM_LINES);
        return lines[n - 1];
    }
};

extern FormLines FormBuffer;
// Its lines stay empty until the first snapshot copies the form into it.
extern FormLines UndoBuffer;
extern FormLines CopyBuffer;

// The pitches of a print job, as pitchCode holds them: the indices of their
// control strings among the printer codes.
constexpr int CODE_10_CPI = 8;
constexpr int CODE_12_CPI = 9;
constexpr int CODE_CONDENSED = 10;

struct EditorRecord {
    int cursorLine = 1;
    int cursorColumn = 1;
    int cursorRow = 1;
    bool formEdited = false;
    bool copyBufferFilled = false;
    std::string drawChar;
    int currentMenu = 1;
    int menuChoice = 0;
    std::string lastKey;
    int keyCode = 0;
    bool menuScrollDisabled = false;
    int anchorRow = 0;
    int anchorColumn = 0;
    int lastMarkColumn = 0;
    // The block last copied: its upper left corner, last form line and
    // width; CopyBuffer slots blockTop to blockBottom hold its rows.
    int blockTop = 0;
    int blockLeft = 0;
    int blockBottom = 0;
    int blockWidth = 0;
    std::string formFileName;
    std::string dirMask = "*.*";
    int pitchCode = CODE_10_CPI;
    // The DISK dialogues: which one runs, whether the user declined to
    // overwrite, and the text last typed at a file name prompt (named by a
    // failed listing).
    bool saveInProgress = false;
    bool loadInProgress = false;
    bool listingInProgress = false;
    bool overwriteDeclined = false;
    std::string lastTypedName;
};

extern EditorRecord EditorState;

// The form line shown on screen row 1; never stored.
inline int viewTop() { return EditorState.cursorLine - EditorState.cursorRow + 1; }

constexpr int MENU_COUNT = 14;
constexpr int MENU_ITEMS_MAX = 10;

enum MenuId {
    MENU_MAIN = 1,
    MENU_BOX = 2,
    MENU_PRINT = 3,
    MENU_TEXT = 4,
    MENU_DRAW = 5,
    MENU_PRINT_CONFIRM = 6,
    MENU_DISK = 7,
    MENU_QUALITY = 8,
    MENU_YES_NO = 9,
    MENU_NO_YES = 10,
    MENU_BLOCK = 11,
    MENU_ATTRIBUTE = 12,
    MENU_PITCH = 13,
    MENU_LINE = 14,
};

struct Menu {
    int count = 0;
    // Item k and its column offset at index k - 1.
    std::array<std::string, MENU_ITEMS_MAX> items;
    std::array<int, MENU_ITEMS_MAX> offsets{};
};

// Menu m at index m - 1.
extern std::array<Menu, MENU_COUNT> MenuTable;
inline Menu& menuOf(int id) {
    assert(id >= 1 && id <= MENU_COUNT);
    return MenuTable[id - 1];
}

constexpr int CODE_LIST_FIRST = 32;
constexpr int CODE_LIST_LAST = 254;
// CodeList text of code c at index c - CODE_LIST_FIRST.
extern std::array<std::string, CODE_LIST_LAST - CODE_LIST_FIRST + 1> CodeList;

// Puts every record back to its state before start-up, with no file open
// (for tests).
void resetEditor();
