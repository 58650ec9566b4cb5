// End-to-end: the real binary on terminals of other heights. From 12 to 24
// rows a window over rows 1-24 follows the cursor above row 25; below that a
// notice takes no key but q and Ctrl+C; from 27 rows a key guide stands
// below row 25; and F1's help comes and goes, leaving every row as it was.
// Each run starts in a fresh directory with a home of its own.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e_session.h"
#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string DOWN = "\x1b[B";
const std::string RIGHT = "\x1b[C";
const std::string PGUP = "\x1b[5~";
const std::string PGDN = "\x1b[6~";

std::string times(int count, const std::string& key) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += key;
    return keys;
}

class Window : public FreshPlaces {
protected:
    void start(PtyTerminal& term) { term.start(FORMEDIT_BINARY, "xterm-256color", "C.UTF-8", place()); }

    // Every row of the terminal with its reversed cells marked, and where
    // its cursor stands when it is shown.
    static std::vector<std::string> picture(const PtyTerminal& term, int rows) {
        std::vector<std::string> shown;
        for (int row = 1; row <= rows; ++row) {
            std::string reversed;
            for (int column = 1; column <= 80; ++column) reversed += term.cellReverse(row, column) ? 'r' : '.';
            shown.push_back(term.rowText(row) + reversed);
        }
        shown.push_back(term.cursorVisible() ? std::to_string(term.cursorRow()) + "," + std::to_string(term.cursorColumn())
                                             : "hidden");
        return shown;
    }

    // The first row from the top that begins with the text; 0 if none.
    static int rowBeginningWith(const PtyTerminal& term, int rows, const std::string& text) {
        for (int row = 1; row <= rows; ++row) {
            if (term.rowText(row).rfind(text, 0) == 0) return row;
        }
        return 0;
    }
};

class ShortTerminal : public Window, public ::testing::WithParamInterface<int> {};

// A box from form line 20 to line 30: every prompt on the last row, and
// the window down the form with the cursor, so both corners are seen.
TEST_P(ShortTerminal, DrawsABoxDownTheFormWithTheMessageRowAlwaysShown) {
    const int rows = GetParam();
    PtyTerminal term(rows, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(rows, MAIN_MENU)) << term.rowText(rows);
    EXPECT_EQ(term.rowText(rows).substr(69, 10), "Y= 1 X= 1 ");

    term.send("\r");
    ASSERT_TRUE(term.waitForText(rows, FIRST_CORNER));
    term.send(times(19, DOWN) + "\r");
    ASSERT_TRUE(term.waitForText(rows, SECOND_CORNER)) << term.rowText(rows);
    EXPECT_EQ(term.rowText(rows).substr(69, 10), "Y=20 X= 1 ");
    const int firstCornerRow = term.cursorRow();
    EXPECT_EQ(term.cellChar(firstCornerRow, 1), U'\u250C') << "the first corner's mark is in view";

    term.send(times(10, DOWN) + times(10, RIGHT));
    ASSERT_TRUE(term.waitUntil([&] { return term.rowText(rows).substr(69, 10) == "Y=30 X=11 "; }));
    EXPECT_TRUE(term.waitForText(rows, SECOND_CORNER));
    EXPECT_EQ(term.cursorColumn(), 11);
    EXPECT_LT(term.cursorRow(), rows) << "the cursor is in the window, above the message row";
    term.send("\r");
    ASSERT_TRUE(term.waitForText(rows, "Line Type:"));
    term.send("\r");
    ASSERT_TRUE(term.waitForText(rows, MAIN_MENU));

    const std::string top = "\u250C" + times(9, "\u2500") + "\u2510";
    const std::string bottom = "\u2514" + times(9, "\u2500") + "\u2518";
    const int bottomRow = rowBeginningWith(term, rows - 1, bottom);
    ASSERT_GT(bottomRow, 0) << "the lower side is shown";
    EXPECT_EQ(rowBeginningWith(term, rows - 1, top), bottomRow - 10) << "and the upper one, 10 rows up";

    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Heights, ShortTerminal, ::testing::Values(24, 12));

// A form whose every line says which it is: "line 1" to "line 55".
void writeNumberedForm(const fs::path& file) {
    std::string form;
    for (int n = 1; n <= 55; ++n) {
        std::string line = "line " + std::to_string(n);
        line.resize(80, ' ');
        form += line + "\r\n";
    }
    writeBytes(file.string(), form);
}

