// End-to-end: the editor ended by a fault of its own, a deadly signal sent
// from outside as the kernel would send it. The edited form goes into a new
// rescue file as for a hangup, beside the form's present name; the terminal
// comes back; the line on standard error names the file; and the signal
// itself still ends the process, as it would have without the rescue.
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e_session.h"
#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

class CrashRescue : public FreshPlaces {
protected:
    void SetUp() override {
        FreshPlaces::SetUp();
        // The signals' default actions dump core: not into the test's places.
        getrlimit(RLIMIT_CORE, &savedCoreLimit);
        const rlimit none{0, savedCoreLimit.rlim_max};
        setrlimit(RLIMIT_CORE, &none);
    }
    void TearDown() override { setrlimit(RLIMIT_CORE, &savedCoreLimit); }

    // Starts the editor in the fresh places, with the arguments. In the
    // sanitizer build the sanitizers' own handlers of the deadly signals are
    // turned off for the editor, so that its own handler is the one that
    // runs and ends in the signal's default; their other checks and their
    // log stay as the test run set them.
    void start(PtyTerminal& term, const std::vector<std::string>& arguments = {}) {
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char* given = std::getenv(name);
            term.setEnvironment(name, std::string(given != nullptr ? given : "") +
                                          ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0"
                                          ":handle_sigill=0:handle_sigtrap=0");
        }
        term.startWithArguments(FORMEDIT_BINARY, arguments, "xterm-256color", place());
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    }

    rlimit savedCoreLimit{};
};

class DeadlySignal : public CrashRescue, public ::testing::WithParamInterface<int> {};

TEST_P(DeadlySignal, RescuesTheEditedFormRestoresTheTerminalAndStillEndsTheProcess) {
    // An earlier rescue is never written over.
    writeBytes((work / "formedit.save").string(), OLDER_RESCUE);
    PtyTerminal term(25, 80);
    start(term);
    drawBox(term);
    term.sendSignal(GetParam());
    EXPECT_EQ(term.waitExit(), 128 + GetParam());
    EXPECT_EQ(term.endingSignal(), GetParam()) << "the signal itself ends the process";
    expectEditedFormRescued(term, work, home);
    EXPECT_EQ(namesIn(work), (std::set<std::string>{"formedit.save", "formedit.save.1"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, DeadlySignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP, SIGSYS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(CrashRescue, AnUneditedFormLeavesNoFileAndTheSignalStillEndsTheProcess) {
    PtyTerminal term(25, 80);
    start(term);
    term.sendSignal(SIGSEGV);
    EXPECT_EQ(term.waitExit(), 128 + SIGSEGV);
    EXPECT_EQ(term.endingSignal(), SIGSEGV);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
}

TEST_F(CrashRescue, TheFileGoesBesideTheFormsPresentNameOrHomeWhereThatTakesNone) {
    // Started with a name in a folder: beside that name.
    fs::create_directory(work / "forms");
    {
        PtyTerminal term(25, 80);
        start(term, {"forms/a.frm"});
        drawBox(term);
        term.sendSignal(SIGBUS);
        EXPECT_EQ(term.waitExit(), 128 + SIGBUS);
        EXPECT_EQ(readBytes((work / "forms/a.frm.save").string()), boxFormBytes());
    }
    // SAVE under a new name, then an edit: beside the new name.
    {
        PtyTerminal term(25, 80);
        start(term, {"forms/b.frm"});
        drawBox(term);
        term.send("dd\r\r");
        ASSERT_TRUE(term.waitForText(25, "Use forms/b.frm for save ?"));
        term.send("\x1b[C\r");
        ASSERT_TRUE(term.waitForText(25, "Save filename: "));
        term.send("c.frm\r");
        ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
        ASSERT_EQ(readBytes((work / "c.frm").string()), boxFormBytes());
        drawBox(term);
        term.sendSignal(SIGSEGV);
        EXPECT_EQ(term.waitExit(), 128 + SIGSEGV);
        EXPECT_TRUE(fs::exists(work / "c.frm.save"));
        EXPECT_FALSE(fs::exists(work / "forms/b.frm.save"));
    }
    // A folder that is gone by the time of the crash: home.
    {
        PtyTerminal term(25, 80);
        fs::create_directory(work / "gone");
        start(term, {"gone/d.frm"});
        drawBox(term);
        fs::remove(work / "gone");
        term.sendSignal(SIGABRT);
        EXPECT_EQ(term.waitExit(), 128 + SIGABRT);
        EXPECT_EQ(readBytes((home / "d.frm.save").string()), boxFormBytes());
        EXPECT_EQ(modeOf(home / "d.frm.save"), 0600u);
        const std::string said = "formedit: the edited form was saved in " + (home / "d.frm.save").string() + " ";
        EXPECT_NE(screenText(term).find(said), std::string::npos) << screenText(term);
    }
}

}  // namespace
