// End-to-end: the real binary run with arguments, as a shell or a script
// runs it. Without a terminal (standard input /dev/null, no TERM, no
// controlling terminal): exit status, standard output and standard error of
// --help, --version and every usage error. In a pseudo-terminal: the editor
// started with a FILE.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/formedit_run.h"
#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A fresh, empty working directory for each test, removed afterwards.
class CommandLineRun : public ::testing::Test {
protected:
    // The tests write files by bare name and then look for them under scratch.path(), so they rely
    // on this directory being the current one while a test runs. The fixture is built anew for
    // each test, so no test sees another's files.
    ScratchDirectory scratch;
    ProgramRun run(const std::vector<std::string>& arguments, const Environment& environment = {}) {
        RunSetting setting;
        setting.environment = environment;
        return runFormedit(arguments, scratch.path(), setting);
    }
    // A run with the text on standard input.
    ProgramRun runReading(const std::vector<std::string>& arguments, const std::string& input) {
        RunSetting setting;
        setting.input = input;
        return runFormedit(arguments, scratch.path(), setting);
    }
    // A run as the unprivileged user nobody, printing to the printer.
    ProgramRun printAsNobody(const std::string& printer) {
        RunSetting setting;
        setting.environment = {{"FORMEDIT_PRINTER", printer}};
        // 65534 is the numeric id of nobody on Linux. Changing to it needs root, so the test that
        // calls this skips itself when it does not run as root.
        setting.user = 65534;
        // The caller must have written a.frm and opened it and the directory to other users, or
        // the run would fail on the form and not on the printer.
        return runFormedit({"--print", "a.frm"}, scratch.path(), setting);
    }
};

// It ends with its own newline, so a whole usage report is the first line, a newline and this
// text.
const std::string TRY_HELP = "Try 'formedit --help' for more information.\n";
const std::string COPYRIGHT_NOTICE =
    "Copyright (C) 2026 the formedit developers.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

