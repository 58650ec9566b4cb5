// The diff renderer. It works on one frame: the model wanted, the picture
// shown and the bytes collected so far; every routine moves the picture
// along with what it adds to the bytes, so the picture always says what the
// terminal will show once the bytes are sent.
#include "console/renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/terminfo_strings.h"

namespace {

// The model's rows of the view of the form: 1-24, below them row 25.
constexpr int VIEW_ROWS = SCREEN_ROWS - 1;

static_assert(sizeof(Cell) == 2, "rows are compared as bytes");

using Row = std::array<Cell, SCREEN_COLUMNS>;

bool sameRow(const Row& a, const Row& b) { return std::memcmp(a.data(), b.data(), sizeof(Row)) == 0; }

// A cheap fingerprint of a row, to find rows that moved; a collision only
// costs a few bytes, since the cells are compared exactly afterwards.
std::uint64_t rowHash(const Row& row) {
    std::uint64_t words[sizeof(Row) / 8];
    std::memcpy(words, row.data(), sizeof words);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint64_t word : words) hash = (hash ^ word) * 0x100000001b3ull;
    return hash;
}

// One render: what is wanted, what is shown, what to draw with, and the
// bytes collected. `want` is what the terminal's rows should show: the
// window over rows 1-24, row 25 below it, and the key guide where it fits.
struct Frame {
    const ScreenModel& model;
    ShownScreen& shown;
    const TerminalCapabilities& caps;
    std::string out;
    std::array<Row, SHOWN_ROWS> want{};
    int rows = 0;          // the terminal rows drawn
    int viewRows = 0;      // the rows of the window over rows 1-24
    int alternateSet = 0;  // the line-drawing set: 0 off, 1 on, -1 unknown
};

// The model row on the window's first row. A page shown with the cursor
// off it is shown from its pageTop. Over the form the window follows the
// visible cursor, or else the row the cursor was last seen on (so that a
// terminal made smaller still shows it), moving no further than it must
// from where it last stood over the form: at the bottom of rows 1-24 when
// it reached row 24 then, whatever the height since, else at the same top.
int windowTopFor(const ScreenModel& model, ShownScreen& shown, int viewRows) {
    const int lastTop = VIEW_ROWS - viewRows + 1;
    int top = 1;
    if (showsPage(model)) {
        top = std::clamp(model.pageTop, 1, lastTop);
    } else {
        const bool cursorInView = model.cursorVisible && model.cursorRow >= 1 && model.cursorRow <= VIEW_ROWS;
        if (cursorInView) shown.cursorSeenRow = model.cursorRow;
        const int follow = cursorInView ? model.cursorRow : shown.cursorSeenRow;
        top = shown.formAtBottom ? lastTop : shown.formTop;
        if (follow > 0) top = std::clamp(top, follow - viewRows + 1, follow);
        top = std::clamp(top, 1, lastTop);
        if (viewRows < VIEW_ROWS) {
            shown.formTop = top;
            shown.formAtBottom = top == lastTop;
        }
    }
    shown.windowTop = top;
    return top;
}

// One row of the key guide: its text in 7 on 0 from column 1.
Row keyGuideRow(std::string_view text) {
    Row row{};
    const std::size_t length = std::min(text.size(), row.size());
    for (std::size_t column = 0; column < length; ++column) row[column].code = static_cast<std::uint8_t>(text[column]);
    return row;
}

// Lays the model out on the terminal's rows: as many of rows 1-24 as fit
// above row 25, which stands on the last row or on row 25, and the key
// guide on rows 26 and 27 when the terminal has them.
void layOut(Frame& frame) {
    const int terminalRows = frame.shown.rows;
    frame.viewRows = viewRowsFor(terminalRows);
    const int messageRow = frame.viewRows + 1;
    frame.rows = terminalRows >= SHOWN_ROWS ? SHOWN_ROWS : messageRow;
    const int top = windowTopFor(frame.model, frame.shown, frame.viewRows);
    for (int row = 1; row <= frame.viewRows; ++row) frame.want[row - 1] = frame.model.cells[top + row - 2];
    frame.want[messageRow - 1] = frame.model.cells[SCREEN_ROWS - 1];
    if (frame.rows == SHOWN_ROWS) {
        for (int line = 0; line < KEY_GUIDE_ROWS; ++line) {
            frame.want[SCREEN_ROWS + line] = keyGuideRow(frame.model.keyGuideLines[static_cast<std::size_t>(line)]);
        }
    }
}

// The terminal row that shows a model row, which must be in view.
int terminalRowOf(const Frame& frame, int modelRow) {
    if (modelRow >= SCREEN_ROWS) return frame.viewRows + 1;
    return std::clamp(modelRow - frame.shown.windowTop + 1, 1, frame.viewRows);
}

