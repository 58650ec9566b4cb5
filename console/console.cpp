#include "console/console.h"

#include <algorithm>

#include "console/backend.h"
#include "console/keys.h"

ScreenModel Screen;

namespace {

ScreenModel savedScreen;
bool savedLocateVisible = false;

// Whether the cursor is shown as locate last set it; line input shows the
// cursor while the user types and puts this back afterwards.
bool locateVisible = false;

// The lines of each key guide, as the editor gave them; blank until then.
KeyGuideTexts keyGuideTexts{};

int clampTo(int value, int low, int high) { return std::min(std::max(value, low), high); }

void blankRow(int row, std::uint8_t attribute) {
    for (Cell& cell : Screen.cells[row - 1]) cell = Cell{32, attribute};
}

// Rows top to bottom move up one row; the bottom row becomes blanks.
void scrollBandUp(int top, int bottom, std::uint8_t attribute) {
    for (int row = top; row < bottom; ++row) Screen.cells[row - 1] = Screen.cells[row];
    blankRow(bottom, attribute);
}

void scrollBandDown(int top, int bottom, std::uint8_t attribute) {
    for (int row = bottom; row > top; --row) Screen.cells[row - 1] = Screen.cells[row - 2];
    blankRow(top, attribute);
}

void clearWindow() {
    for (int row = Screen.windowTop; row <= Screen.windowBottom; ++row) blankRow(row, Screen.attribute);
    Screen.cursorRow = Screen.windowTop;
    Screen.cursorColumn = 1;
    Screen.pageTop = 0;
}

// Column 1 of the next row; on the window's bottom row the window scrolls
// up instead. A pending wrap is consumed by the same single move.
void lineEnd() {
    Screen.cursorColumn = 1;
    if (Screen.cursorRow == Screen.windowBottom) {
        scrollBandUp(Screen.windowTop, Screen.windowBottom, Screen.attribute);
    } else if (Screen.cursorRow < SCREEN_ROWS) {
        ++Screen.cursorRow;
    }
}

void writeGlyph(std::uint8_t code) {
    if (Screen.cursorColumn > SCREEN_COLUMNS) lineEnd();
    Screen.at(Screen.cursorRow, Screen.cursorColumn) = Cell{code, Screen.attribute};
    ++Screen.cursorColumn;  // 81 after column 80: a wrap is pending
}

// Writes one character by the console's writing rules: the control codes
// act on the cursor, every other code shows as its glyph.
void writeCharacter(std::uint8_t code) {
    const int column = std::min(Screen.cursorColumn, SCREEN_COLUMNS);
    switch (code) {
    case 7:
        currentBackend().bell();
        break;
    case 9:
        do {
            writeGlyph(32);
        } while (Screen.cursorColumn % 8 != 1);
        break;
    case 10:
    case 13:
        lineEnd();
        break;
    case 11:
        Screen.cursorRow = Screen.windowTop;
        Screen.cursorColumn = 1;
        break;
    case 12:
        clearWindow();
        break;
    case 28:
        if (column < SCREEN_COLUMNS) {
            Screen.cursorColumn = column + 1;
        } else if (Screen.cursorRow != Screen.windowBottom && Screen.cursorRow < SCREEN_ROWS) {
            ++Screen.cursorRow;
            Screen.cursorColumn = 1;
        }
        break;
    case 29:
        if (column > 1) {
            Screen.cursorColumn = column - 1;
        } else if (Screen.cursorRow != Screen.windowTop && Screen.cursorRow > 1) {
            --Screen.cursorRow;
            Screen.cursorColumn = SCREEN_COLUMNS;
        }
        break;
    case 30:
        if (Screen.cursorRow != Screen.windowTop && Screen.cursorRow > 1) --Screen.cursorRow;
        break;
    case 31:
        if (Screen.cursorRow != Screen.windowBottom && Screen.cursorRow < SCREEN_ROWS) ++Screen.cursorRow;
        break;
    default:
        writeGlyph(code);
        break;
    }
}

void writeCharacters(std::string_view text) {
    for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

// A text that does not fit in the rest of the row starts on the next one,
// unless it already starts in column 1; a pending wrap counts as column 81.
void startOnNextRowUnlessItFits(std::string_view text) {
    const long length = static_cast<long>(text.size());
    if (Screen.cursorColumn + length - 1 > SCREEN_COLUMNS && Screen.cursorColumn != 1) lineEnd();
}

// On a short terminal that shows a page with the cursor off it, a window key
// moves the page's first shown row, no further than the page's ends; true
// when the key was one, even at an end, where nothing moves.
bool movesWindow(const std::string& key, WindowKeys windowKeys) {
    if (key.size() != 2 || key[0] != '\0' || !showsPage(Screen)) return false;
    const int rows = windowRows();
    if (rows >= SCREEN_ROWS - 1) return false;
    const bool rowKeys = windowKeys == WindowKeys::PagesAndRows;
    int step = 0;
    switch (static_cast<unsigned char>(key[1])) {
    case EXT_PGUP: step = -(rows - 1); break;
    case EXT_PGDN: step = rows - 1; break;
    case EXT_UP: step = rowKeys ? -1 : 0; break;
    case EXT_DOWN: step = rowKeys ? 1 : 0; break;
    default: break;
    }
    if (step == 0) return false;
    const int lastTop = SCREEN_ROWS - rows;
    Screen.pageTop = clampTo(clampTo(Screen.pageTop, 1, lastTop) + step, 1, lastTop);
    return true;
}

}  // namespace

bool cursorShownByLocate() { return locateVisible; }

void initTextMode() {
    for (int row = 1; row <= SCREEN_ROWS; ++row) blankRow(row, 7);
    Screen.windowTop = 1;
    Screen.windowBottom = 24;
    Screen.cursorRow = 1;
    Screen.cursorColumn = 1;
}

void setTextWindow(int top, int bottom) {
    top = clampTo(top, 1, SCREEN_ROWS);
    bottom = clampTo(bottom, top, SCREEN_ROWS);
    Screen.windowTop = top;
    Screen.windowBottom = bottom;
    Screen.cursorRow = top;
    Screen.cursorColumn = 1;
}

void setCursorShape(int first, int last) {
    Screen.cursorFirstLine = clampTo(first, 0, 31);
    Screen.cursorLastLine = clampTo(last, 0, 31);
}

// Foreground 16-31 are the colours 0-15 blinking.
void setColor(int foreground, int background) {
    const int blink = (foreground & 16) != 0 ? 1 : 0;
    Screen.attribute = static_cast<std::uint8_t>(blink * 128 + (background & 7) * 16 + (foreground & 15));
}

void setColor(int foreground, int background, int border) {
    setColor(foreground, background);
    Screen.border = static_cast<std::uint8_t>(border & 15);
}

void locate(int row, int column) {
    Screen.cursorRow = clampTo(row, 1, SCREEN_ROWS);
    Screen.cursorColumn = clampTo(column, 1, SCREEN_COLUMNS);
}

void locate(int row, int column, bool visible) {
    locate(row, column);
    locateVisible = visible;
    Screen.cursorVisible = visible;
}

int currentColumn() { return Screen.cursorColumn > SCREEN_COLUMNS ? 1 : Screen.cursorColumn; }

void printText(std::string_view text) {
    if (text.empty()) return;
    startOnNextRowUnlessItFits(text);
    writeCharacters(text);
}

void printGlyphs(std::string_view text) {
    if (text.empty()) return;
    startOnNextRowUnlessItFits(text);
    for (char c : text) writeGlyph(static_cast<std::uint8_t>(c));
}

void printCharacters(std::string_view text) { writeCharacters(text); }

void printLine(std::string_view text) {
    printText(text);
    lineEnd();
}

// Each run of '#' takes the next number, right-aligned in the run; a number
// too wide for its run is written in full after a '%'.
void printFormatted(std::string_view format, std::initializer_list<int> numbers) {
    const int* next = numbers.begin();
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '#') {
            writeCharacter(static_cast<std::uint8_t>(format[i]));
            ++i;
            continue;
        }
        std::size_t width = 0;
        while (i < format.size() && format[i] == '#') {
            ++width;
            ++i;
        }
        const int number = next != numbers.end() ? *next++ : 0;
        std::string digits = std::to_string(number);
        if (digits.size() > width) {
            digits.insert(digits.begin(), '%');
        } else {
            digits.insert(digits.begin(), width - digits.size(), ' ');
        }
        writeCharacters(digits);
    }
}