TEST_F(CommandLineRun, HelpAndVersionGoToStandardOutputWithStatusZero) {
    // --he is the long option cut short to a beginning that is still unique. In the last case
    // --print has no FILE, which alone is a usage error with status 2, yet the request for help
    // wins and the status is 0.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--he"}, {"--print", "--help"}}) {
        const ProgramRun help = run(arguments);
        EXPECT_EQ(help.status, 0) << arguments[0];
        EXPECT_TRUE(help.out.starts_with("Usage: formedit [OPTION]... [FILE]\n")) << help.out;
        EXPECT_NE(help.out.find("FORMEDIT_PRINTER"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    // The version, then the copyright and the licence as GNU programs give
    // them.
    for (const char* option : {"--version", "-V"}) {
        const ProgramRun version = run({option});
        EXPECT_EQ(version.status, 0) << option;
        // FORMEDIT_VERSION must be a string literal, since it is joined to its neighbours at
        // compile time. The whole output is compared, so a change to the notice must be made here
        // as well.
        EXPECT_EQ(version.out, "formedit " FORMEDIT_VERSION "\n" + COPYRIGHT_NOTICE) << option;
        EXPECT_EQ(version.err, "");
    }
}

TEST_F(CommandLineRun, AHelpThatCannotBeWrittenIsAFailure) {
    RunSetting fullDisk;
    // /dev/full can be opened like a file, but each write to it fails for want of space. With
    // buffered output such an error may show only at the flush, so the program has to check that
    // too before it exits with 0.
    fullDisk.standardOutput = "/dev/full";
    const ProgramRun help = runFormedit({"--help"}, scratch.path(), fullDisk);
    EXPECT_EQ(help.status, 1);
    EXPECT_TRUE(help.err.starts_with("formedit: write error: ")) << help.err;
}

// The arguments of a run and the report it must give. Later tests use it for failures other than
// usage errors, and there firstLine may hold a report of more than one line.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string firstLine;
};

TEST_F(CommandLineRun, EachUsageErrorIsOneLineAndThePointerToTheHelpWithStatusTwo) {
    // No files are written for these cases, so a.frm, b.frm and a.txt do not exist. Status 2 with
    // these messages shows that the arguments are judged before a file is opened, as a missing
    // file would give status 1.
    const std::vector<UsageCase> cases = {
        {{"--bogus"}, "formedit: unrecognized option '--bogus'"},
        {{"-x"}, "formedit: invalid option -- 'x'"},
        {{"--print", "--pitch"}, "formedit: option '--pitch' needs a value"},
        {{"--print", "--quality=best", "a.frm"}, "formedit: invalid value 'best' for --quality (draft or final)"},
        {{"--print"}, "formedit: --print needs at least one FILE"},
        {{"a.frm", "b.frm"}, "formedit: only one FILE can be edited; 'b.frm' is one too many"},
        {{"--quality", "final", "a.frm"}, "formedit: --quality can only be used with --print, --merge or --fill"},
        {{"--pitch=12", "--export", "a.frm"}, "formedit: --pitch can only be used with --print, --merge or --fill"},
        {{"--export", "a.frm", "--import", "a.txt"}, "formedit: --export and --import cannot be used together"},
    };
    for (const UsageCase& c : cases) {
        const ProgramRun usage = run(c.arguments);
        EXPECT_EQ(usage.status, 2) << c.firstLine;
        EXPECT_EQ(usage.out, "") << c.firstLine;
        EXPECT_EQ(usage.err, c.firstLine + "\n" + TRY_HELP);
    }
}


// Pads with blanks to the 80 bytes of a form line. The text must be no longer than 80 bytes: the
// sizes are unsigned, so 80 - 81 would wrap to a huge count and the string constructor would
// throw.
std::string formLine(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// A form file as SAVE writes it: the lines given, the others blank.
std::string formFile(const std::vector<std::pair<int, std::string>>& lines = {}) {
    std::vector<std::string> form(55, formLine(""));
    // Line numbers count from 1, so {7, text} fills form[6]. They must lie in 1 to 55, which is
    // not checked, and a second entry for the same line replaces the first.
    for (const auto& [n, text] : lines) form[n - 1] = formLine(text);
    std::string bytes;
    // With CR LF a line takes 82 bytes, so a form is 55 * 82 = 4510 bytes whatever it holds. The
    // size checks in other tests build on this.
    for (const std::string& line : form) bytes += line + "\r\n";
    return bytes;
}

using namespace std::literals;

TEST_F(CommandLineRun, PrintNeedsNoTerminalAndSendsNothingForAFileItCannotRead) {
    writeBytes("blank.frm", formFile());
    writeBytes("bold.frm", formFile({{7, " \x02Total\x01"}}));
    const std::string printer = (scratch.path() / "printer").string();
    // The missing form stands between two good ones, and an option follows the first names: the
    // run must go on after the failure, print both good forms, apply the pitch to the earlier one
    // too, and still end with status 1.
    const ProgramRun print = run({"--print", "blank.frm", "missing.frm", "--pitch=condensed", "bold.frm"},
                                 {{"FORMEDIT_PRINTER", printer}});
    EXPECT_EQ(print.status, 1);
    EXPECT_EQ(print.out, "");
    EXPECT_EQ(print.err, "formedit: missing.frm: File not found\n");

    // Draft in condensed: the character set, the line spacing, the
    // quality, the pitch, 55 lines of 80 positions (bold marks print as
    // blanks alone), the attributes off, 10 cpi, the draft reset, the form
    // feed.
    const auto job = [](const std::string& line7) {
        // The s suffix keeps the zero bytes, at which a plain C string would end. An octal escape
        // takes at most three digits, so \0336 is ESC followed by the character 6, and \0 before a
        // backslash is a single zero byte.
        std::string bytes = "\033t\1\0336\033R\0\0332\033x\0\033P\017\r\n"s;
        for (int n = 1; n <= 55; ++n) bytes += (n == 7 ? line7 : formLine("")) + "\r\n";
        return bytes + "\033F\033-\0\033T\022\033P\033x\0\r\n\f"s;
    };
    const std::string expected = job(formLine("")) + job(formLine("  Total "));
    // One job is 18 bytes of set-up, 55 * 82 = 4510 bytes of lines and 16 bytes of reset, 4544 in
    // all. Checking the size first catches an expected string cut short at a zero byte.
    ASSERT_EQ(expected.size(), 2 * 4544u);
    EXPECT_EQ(readBytes(printer), expected);
}

TEST_F(CommandLineRun, PrintNamesTheFormAndThePrinterThatFailed) {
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
    // true and head both end with status 0, so the exit status alone cannot tell the program that
    // a job was lost. The two missing paths differ in kind, a file in a folder that does not exist
    // and a name directly under /dev, but share one message.
    for (const auto& [printer, message] : printers) {
        const ProgramRun print = run({"--print", "a.frm", "a.frm"}, {{"FORMEDIT_PRINTER", printer}});
        EXPECT_EQ(print.status, 1) << printer;
        const std::string line = "formedit: printing a.frm: " + printer + ": " + message + "\n";
        // The form is named twice on the command line, so the same report twice shows that a
        // failed job does not keep the next form from being tried.
        EXPECT_EQ(print.err, line + line);
    }
    // The shell's > empties the file at the start of each of the two jobs, so 2000 bytes remain
    // and not 4000. That the file is found here also shows that the command ran in the scratch
    // directory.
    EXPECT_EQ(readBytes("got.prn").size(), 2000u);
    // A device that is not there is never made into a file.
    EXPECT_FALSE(fs::exists("/dev/formedit-no-such-printer"));
    // The check above does not end the test when it fails, so this still clears a file made by
    // mistake out of /dev. Removing a name that does not exist is no error.
    fs::remove("/dev/formedit-no-such-printer");
}

TEST_F(CommandLineRun, AFileSizeLimitIsReportedAsFileTooLargeAndTheOldFormStays) {
    writeBytes("t.txt", "text\n");
    writeBytes("a.frm", formFile());
    writeBytes("old.frm", "the old form");
    RunSetting limited;
    // 4096 lies below the 4510 bytes of a form, so the write must fail part of the way through.
    // The limit concerns writing alone: a.frm, though larger, can still be read.
    limited.fileSizeLimit = 4096;
    const ProgramRun imported = runFormedit({"--import", "t.txt", "old.frm"}, scratch.path(), limited);
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "formedit: old.frm: File too large\n");
    EXPECT_EQ(readBytes("old.frm"), "the old form");

    const std::string jobs = (scratch.path() / "jobs.prn").string();
    limited.environment = {{"FORMEDIT_PRINTER", jobs}};
    const ProgramRun printed = runFormedit({"--print", "a.frm"}, scratch.path(), limited);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, "formedit: printing a.frm: " + jobs + ": File too large\n");
    // The printer file stays behind after its failed job, while the failed import leaves no
    // further name, such as a half-written copy, beside old.frm.
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"a.frm", "jobs.prn", "old.frm", "t.txt"}));
}