// Sends the style reset; the line-drawing set may have gone off with it.
void resetStyle(Frame& frame) {
    frame.out += frame.caps.resetStyle;
    if (frame.alternateSet == 1) frame.alternateSet = -1;
}

// Switches the terminal to the line-drawing set or back, as the glyph to
// write next needs. Some terminals (tmux, screen) take the set only once
// their entry's enacs has said which it is: that goes before the first
// switch to it on a picture drawn afresh.
void useCharacterSet(Frame& frame, bool alternate) {
    const int wanted = alternate ? 1 : 0;
    if (frame.alternateSet == wanted) return;
    if (alternate && !frame.shown.lineDrawingEnabled) {
        frame.out += frame.caps.enableAlternate;
        frame.shown.lineDrawingEnabled = true;
    }
    frame.out += alternate ? frame.caps.alternateOn : frame.caps.alternateOff;
    frame.alternateSet = wanted;
}

// The terminal's own colours and no attributes, as erasing and scrolling
// fill with.
void useDefaultStyle(Frame& frame) {
    ShownScreen& shown = frame.shown;
    if (shown.style >= 0 && frame.caps.styles[static_cast<std::size_t>(shown.style)] == TerminalStyle{}) return;
    resetStyle(frame);
    shown.style = 0x07;
}

// Makes the attribute's style the one in effect: attributes that must go off
// are reset first, the others are added.
void useStyle(Frame& frame, int attribute) {
    ShownScreen& shown = frame.shown;
    if (attribute == shown.style) return;
    const TerminalCapabilities& caps = frame.caps;
    const TerminalStyle& want = caps.styles[static_cast<std::size_t>(attribute)];
    TerminalStyle have = shown.style >= 0 ? caps.styles[static_cast<std::size_t>(shown.style)] : TerminalStyle{};
    if (shown.style < 0 || (have.bold && !want.bold) || (have.reverse && !want.reverse) ||
        (have.blink && !want.blink) || (have.foreground >= 0 && want.foreground < 0) ||
        (have.background >= 0 && want.background < 0)) {
        resetStyle(frame);
        have = TerminalStyle{};
    }
    if (want.bold && !have.bold) frame.out += caps.bold;
    if (want.reverse && !have.reverse) frame.out += caps.reverse;
    if (want.blink && !have.blink) frame.out += caps.blink;
    if (want.foreground >= 0 && want.foreground != have.foreground) {
        frame.out += expandCapability(caps.setForeground, want.foreground);
    }
    if (want.background >= 0 && want.background != have.background) {
        frame.out += expandCapability(caps.setBackground, want.background);
    }
    shown.style = attribute;
}

// Rewrites the cells from the cursor up to the column when that is shorter
// than the move given and the terminal already shows them as the model has
// them, in the style and character set in effect. True when it did.
bool rewriteUpTo(Frame& frame, int column, const std::string& move) {
    ShownScreen& shown = frame.shown;
    const Row& want = frame.want[shown.cursorRow - 1];
    const Row& have = shown.cells[shown.cursorRow - 1];
    std::size_t rewrite = 0;
    for (int c = shown.cursorColumn; c < column; ++c) {
        const Cell& cell = want[c - 1];
        if (!(cell == have[c - 1]) || cell.attribute != shown.style) return false;
        if ((frame.caps.alternateGlyph[cell.code] ? 1 : 0) != frame.alternateSet) return false;
        rewrite += frame.caps.glyphs[cell.code].size();
        if (rewrite >= move.size()) return false;
    }
    for (int c = shown.cursorColumn; c < column; ++c) frame.out += frame.caps.glyphs[want[c - 1].code];
    shown.cursorColumn = column;
    return true;
}

// Moves the terminal's cursor by the shortest of: rewriting the few cells
// between, a move along the row, the home position, or a full address.
void moveTo(Frame& frame, int row, int column) {
    ShownScreen& shown = frame.shown;
    if (shown.cursorRow == row && shown.cursorColumn == column) return;
    const TerminalCapabilities& caps = frame.caps;
    std::string best = expandCapability(caps.cursorAddress, row - 1, column - 1);
    auto consider = [&best](std::string move) {
        if (!move.empty() && move.size() < best.size()) best = std::move(move);
    };
    if (row == 1 && column == 1) consider(caps.home);
    if (shown.cursorRow == row && shown.cursorColumn > 0) {
        consider(expandCapability(caps.columnAddress, column - 1));
        if (column == 1) consider(caps.carriageReturn);
        if (column == shown.cursorColumn - 1) consider(caps.cursorLeft);
        if (column > shown.cursorColumn) {
            consider(expandCapability(caps.cursorRight, column - shown.cursorColumn));
            if (rewriteUpTo(frame, column, best)) return;
        }
    }
    frame.out += best;
    shown.cursorRow = row;
    shown.cursorColumn = column;
}

