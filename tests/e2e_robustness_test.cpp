// End-to-end: the real binary under what users and terminals do to it. Forms
// holding every code and hostile control sequences show as glyphs only; the
// key sequences of xterm and the Linux console arrive as their keys; resizes
// in the middle of a command bring the whole screen back; a hangup or an
// ending signal rescues an edited form; a stop from outside and its continue
// give raw mode and the screen back. Each run starts in a fresh directory
// with a home of its own, so rescue files never meet.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "tests/e2e_session.h"
#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class Robustness : public FreshPlaces {
protected:
    void TearDown() override {
        unsetenv("FORMEDIT_PRINTER");
        unsetenv("FORMEDIT_PRINTER_TIMEOUT");
    }

    void start(PtyTerminal& term, const std::string& type = "xterm-256color") {
        term.start(FORMEDIT_BINARY, type, "C.UTF-8", place());
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    }

    // DISK, LOAD and the name of a file in the working directory.
    static void load(PtyTerminal& term, const std::string& name) {
        term.send("dd\r");
        ASSERT_TRUE(term.waitForText(25, " SAVE  LOAD  DIRECTORY  MAIN-MENU"));
        term.send("l\r");
        ASSERT_TRUE(term.waitForText(25, "Load filename: "));
        term.send(name + "\r");
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    }

    // An edited form, then a print job to a command that takes nothing,
    // ignores termination and hangup, and writes its process number into
    // printer.pid beside the working directory; the editor would wait 30
    // seconds for it. The signals come meanwhile, the given time apart.
    void signalsWhileBusy(PtyTerminal& term, const std::vector<int>& signals, std::chrono::milliseconds apart) {
        const std::string command =
            "|trap '' TERM HUP; echo $$ > " + (scratch.path() / "printer.pid").string() + "; exec sleep 1000";
        setenv("FORMEDIT_PRINTER", command.c_str(), 1);
        start(term);
        drawBox(term);
        term.send("p\r\r\r\r");
        ASSERT_TRUE(term.waitForText(25, "Now printing..."));
        ASSERT_TRUE(term.waitUntil([&] { return fs::exists(scratch.path() / "printer.pid"); }));
        for (std::size_t k = 0; k < signals.size(); ++k) {
            if (k > 0) term.pump(apart);
            term.sendSignal(signals[k]);
        }
    }

    // Whether the printer command has been stopped and reaped.
    bool printerCommandGone() const {
        const int pid = std::atoi(readBytes((scratch.path() / "printer.pid").string()).c_str());
        return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    }

    static std::string statusOf(const PtyTerminal& term) { return term.rowText(25).substr(69, 10); }

    // The row shows the codes as their glyphs, blanks after them.
    static std::string glyphRow(const std::string& codes) {
        std::string row;
        for (int column = 0; column < 80; ++column) {
            const int code = column < static_cast<int>(codes.size()) ? static_cast<unsigned char>(codes[column]) : 32;
            row += utf8Bytes(cp437Glyph(code));
        }
        return row;
    }

    std::set<std::string> namesIn(const fs::path& directory) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(Robustness, AFormOfEveryCodeShowsEachGlyphInItsCell) {
    // Every code but 10, 13 and 26, which would not load back as saved.
    std::string codes;
    for (int code = 1; code <= 255; ++code) {
        if (code != 10 && code != 13 && code != 26) codes += static_cast<char>(code);
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < codes.size(); at += 80) lines.push_back(codes.substr(at, 80));
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    writeBytes((work / "codes.frm").string(), file);

    PtyTerminal term(25, 80);
    start(term);
    load(term, "codes.frm");
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        EXPECT_TRUE(term.waitUntil([&] { return term.rowText(row) == glyphRow(lines[r]); }))
            << "row " << row << ": " << term.rowText(row);
        for (std::size_t c = 0; c < lines[r].size(); ++c) {
            const int code = static_cast<unsigned char>(lines[r][c]);
            const char32_t shown = term.cellChar(row, static_cast<int>(c) + 1);
            EXPECT_EQ(shown == 0 ? U' ' : shown, cp437Glyph(code)) << "code " << code;
        }
    }
    EXPECT_EQ(term.rowText(5), std::string(80, ' '));
    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