TEST_F(CommandLineRun, FillInRefusesAFormWithoutFieldsAndATableOfOtherColumnsWithoutATerminal) {
    writeBytes("a.frm", formFile());
    const ProgramRun noFields = run({"--fill", "a.frm"});
    EXPECT_EQ(noFields.status, 1);
    EXPECT_EQ(noFields.out, "");
    EXPECT_EQ(noFields.err, "formedit: a.frm: no fields to fill (see FIELDS in formedit(1))\n");
    fs::copy_file(fs::path(FORMEDIT_EXAMPLES) / "delivery-note.frm", scratch.path() / "note.frm");
    // The table has a heading line and no records, so the headings alone must cause the refusal.
    // The report names phone, the last of them.
    writeBytes("people.csv", "note,order,date,carrier,customer,street,town,parcels,weight,phone\r\n");
    const ProgramRun otherColumns = run({"--fill", "note.frm", "--data", "people.csv"});
    EXPECT_EQ(otherColumns.status, 1);
    EXPECT_EQ(otherColumns.err, "formedit: people.csv: column 'phone' is no field of note.frm\n");
    // The table must come out byte for byte as it was, so the refusal has to come before anything
    // is written to it.
    EXPECT_EQ(readBytes("people.csv"), "note,order,date,carrier,customer,street,town,parcels,weight,phone\r\n");
}

