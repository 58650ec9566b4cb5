// The terminal backend in this process on a pseudo-terminal, its output read
// back through a terminal emulator: every code of the character set arrives
// as its glyph, whatever the locale, and none acts as a control code; only
// changes are sent, and beeps ring as one bell with the next update.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/line_input.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "tests/harness/pty_terminal.h"

namespace {

// Rows 1-8 hold the codes 0-255, 32 to a row from column 1, in the given
// attribute; the rest is blank.
ScreenModel everyCode(std::uint8_t attribute) {
    ScreenModel screen;
    for (int code = 0; code < 256; ++code) {
        screen.at(code / 32 + 1, code % 32 + 1) = Cell{static_cast<std::uint8_t>(code), attribute};
    }
    return screen;
}

// What the emulator shows in rows 1-9 once all the backend wrote has come,
// read while the backend runs; compared after the terminal is detached,
// since a failure report written meanwhile would go into the
// pseudo-terminal.
struct Picture {
    bool complete = false;
    std::vector<char32_t> cells;
    std::vector<std::string> rows;
};

Picture readPicture(PtyTerminal& term) {
    Picture picture;
    picture.complete = term.waitForWrittenOutput();
    for (int code = 0; code < 256; ++code) picture.cells.push_back(term.cellChar(code / 32 + 1, code % 32 + 1));
    for (int row = 1; row <= 9; ++row) picture.rows.push_back(term.rowText(row));
    return picture;
}

void expectEveryGlyph(const Picture& picture) {
    EXPECT_TRUE(picture.complete);
    for (int code = 0; code < 256; ++code) {
        const char32_t expected = code == 0 ? U' ' : cp437Glyph(code);
        const char32_t shown = picture.cells[static_cast<std::size_t>(code)] == 0 ? U' ' : picture.cells[static_cast<std::size_t>(code)];
        EXPECT_EQ(static_cast<std::uint32_t>(shown), static_cast<std::uint32_t>(expected)) << "code " << code;
    }
    // Nothing in the codes moved the cursor or wrote past their cells.
    EXPECT_EQ(picture.rows[8], std::string(80, ' '));
    for (int row = 0; row < 8; ++row) {
        const std::string& text = picture.rows[static_cast<std::size_t>(row)];
        EXPECT_EQ(text.substr(text.size() - 48), std::string(48, ' ')) << "row " << row + 1;
    }
}

struct LocaleCase {
    const char* locale;
    const char* term;
};
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.locale << " on " << c.term; }

class BackendGlyphs : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(BackendGlyphs, EveryCodeShowsAsItsGlyph) {
    const LocaleCase& c = GetParam();
    // The locale comes from the environment, as for the program.
    const char* previous = std::getenv("LC_ALL");
    const std::string previousLcAll = previous ? previous : "";
    setenv("LC_ALL", c.locale, 1);
    PtyTerminal term(25, 80);
    term.attach(c.term);
    Picture plain;
    Picture coloured;
    {
        TerminalBackend backend;
        backend.start();
        backend.present(everyCode(0x07));
        plain = readPicture(term);
        // The same codes again in colour: each cell is rewritten.
        backend.present(everyCode(0x1e));
        coloured = readPicture(term);
        backend.stop();
    }
    term.detach();
    if (previous) {
        setenv("LC_ALL", previousLcAll.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    std::setlocale(LC_CTYPE, "C");
    expectEveryGlyph(plain);
    expectEveryGlyph(coloured);
}

INSTANTIATE_TEST_SUITE_P(Locales, BackendGlyphs,
                         ::testing::Values(LocaleCase{"C.UTF-8", "xterm-256color"}, LocaleCase{"C", "xterm-256color"},
                                           LocaleCase{"C", "linux"}, LocaleCase{"C.UTF-8", "screen"}));

// Every attribute at once on terminals with 8 colours and few colour pairs:
// the pairs must not run out into a failure, and every cell still shows its
// character; 0 on 7 stays reverse video.
class BackendAttributes : public ::testing::TestWithParam<const char*> {};

TEST_P(BackendAttributes, EveryAttributeDrawsItsCell) {
    ScreenModel screen;
    for (int attribute = 0; attribute < 256; ++attribute) {
        screen.at(attribute / 32 + 1, attribute % 32 + 1) =
            Cell{static_cast<std::uint8_t>('A' + attribute % 26), static_cast<std::uint8_t>(attribute)};
    }
    PtyTerminal term(25, 80);
    term.attach(GetParam());
    std::vector<char32_t> shown;
    bool reverseShown = false;
    bool complete = false;
    {
        TerminalBackend backend;
        backend.start();
        backend.present(screen);
        complete = term.waitForWrittenOutput();
        for (int attribute = 0; attribute < 256; ++attribute) {
            shown.push_back(term.cellChar(attribute / 32 + 1, attribute % 32 + 1));
        }
        reverseShown = term.cellReverse(0x70 / 32 + 1, 0x70 % 32 + 1);
        backend.stop();
    }
    term.detach();
    EXPECT_TRUE(complete);
    for (int attribute = 0; attribute < 256; ++attribute) {
        EXPECT_EQ(static_cast<std::uint32_t>(shown[static_cast<std::size_t>(attribute)]),
                  static_cast<std::uint32_t>('A' + attribute % 26))
            << "attribute " << attribute;
    }
    EXPECT_TRUE(reverseShown);
}

// A one-line scroll of a view full of box lines goes out as the terminal's
// own scroll and the one new row, not as a repaint of 24 rows; a status
// rewrite as the few cells that changed.
TEST(BackendOutput, OneLineScrollAndStatusRewriteSendOnlyWhatChanged) {
    ScreenModel screen;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            screen.at(row, column).code = static_cast<std::uint8_t>(row % 2 ? 196 : 205);
        }
        screen.at(row, 1).code = static_cast<std::uint8_t>('A' + row);
    }
    PtyTerminal term(25, 80);
    term.attach("xterm-256color");
    std::size_t scrollBytes = 0;
    std::size_t statusBytes = 0;
    std::vector<bool> complete;
    {
        TerminalBackend backend;
        backend.start();
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        term.clearOutput();

        for (int row = 1; row < 24; ++row) screen.cells[row - 1] = screen.cells[row];
        for (int column = 1; column <= 80; ++column) screen.at(24, column).code = 179;
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        scrollBytes = term.output().size();
        term.clearOutput();

        const char* status = "Y=31 X= 1 ";
        for (int i = 0; i < 10; ++i) screen.at(25, 70 + i).code = static_cast<std::uint8_t>(status[i]);
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        statusBytes = term.output().size();
        backend.stop();
    }
    term.detach();
    EXPECT_EQ(complete, std::vector<bool>(3, true));
    // The new row alone is 80 characters of 3 bytes each in UTF-8.
    EXPECT_LT(scrollBytes, 2u * 80u * 3u);
    EXPECT_LT(statusBytes, 40u);
}

