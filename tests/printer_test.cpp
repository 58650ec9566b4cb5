// The printer stream: the line feed after every carriage return, the line
// width, a device or file that stays open and takes every job, a command that
// takes one job each time, and the numbered failures of printers that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "tests/scratch_directory.h"
#include "tests/test_printer.h"

namespace {

using namespace std::literals;

class PrinterTest : public ::testing::Test {
protected:
    TestPrinter printer;
    std::string directory;
    std::string printerFile;

    void SetUp() override {
        printer.install();
        directory = printer.scratch.path().string();
        printerFile = printer.file;
        setPrinterWidth(255);
    }
    void TearDown() override { printer.remove(); }

    static void printTo(const std::string& destination) { TestPrinter::printTo(destination); }
    std::string printed() const { return printer.printed(); }

    // The number the work fails with, 0 when it does not fail.
    static int failureOf(const std::function<void()>& work) {
        const ErrorHandlerScope handler;
        int number = 0;
        try {
            work();
        } catch (const ServiceError& failure) {
            number = failure.number;
        }
        return number;
    }

    // A job that any pipe holds.
    static void sendSmallJob() {
        printerWriteLine("small job");
        endPrinterJob();
    }

    // A job too big for any pipe to hold while nobody reads it.
    static void sendBigJob() {
        const std::string line(1000, 'x');
        for (int n = 0; n < 1000; ++n) printerWriteLine(line);
        endPrinterJob();
    }