TEST_F(CommandLineRun, FillInRefusesAFormThatRightMovesPastTheLineExactlyAsPrintDoes) {
    // A field, and a bold span whose end mark in column 76 is the last
    // column that prints (a blank and the printer's code): 5 columns right
    // it passes the 80 of the line.
    std::string bytes;
    for (int n = 1; n <= 55; ++n) {
        // The start mark is in column 71, the word in 72 to 75 and the end mark in 76. Moved by 5
        // that is 81, one past the limit, while 4 would just fit. The literal is split after \x02
        // because b is a hexadecimal digit and would be taken into the escape.
        std::string line = n == 1 ? "Name: {name....}" : n == 9 ? std::string(70, ' ') + "\x02" "bold\x01" : "";
        line.resize(80, ' ');
        bytes += line + "\r\n";
    }
    writeBytes("wide.frm", bytes);
    const std::string refusal =
        "formedit: wide.frm: its column 76, moved 5 columns right, passes the 80 columns of a line at 10 cpi\n";
    // Both modes must give the same words, so a form that cannot be printed is refused before the
    // user fills it in. No terminal is attached here, so --fill has to find this out before it
    // needs one.
    for (const char* mode : {"--print", "--fill"}) {
        const ProgramRun result = run({mode, "--right=5", "wide.frm"}, {{"FORMEDIT_PRINTER", "jobs.prn"}});
        EXPECT_EQ(result.status, 1) << mode;
        EXPECT_EQ(result.err, refusal) << mode;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "jobs.prn"));
}

