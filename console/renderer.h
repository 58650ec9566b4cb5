// The renderer: compares the screen model with what the terminal shows and
// returns the difference in the terminal's own terms, from a record of its
// capabilities. It does no I/O and keeps no state of its own, so a table of
// changes and the bytes they send can test it on any terminal type.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"
#include "console/terminfo.h"

// What the terminal shows, as far as the renderer knows it; each render
// brings it up to date with what it sent.
struct ShownScreen {
    std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> cells{};
    bool valid = false;         // false: the picture is unknown and the next render repaints
    int rows = 0;               // the terminal's size
    int columns = 0;
    int cursorRow = 0;          // where the terminal's cursor is; 0 unknown
    int cursorColumn = 0;
    int cursorVisible = -1;     // -1 unknown, else 0 or 1
    int style = -1;             // the attribute whose style is in effect; -1 unknown
    bool regionSet = false;     // the scroll region is rows 1-24
    int shape = SHAPE_DEFAULT;  // the cursor shape last sent
};

// The bytes that make the terminal show the model: a shift of rows 1-24 as
// a scroll inside a scroll region that stays set, changed cells as runs,
// trailing blanks as one erase, the cursor last. Empty when nothing changed.
std::string renderScreen(const ScreenModel& model, ShownScreen& shown, const TerminalCapabilities& caps);
