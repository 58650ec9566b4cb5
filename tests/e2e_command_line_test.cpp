// End-to-end: the real binary run with arguments, as a shell or a script
// runs it. Without a terminal (standard input /dev/null, no TERM, no
// controlling terminal): exit status, standard output and standard error of
// --help, --version and every usage error. In a pseudo-terminal: the editor
// started with a FILE.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs formedit with the arguments in the directory, with no terminal at
// all and at most fileSizeLimit bytes in a file it writes, and collects what
// it writes; the status is 128 + n for a signal.
ProgramRun runFormedit(const std::vector<std::string>& arguments, const fs::path& directory = fs::current_path(),
                       const Environment& environment = {}, const char* standardOutput = nullptr,
                       rlim_t fileSizeLimit = RLIM_INFINITY) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) ADD_FAILURE() << "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        if (standardOutput != nullptr) {
            dup2(open(standardOutput, O_WRONLY), 1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (chdir(directory.c_str()) != 0) _exit(126);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        unsetenv("TERM");
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(FORMEDIT_BINARY)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FORMEDIT_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A fresh, empty working directory for each test, removed afterwards.
class CommandLineRun : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    ProgramRun run(const std::vector<std::string>& arguments, const Environment& environment = {}) {
        return runFormedit(arguments, scratch.path(), environment);
    }
};

const std::string TRY_HELP = "Try 'formedit --help' for more information.\n";

TEST_F(CommandLineRun, HelpAndVersionGoToStandardOutputWithStatusZero) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--he"}, {"--print", "--help"}}) {
        const ProgramRun help = run(arguments);
        EXPECT_EQ(help.status, 0) << arguments[0];
        EXPECT_TRUE(help.out.starts_with("Usage: formedit [OPTION]... [FILE]\n")) << help.out;
        EXPECT_NE(help.out.find("FORMEDIT_PRINTER"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        const ProgramRun version = run({option});
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "formedit " FORMEDIT_VERSION) << option;
        EXPECT_EQ(version.err, "");
    }
}

TEST_F(CommandLineRun, AHelpThatCannotBeWrittenIsAFailure) {
    const ProgramRun help = runFormedit({"--help"}, scratch.path(), {}, "/dev/full");
    EXPECT_EQ(help.status, 1);
    EXPECT_TRUE(help.err.starts_with("formedit: write error: ")) << help.err;
}

struct UsageCase {
    std::vector<std::string> arguments;
    std::string firstLine;
};

TEST_F(CommandLineRun, EachUsageErrorIsOneLineAndThePointerToTheHelpWithStatusTwo) {
    const std::vector<UsageCase> cases = {
        {{"--bogus"}, "formedit: unrecognized option '--bogus'"},
        {{"-x"}, "formedit: invalid option -- 'x'"},
        {{"--print", "--pitch"}, "formedit: option '--pitch' needs a value"},
        {{"--print", "--quality=best", "a.frm"}, "formedit: invalid value 'best' for --quality (draft or final)"},
        {{"--print"}, "formedit: --print needs at least one FILE"},
        {{"a.frm", "b.frm"}, "formedit: only one FILE can be edited; 'b.frm' is one too many"},
        {{"--quality", "final", "a.frm"}, "formedit: --quality can only be used with --print"},
        {{"--pitch=12", "--export", "a.frm"}, "formedit: --pitch can only be used with --print"},
        {{"--export", "a.frm", "--import", "a.txt"}, "formedit: --export and --import cannot be used together"},
    };
    for (const UsageCase& c : cases) {
        const ProgramRun usage = run(c.arguments);
        EXPECT_EQ(usage.status, 2) << c.firstLine;
        EXPECT_EQ(usage.out, "") << c.firstLine;
        EXPECT_EQ(usage.err, c.firstLine + "\n" + TRY_HELP);
    }
}