TEST_F(CommandLineRun, ATerminationWhilePrintingStopsThePrinterCommandToo) {
    writeBytes("a.frm", formFile());
    const std::string pidFile = (scratch.path() / "printer.pid").string();
    // $$ is the process id of the shell, and exec puts sleep in the shell's place under the same
    // id. The number in the file is therefore that of the process that has to be gone at the end.
    // sleep never reads the job.
    const std::string command = "|echo $$ > " + pidFile + "; exec sleep 1000";
    RunSetting setting;
    setting.environment = {{"FORMEDIT_PRINTER", command}};
    const pid_t child = startFormedit({"--print", "a.frm"}, scratch.path(), setting);
    // Waits up to 500 * 10 ms, or 5 seconds, for the id. A signal sent earlier could reach the
    // program before there is a printer command to stop.
    for (int k = 0; k < 500 && readBytes(pidFile).empty(); ++k) usleep(10'000);
    ASSERT_FALSE(readBytes(pidFile).empty()) << "the printer command did not start";
    kill(child, SIGTERM);
    // Long before the printer's 30 seconds are up.
    int status = 0;
    // waitpid gives 0 while the child runs. Once it has ended, the call stores its status, reaps
    // it and returns its id, which ends the loop.
    for (int k = 0; k < 500 && waitpid(child, &status, WNOHANG) == 0; ++k) usleep(10'000);
    // If the loop reaped the child, this call finds none, returns -1 and leaves status as it was.
    // A 0 here means that the child still runs after 5 seconds, so it is killed and reaped lest it
    // outlive the test.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the run went on after the signal";
    }
    // The program must catch the signal and exit by itself with 128 + 15 = 143, the number a shell
    // reports for such an end. A process killed outright by the signal would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    const int pid = std::atoi(readBytes(pidFile).c_str());
    // Signal 0 is not delivered; it only asks whether the process exists, and ESRCH says that it
    // does not. The test for pid > 0 matters because kill with 0 would address the test's own
    // process group.
    EXPECT_TRUE(pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) << "the printer command is left running";
}

TEST_F(CommandLineRun, APrinterCommandsOwnMessageReachesStandardError) {
    writeBytes("a.frm", formFile());
    // cat takes the whole job, so here it is the exit status 1 that makes the job fail, unlike the
    // commands that leave part of it unread.
    const std::string spooler = "|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1";
    const ProgramRun print = run({"--print", "a.frm"}, {{"FORMEDIT_PRINTER", spooler}});
    EXPECT_EQ(print.status, 1);
    EXPECT_EQ(print.out, "");
    // The command's line comes first, since the program can report the fault only once the command
    // has ended.
    EXPECT_EQ(print.err, "lp: The printer or class does not exist.\nformedit: printing a.frm: " + spooler +
                             ": Device fault\n");
}

TEST_F(CommandLineRun, WithNoPrinterAtAllOneLineSaysHowToChooseOne) {
    // With one of these devices present the messages below would not apply, and the test might
    // print on a real printer.
    if (fs::exists("/dev/usb/lp0") || fs::exists("/dev/lp0")) GTEST_SKIP() << "this machine has a printer device";
    writeBytes("a.frm", formFile());
    const std::string failed = "formedit: printing a.frm: /dev/lp0: Device unavailable\n";
    const std::string advice =
        "formedit: no printer device found; choose where jobs go with FORMEDIT_PRINTER: a device, a file, "
        "'|lp -o raw' for a CUPS queue, or '|formedit-pdf -o form.pdf' for a PDF\n";
    // Once a run, however many forms fail; an empty variable is no choice.
    for (const Environment& environment : {Environment{}, Environment{{"FORMEDIT_PRINTER", ""}}}) {
        const ProgramRun print = run({"--print", "a.frm", "a.frm"}, environment);
        EXPECT_EQ(print.status, 1);
        // The advice follows the first failure and is not repeated after the second. Both
        // environments must give the same text.
        EXPECT_EQ(print.err, failed + advice + failed);
    }
}

TEST_F(CommandLineRun, ADeviceThatRefusesTheUserPointsToThePrintersGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    // A node of the null device that only root may open: harmless if it
    // were ever written.
    const std::string device = (scratch.path() / "lp0").string();
    // Containers often forbid device nodes even to root, so a failure here skips the test.
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
    writeBytes("a.frm", formFile());
    // The run goes on as nobody, who must be able to enter the directory and read the form. The
    // device keeps its mode 0600, so it is the one thing refused.
    fs::permissions(scratch.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(scratch.path() / "a.frm", fs::perms::all, fs::perm_options::add);
    const ProgramRun print = printAsNobody(device);
    EXPECT_EQ(print.status, 1);
    EXPECT_EQ(print.err, "formedit: printing a.frm: " + device +
                             ": Permission denied\nformedit: printer devices usually belong to the group lp: "
                             "join it (sudo adduser $USER lp) and log in again\n");

    // A plain file that may not be written is no matter for the group.
    const std::string file = (scratch.path() / "jobs").string();
    writeBytes(file, "");
    fs::permissions(file, fs::perms::owner_read);
    const ProgramRun refused = printAsNobody(file);
    // The error is the same as for the device, but the line about the group is absent: the advice
    // depends on the kind of file and not on the error alone.
    EXPECT_EQ(refused.err, "formedit: printing a.frm: " + file + ": Permission denied\n");
}

TEST_F(CommandLineRun, DataFromAPipeIsReadTwiceThroughACopyThatLeavesNothingBehind) {
    writeBytes("note.frm", formFile({{1, "To {name.......} No. {no>_}"}}));
    // Two records under one heading line. The quotes keep the comma inside the name, so the second
    // record still has two values.
    const std::string data = "name,no\r\nAnn,1\r\n\"Smith, Bo\",22\r\n";
    writeBytes("data.csv", data);
    const std::string fromFile = (scratch.path() / "file.prn").string();
    ASSERT_EQ(run({"--merge=data.csv", "note.frm"}, {{"FORMEDIT_PRINTER", fromFile}}).status, 0);
    const std::string job = readBytes(fromFile);
    ASSERT_EQ(std::count(job.begin(), job.end(), '\f'), 2);
    // {name.......} is 13 columns wide, so the 9 characters of the name are followed by 4 blanks
    // and the form's own one. {no>_} is 6 wide and sets its value to the right: one blank of the
    // form, 4 of padding, then 22.
    ASSERT_NE(job.find("To Smith, Bo     No.     22"), std::string::npos);

    fs::create_directory(scratch.path() / "tmp");
    for (const std::string dash : {"-", "/dev/stdin"}) {
        const std::string fromPipe = (scratch.path() / "pipe.prn").string();
        RunSetting setting;
        setting.input = data;
        // TMPDIR points to an empty directory made for this, so a copy left behind would show
        // there.
        setting.environment = {{"FORMEDIT_PRINTER", fromPipe}, {"TMPDIR", (scratch.path() / "tmp").string()}};
        const ProgramRun merged = runFormedit({"--merge", dash, "note.frm"}, scratch.path(), setting);
        EXPECT_EQ(merged.status, 0) << dash << ": " << merged.err;
        EXPECT_EQ(readBytes(fromPipe), job) << dash;
        EXPECT_TRUE(fs::is_empty(scratch.path() / "tmp")) << dash;
        // Removed so that the second round cannot pass on what the first one wrote.
        fs::remove(fromPipe);
    }

    // No room for the copy: the data is named with where it was to go.
    RunSetting nowhere;
    nowhere.input = data;
    // The directory none is never created, so the copy cannot be made. The printer is the file
    // that already holds the first job, and finding that job unchanged shows that nothing was
    // sent.
    nowhere.environment = {{"FORMEDIT_PRINTER", fromFile}, {"TMPDIR", (scratch.path() / "none").string()}};
    const ProgramRun failed = runFormedit({"--merge=-", "note.frm"}, scratch.path(), nowhere);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "formedit: standard input: copying it to " + (scratch.path() / "none").string() +
                              ": Path not found\n");
    EXPECT_EQ(readBytes(fromFile), job) << "nothing printed";
}

TEST_F(CommandLineRun, ExportWritesEachCharacterAsItsGlyphWithoutTrailingBlanks) {
    // Code 2 on the second line would be a bold mark in print. Export treats it like the other
    // codes and writes its glyph, U+263B.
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

TEST_F(CommandLineRun, ADashReadsTheFormToExportOrTheTextToImportFromStandardInput) {
    const std::string form = formFile({{1, "\xc9\xcd\xbb Order"}, {3, "\xc8\xcd\xbc"}});
    writeBytes("order.frm", form);
    const ProgramRun named = run({"--export", "order.frm"});
    const ProgramRun piped = runReading({"--export", "-"}, form);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);

    const ProgramRun imported = runReading({"--import", "-", "copy.frm"}, named.out);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes("copy.frm"), form);

    const ProgramRun refused = runReading({"--import", "-", "tab.frm"}, "a\tb\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "-:1:2: tab character\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "tab.frm"));
}