    // Whether the process whose number the command wrote to the file is gone.
    static bool processGone(const std::string& pidFile) {
        const int pid = std::atoi(readBytes(pidFile).c_str());
        return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    }
};

struct BytesCase {
    const char* story;
    std::function<void()> write;
    std::string bytes;
};

TEST_F(PrinterTest, EveryCarriageReturnGetsALineFeedAndNothingElseChanges) {
    const std::string long_line(300, 'y');
    const std::vector<BytesCase> cases = {
        {"empty text", [] { printerWrite(""); }, ""},
        {"a lone carriage return", [] { printerWrite("\r"); }, "\r\n"},
        {"a carriage return inside", [] { printerWrite("ab\rcd"); }, "ab\r\ncd"},
        {"carriage return and line feed", [] { printerWrite("\r\n"); }, "\r\n\n"},
        {"a lone line feed", [] { printerWrite("a\nb"); }, "a\nb"},
        {"control codes and NUL", [] { printerWrite("\033-\0\x12\x0f\xff"sv); }, "\033-\0\x12\x0f\xff"s},
        {"an empty line", [] { printerWriteLine(""); }, "\r\n"},
        {"a line", [] { printerWriteLine("form"); }, "form\r\n"},
        {"300 bytes at width 255", [&] { printerWriteLine(long_line); }, long_line + "\r\n"},
        // A job's own bytes: commands whose parameter is 13 or 10, and its
        // own line ends.
        {"bytes sent as they are", [] { printerSend("\033J\r\033l\n \r\n\r"sv); }, "\033J\r\033l\n \r\n\r"s},
    };
    for (const BytesCase& c : cases) {
        printer.startAgain();
        c.write();
        EXPECT_EQ(printed(), c.bytes) << c.story;
    }
}

TEST_F(PrinterTest, AnotherWidthEndsTheLineAfterThePrintableByteThatReachesIt) {
    const std::vector<BytesCase> cases = {
        {"a long text", [] { printerWrite("abcdefghij"); }, "abcd\r\nefgh\r\nij"},
        {"the count goes on across calls", [] { printerWrite("ab"); printerWrite("cde"); }, "abcd\r\ne"},
        {"a carriage return starts the count again", [] { printerWrite("abc\rdefg"); }, "abc\r\ndefg\r\n"},
        {"control codes take no column", [] { printerWrite("\x1b\x0f\x12" "ab"); printerWrite("c"); }, "\x1b\x0f\x12" "abc"},
        {"a line end just after the width", [] { printerWriteLine("abcd"); }, "abcd\r\n\r\n"},
        {"bytes sent take no column", [] { printerWrite("ab"); printerSend("\033l\x05"); printerWrite("cde"); },
         "ab\033l\x05" "cd\r\ne"},
        {"a carriage return among them starts the count again",
         [] { printerWrite("abc"); printerSend("x\r\n"); printerWrite("defgh"); }, "abcx\r\ndefg\r\nh"},
    };
    for (const BytesCase& c : cases) {
        printer.startAgain();
        setPrinterWidth(4);
        c.write();
        EXPECT_EQ(printed(), c.bytes) << c.story;
    }
}

TEST_F(PrinterTest, AFileIsCreatedOrAppendedToAndStaysOpenUntilClosed) {
    printerWrite("A");
    EXPECT_EQ(printed(), "A");

    // A new destination takes effect only once the stream has been closed;
    // the end of a job leaves a file open.
    const std::string second = directory + "/second";
    printTo(second);
    printerWrite("B");
    endPrinterJob();
    printerWrite("C");
    EXPECT_EQ(printed(), "ABC");
    EXPECT_FALSE(std::filesystem::exists(second));

    closePrinterStream();
    std::ofstream(second, std::ios::binary) << "old job ";
    printerWrite("D");
    EXPECT_EQ(readBytes(second), "old job D");
    EXPECT_EQ(printed(), "ABC");
}

TEST_F(PrinterTest, ClosingAllFilesClosesThePrinterStreamToo) {
    printerWrite("A");
    const std::string second = directory + "/second";
    printTo(second);
    closeAllFiles();
    printerWrite("B");
    EXPECT_EQ(printed(), "A");
    EXPECT_EQ(readBytes(second), "B");
}

TEST_F(PrinterTest, ACommandGetsEachJobOnItsInputAndRunsOncePerJob) {
    const std::string out = directory + "/out";
    const std::string runs = directory + "/runs";
    printTo("|cat >> " + out + "; echo run >> " + runs);
    printerWriteLine("first job");
    endPrinterJob();
    // The pipe was closed at the end of the job: the command has finished.
    EXPECT_EQ(readBytes(out), "first job\r\n");
    printerWrite("second\r");
    endPrinterJob();
    EXPECT_EQ(readBytes(out), "first job\r\nsecond\r\n");
    EXPECT_EQ(readBytes(runs), "run\nrun\n");
}

struct FailureCase {
    const char* story;
    std::string destination;
    int number;
};

TEST_F(PrinterTest, PrintersThatCannotBeOpenedOrWrittenFailWithTheirNumbers) {
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<FailureCase> cases = {
        {"a path in a directory that does not exist", directory + "/missing/printer", 68},
        {"a directory", directory, 68},
        {"a pipe with no reader", fifo, 68},
        {"a command with no text", "|  ", 68},
        {"a device out of room", "/dev/full", 27},
        {"a command that ends at once with a failure", "|false", 25},
        {"a command that reads the job and fails", "|cat >/dev/null; exit 3", 25},
        {"a command that takes nothing and succeeds", "|true", 25},
        {"a command that takes a part of the job", "|head -c 2 >/dev/null", 25},
        {"a command that closes its input and goes on", "|exec 0<&-; sleep 0.2", 25},
        {"a device that is not there", "/dev/formedit-no-such-printer", 68},
    };
    for (const FailureCase& c : cases) {
        closePrinterStream();
        printTo(c.destination);
        EXPECT_EQ(failureOf([] {
                      printerWriteLine("job");
                      endPrinterJob();
                  }),
                  c.number)
            << c.story;
    }
    EXPECT_FALSE(std::filesystem::exists("/dev/formedit-no-such-printer")) << "a device is never made into a file";
    std::filesystem::remove("/dev/formedit-no-such-printer");
}

TEST_F(PrinterTest, APrinterFileOnAFullDiskFailsAsAFileDoes) {
    // A file system of two pages where this process may mount one;
    // otherwise a file size limit in a child process.
    const std::string small = directory + "/small";
    const SmallFileSystem disk(small, "8k");
    const std::string bigLine(3000, 'x');
    if (disk.mounted()) {
        writeBytes(small + "/filler", "x");
        printTo(small + "/printer");
        EXPECT_EQ(failureOf([&] {
                      for (int n = 0; n < 10; ++n) printerWriteLine(bigLine);
                  }),
                  61);
        return;
    }
    printTo(printerFile);
    const int number = exitStatusUnderFileSizeLimit(4096, [&] {
        return failureOf([&] { printerWriteLine(bigLine + bigLine); });
    });
    EXPECT_EQ(number, 61);
}

TEST_F(PrinterTest, AnEndingSignalWhileThePrinterKeepsTheProgramWaitingStopsTheJob) {
    const std::string pidFile = directory + "/pid";
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The test holds the reading end of the pipe and never reads.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    setenv("FORMEDIT_PRINTER_TIMEOUT", "10", 1);
    for (const std::string& destination : {"|echo $$ > " + pidFile + "; exec sleep 30", fifo}) {
        closePrinterStream();
        printTo(destination);
        startSignalHandlingWithoutTerminal();
        // SIGALRM is one of the ending signals; it comes in 0.2 s.
        ualarm(200'000, 0);
        const auto started = std::chrono::steady_clock::now();
        int signal = 0;
        try {
            sendBigJob();
        } catch (const ProgramExit& end) {
            signal = end.signal;
        }
        stopSignalHandling();
        EXPECT_EQ(signal, SIGALRM) << destination;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << destination;
    }
    close(reader);
    EXPECT_TRUE(processGone(pidFile));
}

TEST_F(PrinterTest, AFileThatMayNotBeWrittenIsRefusedWithPermissionDenied) {
    std::ofstream(printerFile) << "";
    ASSERT_EQ(chmod(printerFile.c_str(), 0444), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(failureOf([] { printerWrite("x"); }), 70);
        return;
    }
    // Root may write any file: the attempt is made as an ordinary user.
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        _exit(failureOf([] { printerWrite("x"); }));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 70);
}

TEST_F(PrinterTest, WithoutTheVariableTheDeviceIsNeverMadeIntoAFile) {
    if (std::filesystem::exists("/dev/usb/lp0") || std::filesystem::exists("/dev/lp0")) {
        GTEST_SKIP() << "this machine has a printer device";
    }
    unsetenv("FORMEDIT_PRINTER");
    EXPECT_EQ(failureOf([] { printerWrite("x"); }), 68);
    EXPECT_FALSE(std::filesystem::exists("/dev/lp0"));
}

TEST_F(PrinterTest, ACommandThatStopsReadingFailsWithoutEndingTheProgram) {
    // SIGPIPE is at its default here: had the signal reached the program,
    // the test would have died.
    ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL);
    printTo("|head -c 1 >/dev/null");
    EXPECT_EQ(failureOf(sendBigJob), 25);
}

