// The renderer: compares the screen model with what the terminal shows and
// returns the difference in the terminal's own terms, from a record of its
// capabilities. It does no I/O and keeps no state of its own, so a table of
// changes and the bytes they send can test it on any terminal type.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"
#include "console/terminfo.h"

// The terminal rows the renderer draws: the 25 of the screen and, on a
// terminal tall enough, the two rows of the model's key guide below them.
constexpr int SHOWN_ROWS = SCREEN_ROWS + KEY_GUIDE_ROWS;
// The least terminal the screen is shown on: 80 columns, and 12 rows, which
// show 11 of rows 1-24 through a window with row 25 below them.
constexpr int LEAST_ROWS = 12;

// How many of rows 1-24 a terminal of that many rows shows at once, above
// row 25: all 24 from 25 rows on, and at least 1.
int viewRowsFor(int terminalRows);

// What the terminal shows, as far as the renderer knows it; each render
// brings it up to date with what it sent. On a terminal of fewer than 25
// rows its first rows show a window over rows 1-24 of the model, from
// windowTop on, and the next row shows row 25.
struct ShownScreen {
    // cells[terminal row - 1][column - 1]
    std::array<std::array<Cell, SCREEN_COLUMNS>, SHOWN_ROWS> cells{};
    bool valid = false;         // false: the picture is unknown and the next render repaints
    int rows = 0;               // the terminal's size
    int columns = 0;
    int cursorRow = 0;          // where the terminal's cursor is; 0 unknown
    int cursorColumn = 0;
    int cursorVisible = -1;     // -1 unknown, else 0 or 1
    int style = -1;             // the attribute whose style is in effect; -1 unknown
    bool regionSet = false;     // the scroll region is the rows of the window (1-24 on 25 rows)
    int shape = SHAPE_DEFAULT;  // the cursor shape last sent
    int windowTop = 1;          // the model row on the terminal's first row
    // The window over the form as a short terminal last showed it: its top
    // row, and whether it reached row 24. A page shown meanwhile, or a
    // terminal tall enough for all of rows 1-24, leaves them as they were.
    int formTop = 1;
    bool formAtBottom = false;
    int cursorSeenRow = 0;      // the model row of 1-24 the cursor was last shown on
    // The terminal's line-drawing set has been enabled (terminfo's enacs)
    // since the picture was last unknown.
    bool lineDrawingEnabled = false;
};

// The bytes that make the terminal show the model: a shift of the rows of
// the view as a scroll inside a scroll region that stays set, changed cells
// as runs, trailing blanks as one erase, the cursor last. Empty when nothing
// changed. On a terminal of fewer than 25 rows the window shows a page
// from the model's pageTop while the cursor is off it, and otherwise
// follows the cursor over the form; after a resize a window that showed
// row 24 still shows it, and any other keeps its top row. On one of 27
// rows or more the key guide stands below row 25.
std::string renderScreen(const ScreenModel& model, ShownScreen& shown, const TerminalCapabilities& caps);