TEST_F(CommandLineRun, TheExampleFormsAreFormFilesThatComeBackWholeThroughTheirText) {
    for (const char* name : {"invoice.frm", "delivery-note.frm", "timesheet.frm"}) {
        const std::string example = std::string(FORMEDIT_EXAMPLES) + "/" + name;
        const std::string bytes = readBytes(example);
        // 55 records of 80 characters and CR LF, none of which breaks a
        // record when it is loaded.
        ASSERT_EQ(bytes.size(), 55u * 82u) << name;
        // Record n, counted from 0, starts at byte n * 82 and has its CR LF 80 bytes later: record
        // 1 starts at 82 and its line end at 162.
        for (std::size_t line = 0; line < 55; ++line) {
            const std::string record = bytes.substr(line * 82, 80);
            EXPECT_EQ(bytes.substr(line * 82 + 80, 2), "\r\n") << name << " line " << line + 1;
            // The zero byte is added as a character to a std::string, whose length counts it, so
            // the search looks for it as well.
            EXPECT_EQ(record.find_first_of("\n\r\x1a"s + '\0'), std::string::npos) << name << " line " << line + 1;
        }
        // Each holds boxes: the double or single corners of code page 437.
        EXPECT_NE(bytes.find_first_of("\xc9\xda"), std::string::npos) << name;
        const ProgramRun exported = run({"--export", example});
        ASSERT_EQ(exported.status, 0) << name << ": " << exported.err;
        writeBytes("example.txt", exported.out);
        ASSERT_EQ(run({"--import", "example.txt", "copy.frm"}).status, 0) << name;
        EXPECT_EQ(readBytes("copy.frm"), bytes) << name;
    }
}

TEST_F(CommandLineRun, ImportFillsShortAndMissingLinesAndDropsCarriageReturns) {
    // The third line has no newline at its end and still has to count as a line. The second is
    // empty but for its CR and must come out blank.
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
        {"Total \u2192 12\n", "1:7: '\u2192' (U+2192) is code 26, which a form file cannot hold"},
        {"a\n \u266a b\n", "2:2: '\u266a' (U+266A) is code 13, which a form file cannot hold"},
        {"\u25d9\n", "1:1: '\u25d9' (U+25D9) is code 10, which a form file cannot hold"},
        {std::string(81, '-') + "\n", "1:81: line longer than 80 characters"},
        {fiftySixLines, "56:1: more than 55 lines"},
    };
    const std::string kept = formFile({{1, "the form as it was"}});
    for (const RefusalCase& c : cases) {
        writeBytes("t.txt", c.text);
        writeBytes("kept.frm", kept);
        // The closing -- ends the options and has no operands after it; it must be accepted and
        // change nothing.
        const ProgramRun imported = run({"--import", "t.txt", "kept.frm", "--"});
        EXPECT_EQ(imported.status, 1) << c.report;
        EXPECT_EQ(imported.err, "t.txt:" + c.report + "\n");
        EXPECT_EQ(readBytes("kept.frm"), kept) << c.report;
        // The listing also catches a temporary file that a refused import might leave beside the
        // form.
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
    // ESC and BEL each become one question mark, while the printable characters around them stay,
    // so the name can still be recognised.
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
        // Only the usage error already ends in a newline, as it carries the pointer to the help;
        // the others get theirs here.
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
    // a.frm was the target of two imports whose source could not be read. It is unchanged, so a
    // source that fails costs the target nothing.
    EXPECT_EQ(readBytes("a.frm"), formFile());
}