std::size_t bellsIn(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

// A beep sends nothing and never waits: the beeps before an update ring as
// one bell in the update's write, and an update after no beep rings none.
TEST(BackendOutput, BeepsRingAsOneBellWithTheNextUpdate) {
    PtyTerminal term(25, 80);
    term.attach("xterm-256color");
    std::vector<bool> complete;
    std::vector<std::size_t> bells;
    {
        TerminalBackend backend;
        backend.start();
        ScreenModel screen;
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        term.clearOutput();

        for (int i = 0; i < 300; ++i) backend.bell();
        complete.push_back(term.waitForWrittenOutput());
        bells.push_back(bellsIn(term.output()));
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        bells.push_back(bellsIn(term.output()));
        term.clearOutput();

        backend.bell();
        screen.at(1, 1).code = 'x';
        backend.present(screen);
        backend.bell();
        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        bells.push_back(bellsIn(term.output()));
        term.clearOutput();

        backend.present(screen);
        complete.push_back(term.waitForWrittenOutput());
        bells.push_back(bellsIn(term.output()));
        backend.stop();
    }
    term.detach();
    EXPECT_EQ(complete, std::vector<bool>(5, true));
    EXPECT_EQ(bells, (std::vector<std::size_t>{0, 1, 2, 0}));
}

// 300 pasted characters that the character set lacks, each refused by line
// input with a beep, then Enter: the burst is read and handled at once,
// and the terminal hears one bell.
TEST(BackendInput, ABurstOfRefusedCharactersRingsOneBell) {
    std::string burst;
    for (int i = 0; i < 300; ++i) burst += "\xe2\x82\xac";
    burst += "\r";
    PtyTerminal term(25, 80);
    term.attach("xterm-256color");
    std::string line = "not read";
    bool complete = false;
    {
        TerminalBackend backend;
        backend.start();
        setBackend(&backend);
        resetConsole();
        initTextMode();
        setTextWindow(1, 25);
        setColor(7, 0);
        locate(25, 1, false);
        flushScreen();
        term.waitForWrittenOutput();
        term.clearOutput();
        term.send(burst);
        // The whole burst waits on the terminal before the first read.
        int waiting = 0;
        for (int tries = 0; tries < 2000 && waiting < static_cast<int>(burst.size()); ++tries) {
            if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        line = lineInput("Save filename: ");
        flushScreen();
        complete = term.waitForWrittenOutput();
        backend.stop();
        setBackend(nullptr);
    }
    term.detach();
    EXPECT_TRUE(complete);
    EXPECT_EQ(line, "");
    EXPECT_EQ(bellsIn(term.output()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Terms, BackendAttributes, ::testing::Values("screen", "linux", "xterm", "xterm-256color"));

}  // namespace
