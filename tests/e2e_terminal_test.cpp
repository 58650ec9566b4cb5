// End-to-end: the real binary in a pseudo-terminal, read back through a
// terminal emulator. Covers what only a real terminal shows: the start-up
// screen, keys as terminals send them, resizing and the terminal put back.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/e2e_session.h"
#include "tests/harness/pty_terminal.h"
#include "tests/latin1_locale.h"

namespace {

using namespace std::chrono_literals;


void expectModesRestored(const PtyTerminal& term) {
    termios now = term.currentModes();
    const termios& before = term.initialModes();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
}

// Answers the one or two quit questions with YES.
void quitWithYes(PtyTerminal& term, bool formEdited) {
    term.send("Q\r");
    ASSERT_TRUE(term.waitForText(25, "Are sure you want to quit ?   NO  YES"));
    term.send("Y\r");
    if (formEdited) {
        ASSERT_TRUE(term.waitForText(25, "Your form has been edited, quit anyway ?  NO  YES"));
        term.send("Y\r");
    }
}

class TerminalTypes : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalTypes, StartsIntoTheMainMenuAndQuitLeavesTheShellScreenIntact) {
    PtyTerminal term(25, 80);
    term.showShellText("user@host:~$ formedit");
    term.start(FORMEDIT_BINARY, GetParam());
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    term.pump(100ms);
    // The Linux console has no alternate screen; the others switch to one.
    const bool hasAltScreen = std::string(GetParam()) != "linux";
    EXPECT_EQ(term.altScreen(), hasAltScreen);
    EXPECT_EQ(term.rowText(25).substr(69), "Y= 1 X= 1  ");
    EXPECT_TRUE(term.cellReverse(25, 2));
    EXPECT_TRUE(term.cellReverse(25, 4));
    EXPECT_FALSE(term.cellReverse(25, 7));
    EXPECT_EQ(term.rowText(1), std::string(80, ' '));

    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
    expectModesRestored(term);
    if (hasAltScreen) {
        EXPECT_EQ(term.rowText(1).substr(0, 21), "user@host:~$ formedit");
    } else {
        EXPECT_EQ(term.rowText(1), std::string(80, ' ')) << "QUIT clears the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTypes,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"));

TEST(EndToEnd, ArrowKeysAsTheTerminalSendsThemMoveTheMenuAndScrollTheView) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("\x1b[C");  // Right: LINE highlighted
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 7) && !term.cellReverse(25, 2); }));
    term.send("\x1bOB");  // Down in application mode: the view scrolls one line
    EXPECT_TRUE(term.waitUntil([&] { return term.rowText(25).substr(69, 9) == "Y= 2 X= 1"; })) << term.rowText(25);
    term.send("\x1b");  // a lone Esc shows the main menu again with BOX highlighted
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 2); }));
    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
}

TEST(EndToEnd, SmallTerminalGetsANoticeAndTheScreenComesBackWhenItGrows) {
    PtyTerminal term(20, 60);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    const auto noticeShown = [&] {
        for (int row = 1; row <= 20; ++row) {
            const std::string text = term.rowText(row);
            if (text.find("60 x 20") != std::string::npos && text.find("80 x 12") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(term.waitUntil(noticeShown));
    // Typed at the notice, unseen: dropped, not run once the screen is back.
    term.send("\x1b[CQ\ry\r");
    term.pump(100ms);
    term.resize(25, 80);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    term.pump(200ms);
    EXPECT_TRUE(term.cellReverse(25, 2)) << "BOX is still highlighted";
    EXPECT_FALSE(term.cellReverse(25, 7));
    EXPECT_TRUE(term.waitForText(25, MAIN_MENU)) << "no question was asked";

    term.resize(10, 30);
    term.pump(200ms);
    term.resize(30, 100);
    // The repaint may arrive in more than one read: wait for the whole row.
    EXPECT_TRUE(term.waitUntil([&] {
        const std::string row = term.rowText(25);
        return row.compare(0, MAIN_MENU.size(), MAIN_MENU) == 0 && row.substr(69, 11) == "Y= 1 X= 1  ";
    })) << term.rowText(25);
    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
    expectModesRestored(term);
}

TEST(EndToEnd, ControlKeysAreKeysNotSignals) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("\x03\x1a\x1c\x13\x11");  // Ctrl+C, Ctrl+Z, Ctrl+\\, Ctrl+S, Ctrl+Q
    term.pump(200ms);
    EXPECT_FALSE(term.waitStopped(std::chrono::milliseconds(0)));
    term.send("\x1b[C");  // and the keys after them still arrive
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 7); }));
    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
}

class EndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignals, RestoreTheTerminalAndEndWithTheSignalsStatus) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.sendSignal(GetParam());
    EXPECT_EQ(term.waitExit(), 128 + GetParam());
    expectModesRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace

namespace {

TEST(EndToEnd, StopSignalGivesTheShellItsModesAndResumingRepaints) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("\x1b[C");
    term.pump(100ms);

    term.sendSignal(SIGTSTP);
    ASSERT_TRUE(term.waitStopped());
    term.pump(50ms);
    expectModesRestored(term);

