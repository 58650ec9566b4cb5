// The file channel on real files: the reading rules byte by byte, the lines
// written, failures caused for real and their numbers, and a save that
// replaces a file only when all of it is on the disk.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/files.h"
#include "console/program_exit.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "tests/scratch_directory.h"

namespace {

// One file after another is written in a handler scope, so that a failure
// comes back as its number.
class FilesTest : public ::testing::Test {
protected:
    // The tests use bare file names and list ".", so they rely on this member making its directory
    // the current one.
    ScratchDirectory scratch;
    // Held in an optional so that a test can end the scope before the fixture goes. A reset of an
    // optional that is already empty does nothing, so TearDown can follow such a test.
    std::optional<ErrorHandlerScope> handler{std::in_place};

    void TearDown() override {
        handler.reset();
        closeAllFiles();
    }

    // The number the step fails with, or 0 when it does not fail.
    static int failureOf(const std::function<void()>& step) {
        // Only a ServiceError becomes a number; any other exception passes through and fails the
        // test.
        try {
            step();
        } catch (const ServiceError& failure) {
            // Both ways out close the files, so a step can leave one open and the next step still
            // starts with none. The case "a line with no file open" depends on this.
            closeAllFiles();
            return failure.number;
        }
        closeAllFiles();
        return 0;
    }

    // Every line of the file until readLine fails; that failure's number
    // must be 62.
    static std::vector<std::string> linesOf(const std::string& name) {
        std::vector<std::string> lines;
        openForReading(name);
        try {
            // The loop has no end of its own: readLine reports the end of the data by failing, and
            // that failure leaves the loop with the lines read so far.
            for (;;) lines.push_back(readLine());
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.number, 62);
        }
        closeAllFiles();
        return lines;
    }

    // Opening, writing and closing are one step here because a failure may come from any of them.
    // Tests that expect one run the whole call inside failureOf or their own try.
    static void saveLines(const std::string& name, const std::vector<std::string>& lines) {
        openForWriting(name);
        for (const std::string& line : lines) writeLine(line);
        closeAllFiles();
    }
};

struct ReadingCase {
    const char* story;
    // A std::string, since a case may hold NUL bytes.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(FilesTest, ReadingRulesSplitTheBytesIntoLines) {
    using namespace std::string_literals;
    // The NUL case needs the s suffix, or its text would end at the first NUL. The literals after
    // \x1A are split because a hex escape takes in every hex digit that follows, so "\x1AC" would
    // be one escape. In "A\r\n\nB\r\n" the CR ends "A", the first LF is skipped as its partner,
    // and the second LF opens the next line, "\nB". A NUL between CR and LF does not part the
    // pair.
    const std::vector<ReadingCase> cases = {
        {"CR LF ends each line; commas are plain", "AB\r\nC,D\r\n", {"AB", "C,D"}},
        {"a last line without CR LF", "XY", {"XY"}},
        {"a lone LF stays in the line", "A\nB\r\n", {"A\nB"}},
        {"a CR right after a lone LF stays too", "A\n\rB\r\nC", {"A\n\rB", "C"}},
        {"a CR alone ends the line", "A\rB\r", {"A", "B"}},
        {"only one LF after a CR is skipped", "A\r\n\nB\r\n", {"A", "\nB"}},
        {"empty lines", "\r\n\r\nC", {"", "", "C"}},
        {"NUL bytes are dropped", "A\0B\r\0\nC"s, {"AB", "C"}},
        {"byte 26 ends the data", "A\r\nB\x1A" "C\r\nD\r\n", {"A", "B"}},
        {"byte 26 first: no data", "\x1A" "A\r\n", {}},
        {"an empty file", "", {}},
        {"quotes and blanks come back as stored", "\"a\", b  \r\n", {"\"a\", b  "}},
    };
    for (const ReadingCase& c : cases) {
        writeBytes("case.txt", c.bytes);
        EXPECT_EQ(linesOf("case.txt"), c.lines) << c.story;
    }
}