TEST_F(CommandLineRun, AUsageErrorDoesNothingElse) {
    writeBytes("t.txt", "text\n");
    const std::string printer = (scratch.path() / "printer").string();
    writeBytes("a.frm", formFile());
    // The wrong option comes after a complete import command, so the whole line has to be checked
    // before any work begins.
    EXPECT_EQ(run({"--import", "t.txt", "new.frm", "--quality=final"}).status, 2);
    EXPECT_EQ(run({"--print", "a.frm", "--pitch=14"}, {{"FORMEDIT_PRINTER", printer}}).status, 2);
    // The euro sign has no code in code page 437, so a form name that holds it is refused as a
    // usage error, with status 2 and not 1.
    EXPECT_EQ(run({"--import", "t.txt", "caf\u20ac.frm"}).status, 2);
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"a.frm", "t.txt"}));
}

// The editor started with a FILE in a real terminal.
using namespace std::chrono_literals;

// The start of row 25 while the editor waits for a command. The tests take its return as the sign
// that the last action is over and keys can be sent.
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
        // A failed ASSERT leaves only this helper, not the test that called it, so the calls stand
        // last in their tests.
        ASSERT_TRUE(term.waitForText(25, "Are sure you want to quit ?   NO  YES"));
        term.send("Y\r");
        EXPECT_EQ(term.waitExit(), 0);
    }
    // DISK, then SAVE: the question that SAVE asks first.
    bool saveAsks(const std::string& question) {
        // DRAW stands before DISK and begins with the same letter, so it takes a second d to reach
        // DISK. The two Enters then choose DISK and SAVE.
        term.send("dd\r\r");
        // The result is returned and not checked here, so the caller can choose whether to go on
        // and can print row 25 on failure.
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
    // Escape at the question goes back to the menu without saving, and the form still counts as
    // unedited, so quitting asks just once.
    term.send("\x1b");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    quitAtOnce();
}

TEST_F(StartWithFile, ANameThatDoesNotExistYetGivesABlankFormThatSaveWritesThere) {
    start("new.frm");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    EXPECT_EQ(term.rowText(1), std::string(80, ' '));
    ASSERT_TRUE(saveAsks("Use new.frm for save ?  YES  NO")) << term.rowText(25);
    // Enter takes YES, the first of the two choices.
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    EXPECT_EQ(readBytes((scratch.path() / "new.frm").string()), formFile());
    quitAtOnce();
}

// The row gives the system's reason, as --export gives it on standard error.
TEST_F(StartWithFile, AFolderGivesItsMessageThenABlankFormWithoutAName) {
    start("/etc");
    ASSERT_TRUE(term.waitForText(25, "/etc: Is a directory. Press any key to continue.")) << term.rowText(25);
    // Output is read for another 100 ms, so that a menu drawn without waiting for the key would
    // have arrived before the check.
    term.pump(100ms);
    EXPECT_NE(term.rowText(25).substr(0, MAIN_MENU.size()), MAIN_MENU) << "the menu waits for the key";
    term.send("x");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU)) << term.rowText(25);
    // SAVE asks for a name and does not offer /etc, so the name that failed to load was not kept.
    EXPECT_TRUE(saveAsks("Save filename: ")) << term.rowText(25);
    // Enter on an empty name gives up the save and returns to the menu.
    term.send("\r");
    ASSERT_TRUE(term.waitForText(25, MAIN_MENU));
    quitAtOnce();
}

}  // namespace