TEST_F(PrinterTest, ACommandThatTakesNothingTimesOutAndIsStopped) {
    const std::string pidFile = directory + "/pid";
    printTo("|echo $$ > " + pidFile + "; exec sleep 30");

    // A small job fits into the pipe; the wait for the command's end fails.
    EXPECT_EQ(failureOf(sendSmallJob), 24);
    EXPECT_TRUE(processGone(pidFile));

    // A big job fills the pipe; the write fails, and closing stops it.
    std::filesystem::remove(pidFile);
    EXPECT_EQ(failureOf(sendBigJob), 24);
    closePrinterStream();
    EXPECT_TRUE(processGone(pidFile));
}

struct CommandMessageCase {
    const char* story;
    std::string command;
    int number;
    std::string message;
};

TEST_F(PrinterTest, ACommandsErrorsAreCollectedAndTheirFirstLineKept) {
    const std::vector<CommandMessageCase> cases = {
        {"a spooler that refuses the job", "|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1",
         25, "lp: The printer or class does not exist."},
        {"one that stops at once", "|echo 'no queue' >&2; exit 1", 25, "no queue"},
        {"blank lines first, control codes and blanks at the ends",
         "|cat >/dev/null; printf '\\n  \\n\\t\\033[1mbad\\033[0m news  \\nmore\\n' >&2; exit 2", 25,
         "[1mbad [0m news"},
        {"a command that succeeds, its message kept all the same", "|cat >/dev/null; echo 'queued' >&2", 0, "queued"},
        {"a command that writes no errors", "|exit 1", 25, ""},
    };
    for (const CommandMessageCase& c : cases) {
        closePrinterStream();
        printTo(c.command);
        EXPECT_EQ(failureOf([] {
                      printerWriteLine("job");
                      endPrinterJob();
                  }),
                  c.number)
            << c.story;
        EXPECT_EQ(printerCommandMessage(), c.message) << c.story;
    }

    // A job to a file has no command, so nothing of the last one's is left.
    closePrinterStream();
    printTo(printerFile);
    printerWriteLine("job");
    EXPECT_EQ(printerCommandMessage(), "");
}