TEST_F(Robustness, ControlSequencesInAFormShowAsGlyphsAndNeverActOnTheTerminal) {
    const std::vector<std::string> lines = {
        "\x1b[31mred\x1b[0m \x1b[1;44mbold on blue",
        "\x1b[2J\x1b[H cleared?",
        "\x1b]0;pwned\x07 \x1b]2;again\x1b\\ titles",
        "\x1b[20;40Hmoved \x1b[5A\x1b[10C\x1b" "7\x1b" "8 cursor",
        "\x07\x07 bells \x08\x08\x08 backspaces \x7f",
        "\x9b" "31m \x9b" "2J \x9b" "H eight-bit",
        "\x1b[?1049l\x1b[?25h\x1b" "c reset",
    };
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    writeBytes((work / "hostile.frm").string(), file);

    PtyTerminal term(25, 80);
    start(term);
    term.clearOutput();
    load(term, "hostile.frm");
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        EXPECT_TRUE(term.waitUntil([&] { return term.rowText(row) == glyphRow(lines[r]); }))
            << "row " << row << ": " << term.rowText(row);
    }
    // Nothing else moved or changed: the other rows are blank, every cell
    // has the terminal's own colours, the title is untouched, no bell rang
    // and the editor's own screen is still up.
    for (int row = static_cast<int>(lines.size()) + 1; row <= 24; ++row) {
        EXPECT_EQ(term.rowText(row), std::string(80, ' ')) << "row " << row;
    }
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            EXPECT_TRUE(term.cellDefaultColours(row, column)) << row << ", " << column;
        }
    }
    EXPECT_EQ(term.title(), "");
    EXPECT_EQ(term.output().find('\x07'), std::string::npos);
    EXPECT_TRUE(term.altScreen());
    EXPECT_EQ(statusOf(term), "Y= 1 X= 1 ");
    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// A key sequence as a terminal sends it, and the cursor position the status
// line shows after it, at the first corner prompt of BOX.
struct KeyStep {
    const char* key;
    std::string bytes;
    std::string status;
};

struct TerminalKeys {
    const char* type;
    std::vector<KeyStep> steps;
};

class KeySequences : public Robustness, public ::testing::WithParamInterface<TerminalKeys> {};

TEST_P(KeySequences, ReachTheEditorAsTheirKeys) {
    PtyTerminal term(25, 80);
    start(term, GetParam().type);
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, FIRST_CORNER));
    for (const KeyStep& step : GetParam().steps) {
        term.send(step.bytes);
        EXPECT_TRUE(term.waitUntil([&] { return statusOf(term) == step.status; }))
            << step.key << ": " << statusOf(term);
        EXPECT_TRUE(term.waitForText(25, FIRST_CORNER)) << step.key << " left the prompt";
    }
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

// Function keys move nothing, and must not read as an Esc that cancels; F1
// shows the help until a key brings the prompt back.
const TerminalKeys XTERM_KEYS = {
    "xterm-256color",
    {
        {"Right", "\x1b[C", "Y= 1 X= 2 "},
        {"Down", "\x1b[B", "Y= 2 X= 2 "},
        {"Right in application mode", "\x1bOC", "Y= 2 X= 3 "},
        {"Down in application mode", "\x1bOB", "Y= 3 X= 3 "},
        {"Ctrl+Right", "\x1b[1;5C", "Y= 3 X=11 "},
        {"Ctrl+Left", "\x1b[1;5D", "Y= 3 X= 3 "},
        {"Left in application mode", "\x1bOD", "Y= 3 X= 2 "},
        {"Up", "\x1b[A", "Y= 2 X= 2 "},
        {"Left", "\x1b[D", "Y= 2 X= 1 "},
        {"F1, then a key back from the help", "\x1bOPx", "Y= 2 X= 1 "},
        {"End", "\x1b[F", "Y=55 X=80 "},
        {"Up in application mode", "\x1bOA", "Y=54 X=80 "},
        {"Home", "\x1b[H", "Y= 1 X= 1 "},
        {"Ctrl+End", "\x1b[1;5F", "Y= 1 X=80 "},
        {"Home in application mode", "\x1bOH", "Y= 1 X= 1 "},
        {"End in application mode", "\x1bOF", "Y=55 X=80 "},
        {"F5", "\x1b[15~", "Y=55 X=80 "},
        {"Home, VT220 form", "\x1b[1~", "Y= 1 X= 1 "},
    },
};

// The Linux console's Ctrl+arrows are the plain arrows: not expected here.
const TerminalKeys LINUX_KEYS = {
    "linux",
    {
        {"Right", "\x1b[C", "Y= 1 X= 2 "},
        {"Down", "\x1b[B", "Y= 2 X= 2 "},
        {"F1, then a key back from the help", "\x1b[[Ax", "Y= 2 X= 2 "},
        {"F5", "\x1b[[E", "Y= 2 X= 2 "},
        {"End", "\x1b[4~", "Y=55 X=80 "},
        {"Up", "\x1b[A", "Y=54 X=80 "},
        {"Left", "\x1b[D", "Y=54 X=79 "},
        {"Home", "\x1b[1~", "Y= 1 X= 1 "},
    },
};