// A listing starts at its top on a short terminal; when the form comes back,
// the window stands where it stood before, on the cursor's part of the form.
TEST_F(Window, AListingIsShownFromItsTopAndTheFormComesBackWhereItWas) {
    writeNumberedForm(work / "lines.frm");
    PtyTerminal term(12, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));
    term.send("dd\rl\rlines.frm\r");
    ASSERT_TRUE(term.waitForText(1, "line 1 "));
    // Down the form to line 20 and back out with Esc: the window follows.
    term.send("\r" + times(19, DOWN));
    ASSERT_TRUE(term.waitForText(1, "line 10 "));
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));

    term.send("dd\rd\r\r");
    ASSERT_TRUE(term.waitForText(1, "Directory of *.*")) << term.rowText(1);
    ASSERT_TRUE(term.waitForText(12, " SAVE  LOAD  DIRECTORY  MAIN-MENU"));
    term.send("m\r");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));
    EXPECT_TRUE(term.waitForText(1, "line 10 ")) << term.rowText(1);
    EXPECT_TRUE(term.waitForText(11, "line 20 ")) << term.rowText(11);
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// F1 and any key: every row of a 12-row terminal as it was, at a menu and
// at a position prompt with the window down the form.
TEST_F(Window, HelpComesAndGoesLeavingEveryRowAsItWas) {
    PtyTerminal term(12, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));
    term.send("\x1b[C");
    ASSERT_TRUE(term.waitUntil([&] { return term.cellReverse(12, 7); }));
    for (const std::string& steps : {std::string(), "\x1b\r" + times(17, DOWN) + times(3, RIGHT)}) {
        term.send(steps);
        term.pump(200ms);
        const std::vector<std::string> before = picture(term, 12);
        term.send("\x1bOP");
        ASSERT_TRUE(term.waitForText(1, " formedit help")) << term.rowText(1);
        EXPECT_TRUE(term.waitForText(12, " PgDn shows more, PgUp the rows above. Any other key goes back."));
        EXPECT_EQ(rowBeginningWith(term, 11, " F1        This help"), 11) << "the keys fill the rows shown";
        term.send("x");
        EXPECT_TRUE(term.waitUntil([&] { return picture(term, 12) == before; }))
            << term.rowText(1) << "\n" << term.rowText(12) << "\n" << picture(term, 12).back() << " was " << before.back();
    }
    term.send("\r");
    EXPECT_TRUE(term.waitForText(12, SECOND_CORNER)) << "the prompt goes on after the help";
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// The code list, a listing of 60 files and the help on 80 x 12: PgDn twice
// and PgUp twice bring every code, every file and the free space, and every
// part of the help on the terminal, and then the picture as it was, cell
// for cell.
TEST_F(Window, PgDnAndPgUpBringEveryRowOfAPageOnAShortTerminal) {
    for (int n = 1; n <= 60; ++n) writeBytes((work / ("form" + std::to_string(n) + ".frm")).string(), "");
    PtyTerminal term(12, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));

    // Pages through what is shown: every row seen goes into the text.
    const auto pageThrough = [&term](const std::string& story) {
        std::string seen;
        const std::vector<std::string> before = picture(term, 12);
        for (const std::string& key : {PGDN, PGDN, PGUP, PGUP}) {
            const std::vector<std::string> shown = picture(term, 12);
            term.send(key);
            EXPECT_TRUE(term.waitUntil([&] { return picture(term, 12) != shown; })) << story << ": the window did not move";
            term.pump(50ms);
            for (int row = 1; row <= 11; ++row) seen += term.rowText(row) + "\n";
            EXPECT_EQ(picture(term, 12).back(), before.back()) << story << ": the cursor moved";
            EXPECT_EQ(picture(term, 12)[11], before[11]) << story << ": row 25 changed";
        }
        EXPECT_EQ(picture(term, 12), before) << story << ": as many PgUp as PgDn";
        return seen;
    };

    term.send("d\rcc\r");
    ASSERT_TRUE(term.waitForText(12, "Enter character or code to draw with: "));
    const std::string codes = pageThrough("the code list");
    for (int code = 32; code <= 254; ++code) {
        EXPECT_NE(codes.find(" " + std::to_string(code) + "-"), std::string::npos) << "code " << code;
    }
    term.send("\r\x1b");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));

    term.send("dd\rd\r\r");
    ASSERT_TRUE(term.waitForText(12, " SAVE  LOAD  DIRECTORY  MAIN-MENU"));
    const std::string files = pageThrough("the listing");
    for (int n = 1; n <= 60; ++n) {
        EXPECT_NE(files.find("form" + std::to_string(n) + " "), std::string::npos) << "form" << n;
    }
    EXPECT_NE(files.find(" Bytes free"), std::string::npos);
    term.send("m\r");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));

    term.send("\x1bOP");
    ASSERT_TRUE(term.waitForText(12, " PgDn shows more"));
    const std::string help = pageThrough("the help");
    for (const char* part : {" formedit help", " Places", " F1 ", " BOX ", " ERASE ", " Files ", " Printer ",
                             "           for a PDF; set it when formedit starts"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    term.send("x");
    ASSERT_TRUE(term.waitForText(12, MAIN_MENU));
    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// A resize to a taller terminal and back returns the same window: here one
// that shows the form's last line, which it keeps showing.
TEST_F(Window, AResizeToATallerTerminalAndBackReturnsTheSameWindow) {
    writeNumberedForm(work / "lines.frm");
    PtyTerminal term(24, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(24, MAIN_MENU));
    term.send("dd\rl\rlines.frm\r");
    ASSERT_TRUE(term.waitForText(1, "line 1 "));
    // BOX, End, Up, Esc, each seen on the terminal: the main menu under
    // lines 33-55.
    term.send("\r");
    ASSERT_TRUE(term.waitForText(24, FIRST_CORNER));
    term.send("\x1b[F");
    ASSERT_TRUE(term.waitUntil([&] { return term.rowText(24).substr(69, 4) == "Y=55"; }));
    term.send("\x1b[A");
    ASSERT_TRUE(term.waitUntil([&] { return term.rowText(24).substr(69, 4) == "Y=54"; }));
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(24, MAIN_MENU));
    ASSERT_TRUE(term.waitForText(1, "line 33 ")) << term.rowText(1);
    EXPECT_TRUE(term.waitForText(23, "line 55 "));

    term.resize(29, 80);
    EXPECT_TRUE(term.waitForText(1, "line 32 ")) << term.rowText(1);
    EXPECT_TRUE(term.waitForText(25, MAIN_MENU));
    term.resize(24, 80);
    EXPECT_TRUE(term.waitForText(24, MAIN_MENU));
    EXPECT_TRUE(term.waitForText(1, "line 33 ")) << term.rowText(1);
    EXPECT_TRUE(term.waitForText(23, "line 55 ")) << term.rowText(23);
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// From 27 rows the two rows below row 25 explain the keys of the prompt.
TEST_F(Window, TallTerminalShowsTheKeyGuideOfEachPrompt) {
    PtyTerminal term(27, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_TRUE(term.waitForText(26, "\u2190 \u2192 or letter, then Enter: choose   Esc: back   F1: help"));
    EXPECT_TRUE(term.waitForText(27, "A letter only moves the highlight."));
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, FIRST_CORNER));
    EXPECT_TRUE(term.waitForText(26, "\u2191 \u2193 \u2190 \u2192: move   Ctrl+\u2190 \u2192: 8 columns"));
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_TRUE(term.waitForText(26, "\u2190 \u2192 or letter"));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// Below 80 x 12 the notice says how big the terminal is and must be; q or
// Ctrl+C there end the program as a hangup does, rescuing an edited form.
TEST_F(Window, QAtTheNoticeEndsTheProgram) {
    PtyTerminal term(10, 80);
    start(term);
    ASSERT_TRUE(term.waitUntil([&] { return rowBeginningWith(term, 10, "It is 80 x 10;") > 0; }));
    EXPECT_GT(rowBeginningWith(term, 10, "Terminal too small."), 0);
    term.send("x\r\x1b[C");
    term.pump(100ms);
    term.send("q");
    EXPECT_EQ(term.waitExit(), 1);
    EXPECT_FALSE(term.altScreen());
    EXPECT_FALSE(fs::exists(work / "formedit.save")) << "an unedited form leaves no rescue file";
}

TEST_F(Window, CtrlCAtTheNoticeRescuesAnEditedForm) {
    PtyTerminal term(25, 80);
    start(term);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    drawBox(term);
    term.resize(11, 80);
    ASSERT_TRUE(term.waitUntil([&] { return rowBeginningWith(term, 11, "It is 80 x 11;") > 0; }));
    term.send("\x03");
    EXPECT_EQ(term.waitExit(), 1);
    const std::string rescued = readBytes((work / "formedit.save").string());
    ASSERT_EQ(rescued.size(), 55u * 82u);
    EXPECT_EQ(rescued.substr(82 + 2, 8), "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
    EXPECT_NE(term.output().find("terminal was too small (80 x 11"), std::string::npos);
}

}  // namespace
