// End-to-end: the drawing tools in the real binary, read back through a
// terminal emulator: a box and a line with its junctions show as their
// glyphs, typed text lands on the form, and QUIT then asks twice.
#include <gtest/gtest.h>

#include "console/cp437.h"
#include "tests/harness/pty_terminal.h"

namespace {

const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";
const std::string DOWN = "\x1b[B";
const std::string RIGHT = "\x1b[C";

bool cellShows(const PtyTerminal& term, int row, int column, int code) {
    return term.cellChar(row, column) == cp437Glyph(code);
}

// QUIT after an edit: it asks twice, and YES to both ends the program. The
// exit status, or -1 when a question did not come.
int quitAfterAnEdit(PtyTerminal& term) {
    term.send("Q\r");
    if (!term.waitForText(25, "Are sure you want to quit ?   NO  YES")) return -1;
    term.send("Y\r");
    if (!term.waitForText(25, "Your form has been edited, quit anyway ?  NO  YES")) return -1;
    term.send("Y\r");
    return term.waitExit();
}

TEST(EndToEndTools, ABoxALineAcrossItAndATextShowAsTheFormHoldsThem) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));

    // BOX from (1, 1) to (3, 5), single.
    term.send("\r\r" + DOWN + DOWN + RIGHT + RIGHT + RIGHT + RIGHT + "\r");
    ASSERT_TRUE(term.waitForText(25, "Line Type:  SINGLE  DOUBLE  DRAW-CHARACTER"));
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_TRUE(cellShows(term, 1, 1, 218));
    EXPECT_TRUE(cellShows(term, 1, 3, 196));
    EXPECT_TRUE(cellShows(term, 1, 5, 191));
    EXPECT_TRUE(cellShows(term, 2, 1, 179));
    EXPECT_TRUE(cellShows(term, 2, 5, 179));
    EXPECT_TRUE(cellShows(term, 3, 1, 192));
    EXPECT_TRUE(cellShows(term, 3, 5, 217));

    // A double LINE across the box on line 2: the sides get junctions.
    term.send("L\r");
    ASSERT_TRUE(term.waitForText(25, "Line type:  SINGLE  DOUBLE  DRAW-CHARACTER  MAIN-MENU"));
    term.send("D\r");
    ASSERT_TRUE(term.waitForText(25, "Mark begining of line and press ENTER, (Esc-Main Menu)"));
    // From (3, 5) up one line and left to column 1.
    term.send("\x1b[A\x1b[D\x1b[D\x1b[D\x1b[D\r");
    ASSERT_TRUE(term.waitForText(25, "Mark end of line and press ENTER, (Esc-Main Menu)"));
    term.send(RIGHT + RIGHT + RIGHT + RIGHT + "\r");
    ASSERT_TRUE(term.waitUntil([&] { return cellShows(term, 2, 5, 181); })) << term.rowText(2);
    EXPECT_TRUE(cellShows(term, 2, 1, 198));
    EXPECT_TRUE(cellShows(term, 2, 3, 205));
    term.send("M\r");  // MAIN-MENU
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));

    // TEXT typed on line 5 and accepted with NO.
    term.send("T\r" + DOWN + DOWN + DOWN + "\r");
    ASSERT_TRUE(term.waitForText(25, "Enter text at cursor."));
    term.send("Form 1\r");
    ASSERT_TRUE(term.waitForText(25, "Reposition ?   YES  NO"));
    term.send("N\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_EQ(term.rowText(5).substr(0, 12), "    Form 1  ");

    EXPECT_EQ(quitAfterAnEdit(term), 0);
}

// Alt and a letter, as the terminal sends them (Esc and the letter at
// once), neither cancel a box whose first corner is marked nor erase a
// typed line of text; a character the set lacks is refused with the bell.
TEST(EndToEndTools, AltKeysAndRefusedCharactersLeaveTheBoxAndTheTextAsTheyWere) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));

    term.send("\r\r");
    ASSERT_TRUE(term.waitForText(25, "Mark lower right corner"));
    term.send("\x1b" "a");
    term.send(DOWN + DOWN + RIGHT + RIGHT + "\r");
    ASSERT_TRUE(term.waitForText(25, "Line Type:  SINGLE  DOUBLE  DRAW-CHARACTER")) << term.rowText(25);
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_TRUE(cellShows(term, 1, 1, 218));
    EXPECT_TRUE(cellShows(term, 3, 3, 217));

    // Home, then line 5.
    term.send("T\r\x1b[H" + DOWN + DOWN + DOWN + DOWN + "\r");
    ASSERT_TRUE(term.waitForText(25, "Enter text at cursor."));
    term.clearOutput();
    term.send("abc\x1b" "b\xe2\x82\xac\r");
    ASSERT_TRUE(term.waitForText(25, "Reposition ?   YES  NO"));
    EXPECT_NE(term.output().find('\a'), std::string::npos);
    term.send("N\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_EQ(term.rowText(5).substr(0, 4), "abc ");

    EXPECT_EQ(quitAfterAnEdit(term), 0);
}

}  // namespace