TEST_F(PrinterTest, ACommandThatWritesMuchOnItsErrorsBeforeReadingIsNotKeptWaiting) {
    // 200 kB of errors fill any pipe: unless they are read while the job is
    // sent, the command never reads its input and the job times out. Only
    // the start of them is kept.
    const std::string out = directory + "/out";
    printTo("|head -c 200000 /dev/zero | tr '\\0' x >&2; cat > " + out);
    EXPECT_EQ(failureOf(sendBigJob), 0);
    EXPECT_EQ(std::filesystem::file_size(out), 1000u * 1002u);
    EXPECT_EQ(printerCommandMessage(), std::string(1024, 'x'));
}

TEST_F(PrinterTest, PassedOnACommandsErrorsGoToTheProgramsStandardError) {
    const std::string errors = directory + "/errors";
    const int saved = dup(STDERR_FILENO);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    setPrinterCommandErrors(CommandErrors::PassedOn);
    printTo("|cat >/dev/null; echo 'lp: no such queue' >&2; exit 1");
    const int number = failureOf([] {
        printerWriteLine("job");
        endPrinterJob();
    });
    setPrinterCommandErrors(CommandErrors::Collected);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(number, 25);
    EXPECT_EQ(readBytes(errors), "lp: no such queue\n");
    EXPECT_EQ(printerCommandMessage(), "");
}

TEST_F(PrinterTest, TheDestinationIsTheVariableOrElseTheFirstPrinterDevice) {
    printTo("|lp -o raw");
    EXPECT_EQ(printerDestination().name, "|lp -o raw");
    EXPECT_TRUE(printerDestination().chosen);
    const std::string device = std::filesystem::exists("/dev/usb/lp0") ? "/dev/usb/lp0" : "/dev/lp0";
    for (const char* unchosen : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (unchosen == nullptr) {
            unsetenv("FORMEDIT_PRINTER");
        } else {
            printTo(unchosen);
        }
        EXPECT_EQ(printerDestination().name, device);
        EXPECT_FALSE(printerDestination().chosen);
    }
}

TEST_F(PrinterTest, ACommandThatIsStoppedIsAskedToEndBeforeItIsKilled) {
    // So that formedit-pdf, say, can remove the PDF it had begun.
    const std::string asked = directory + "/asked";
    printTo("|trap 'echo asked > " + asked + "; exit 1' TERM; sleep 30 & wait");
    EXPECT_EQ(failureOf(sendSmallJob), 24);
    EXPECT_EQ(readBytes(asked), "asked\n");
}

// The SigIgn or SigBlk mask of /proc/PID/status, from the copy in the file.
unsigned long long signalMask(const std::string& status, const std::string& field) {
    const auto at = status.find(field + ":");
    if (at == std::string::npos) return ~0ULL;
    return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

TEST_F(PrinterTest, TheCommandRunsWithSigpipeAtItsDefaultWhateverTheProgramDoes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &previousMask);

    const std::string status = directory + "/status";
    // The shell becomes the last command, so the status read is that of a
    // process the command line started, not of a shell in the middle of
    // starting a child with its signals held.
    printTo("|cat >/dev/null; exec cat /proc/self/status > " + status);
    printerWriteLine("job");
    endPrinterJob();

    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);

    const std::string text = readBytes(status);
    const unsigned long long bit = 1ULL << (SIGPIPE - 1);
    EXPECT_EQ(signalMask(text, "SigIgn") & bit, 0u) << text;
    EXPECT_EQ(signalMask(text, "SigBlk") & bit, 0u) << text;
}

}  // namespace