std::string formLine(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// A form file as SAVE writes it: the lines given, the others blank.
std::string formFile(const std::vector<std::pair<int, std::string>>& lines = {}) {
    std::vector<std::string> form(55, formLine(""));
    for (const auto& [n, text] : lines) form[n - 1] = formLine(text);
    std::string bytes;
    for (const std::string& line : form) bytes += line + "\r\n";
    return bytes;
}

using namespace std::literals;

TEST_F(CommandLineRun, PrintNeedsNoTerminalAndSendsNothingForAFileItCannotRead) {
    writeBytes("blank.frm", formFile());
    writeBytes("bold.frm", formFile({{7, " \x02Total\x01"}}));
    const std::string printer = (scratch.path() / "printer").string();
    const ProgramRun print = run({"--print", "blank.frm", "missing.frm", "--pitch=condensed", "bold.frm"},
                                 {{"FORMEDIT_PRINTER", printer}});
    EXPECT_EQ(print.status, 1);
    EXPECT_EQ(print.out, "");
    EXPECT_EQ(print.err, "formedit: missing.frm: File not found\n");

    // Draft in condensed: the quality, the pitch, 55 lines of 80 positions
    // (bold marks print as blanks alone), the draft reset, the form feed.
    const auto job = [](const std::string& line7) {
        std::string bytes = "\033x\0\033P\017\r\n"s;
        for (int n = 1; n <= 55; ++n) bytes += (n == 7 ? line7 : formLine("")) + "\r\n";
        return bytes + "\033x\0\r\n\f\r\n"s;
    };
    const std::string expected = job(formLine("")) + job(formLine("  Total "));
    ASSERT_EQ(expected.size(), 2 * 4526u);
    EXPECT_EQ(readBytes(printer), expected);
}

TEST_F(CommandLineRun, PrintReportsAPrinterThatFailsWithTheMessageOfItsError) {
    writeBytes("a.frm", formFile());
    // A command that does not take the whole job fails it, whatever its
    // status: one that takes nothing, one that takes a part, one that
    // closes its input and goes on.
    const std::vector<std::pair<std::string, std::string>> printers = {
        {"/dev/full", "Out of paper"},
        {"|exit 3", "Device fault"},
        {"|true", "Device fault"},
        {"|head -c 2000 > got.prn", "Device fault"},
        {"|exec 0<&-; sleep 0.2", "Device fault"},
        {(scratch.path() / "nowhere" / "printer").string(), "Device unavailable"},
        {"/dev/formedit-no-such-printer", "Device unavailable"},
    };
    for (const auto& [printer, message] : printers) {
        const ProgramRun print = run({"--print", "a.frm", "a.frm"}, {{"FORMEDIT_PRINTER", printer}});
        EXPECT_EQ(print.status, 1) << printer;
        EXPECT_EQ(print.err, "formedit: a.frm: " + message + "\nformedit: a.frm: " + message + "\n");
    }
    EXPECT_EQ(readBytes("got.prn").size(), 2000u);
    // A device that is not there is never made into a file.
    EXPECT_FALSE(fs::exists("/dev/formedit-no-such-printer"));
    fs::remove("/dev/formedit-no-such-printer");
}

TEST_F(CommandLineRun, AFileSizeLimitIsReportedAsFileTooLargeAndTheOldFormStays) {
    writeBytes("t.txt", "text\n");
    writeBytes("a.frm", formFile());
    writeBytes("old.frm", "the old form");
    const ProgramRun imported = runFormedit({"--import", "t.txt", "old.frm"}, scratch.path(), {}, nullptr, 4096);
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "formedit: old.frm: File too large\n");
    EXPECT_EQ(readBytes("old.frm"), "the old form");

    const ProgramRun printed = runFormedit({"--print", "a.frm"}, scratch.path(),
                                           {{"FORMEDIT_PRINTER", (scratch.path() / "jobs.prn").string()}}, nullptr, 4096);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, "formedit: a.frm: File too large\n");
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"a.frm", "jobs.prn", "old.frm", "t.txt"}));
}