TEST_F(FilesTest, ALineBeyondTheLimitIsReadWholeAndKeptInPart) {
    // Lines that cross the 512-byte buffer, one of them far longer.
    const std::string longLine(5000, 'x');
    // The last line has no CR LF, so the end of the data has to end it.
    writeBytes("long.txt", longLine + "\r\n" + std::string(700, 'y') + "\r\nend");
    openForReading("long.txt");
    // A limit of 80 keeps 80 characters, and the other 4920 are read and dropped. If they were
    // left in the channel, the next call would return more x's instead of the y's.
    EXPECT_EQ(readLine(80), std::string(80, 'x'));
    EXPECT_EQ(readLine(), std::string(700, 'y'));
    EXPECT_EQ(readLine(80), "end");
    // The file is still open from the calls above; failureOf reads once more, gets the end of the
    // data and then closes it.
    EXPECT_EQ(failureOf([] { readLine(); }), 62);
}

TEST_F(FilesTest, WrittenLinesEndInCrLfAndNothingFollowsTheLast) {
    // Byte 26 would end the data on reading, but it is written like any other byte, and no byte 26
    // is added after the last line.
    saveLines("out.txt", {"A,B \"q\" ", "", std::string(1, '\x1A') + "\xFF"});
    EXPECT_EQ(readBytes("out.txt"), "A,B \"q\" \r\n\r\n\x1A\xFF\r\n");
}

TEST_F(FilesTest, OpeningAnExistingFileForWritingAndClosingAtOnceLeavesItEmpty) {
    writeBytes("old.txt", "old content\r\n");
    // No line is written, so the emptying has to come from the open and the close alone.
    saveLines("old.txt", {});
    EXPECT_EQ(readBytes("old.txt"), "");
}

struct FailureCase {
    const char* story;
    std::function<void()> step;
    int number;
};

TEST_F(FilesTest, FailuresOfTheSystemGiveTheNumbersOfTheTable) {
    std::filesystem::create_directory("sub");
    writeBytes("plain.txt", "x");
    writeBytes("readonly.txt", "kept");
    // The case on this file expects 75 for root as well, whom the system itself would let write a
    // file of mode 0444.
    chmod("readonly.txt", 0444);
    // Nobody holds the other end, so an ordinary open of this pipe would wait and hang the test
    // instead of failing.
    mkfifo("pipe", 0600);
    const std::string tooLong(300, 'n');
    // Each step runs with no file open. In the case past the end, the first readLine returns "x"
    // and the second one fails.
    const std::vector<FailureCase> cases = {
        {"reading a missing file", [] { openForReading("missing.txt"); }, 53},
        {"reading in a missing directory", [] { openForReading("nodir/a.txt"); }, 76},
        {"writing in a missing directory", [] { openForWriting("nodir/a.txt"); }, 76},
        {"a path through a plain file", [] { openForReading("plain.txt/a"); }, 76},
        {"reading a directory", [] { openForReading("sub"); }, 75},
        {"writing over a directory", [] { openForWriting("sub"); }, 75},
        {"reading an empty name", [] { openForReading(""); }, 52},
        {"writing an empty name", [] { openForWriting(""); }, 52},
        {"a control character", [] { openForWriting("a\x01.txt"); }, 64},
        {"a delete character", [] { openForReading("a\x7F"); }, 64},
        {"a star in a name to open", [] { openForReading("*.txt"); }, 64},
        {"a question mark in a name to write", [] { openForWriting("a?.txt"); }, 64},
        {"a name too long to read", [tooLong] { openForReading(tooLong); }, 64},
        {"a name too long to write", [tooLong] { openForWriting(tooLong); }, 64},
        {"a file without write bits", [] { openForWriting("readonly.txt"); }, 75},
        {"writing a device", [] { openForWriting("/dev/full"); }, 75},
        {"reading a pipe, which would block", [] { openForReading("pipe"); }, 75},
        {"writing a pipe, which could block", [] { openForWriting("pipe"); }, 75},
        {"reading a device", [] { openForReading("/dev/zero"); }, 75},
        {"reading past the end", [] { openForReading("plain.txt"); readLine(); readLine(); }, 62},
        {"a line with no file open", [] { writeLine("x"); }, 52},
    };
    for (const FailureCase& c : cases) EXPECT_EQ(failureOf(c.step), c.number) << c.story;
    // The refused opens must leave no trace: the read-only file keeps its content, and no name
    // such as missing.txt has been created.
    EXPECT_EQ(readBytes("readonly.txt"), "kept");
    EXPECT_EQ(namesIn("."), (std::set<std::string>{"sub", "plain.txt", "readonly.txt", "pipe"}));
}