INSTANTIATE_TEST_SUITE_P(Terminals, KeySequences, ::testing::Values(XTERM_KEYS, LINUX_KEYS),
                         [](const auto& info) { return info.index == 0 ? "xterm" : "linux"; });

TEST_F(Robustness, ResizesInTheMiddleOfACommandBringTheWholeScreenBack) {
    PtyTerminal term(25, 80);
    start(term);
    term.send("\r\x1b[B\x1b[B\x1b[C\x1b[C\x1b[C\x1b[C\r");
    ASSERT_TRUE(term.waitForText(25, SECOND_CORNER));

    term.resize(8, 30);
    term.pump(150ms);
    term.resize(1, 1);
    term.pump(150ms);
    term.resize(25, 80);
    const auto wholeScreen = [&] {
        if (term.rowText(25).compare(0, SECOND_CORNER.size(), SECOND_CORNER) != 0) return false;
        if (statusOf(term) != "Y= 3 X= 5 ") return false;
        for (int row = 1; row <= 24; ++row) {
            const std::string expected = row == 3 ? "    \u250c" + std::string(75, ' ') : std::string(80, ' ');
            if (term.rowText(row) != expected) return false;
        }
        return true;
    };
    EXPECT_TRUE(term.waitUntil(wholeScreen)) << term.rowText(3) << "\n" << term.rowText(25);

    // The command goes on where it was.
    term.send("\x1b[B\x1b[C\x1b[C\x1b[C\r\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_EQ(term.rowText(3), "    \u250c\u2500\u2500\u2510" + std::string(72, ' '));
    EXPECT_EQ(term.rowText(4), "    \u2514\u2500\u2500\u2518" + std::string(72, ' '));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
}

class EndingSignalRescue : public Robustness, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignalRescue, LeavesTheEditedFormInANewFileAndTheTerminalSane) {
    // An earlier rescue is never written over.
    writeBytes((work / "formedit.save").string(), OLDER_RESCUE);
    PtyTerminal term(25, 80);
    start(term);
    drawBox(term);
    term.sendSignal(GetParam());
    EXPECT_EQ(term.waitExit(), 128 + GetParam());
    expectEditedFormRescued(term, work, home);
}

// Every signal whose default would end the program, the real-time ones
// at both ends of their range.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalRescue,
                         ::testing::Values(SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                           SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) {
                             if (info.param == SIGRTMIN) return std::string("RTMIN");
                             if (info.param == SIGRTMAX) return std::string("RTMAX");
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(Robustness, APipeOrFileSizeSignalFromOutsideChangesNothing) {
    PtyTerminal term(25, 80);
    start(term);
    drawBox(term);
    term.sendSignal(SIGPIPE);
    term.sendSignal(SIGXFSZ);
    term.send("\x1b[C");
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 7); })) << "the editor still takes keys";
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(Robustness, ATerminalThatGoesAwayLeavesTheEditedFormInARescueFile) {
    PtyTerminal term(25, 80);
    start(term);
    drawBox(term);
    term.hangUp();
    EXPECT_EQ(term.waitExit(), 128 + SIGHUP);
    EXPECT_EQ(readBytes((work / "formedit.save").string()), boxFormBytes());
}

// Ending signals while a print job waits for a command that takes nothing:
// the job stops at once, its command with it, and the form is rescued
// before the program ends, however many signals follow the first.
struct BusySignalsCase {
    const char* story;
    std::vector<int> signals;
    std::chrono::milliseconds apart;
};

class SignalsWhileBusy : public Robustness, public ::testing::WithParamInterface<BusySignalsCase> {};

TEST_P(SignalsWhileBusy, StopTheJobAtOnceAndStillRescueTheForm) {
    PtyTerminal term(25, 80);
    signalsWhileBusy(term, GetParam().signals, GetParam().apart);
    EXPECT_EQ(term.waitExit(std::chrono::seconds(5)), 128 + GetParam().signals.front());
    EXPECT_EQ(readBytes((work / "formedit.save").string()), boxFormBytes());
    EXPECT_TRUE(printerCommandGone());
    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
}

// A command that ignores termination is killed after a short grace: a
// second signal 0.1 s after the first comes while the job is being
// stopped, before the rescue.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsWhileBusy,
    ::testing::Values(BusySignalsCase{"one_termination", {SIGTERM}, 0ms},
                      BusySignalsCase{"two_terminations", {SIGTERM, SIGTERM}, 500ms},
                      BusySignalsCase{"a_hangup_then_a_termination", {SIGHUP, SIGTERM}, 500ms},
                      BusySignalsCase{"a_second_termination_while_the_job_stops", {SIGTERM, SIGTERM}, 100ms},
                      BusySignalsCase{"a_second_hangup_while_the_job_stops", {SIGHUP, SIGHUP}, 100ms}),
    [](const auto& info) { return std::string(info.param.story); });