TEST_F(CommandLineRun, ATerminationWhilePrintingStopsThePrinterCommandToo) {
    writeBytes("a.frm", formFile());
    const std::string pidFile = (scratch.path() / "printer.pid").string();
    const std::string command = "|echo $$ > " + pidFile + "; exec sleep 1000";
    const pid_t child = fork();
    if (child == 0) {
        setenv("FORMEDIT_PRINTER", command.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
        execl(FORMEDIT_BINARY, FORMEDIT_BINARY, "--print", "a.frm", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int k = 0; k < 500 && readBytes(pidFile).empty(); ++k) usleep(10'000);
    ASSERT_FALSE(readBytes(pidFile).empty()) << "the printer command did not start";
    kill(child, SIGTERM);
    // Long before the printer's 30 seconds are up.
    int status = 0;
    for (int k = 0; k < 500 && waitpid(child, &status, WNOHANG) == 0; ++k) usleep(10'000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the run went on after the signal";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    const int pid = std::atoi(readBytes(pidFile).c_str());
    EXPECT_TRUE(pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) << "the printer command is left running";
}

TEST_F(CommandLineRun, ExportWritesEachCharacterAsItsGlyphWithoutTrailingBlanks) {
    writeBytes("box.frm", formFile({{1, "\xc9\xcd\xbb caf\x82"}, {2, "\xba\x02\xba"}, {3, "\xc8\xcd\xbc"}}));
    const ProgramRun text = run({"--export", "box.frm"});
    EXPECT_EQ(text.status, 0) << text.err;
    std::string expected = "\u2554\u2550\u2557 caf\u00e9\n\u2551\u263b\u2551\n\u255a\u2550\u255d\n";
    for (int n = 4; n <= 55; ++n) expected += "\n";
    EXPECT_EQ(text.out, expected);
    EXPECT_EQ(text.err, "");
}

TEST_F(CommandLineRun, ExportThenImportGivesBackTheSameFile) {
    // Every code but 0 (dropped on reading), 10, 13 and 26, blanks before
    // and between, trailing blanks, and a full last line.
    std::vector<std::pair<int, std::string>> lines;
    std::string codes;
    for (int code = 1; code <= 255; ++code) {
        if (code != 10 && code != 13 && code != 26) codes += static_cast<char>(code);
    }
    for (int n = 0; n * 80 < static_cast<int>(codes.size()); ++n) lines.push_back({n + 2, codes.substr(n * 80, 80)});
    lines.push_back({20, "   indented, with trailing blanks   "});
    lines.push_back({55, std::string(80, '\xb2')});
    const std::string original = formFile(lines);
    writeBytes("form.frm", original);

    const ProgramRun exported = run({"--export", "form.frm"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    writeBytes("form.txt", exported.out);
    const ProgramRun imported = run({"--import", "form.txt", "copy.frm"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out + imported.err, "");
    EXPECT_EQ(readBytes("copy.frm"), original);
}

TEST_F(CommandLineRun, ImportFillsShortAndMissingLinesAndDropsCarriageReturns) {
    writeBytes("note.txt", "Name:\r\n\r\n  \u2554\u2550\u2557");
    const ProgramRun imported = run({"--import", "note.txt", "note.frm"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes("note.frm"), formFile({{1, "Name:"}, {3, "  \xc9\xcd\xbb"}}));
}

struct RefusalCase {
    std::string text;
    std::string report;  // after "t.txt:"
};

TEST_F(CommandLineRun, EachRefusedImportNamesLineAndColumnAndLeavesTheFormFileAlone) {
    std::string fiftySixLines;
    for (int n = 0; n < 56; ++n) fiftySixLines += "x\n";
    const std::vector<RefusalCase> cases = {
        {"ok\nbad\there\n", "2:4: tab character"},
        {"\x1b[1m\n", "1:1: control character U+001B"},
        {"caf\u00e9 \u20ac5\n", "1:6: '\u20ac' (U+20AC) has no code page 437 form"},
        {"\u00e9\xe9t\u00e9\n", "1:2: invalid UTF-8"},
        {std::string(81, '-') + "\n", "1:81: line longer than 80 characters"},
        {fiftySixLines, "56:1: more than 55 lines"},
    };
    const std::string kept = formFile({{1, "the form as it was"}});
    for (const RefusalCase& c : cases) {
        writeBytes("t.txt", c.text);
        writeBytes("kept.frm", kept);
        const ProgramRun imported = run({"--import", "t.txt", "kept.frm", "--"});
        EXPECT_EQ(imported.status, 1) << c.report;
        EXPECT_EQ(imported.err, "t.txt:" + c.report + "\n");
        EXPECT_EQ(readBytes("kept.frm"), kept) << c.report;
        EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"kept.frm", "t.txt"})) << c.report;
    }
}

TEST_F(CommandLineRun, ALeadingByteOrderMarkIsNoPartOfTheImportedForm) {
    writeBytes("note.txt", "\xEF\xBB\xBFName:\r\n");
    const ProgramRun imported = run({"--import", "note.txt", "note.frm"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes("note.frm"), formFile({{1, "Name:"}}));
}

TEST_F(CommandLineRun, ControlCharactersInNamesAndTextsNeverReachStandardErrorAsTheyAre) {
    // A name that would set the terminal's title, and a character that
    // would turn the rest of the line around.
    const std::string evil = "evil\x1b]0;OWNED\x07.frm";
    const std::string shown = "evil?]0;OWNED?.frm";
    writeBytes("flip.txt", "\u202Egnp.exe\n");
    const std::vector<UsageCase> cases = {
        {{"--print", evil}, "formedit: " + shown + ": Bad file name"},
        {{"--export", evil}, "formedit: " + shown + ": Bad file name"},
        {{"--import", evil, "a.frm"}, "formedit: " + shown + ": File not found"},
        {{"--import", "flip.txt", "a.frm"}, "flip.txt:1:1: '?' (U+202E) has no code page 437 form"},
        {{"a.frm", evil}, "formedit: only one FILE can be edited; '" + shown + "' is one too many\n" + TRY_HELP},
    };
    for (const UsageCase& c : cases) {
        const ProgramRun failed = run(c.arguments);
        EXPECT_NE(failed.status, 0) << c.firstLine;
        EXPECT_EQ(failed.err, c.firstLine + (c.firstLine.ends_with('\n') ? "" : "\n"));
    }
}

TEST_F(CommandLineRun, AFormOrTextThatCannotBeReadOrWrittenIsNamedWithItsMessage) {
    writeBytes("t.txt", "text\n");
    writeBytes("a.frm", formFile());
    writeBytes("locked.frm", formFile());
    std::filesystem::permissions("locked.frm", std::filesystem::perms::owner_read);
    std::filesystem::create_directory("folder");
    // Where the editor's table has only "Path/File access error", the
    // operating system's words say which it is.
    const std::vector<UsageCase> cases = {
        {{"--export", "missing.frm"}, "formedit: missing.frm: File not found"},
        {{"--export", "nowhere/a.frm"}, "formedit: nowhere/a.frm: Path not found"},
        {{"--export", "folder"}, "formedit: folder: Is a directory"},
        {{"--import", "missing.txt", "a.frm"}, "formedit: missing.txt: File not found"},
        {{"--import", "folder", "a.frm"}, "formedit: folder: Is a directory"},
        {{"--import", "t.txt", "nowhere/b.frm"}, "formedit: nowhere/b.frm: Path not found"},
        {{"--import", "t.txt", "folder"}, "formedit: folder: Is a directory"},
        {{"--import", "t.txt", "locked.frm"}, "formedit: locked.frm: Permission denied"},
    };
    for (const UsageCase& c : cases) {
        const ProgramRun failed = run(c.arguments);
        EXPECT_EQ(failed.status, 1) << c.firstLine;
        EXPECT_EQ(failed.out, "") << c.firstLine;
        EXPECT_EQ(failed.err, c.firstLine + "\n");
    }
    EXPECT_EQ(readBytes("a.frm"), formFile());
}

TEST_F(CommandLineRun, AUsageErrorDoesNothingElse) {
    writeBytes("t.txt", "text\n");
    const std::string printer = (scratch.path() / "printer").string();
    writeBytes("a.frm", formFile());
    EXPECT_EQ(run({"--import", "t.txt", "new.frm", "--quality=final"}).status, 2);
    EXPECT_EQ(run({"--print", "a.frm", "--pitch=14"}, {{"FORMEDIT_PRINTER", printer}}).status, 2);
    EXPECT_EQ(run({"--import", "t.txt", "caf\u20ac.frm"}).status, 2);
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"a.frm", "t.txt"}));
}

// The editor started with a FILE in a real terminal.
using namespace std::chrono_literals;

const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";

class StartWithFile : public CommandLineRun {
protected:
    PtyTerminal term{25, 80};
    void start(const std::string& file) {
        term.startWithArguments(FORMEDIT_BINARY, {file}, "xterm-256color");
    }
    // QUIT with one question, as for a form that has not been edited.
    void quitAtOnce() {
        term.send("Q\r");
        ASSERT_TRUE(term.waitForText(25, "Are sure you want to quit ?   NO  YES"));
        term.send("Y\r");
        EXPECT_EQ(term.waitExit(), 0);
    }
    // DISK, then SAVE: the question that SAVE asks first.
    bool saveAsks(const std::string& question) {
        term.send("dd\r\r");
        return term.waitForText(25, question);
    }
};

TEST_F(StartWithFile, TheFormIsOnTheScreenAndSaveOffersItsName) {
    writeBytes("order.frm", formFile({{1, "\xc9\xcd\xbb Order"}, {24, "row 24"}, {25, "not in the view"}}));
    start("order.frm");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    EXPECT_EQ(term.rowText(1), "\u2554\u2550\u2557 Order" + std::string(71, ' '));
    EXPECT_EQ(term.rowText(24).substr(0, 6), "row 24");
    EXPECT_TRUE(saveAsks("Use order.frm for save ?  YES  NO")) << term.rowText(25);
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    quitAtOnce();
}

TEST_F(StartWithFile, ANameThatDoesNotExistYetGivesABlankFormThatSaveWritesThere) {
    start("new.frm");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    EXPECT_EQ(term.rowText(1), std::string(80, ' '));
    ASSERT_TRUE(saveAsks("Use new.frm for save ?  YES  NO")) << term.rowText(25);
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_EQ(readBytes((scratch.path() / "new.frm").string()), formFile());
    quitAtOnce();
}

TEST_F(StartWithFile, AFolderGivesItsMessageThenABlankFormWithoutAName) {
    std::filesystem::create_directory(scratch.path() / "folder");
    start("folder");
    ASSERT_TRUE(term.waitForText(25, "Error # 75 has occured. Press any key to continue.")) << term.rowText(25);
    term.pump(100ms);
    EXPECT_NE(term.rowText(25).substr(0, MAIN_MENU.size()), MAIN_MENU) << "the menu waits for the key";
    term.send("x");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    EXPECT_TRUE(saveAsks("Save filename: ")) << term.rowText(25);
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    quitAtOnce();
}

}  // namespace