TEST_F(FilesTest, ATerminalIsNeitherWrittenNorRead) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The other side cannot be opened while it is locked. Without this step the opens below could
    // fail for that reason and not because the file is a terminal.
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    EXPECT_EQ(failureOf([&] { openForWriting(terminal); }), 75);
    EXPECT_EQ(failureOf([&] { openForReading(terminal); }), 75);
    close(master);
}

TEST_F(FilesTest, APipeIsNeverWrittenEvenWhenSomeoneReadsIt) {
    mkfifo("pipe", 0600);
    // O_NONBLOCK lets this open return without a writer and lets the read below return at once.
    // With a reader in place the pipe could be written, so the 75 must come from the kind of file.
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(failureOf([] { saveLines("pipe", {"one", "two"}); }), 75);
    char bytes[64] = {};
    // 0 means that no writer is there and -1 that nothing is waiting; either way no byte came
    // through.
    EXPECT_LE(read(reader, bytes, sizeof bytes), 0);
    close(reader);
    EXPECT_EQ(namesIn("."), std::set<std::string>{"pipe"});
}

// A pipe and a device are files that a save would have to replace; a
// directory is none, nor is a name that is not there.
TEST_F(FilesTest, EveryKindOfFileExistsButADirectoryDoesNot) {
    writeBytes("plain.txt", "x");
    mkfifo("pipe", 0600);
    std::filesystem::create_directory("sub");
    EXPECT_TRUE(fileExists("plain.txt"));
    EXPECT_TRUE(fileExists("pipe"));
    EXPECT_TRUE(fileExists("/dev/null"));
    EXPECT_FALSE(fileExists("sub"));
    EXPECT_FALSE(fileExists("missing.txt"));
    EXPECT_FALSE(fileExists("nodir/plain.txt"));
    // A name that could not be opened at all is not answered with false: it fails with the same
    // number as an open.
    EXPECT_EQ(failureOf([] { fileExists("a*b"); }), 64);
    EXPECT_EQ(failureOf([] { fileExists(""); }), 52);
}

TEST_F(FilesTest, WithoutAHandlerAFailureEndsTheProgramWithItsReport) {
    // With the scope ended, the same failure arrives as a ProgramExit, whose message also says
    // what was being done.
    handler.reset();
    try {
        openForReading("missing.txt");
        FAIL() << "the open did not fail";
    } catch (const ProgramExit& end) {
        EXPECT_NE(end.status, 0);
        EXPECT_EQ(end.message, "File not found in opening a file for reading");
    }
}

TEST_F(FilesTest, EndingTheProgramWritesOutTheOpenFile) {
    openForWriting("open.txt");
    writeLine("kept");
    // Nothing closes the file in between, so the line found on the disk below was written out by
    // exitProgram itself.
    EXPECT_THROW(exitProgram(), ProgramExit);
    EXPECT_EQ(readBytes("open.txt"), "kept\r\n");
}