    term.sendSignal(SIGCONT);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 7); })) << "LINE is still highlighted";
    EXPECT_TRUE(term.altScreen());
    EXPECT_NE(term.currentModes().c_lflag, term.initialModes().c_lflag) << "raw mode again";
    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
    expectModesRestored(term);
}

}  // namespace

namespace {

// A shell without a UTF-8 locale: the program switches its character type
// itself and runs as usual.
TEST(EndToEnd, StartsAndQuitsUnderTheCLocale) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color", "C");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    term.pump(100ms);
    quitWithYes(term, false);
    EXPECT_EQ(term.waitExit(), 0);
    expectModesRestored(term);
}

}  // namespace

namespace {

// Esc, then the rest of Down 60 ms later, as a slow link delivers it, at
// the first corner of BOX: the whole key within the default wait, Esc and
// two typed keys with ESCDELAY=10.
TEST(EndToEnd, AnEscSequenceSplitBySixtyMillisecondsIsOneKeyUnlessEscDelayIsShorter) {
    for (const char* delay : {"", "10"}) {
        PtyTerminal term(25, 80);
        if (delay[0] != '\0') term.setEnvironment("ESCDELAY", delay);
        term.start(FORMEDIT_BINARY, "xterm-256color");
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
        term.send("\r");
        ASSERT_TRUE(term.waitForText(25, FIRST_CORNER));
        term.send("\x1b");
        term.pump(60ms);
        term.send("[B");
        if (delay[0] == '\0') {
            EXPECT_TRUE(term.waitUntil([&] { return term.rowText(25).substr(69, 9) == "Y= 2 X= 1"; })) << term.rowText(25);
            EXPECT_TRUE(term.waitForText(25, FIRST_CORNER));
            term.send("\x1b");
        } else {
            // Esc left BOX; "[" begins no item, "B" moves on to BLOCK.
            ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
            EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 37); })) << "BLOCK highlighted";
            EXPECT_EQ(term.rowText(25).substr(69, 9), "Y= 1 X= 1");
        }
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
        term.send("q\ry\ry\r");
        EXPECT_EQ(term.waitExit(), 0) << "ESCDELAY " << delay;
    }
}

// A Latin-1 terminal gets the box in its line-drawing set and not one byte
// above 127 for it; a letter typed in Latin-1 comes back in Latin-1. Under
// the C locale the box goes out in UTF-8 as ever.
TEST(EndToEnd, ALatin1TerminalGetsLineDrawingAndLatin1) {
    const std::string& locales = latin1LocaleDirectory();
    ASSERT_FALSE(locales.empty()) << "no Latin-1 locale: is the locales package installed?";
    PtyTerminal term(25, 80);
    term.setEnvironment("LOCPATH", locales);
    term.start(FORMEDIT_BINARY, "xterm-256color", LATIN1_LOCALE);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    drawBox(term);
    term.pump(100ms);
    EXPECT_EQ(term.cellChar(2, 3), U'\u250C');
    EXPECT_EQ(term.cellChar(3, 10), U'\u2502');
    EXPECT_EQ(term.cellChar(4, 10), U'\u2518');
    EXPECT_NE(term.output().find("\x1b(0"), std::string::npos);
    for (char byte : term.output()) ASSERT_LT(static_cast<unsigned char>(byte), 0x80u);

    term.clearOutput();
    term.send("t\r\r\xe9\r");
    ASSERT_TRUE(term.waitForText(25, "Reposition ?"));
    EXPECT_NE(term.output().find('\xe9'), std::string::npos) << "the echo of \u00e9 in Latin-1";
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
    expectModesRestored(term);
}

// Under tmux and screen the line-drawing set is the one enacs names: it is
// sent before the first switch to it (shift out), and the box shows as
// lines, not as the letters that stand for them.
TEST(EndToEnd, ALatin1TmuxGetsItsLineDrawingSetEnabledFirst) {
    const std::string& locales = latin1LocaleDirectory();
    ASSERT_FALSE(locales.empty()) << "no Latin-1 locale: is the locales package installed?";
    for (const char* type : {"tmux-256color", "screen"}) {
        PtyTerminal term(25, 80);
        term.setEnvironment("LOCPATH", locales);
        term.start(FORMEDIT_BINARY, type, LATIN1_LOCALE);
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << type << ": " << term.rowText(25);
        drawBox(term);
        term.pump(100ms);
        const std::size_t enable = term.output().find("\x1b(B\x1b)0");
        const std::size_t shiftOut = term.output().find('\x0e');
        ASSERT_NE(shiftOut, std::string::npos) << type;
        EXPECT_LT(enable, shiftOut) << type << ": enacs before the first smacs";
        EXPECT_EQ(term.cellChar(2, 3), U'\u250C') << type;
        EXPECT_EQ(term.cellChar(2, 4), U'\u2500') << type;
        term.send("q\ry\ry\r");
        EXPECT_EQ(term.waitExit(), 0) << type;
    }
}

TEST(EndToEnd, TheCLocaleKeepsUtf8) {
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color", "C");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    drawBox(term);
    term.pump(100ms);
    EXPECT_EQ(term.cellChar(2, 3), U'\u250C');
    EXPECT_NE(term.output().find("\u2500\u2500\u2500"), std::string::npos);
    EXPECT_EQ(term.output().find("\x1b(0"), std::string::npos);
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

}  // namespace