void clearScreen() { clearWindow(); }

int charAt(int row, int column) {
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) return 32;
    const int code = Screen.at(row, column).code;
    return code == 0 ? 32 : code;
}

// Cells follow each other row after row, so a text past column 80 goes on
// in the next row; it stops at the end of the screen.
void fastPrint(std::string_view text, int row, int column) {
    long offset = (static_cast<long>(row) - 1) * SCREEN_COLUMNS + (static_cast<long>(column) - 1);
    constexpr long cellCount = static_cast<long>(SCREEN_ROWS) * SCREEN_COLUMNS;
    for (char c : text) {
        if (offset >= cellCount) break;
        if (offset >= 0) {
            Screen.cells[offset / SCREEN_COLUMNS][offset % SCREEN_COLUMNS].code = static_cast<std::uint8_t>(c);
        }
        ++offset;
    }
}

void fastPrintCharacter(int code, int row, int column) {
    const char character = static_cast<char>(code);
    fastPrint(std::string_view(&character, 1), row, column);
}

void scrollUp() { scrollBandUp(1, 24, 7); }

void scrollDown() { scrollBandDown(1, 24, 7); }

void showPage() { Screen.pageTop = 1; }

int windowRows() { return currentBackend().windowRows(); }

void setKeyGuideTexts(const KeyGuideTexts& texts) { keyGuideTexts = texts; }

void showKeyGuide(KeyGuide guide) {
    const auto index = static_cast<std::size_t>(guide);
    Screen.keyGuideLines = index < keyGuideTexts.size() ? keyGuideTexts[index] : KeyGuideLines{};
}

void saveScreen() {
    savedScreen = Screen;
    savedLocateVisible = locateVisible;
}

void restoreScreen() {
    Screen = savedScreen;
    locateVisible = savedLocateVisible;
}

std::string pollKey() { return currentBackend().readKey(false); }

// The screen goes out once before the wait, and again after each move of
// the window.
std::string waitAnyKey(WindowKeys windowKeys) {
    for (;;) {
        flushScreen();
        std::string k = currentBackend().readKey(true);
        if (!movesWindow(k, windowKeys)) return k;
    }
}

// Extended keys (code 0 first) that arrive meanwhile are dropped.
std::string waitKey() {
    showKeyGuide(KeyGuide::AnyKey);
    flushScreen();
    for (;;) {
        std::string k = currentBackend().readKey(true);
        if (movesWindow(k, WindowKeys::PagesAndRows)) {
            flushScreen();
            continue;
        }
        if (!k.empty() && k[0] != '\0') return k.substr(0, 1);
    }
}

void beep() { currentBackend().bell(); }

void flushScreen() { currentBackend().present(Screen); }

void resetConsole() {
    Screen = ScreenModel{};
    locateVisible = false;
    savedScreen = ScreenModel{};
    savedLocateVisible = false;
    keyGuideTexts = KeyGuideTexts{};
}
