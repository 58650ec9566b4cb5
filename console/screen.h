// The screen model: 25 x 80 cells of character code and attribute, the
// logical cursor, the text window and the current attribute. It is a plain
// value without I/O; the console operations write it and a backend shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

// Which keys the two-line key guide explains. The guide stands below the
// screen, on rows 26 and 27 of a terminal tall enough; it is not part of
// the 25 rows.
enum class KeyGuide { None, Menu, Position, RowPosition, LineInput, AnyKey, FillIn };
constexpr std::size_t KEY_GUIDES = 7;  // the values of KeyGuide
static_assert(static_cast<std::size_t>(KeyGuide::FillIn) + 1 == KEY_GUIDES, "a guide without its lines");
constexpr int KEY_GUIDE_ROWS = 2;
// The lines of a key guide in code page 437, from column 1; a row shows no
// more than its 80 columns of them.
using KeyGuideLines = std::array<std::string_view, KEY_GUIDE_ROWS>;

// One character cell: a code page 437 code and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    std::uint8_t code = 32;
    std::uint8_t attribute = 7;
    bool operator==(const Cell&) const = default;
};

struct ScreenModel {
    // cells[row - 1][column - 1]; rows and columns count from 1 everywhere else.
    std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> cells{};
    // Logical cursor; column 81 means a wrap is pending (the visible cursor
    // then stands on column 80).
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;
    // Scan lines of the block cursor, as set by setCursorShape.
    int cursorFirstLine = 6;
    int cursorLastLine = 7;
    // True while line input is in insert mode: the cursor shows as scan
    // lines 4-7 (an underline-like cursor on a terminal).
    bool insertCursor = false;
    std::uint8_t attribute = 7;
    std::uint8_t border = 0;
    int windowTop = 1;
    int windowBottom = 24;
    // While rows 1-24 hold a page in place of the form (a listing, the code
    // list, the help): the row of it that a terminal too short for all 25
    // rows shows on its first row, which the window keys move. 0 while they
    // hold the form, over which the window follows the cursor.
    int pageTop = 0;
    // The lines of the key guide that showKeyGuide last chose; they point
    // into texts that last as long as the program.
    KeyGuideLines keyGuideLines{};

    Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
    const Cell& at(int row, int column) const { return cells[row - 1][column - 1]; }
    bool operator==(const ScreenModel&) const = default;
};

// Whether the screen shows a page with the cursor off it (hidden, or on row
// 25 for a prompt over the page): a short terminal then shows the page from
// pageTop, and the window keys move over it.
inline bool showsPage(const ScreenModel& screen) {
    const bool cursorOnRows = screen.cursorVisible && screen.cursorRow >= 1 && screen.cursorRow < SCREEN_ROWS;
    return screen.pageTop > 0 && !cursorOnRows;
}

// The 80 codes of a row as a byte string, for tests and dumps.
std::string rowText(const ScreenModel& screen, int row);
