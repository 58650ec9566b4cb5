/*
 * Turns one row of cells into their bare codes; a row outside 1-25 gives an empty string.
 */
#include "console/screen.h"

std::string rowText(const ScreenModel& screen, int row) {
    std::string text;
    if (row < 1 || row > SCREEN_ROWS) return text;
    text.reserve(SCREEN_COLUMNS);
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        text.push_back(static_cast<char>(screen.at(row, column).code));
    }
    return text;
}