// Writes one cell at the cursor, which stands on it, in its style. The
// terminal's last cell is written with the margins off where writing it
// would scroll, and left as it is where they cannot be turned off.
void writeCell(Frame& frame, int row, int column) {
    ShownScreen& shown = frame.shown;
    const TerminalCapabilities& caps = frame.caps;
    const Cell& cell = frame.want[row - 1][column - 1];
    shown.cells[row - 1][column - 1] = cell;
    const bool lastCell = row == shown.rows && column == shown.columns;
    if (lastCell && caps.lastCellScrolls && (caps.marginsOff.empty() || caps.marginsOn.empty())) return;
    useStyle(frame, cell.attribute);
    useCharacterSet(frame, caps.alternateGlyph[cell.code]);
    if (lastCell && caps.lastCellScrolls) frame.out += caps.marginsOff;
    frame.out += caps.glyphs[cell.code];
    if (lastCell && caps.lastCellScrolls) frame.out += caps.marginsOn;
    // After column 80 a wrap may be pending: the next move must be absolute.
    shown.cursorColumn = column < SCREEN_COLUMNS ? column + 1 : 0;
    if (shown.cursorColumn == 0) shown.cursorRow = 0;
}

// Draws the cells of the row that differ from the terminal's. Blanks at the
// end of the row, where the terminal shows something else, go as one erase
// to the end of the line when that is shorter.
void drawRow(Frame& frame, int row) {
    const Row& want = frame.want[row - 1];
    Row& have = frame.shown.cells[row - 1];
    if (sameRow(want, have)) return;
    const TerminalCapabilities& caps = frame.caps;

    int lastFilled = SCREEN_COLUMNS;
    while (lastFilled > 0 && (want[lastFilled - 1].code == 32 || want[lastFilled - 1].code == 0) &&
           caps.erasesLikeBlank[want[lastFilled - 1].attribute]) {
        --lastFilled;
    }
    int eraseFrom = 0;
    int erased = 0;
    for (int column = lastFilled + 1; column <= SCREEN_COLUMNS; ++column) {
        if (want[column - 1] == have[column - 1]) continue;
        if (eraseFrom == 0) eraseFrom = column;
        ++erased;
    }
    // An erase here leaves the cursor where a pending wrap would confuse it.
    const bool erase = eraseFrom != 0 && !caps.eraseLine.empty() && erased > static_cast<int>(caps.eraseLine.size());
    const int end = erase ? lastFilled : SCREEN_COLUMNS;

    for (int column = 1; column <= end; ++column) {
        if (want[column - 1] == have[column - 1]) continue;
        moveTo(frame, row, column);
        writeCell(frame, row, column);
    }
    if (erase) {
        moveTo(frame, row, eraseFrom);
        useDefaultStyle(frame);
        frame.out += caps.eraseLine;
        for (int column = eraseFrom; column <= SCREEN_COLUMNS; ++column) have[column - 1] = want[column - 1];
    }
}

// The shift of the window's rows that the terminal should make itself:
// positive moves the rows up (the view goes forward), 0 when no shift saves
// at least two rows over drawing them.
int bestShift(const Frame& frame) {
    const TerminalCapabilities& caps = frame.caps;
    const int regionRows = frame.viewRows;
    std::uint64_t wanted[VIEW_ROWS];
    std::uint64_t shown[VIEW_ROWS];
    for (int row = 0; row < regionRows; ++row) {
        wanted[row] = rowHash(frame.want[row]);
        shown[row] = rowHash(frame.shown.cells[row]);
    }
    int unmoved = 0;
    for (int row = 0; row < regionRows; ++row) unmoved += wanted[row] == shown[row];
    int best = 0;
    int bestMatches = unmoved + 1;
    for (int distance = 1; distance < regionRows; ++distance) {
        if ((caps.scrollForward.empty() && caps.scrollBack.empty()) || regionRows - distance <= bestMatches) break;
        for (int shift : {distance, -distance}) {
            if ((shift > 0 ? caps.scrollForward : caps.scrollBack).empty()) continue;
            int matches = 0;
            for (int row = 0; row < regionRows; ++row) {
                const int from = row + shift;
                if (from >= 0 && from < regionRows && wanted[row] == shown[from]) ++matches;
            }
            if (matches > bestMatches) {
                bestMatches = matches;
                best = shift;
            }
        }
    }
    return best;
}

