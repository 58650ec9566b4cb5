// What the end-to-end tests of the editor share: the texts they wait for on
// row 25, a fresh working directory and home for each run, so that rescue
// files never meet, a box drawn the way a user draws it, the screen read as
// one text, and the checks on a rescue of that box after an ending signal.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

inline const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";
inline const std::string FIRST_CORNER = "Mark upper left corner then press ENTER";
inline const std::string SECOND_CORNER = "Mark lower right corner then press ENTER";

// Everything the screen shows, as one run of text: a line on standard
// error that wraps is found whole in it.
inline std::string screenText(const PtyTerminal& term) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += term.rowText(row);
    return text;
}

// A working directory and a home of the test's own, removed at its end.
class FreshPlaces : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    std::filesystem::path work;
    std::filesystem::path home;

    void SetUp() override {
        work = scratch.path() / "work";
        home = scratch.path() / "home";
        std::filesystem::create_directory(work);
        std::filesystem::create_directory(home);
    }
    StartPlace place() const { return StartPlace{work.string(), home.string()}; }
};

// At the main menu: BOX from line 2, column 3 to line 4, column 10 in
// single lines, back at the main menu. The form is edited.
inline void drawBox(PtyTerminal& term, int messageRow = 25) {
    term.send("\r");
    ASSERT_TRUE(term.waitForText(messageRow, FIRST_CORNER));
    term.send("\x1b[B\x1b[C\x1b[C\r");
    ASSERT_TRUE(term.waitForText(messageRow, SECOND_CORNER));
    term.send("\x1b[B\x1b[B\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\r");
    ASSERT_TRUE(term.waitForText(messageRow, "Line Type:"));
    term.send("\r");
    ASSERT_TRUE(term.waitForText(messageRow, MAIN_MENU));
}

// The form file of a blank form holding the box of drawBox.
inline std::string boxFormBytes() {
    std::string bytes;
    for (int n = 1; n <= 55; ++n) {
        std::string line(80, ' ');
        if (n == 2 || n == 4) {
            line.replace(2, 8, std::string(8, static_cast<char>(196)));
            line[2] = static_cast<char>(n == 2 ? 218 : 192);
            line[9] = static_cast<char>(n == 2 ? 191 : 217);
        } else if (n == 3) {
            line[2] = line[9] = static_cast<char>(179);
        }
        bytes += line + "\r\n";
    }
    return bytes;
}

// What a test leaves in formedit.save before the signal: an earlier rescue,
// which is never written over.
inline const std::string OLDER_RESCUE = "an older rescue";

// After an ending signal to the editor started in work with the box of
// drawBox drawn and OLDER_RESCUE in formedit.save: the form is in a new
// formedit.save.1 that only its owner may read, the older rescue is as it
// was, nothing is in the home, the terminal is as before with the main
// screen and the cursor back, and the line on standard error names the file.
inline void expectEditedFormRescued(const PtyTerminal& term, const std::filesystem::path& work,
                                    const std::filesystem::path& home) {
    const std::filesystem::path rescued = work / "formedit.save.1";
    EXPECT_EQ(readBytes(rescued.string()), boxFormBytes());
    EXPECT_EQ(modeOf(rescued), 0600u);
    EXPECT_EQ(readBytes((work / "formedit.save").string()), OLDER_RESCUE);
    EXPECT_TRUE(std::filesystem::is_empty(home));

    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
    const std::string said = "formedit: the edited form was saved in " + rescued.string() + " ";
    EXPECT_NE(screenText(term).find(said), std::string::npos)
        << "the line on standard error names the file: " << screenText(term);
}
