// The renderer in this process on a pseudo-terminal, its output read back
// through a terminal emulator: after any run of changes (scrolls of the view
// by one or more rows, runs of cells in several attributes, rows cleared,
// the last cell of the screen) the terminal shows exactly the model; an
// unchanged model sends nothing; keys that arrive together get one update.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "tests/harness/pty_terminal.h"

namespace {

using namespace std::chrono_literals;

// The attributes the editor uses; only 0 on 7 is drawn reversed.
constexpr std::uint8_t ATTRIBUTES[] = {0x07, 0x70, 0x0f, 0x1e};

// Reads until the program has been quiet for a moment.
void settle(PtyTerminal& term) {
    std::size_t seen = term.output().size();
    for (;;) {
        term.pump(10ms);
        if (term.output().size() == seen) return;
        seen = term.output().size();
    }
}

// Where the emulator's picture differs from the model: the first few cells,
// as text for the failure report; empty when they agree.
std::string differences(const PtyTerminal& term, const ScreenModel& model) {
    std::string found;
    int count = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const Cell& cell = model.at(row, column);
            const char32_t expected = cell.code == 0 ? U' ' : cp437Glyph(cell.code);
            char32_t shown = term.cellChar(row, column);
            if (shown == 0) shown = U' ';
            const bool reverse = cell.attribute == 0x70;
            if (shown == expected && term.cellReverse(row, column) == reverse) continue;
            if (++count <= 5) {
                found += "(" + std::to_string(row) + "," + std::to_string(column) + ") code " +
                         std::to_string(cell.code) + " shown U+" + std::to_string(static_cast<std::uint32_t>(shown)) + "; ";
            }
        }
    }
    if (model.cursorVisible) {
        const int column = model.cursorColumn > SCREEN_COLUMNS ? SCREEN_COLUMNS : model.cursorColumn;
        if (term.cursorRow() != model.cursorRow || term.cursorColumn() != column) {
            found += "cursor at (" + std::to_string(term.cursorRow()) + "," + std::to_string(term.cursorColumn()) + ")";
        }
    }
    return found;
}

// One random change of the kind the editor makes.
void change(ScreenModel& model, std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto attribute = ATTRIBUTES[pick(0, 3)];
    switch (pick(0, 6)) {
    case 0: {  // the view scrolls forward by one to three rows, new rows come in
        const int count = pick(1, 3);
        for (int row = 1; row <= 24; ++row) {
            if (row + count <= 24) {
                model.cells[row - 1] = model.cells[row - 1 + count];
            } else {
                for (Cell& cell : model.cells[row - 1]) cell = Cell{static_cast<std::uint8_t>(pick(176, 223)), 7};
            }
        }
        break;
    }
    case 1: {  // and back
        const int count = pick(1, 3);
        for (int row = 24; row >= 1; --row) {
            if (row - count >= 1) {
                model.cells[row - 1] = model.cells[row - 1 - count];
            } else {
                for (Cell& cell : model.cells[row - 1]) cell = Cell{static_cast<std::uint8_t>(pick(0, 255)), 7};
            }
        }
        break;
    }
    case 2: {  // a run of any codes in one attribute
        const int row = pick(1, 25);
        const int first = pick(1, 80);
        const int last = pick(first, 80);
        for (int column = first; column <= last; ++column) {
            model.at(row, column) = Cell{static_cast<std::uint8_t>(pick(0, 255)), attribute};
        }
        break;
    }
    case 3: {  // the end of a row blanked, as a shorter line replaces a long one
        const int row = pick(1, 25);
        for (int column = pick(1, 80); column <= 80; ++column) model.at(row, column) = Cell{32, 7};
        break;
    }
    case 4:  // the last cell of the screen and the row above it in full
        model.at(25, 80) = Cell{static_cast<std::uint8_t>(pick(33, 254)), attribute};
        for (Cell& cell : model.cells[23]) cell.code = static_cast<std::uint8_t>(pick(33, 254));
        break;
    case 5:  // a status rewrite
        for (int column = 70; column <= 79; ++column) {
            model.at(25, column) = Cell{static_cast<std::uint8_t>(pick('0', '9')), 7};
        }
        break;
    default:  // the cursor moves, shows or hides, or waits to wrap
        model.cursorRow = pick(1, 25);
        model.cursorColumn = pick(1, 81);
        model.cursorVisible = pick(0, 1) == 1;
        break;
    }
}

class RendererPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(RendererPicture, TheTerminalShowsTheModelAfterEveryChange) {
    PtyTerminal term(25, 80);
    term.attach(GetParam());
    std::vector<std::string> failures;
    {
        TerminalBackend backend;
        backend.start();
        std::mt19937 random(20261224);
        ScreenModel model;
        for (int step = 0; step < 120; ++step) {
            const int changes = std::uniform_int_distribution<int>(1, 3)(random);
            for (int i = 0; i < changes; ++i) change(model, random);
            backend.present(model);
            settle(term);
            const std::string wrong = differences(term, model);
            if (!wrong.empty()) failures.push_back("step " + std::to_string(step) + ": " + wrong);
            if (failures.size() >= 3) break;
        }
        backend.stop();
    }
    term.detach();
    EXPECT_TRUE(failures.empty()) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(Terms, RendererPicture, ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"));

// Whether a row of the terminal shows a row of the model.
bool rowShows(const PtyTerminal& term, int terminalRow, const ScreenModel& model, int modelRow) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const Cell& cell = model.at(modelRow, column);
        const char32_t expected = cell.code == 0 ? U' ' : cp437Glyph(cell.code);
        const char32_t shown = term.cellChar(terminalRow, column);
        if ((shown == 0 ? U' ' : shown) != expected) return false;
        if (term.cellReverse(terminalRow, column) != (cell.attribute == 0x70)) return false;
    }
    return true;
}

// What is wrong with the picture on a terminal of fewer than 25 rows: its
// last row must show row 25, and the rows above it a run of rows 1-24 that
// holds the visible cursor (or else the row the cursor was last seen on),
// or a page from its top row while the cursor is off it, with the
// terminal's cursor on the cursor's cell. Empty when all is right.
std::string windowDifferences(const PtyTerminal& term, const ScreenModel& model, int rows, int lastSeen) {
    if (!rowShows(term, rows, model, SCREEN_ROWS)) return "the last row is not row 25";
    const int span = rows - 1;
    for (int top = 1; top + span - 1 <= 24; ++top) {
        bool all = true;
        for (int row = 1; row <= span && all; ++row) all = rowShows(term, row, model, top + row - 1);
        if (!all) continue;
        const bool cursorAbove = model.cursorVisible && model.cursorRow <= 24;
        if (showsPage(model)) {
            if (top != std::clamp(model.pageTop, 1, 25 - span)) continue;  // another run may be the page's
        } else {
            const int mustShow = cursorAbove ? model.cursorRow : lastSeen;
            if (mustShow > 0 && (mustShow < top || mustShow >= top + span)) continue;  // another run may fit
        }
        if (!model.cursorVisible) return {};
        const int row = model.cursorRow <= 24 ? model.cursorRow - top + 1 : rows;
        const int column = std::min(model.cursorColumn, SCREEN_COLUMNS);
        if (term.cursorRow() == row && term.cursorColumn() == column) return {};
        return "cursor at (" + std::to_string(term.cursorRow()) + "," + std::to_string(term.cursorColumn()) + ")";
    }
    return "no window over rows 1-24 that shows what it must";
}

struct WindowPictureCase {
    const char* type;
    int rows;
};
void PrintTo(const WindowPictureCase& c, std::ostream* out) { *out << c.type << " at " << c.rows << " rows"; }

class RendererWindowPicture : public ::testing::TestWithParam<WindowPictureCase> {};

// The same random changes on a short terminal, with a page shown now
// and then: the window always shows what it must, however it moved.
TEST_P(RendererWindowPicture, TheTerminalShowsRow25AndTheWindowAfterEveryChange) {
    const WindowPictureCase& c = GetParam();
    PtyTerminal term(c.rows, 80);
    term.attach(c.type);
    std::vector<std::string> failures;
    {
        TerminalBackend backend;
        backend.start();
        std::mt19937 random(20261225);
        ScreenModel model;
        int lastSeen = 0;
        for (int step = 0; step < 150; ++step) {
            const int changes = std::uniform_int_distribution<int>(1, 3)(random);
            for (int i = 0; i < changes; ++i) change(model, random);
            if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
                model.pageTop = std::uniform_int_distribution<int>(0, 24)(random);
            }
            if (model.cursorVisible && model.cursorRow <= 24) lastSeen = model.cursorRow;
            backend.present(model);
            settle(term);
            const std::string wrong = windowDifferences(term, model, c.rows, lastSeen);
            if (!wrong.empty()) failures.push_back("step " + std::to_string(step) + ": " + wrong);
            if (failures.size() >= 3) break;
        }
        backend.stop();
    }
    term.detach();
    EXPECT_TRUE(failures.empty()) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(ShortTerms, RendererWindowPicture,
                         ::testing::Values(WindowPictureCase{"xterm-256color", 24}, WindowPictureCase{"xterm-256color", 12},
                                           WindowPictureCase{"tmux-256color", 17}, WindowPictureCase{"linux", 12}));

ScreenModel viewOfBoxLines() {
    ScreenModel screen;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            screen.at(row, column).code = static_cast<std::uint8_t>(row % 2 ? 196 : 205);
        }
        screen.at(row, 1).code = static_cast<std::uint8_t>('A' + row);
    }
    return screen;
}

