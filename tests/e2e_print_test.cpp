// End-to-end: the real binary prints through FORMEDIT_PRINTER. A command's
// output never reaches the screen, and a printer that fails leaves the
// editor running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace {

using namespace std::chrono_literals;

// Works the PRINT menu in a pseudo-terminal and checks where the job went and what the screen
// shows. Each test sets FORMEDIT_PRINTER before it starts the terminal, because the program gets
// its environment at that moment. It then waits for the main menu on row 25, sends the print keys,
// checks the job file or the message, and quits. The fixture sets a short printer timeout and
// removes both variables afterwards, so that later tests in the same process do not inherit them.
const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";

class EndToEndPrint : public ::testing::Test {
protected:
    ScratchDirectory scratch{CurrentDirectory::Keep};

    void SetUp() override { setenv("FORMEDIT_PRINTER_TIMEOUT", "2", 1); }
    void TearDown() override {
        unsetenv("FORMEDIT_PRINTER");
        unsetenv("FORMEDIT_PRINTER_TIMEOUT");
    }

    // PRINT in the main menu, then PRINT, DRAFT and START PRINTING.
    static void printInDraft(PtyTerminal& term) { term.send("P\r\r\r\r"); }

    // Does not wait for the program to end; the tests call waitExit themselves to check the
    // status.
    static void quit(PtyTerminal& term) {
        term.send("Q\r");
        ASSERT_TRUE(term.waitForText(25, "Are sure you want to quit ?   NO  YES"));
        term.send("Y\r");
    }
};

TEST_F(EndToEndPrint, ACommandGetsTheJobAndItsOutputStaysOffTheScreen) {
    const std::string job = scratch.file("job");
    setenv("FORMEDIT_PRINTER", ("|cat > " + job + "; echo out; echo err >&2").c_str(), 1);
    PtyTerminal term(25, 80);
    term.start(FORMEDIT_BINARY, "xterm-256color");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    printInDraft(term);
    ASSERT_TRUE(term.waitUntil([&] { return std::filesystem::exists(job) && std::filesystem::file_size(job) == 4544; }));
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    term.pump(200ms);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(term.rowText(r), std::string(80, ' ')) << r;
    quit(term);
    EXPECT_EQ(term.waitExit(), 0);
}

// A printer that fails, and how row 25 begins then: a spooler's own message
// is the reason; formedit-pdf beside formedit, writing into a folder that
// is not there, has its reason whole, the name shortened to make room.
// Nothing of it anywhere else on the screen, and the editor goes on.
TEST_F(EndToEndPrint, AFailingPrinterIsReportedOnRow25AndTheEditorKeepsRunning) {
    struct Failure {
        std::string printer;
        std::string shown;
    };
    std::vector<Failure> failures = {
        {"|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1",
         "Printer error: lp: The printer or class does not exist.  Press <ANY KEY>"},
        {"|false", "Printer error: "},
        {"/dev/full", "Printer error: "},
        {scratch.file("no/such"), "Printer error: "},
    };
    const std::filesystem::path pdf = std::filesystem::path(FORMEDIT_BINARY).parent_path() / "formedit-pdf";
    const bool withPdf = std::filesystem::exists(pdf);
    if (withPdf) {
        failures.push_back({"|'" + pdf.string() + "' -o /nonexistent/dir/x.pdf",
                            "Printer error: /nonexisten.../x.pdf: No such file or directory.  Press <ANY KEY>"});
    }
    for (const Failure& failure : failures) {
        setenv("FORMEDIT_PRINTER", failure.printer.c_str(), 1);
        PtyTerminal term(25, 80);
        term.start(FORMEDIT_BINARY, "xterm-256color");
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << failure.printer;
        printInDraft(term);
        ASSERT_TRUE(term.waitForText(25, failure.shown)) << failure.printer << ": " << term.rowText(25);
        for (int r = 1; r <= 24; ++r) EXPECT_EQ(term.rowText(r), std::string(80, ' ')) << failure.printer << ": " << r;
        term.send("x");
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << failure.printer;
        quit(term);
        EXPECT_EQ(term.waitExit(), 0) << failure.printer;
    }
    if (!withPdf) GTEST_SKIP() << "formedit-pdf is not built: its case did not run";
}

}  // namespace