// When the window's rows of the model are the terminal's rows moved up or
// down by a few rows (the view scrolled, or the window moved over it), the
// terminal moves them itself inside the scroll region and only the rows
// that came in are drawn.
void scrollIfWorthIt(Frame& frame) {
    const TerminalCapabilities& caps = frame.caps;
    ShownScreen& shown = frame.shown;
    const int regionRows = frame.viewRows;
    if (caps.scrollRegion.empty()) return;
    int differing = 0;
    for (int row = 0; row < regionRows && differing < 2; ++row) {
        if (!sameRow(frame.want[row], shown.cells[row])) ++differing;
    }
    if (differing < 2) return;
    const int shift = bestShift(frame);
    if (shift == 0) return;

    // The rows that come in are blank in the terminal's own colours.
    useDefaultStyle(frame);
    if (!shown.regionSet) {
        frame.out += expandCapability(caps.scrollRegion, 0, regionRows - 1);
        shown.regionSet = true;
        shown.cursorRow = shown.cursorColumn = 0;
    }
    const int count = std::abs(shift);
    if (shift > 0) {
        moveTo(frame, regionRows, 1);
        for (int i = 0; i < count; ++i) frame.out += caps.scrollForward;
        for (int row = 0; row < regionRows; ++row) {
            if (row + count < regionRows) {
                shown.cells[row] = shown.cells[row + count];
            } else {
                shown.cells[row].fill(Cell{32, 7});
            }
        }
    } else {
        moveTo(frame, 1, 1);
        for (int i = 0; i < count; ++i) frame.out += caps.scrollBack;
        for (int row = regionRows - 1; row >= 0; --row) {
            if (row - count >= 0) {
                shown.cells[row] = shown.cells[row - count];
            } else {
                shown.cells[row].fill(Cell{32, 7});
            }
        }
    }
}

// Starts a picture that is unknown: cleared where the terminal can clear,
// else every cell taken as different, so that all are drawn.
void repaint(Frame& frame) {
    ShownScreen& shown = frame.shown;
    shown.lineDrawingEnabled = false;
    useDefaultStyle(frame);
    if (!frame.caps.clear.empty()) {
        frame.out += frame.caps.clear;
        for (Row& row : shown.cells) row.fill(Cell{32, 7});
        shown.cursorRow = shown.cursorColumn = 1;
    } else {
        for (int row = 1; row <= frame.rows; ++row) {
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                shown.cells[row - 1][column - 1].code = static_cast<std::uint8_t>(frame.want[row - 1][column - 1].code ^ 1);
            }
        }
    }
    shown.valid = true;
}

// Places a visible cursor as the model says (a pending wrap stands on column
// 80) in the shape it asks for; a hidden cursor is left where it is.
void placeCursor(Frame& frame) {
    const ScreenModel& model = frame.model;
    ShownScreen& shown = frame.shown;
    if (!model.cursorVisible) return;
    moveTo(frame, terminalRowOf(frame, std::clamp(model.cursorRow, 1, SCREEN_ROWS)),
           std::clamp(model.cursorColumn, 1, SCREEN_COLUMNS));
    if (shown.cursorVisible != 1) {
        frame.out += frame.caps.showCursor;
        shown.cursorVisible = 1;
    }
    const bool block = model.cursorLastLine - model.cursorFirstLine >= 3;
    const int shape = model.insertCursor || !block ? SHAPE_UNDERLINE : SHAPE_BLOCK;
    const std::string& sequence = frame.caps.cursorShapes[static_cast<std::size_t>(shape)];
    if (!sequence.empty() && shape != shown.shape) {
        frame.out += sequence;
        shown.shape = shape;
    }
}

}  // namespace

int viewRowsFor(int terminalRows) { return std::clamp(terminalRows, 2, SCREEN_ROWS) - 1; }

std::string renderScreen(const ScreenModel& model, ShownScreen& shown, const TerminalCapabilities& caps) {
    Frame frame{model, shown, caps, {}};
    layOut(frame);
    if (!model.cursorVisible && shown.cursorVisible != 0) {
        frame.out += caps.hideCursor;  // first, so the cursor does not flit over the changes
        shown.cursorVisible = 0;
    }
    if (!shown.valid) {
        repaint(frame);
    } else {
        scrollIfWorthIt(frame);
    }
    for (int row = 1; row <= frame.rows; ++row) drawRow(frame, row);
    // Between renders the terminal stays in its ordinary character set.
    useCharacterSet(frame, false);
    placeCursor(frame);
    return std::move(frame.out);
}