TEST(RendererOutput, NothingChangedSendsNothingAndAScrollSendsOnlyTheNewRow) {
    PtyTerminal term(25, 80);
    term.attach("xterm-256color");
    ScreenModel screen = viewOfBoxLines();
    std::size_t unchangedBytes = 1;
    std::size_t scrollBytes = 0;
    std::size_t cursorBytes = 0;
    std::string wrong;
    {
        TerminalBackend backend;
        backend.start();
        backend.present(screen);
        settle(term);
        term.clearOutput();

        backend.present(screen);
        settle(term);
        unchangedBytes = term.output().size();

        for (int row = 1; row < 24; ++row) screen.cells[row - 1] = screen.cells[row];
        for (int column = 1; column <= 80; ++column) screen.at(24, column).code = 179;
        backend.present(screen);
        settle(term);
        scrollBytes = term.output().size();
        wrong = differences(term, screen);
        term.clearOutput();

        screen.cursorVisible = true;
        screen.cursorRow = 3;
        screen.cursorColumn = 9;
        backend.present(screen);
        settle(term);
        term.clearOutput();
        screen.cursorColumn = 10;
        backend.present(screen);
        settle(term);
        cursorBytes = term.output().size();
        backend.stop();
    }
    term.detach();
    EXPECT_EQ(unchangedBytes, 0u);
    EXPECT_EQ(wrong, "");
    // The new row is 80 characters of 3 bytes in UTF-8; the scroll itself
    // and the scroll region take a few more.
    EXPECT_GE(scrollBytes, 240u);
    EXPECT_LE(scrollBytes, 240u + 20u);
    // A cursor move one column on is a short move and nothing else.
    EXPECT_GT(cursorBytes, 0u);
    EXPECT_LE(cursorBytes, 6u);
}

// Three keys typed at once: the updates for the first two are held back
// and only the screen after the third goes out. A held update still goes
// out before the wait would block.
TEST(RendererOutput, KeysThatArriveTogetherGetOneUpdate) {
    PtyTerminal term(25, 80);
    term.attach("xterm-256color");
    std::vector<std::string> keys;
    std::string afterTwo;
    std::string afterThree;
    std::size_t heldBytes = 1;
    std::string finalPicture;
    ScreenModel screen;
    {
        TerminalBackend backend;
        backend.start();
        backend.present(screen);
        settle(term);
        term.clearOutput();

        term.send("abc");
        term.pump(20ms);
        const char* marks[] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            keys.push_back(backend.readKey(true));
            for (int c = 0; marks[i][c] != '\0'; ++c) screen.at(5, 1 + c).code = static_cast<std::uint8_t>(marks[i][c]);
            backend.present(screen);
            if (i == 1) {
                settle(term);
                heldBytes = term.output().size();
            }
        }
        settle(term);
        afterThree = term.rowText(5).substr(0, 6);

        // The second of two keys is taken without a present; the update held
        // for it goes out when the program next waits.
        term.send("de");
        term.pump(20ms);
        keys.push_back(backend.readKey(true));
        screen.at(6, 1).code = 'D';
        backend.present(screen);
        keys.push_back(backend.readKey(true));
        term.send("f");
        keys.push_back(backend.readKey(true));
        settle(term);
        afterTwo = term.rowText(6).substr(0, 1);
        backend.stop();
    }
    term.detach();
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(heldBytes, 0u) << "nothing is sent while keys wait";
    EXPECT_EQ(afterThree, "thirdd");
    EXPECT_EQ(afterTwo, "D");
}

// The real program: a key that changes nothing on the screen sends nothing,
// and a burst of keys is handled in order, every one of them.
TEST(RendererProgram, AKeyThatChangesNothingSendsNothingAndABurstIsHandledInOrder) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, " BOX  LINE"));
    settle(term);
    term.clearOutput();
    term.send("x");  // no item of the main menu starts with X
    settle(term);
    EXPECT_EQ(term.output().size(), 0u);

    // Twelve Rights and a Left from BOX: the highlight ends on LINE; ten
    // Downs then scroll the view ten lines.
    std::string burst;
    for (int i = 0; i < 12; ++i) burst += "\x1b[C";
    burst += "\x1b[D";
    for (int i = 0; i < 10; ++i) burst += "\x1b[B";
    term.send(burst);
    EXPECT_TRUE(term.waitUntil([&] { return term.rowText(25).substr(69, 9) == "Y=11 X= 1"; })) << term.rowText(25);
    settle(term);
    EXPECT_TRUE(term.cellReverse(25, 7));
    EXPECT_FALSE(term.cellReverse(25, 2));
    EXPECT_FALSE(term.cellReverse(25, 13));
    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

}  // namespace
