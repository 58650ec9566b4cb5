// End-to-end: the DISK command of the real binary on real files. A name
// typed in UTF-8 reaches the disk in UTF-8, a loaded form shows its box
// characters as glyphs, a saved form has its exact bytes, and a failure
// shows its message and leads back to the prompt.
#include <gtest/gtest.h>

#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace {

const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";

// From the main menu into the DISK menu and its item.
void chooseDiskItem(PtyTerminal& term, const std::string& letter) {
    term.send("dd\r");
    ASSERT_TRUE(term.waitForText(25, " SAVE  LOAD  DIRECTORY  MAIN-MENU"));
    term.send(letter + "\r");
}

TEST(EndToEndDisk, ALoadedFormShowsItsGlyphsAndASaveWritesItsBytes) {
    ScratchDirectory scratch;
    const std::string form = std::string("\xC9\xCD\xBB") + "\r\n" + "\xC8\xCD\xBC" + "\r\n";
    writeBytes("\xC3\xA9t\xC3\xA9.frm", form);  // "été.frm" in UTF-8

    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));

    chooseDiskItem(term, "l");
    ASSERT_TRUE(term.waitForText(25, "Load filename: "));
    term.send("\xC3\xA9t\xC3\xA9.frm\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    EXPECT_EQ(term.rowText(1).substr(0, 9), "\u2554\u2550\u2557");
    EXPECT_EQ(term.rowText(2).substr(0, 9), "\u255A\u2550\u255D");

    chooseDiskItem(term, "s");
    ASSERT_TRUE(term.waitForText(25, "Use \u00E9t\u00E9.frm for save ?"));
    term.send("n\r");
    ASSERT_TRUE(term.waitForText(25, "Save filename: "));
    term.send("copy.frm\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    std::string expected = std::string("\xC9\xCD\xBB") + std::string(77, ' ') + "\r\n" + "\xC8\xCD\xBC" +
                           std::string(77, ' ') + "\r\n";
    for (int n = 3; n <= 55; ++n) expected += std::string(80, ' ') + "\r\n";
    EXPECT_EQ(readBytes("copy.frm"), expected);

    chooseDiskItem(term, "l");
    ASSERT_TRUE(term.waitForText(25, "Load filename: "));
    term.send("missing.frm\r");
    ASSERT_TRUE(term.waitForText(25, "missing.frm not found. Press any key to continue."));
    term.send("x");
    ASSERT_TRUE(term.waitForText(25, "Load filename: "));
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));

    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

}  // namespace