TEST_F(FilesTest, ASaveReplacesTheFileAndKeepsItsPermissionBitsOwnerAndGroup) {
    writeBytes("form.frm", "old\r\n");
    chmod("form.frm", 0640);
    // Only root may give a file to another owner, and keep it so.
    const bool root = geteuid() == 0;
    if (root) {
        // These ids differ from root's own, so a new file that merely took the ids of the process
        // would be noticed.
        ASSERT_EQ(chown("form.frm", 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat("form.frm", &before), 0);

    saveLines("form.frm", {"new"});
    EXPECT_EQ(readBytes("form.frm"), "new\r\n");
    struct stat after {};
    ASSERT_EQ(stat("form.frm", &after), 0);
    // The mask takes in the set-id and sticky bits too, so gaining one of them would also fail.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
    }
    // The replacement must not leave a second file beside the form.
    EXPECT_EQ(namesIn("."), std::set<std::string>{"form.frm"});
}

TEST_F(FilesTest, ANewFileTakesThePermissionBitsOfTheUmask) {
    // 0666 without the bits of 027 gives 0640.
    const mode_t previous = umask(027);
    saveLines("new.frm", {"x"});
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(previous);
    struct stat status {};
    ASSERT_EQ(stat("new.frm", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ASaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    std::filesystem::create_directory("real");
    writeBytes("real/form.frm", "old\r\n");
    std::filesystem::create_symlink("real/form.frm", "link.frm");
    std::filesystem::create_symlink("link.frm", "link2.frm");
    // A link to a file that does not exist yet creates it.
    std::filesystem::create_symlink("real/later.frm", "dangling.frm");

    // Two links lie between this name and the file: link2.frm leads to link.frm, and that to
    // real/form.frm.
    saveLines("link2.frm", {"new"});
    saveLines("dangling.frm", {"created"});

    // A save that put its new file at the name it was given would turn the link into a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink("link.frm"));
    EXPECT_TRUE(std::filesystem::is_symlink("link2.frm"));
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.frm"));
    EXPECT_EQ(readBytes("real/form.frm"), "new\r\n");
    EXPECT_EQ(readBytes("real/later.frm"), "created\r\n");
    EXPECT_EQ(namesIn("real"), (std::set<std::string>{"form.frm", "later.frm"}));
}

// The old file as it was, and no other file beside it.
void expectOldFileIntact(const std::filesystem::path& directory, const std::string& oldContent) {
    // Holds only for a directory where form.frm is the single entry.
    EXPECT_EQ(readBytes((directory / "form.frm").string()), oldContent);
    EXPECT_EQ(namesIn(directory), std::set<std::string>{"form.frm"});
}

TEST_F(FilesTest, AWriteThatFailsLeavesTheOldFileAsItWasAndNoNewFile) {
    const std::string oldContent = "the old form\r\n";
    writeBytes("form.frm", oldContent);
    // A file size limit in a child makes the writes fail for real (EFBIG).
    const int number = exitStatusUnderFileSizeLimit(1000, [] {
        try {
            saveLines("form.frm", std::vector<std::string>(55, std::string(80, 'n')));
        } catch (const ServiceError& failure) {
            return failure.number;
        }
        return 0;
    });
    EXPECT_EQ(number, 61);
    expectOldFileIntact(".", oldContent);
}

TEST_F(FilesTest, ADiskThatFillsDuringASaveLeavesTheOldFileAsItWas) {
    // A file system of two pages: the old file takes one, the new form
    // needs two. Only where this process may mount one.
    const SmallFileSystem small("small", "8k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string oldContent = "the old form\r\n";
    writeBytes("small/form.frm", oldContent);
    // The new form's 4510 bytes do not fit in the one page left. The old file must keep its page
    // until the new one is complete, so its space cannot be used.
    const int number = failureOf([] { saveLines("small/form.frm", std::vector<std::string>(55, std::string(80, 'n'))); });
    EXPECT_EQ(number, 61);
    expectOldFileIntact("small", oldContent);
}

TEST_F(FilesTest, AFileTheUserMayNotWriteIsRefused) {
    writeBytes("form.frm", "kept\r\n");
    int number = 0;
    if (geteuid() == 0) {
        // Root may write anything: the refusal is checked as another user.
        chmod(".", 0777);
        // The directory is open to everyone, so a new file could be created there and moved over
        // the old one. The refusal has to come from the mode of the file, which gives others no
        // write bit.
        chmod("form.frm", 0644);
        number = exitStatusInChild([] {
            // The group goes first, because after giving up root the process may no longer change
            // it. 100 stands for a failed switch and cannot pass for the expected 75.
            if (setgid(65534) != 0 || setuid(65534) != 0) return 100;
            try {
                openForWriting("form.frm");
            } catch (const ServiceError& failure) {
                return failure.number;
            }
            return 0;
        });
    } else {
        // Only the group may write: the owner may not.
        chmod("form.frm", 0020);
        // The file does have a write bit, only not for its owner, so a check for any write bit at
        // all would let this through.
        number = failureOf([] { openForWriting("form.frm"); });
        // Mode 0020 lets the owner read nothing either, and the check below reads the file.
        chmod("form.frm", 0644);
    }
    EXPECT_EQ(number, 75);
    expectOldFileIntact(".", "kept\r\n");
}

// Standard input taken from a pipe for the test's time, the write end held
// by the test.
class PipedInput {
public:
    PipedInput() {
        EXPECT_EQ(pipe(ends), 0);
        saved = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~PipedInput() {
        closeWriteEnd();
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
    void write(const std::string& bytes) {
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeWriteEnd() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
    }

private:
    int ends[2] = {-1, -1};
    int saved = -1;
};

TEST_F(FilesTest, AWholeFileIsReadAsItsBytesStandUpToTheLimit) {
    using namespace std::string_literals;
    // No reading rule applies: CR, LF, NUL and byte 26 are all data.
    const std::string bytes = "a\r\nb\0c\x1a" "d\n"s;
    writeBytes("text.txt", bytes);
    EXPECT_EQ(readWholeFile("text.txt", 100), bytes);
    EXPECT_EQ(readWholeFile("text.txt", 4), "a\r\nb");
    // More than one read's worth.
    std::string big(200'000, 'x');
    big.back() = 'y';
    writeBytes("big.txt", big);
    EXPECT_EQ(readWholeFile("big.txt", std::string::npos), big);
    EXPECT_EQ(readWholeFile("big.txt", 100'001), big.substr(0, 100'001));

    // Standard input, a pipe here, stays open once read.
    {
        PipedInput input;
        input.write("from\na pipe");
        input.closeWriteEnd();
        EXPECT_EQ(readWholeFile("-", 100), "from\na pipe");
        EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
    }

    std::filesystem::create_directory("sub");
    EXPECT_EQ(failureOf([] { readWholeFile("missing.txt", 100); }), 53);
    EXPECT_EQ(failureOf([] { readWholeFile("nodir/a.txt", 100); }), 76);
    EXPECT_EQ(failureOf([] { readWholeFile("sub", 100); }), 75);
    // The channel is free again after a failure and after a reading.
    openForWriting("after.txt");
    writeLine("kept");
    closeAllFiles();
    EXPECT_EQ(readBytes("after.txt"), "kept\r\n");
}

TEST_F(FilesTest, AnEndingSignalEndsTheReadingOfAPipeThatGivesNothing) {
    PipedInput input;
    startSignalHandlingWithoutTerminal();
    // SIGALRM is one of the ending signals; it comes in 0.2 s. Should the
    // reading miss it, the pipe ends after 3 s, when the child that holds
    // its write end exits, and the test fails.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sleep(3);
        _exit(0);
    }
    input.closeWriteEnd();
    ualarm(200'000, 0);
    const auto started = std::chrono::steady_clock::now();
    int signal = 0;
    try {
        readWholeFile("-", 100);
    } catch (const ProgramExit& end) {
        signal = end.signal;
    }
    stopSignalHandling();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(signal, SIGALRM);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