TEST_F(Robustness, AnUneditedFormLeavesNoRescueFile) {
    PtyTerminal term(25, 80);
    start(term);
    term.sendSignal(SIGHUP);
    EXPECT_EQ(term.waitExit(), 128 + SIGHUP);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(Robustness, ASignalDuringALongLoadEndsItAndRescuesTheForm) {
    // 8 GB of nothing but NUL bytes, which the loader drops: a read of
    // half a minute without a line.
    writeBytes((work / "huge.frm").string(), "");
    fs::resize_file(work / "huge.frm", 8ull << 30);
    PtyTerminal term(25, 80);
    start(term);
    drawBox(term);
    term.send("dd\rl\r");
    ASSERT_TRUE(term.waitForText(25, "Form has been edited."));
    term.send("\x1b[C\rhuge.frm\r");
    ASSERT_TRUE(term.waitForText(25, "Loading huge.frm"));
    term.pump(200ms);
    term.sendSignal(SIGTERM);
    EXPECT_EQ(term.waitExit(std::chrono::seconds(3)), 128 + SIGTERM);
    // The load had named the form: the rescue goes beside that name.
    EXPECT_EQ(readBytes((work / "huge.frm.save").string()), boxFormBytes());
    EXPECT_TRUE(term.modesAsBefore());
}

TEST_F(Robustness, ASaveBeyondTheFileSizeLimitIsADiskFullAndTheEditorGoesOn) {
    writeBytes((work / "order.frm").string(), "the old form");
    PtyTerminal term(25, 80);
    // The editor starts with a limit of 4096 bytes on the files it
    // writes; the form takes 4510.
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const rlimit limited{4096, unlimited.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    term.start(FORMEDIT_BINARY, "xterm-256color", "C.UTF-8", StartPlace{work.string(), home.string()});
    setrlimit(RLIMIT_FSIZE, &unlimited);
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    drawBox(term);
    term.send("dd\rs\r");
    ASSERT_TRUE(term.waitForText(25, "Save filename: "));
    term.send("order.frm\r");
    ASSERT_TRUE(term.waitForText(25, "order.frm exists, overwrite it?"));
    term.send("\x1b[C\r");
    EXPECT_TRUE(term.waitForText(25, "Disk is full. Press any key to continue.")) << term.rowText(25);
    term.send("k");
    EXPECT_TRUE(term.waitForText(25, "Use order.frm for save ?")) << term.rowText(25);
    EXPECT_EQ(readBytes((work / "order.frm").string()), "the old form");
    EXPECT_EQ(namesIn(work), (std::set<std::string>{"order.frm"})) << "no part of the new file is left";
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    term.send("q\ry\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
}

// A stop from outside: SIGSTOP, which the program never sees, or SIGTSTP,
// on which it gives the terminal back itself (Ctrl+Z is a key here).
class StopsFromOutside : public Robustness, public ::testing::WithParamInterface<int> {};

TEST_P(StopsFromOutside, AndTheirContinueGiveRawModeAndTheWholeScreenBackOnce) {
    PtyTerminal term(25, 80);
    start(term);
    term.send("\x1b[C");
    ASSERT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 7); }));

    term.sendSignal(GetParam());
    ASSERT_TRUE(term.waitStopped());
    // The shell takes the terminal back, puts its modes back and writes on
    // the screen.
    term.restoreInitialModes();
    term.showShellText("\x1b[H\x1b[2J[1]+  Stopped                 formedit\r\n$ fg\r\n");
    term.clearOutput();

    term.sendSignal(SIGCONT);
    EXPECT_TRUE(term.waitUntil([&] {
        return term.rowText(25).compare(0, MAIN_MENU.size(), MAIN_MENU) == 0 && term.cellReverse(25, 7) &&
               term.rowText(1) == std::string(80, ' ') && term.rowText(2) == std::string(80, ' ');
    })) << term.rowText(1) << "\n" << term.rowText(25);
    EXPECT_TRUE(term.altScreen());
    EXPECT_EQ(term.currentModes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode again";
    term.pump(200ms);
    const std::string clear = "\x1b[H\x1b[2J";
    const std::string& output = term.output();
    const std::size_t first = output.find(clear);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(output.find(clear, first + 1), std::string::npos) << "the screen is cleared once";

    // Keys work as before.
    term.send("\x1b[C");
    EXPECT_TRUE(term.waitUntil([&] { return term.cellReverse(25, 13); })) << "TEXT highlighted";
    term.send("q\ry\r");
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_TRUE(term.modesAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopsFromOutside, ::testing::Values(SIGSTOP, SIGTSTP));

}  // namespace
