// End-to-end: a long run without the screen stopped by an ending signal
// from outside, as Ctrl+C, a closed terminal or kill stop it. A merge of
// 100,000 records into a printer file, or saved with --output, and --print
// of many copies stop between two pages: every page sent and every file
// written is whole, the job ends as always, standard error says how far the
// run got, and the status is 128 + the signal's number. A run that a
// printer command keeps waiting stops at once and says how far it got too.
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/formedit_run.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr int RECORDS = 100'000;

// A form with a field for a name and one for a number.
std::string formBytes() {
    std::string bytes;
    for (int n = 1; n <= 55; ++n) {
        std::string line = n == 1 ? "Name: {name..........}  No. {no>__}" : "";
        line.resize(80, ' ');
        bytes += line + "\r\n";
    }
    return bytes;
}

// The data of the records: "Person k" and k.
std::string dataOf(int records) {
    std::string data = "name,no\n";
    for (int k = 1; k <= records; ++k) data += "Person " + std::to_string(k) + "," + std::to_string(k) + "\n";
    return data;
}

class InterruptedRun : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    void SetUp() override {
        writeBytes("form.frm", formBytes());
        writeBytes("data.csv", dataOf(RECORDS));
    }

    // Starts formedit with the arguments, printing into jobs.prn or to the
    // printer given, with no terminal, standard error into a file.
    pid_t start(const std::vector<std::string>& arguments, std::string printer = {}) const {
        if (printer.empty()) printer = scratch.file("jobs.prn");
        const std::string errors = scratch.file("stderr");
        RunSetting setting;
        setting.environment = {{"FORMEDIT_PRINTER", printer}};
        setting.standardError = errors.c_str();
        return startFormedit(arguments, scratch.path(), setting);
    }

    // Waits, up to a generous bound, until the condition holds.
    static bool waitUntil(const std::function<bool()>& condition) {
        for (int k = 0; k < 2000; ++k) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

    // The exit status of the run, or -1 when a signal ended it or it did not
    // end within a generous bound (it is then killed).
    static int exitStatus(pid_t child) {
        int status = 0;
        const bool ended = waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::uintmax_t sizeOf(const std::string& name) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(name, error);
        return error ? 0 : size;
    }

    // The print job of a merge of the first record alone: one whole page,
    // the same length as every record's, with the job's end.
    std::string onePageJob() {
        writeBytes("one.csv", dataOf(1));
        const pid_t child = start({"--merge=one.csv", "form.frm"});
        EXPECT_EQ(exitStatus(child), 0);
        std::string job = readBytes("jobs.prn");
        fs::remove("jobs.prn");
        return job;
    }

    // The count in the line "formedit: interrupted after N of TOTAL WHAT",
    // which must end with what `after` makes of the count; -1 when standard
    // error says something else.
    long interruptedAfter(const std::string& total, const std::string& what,
                          const std::function<std::string(long)>& after = {}) const {
        const std::string said = readBytes(scratch.file("stderr"));
        std::smatch match;
        const std::regex line("formedit: interrupted after ([0-9,]+) of " + total + " " + what + "(.*)\n");
        if (!std::regex_match(said, match, line)) {
            ADD_FAILURE() << "standard error: " << said;
            return -1;
        }
        std::string digits = match[1];
        std::erase(digits, ',');
        const long count = std::stol(digits);
        EXPECT_EQ(match[1].str(), withCommas(count));
        EXPECT_EQ(match[2].str(), after ? after(count) : std::string());
        return count;
    }

    static std::string withCommas(long number) {
        std::string digits = std::to_string(number);
        for (std::size_t k = digits.size(); k > 3; k -= 3) digits.insert(k - 3, ",");
        return digits;
    }
};

class MergeIntoAPrinterFile : public InterruptedRun, public ::testing::WithParamInterface<int> {};

TEST_P(MergeIntoAPrinterFile, StopsAfterAWholePageWithTheJobsEndAndSaysHowFarItGot) {
    const std::string page = onePageJob();
    ASSERT_FALSE(page.empty());
    const pid_t child = start({"--merge=data.csv", "form.frm"});
    // Once the first page is in the file, the merge is under way.
    ASSERT_TRUE(waitUntil([&] { return sizeOf("jobs.prn") >= page.size(); }));
    kill(child, GetParam());
    EXPECT_EQ(exitStatus(child), 128 + GetParam());

    const long pages = interruptedAfter("100,000", "records");
    ASSERT_GT(pages, 0);
    EXPECT_LT(pages, RECORDS);
    const std::string printed = readBytes("jobs.prn");
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(pages) * page.size()) << "only whole pages";
    EXPECT_TRUE(printed.ends_with(page.substr(page.size() - 12))) << "the job's end";
    const std::string last = printed.substr(printed.size() - page.size());
    EXPECT_NE(last.find("Person " + std::to_string(pages) + " "), std::string::npos) << "the last page said";
}

INSTANTIATE_TEST_SUITE_P(Signals, MergeIntoAPrinterFile, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(InterruptedRun, AMergeWithOutputLeavesWholeFilesAndNamesTheFirstAndTheLast) {
    fs::create_directory("notes");
    const pid_t child = start({"--merge=data.csv", "--output=notes/r-%n.frm", "form.frm"});
    ASSERT_TRUE(waitUntil([] { return sizeOf("notes/r-1.frm") == 4510; }));
    kill(child, SIGTERM);
    EXPECT_EQ(exitStatus(child), 128 + SIGTERM);

    // A signal soon after the first file may leave that one alone.
    const long files = interruptedAfter("100,000", "records", [](long written) {
        if (written == 1) return std::string("; notes/r-1.frm was written");
        return "; notes/r-1.frm to notes/r-" + std::to_string(written) + ".frm were written";
    });
    ASSERT_GT(files, 0);
    EXPECT_LT(files, RECORDS);
    long count = 0;
    for (const auto& entry : fs::directory_iterator("notes")) {
        ++count;
        EXPECT_EQ(entry.file_size(), 4510u) << entry.path();
    }
    EXPECT_EQ(count, files);
    EXPECT_NE(readBytes("notes/r-" + std::to_string(files) + ".frm").find("Person " + std::to_string(files) + " "),
              std::string::npos);
}

TEST_F(InterruptedRun, PrintOfManyCopiesStopsBetweenTwoPages) {
    const std::string page = onePageJob();
    // 100 forms of 999 copies each.
    std::vector<std::string> arguments = {"--print", "--copies=999"};
    for (int k = 0; k < 100; ++k) arguments.push_back("form.frm");
    const pid_t child = start(arguments);
    ASSERT_TRUE(waitUntil([&] { return sizeOf("jobs.prn") >= page.size(); }));
    kill(child, SIGTERM);
    EXPECT_EQ(exitStatus(child), 128 + SIGTERM);

    const long pages = interruptedAfter("99,900", "pages");
    ASSERT_GT(pages, 0);
    EXPECT_LT(pages, 99'900);
    // The form's fields print as they stand on the form: the same length
    // as a page of the merge.
    const std::string printed = readBytes("jobs.prn");
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(pages) * page.size());
    EXPECT_TRUE(printed.ends_with(page.substr(page.size() - 12)));
}

// A printer command that never reads: the pipe to it takes the first pages,
// then the run waits for it. The signal stops the run there, in the middle
// of a form's copies for --print, and standard error says how many pages or
// records were sent whole.
struct WaitingCase {
    std::vector<std::string> arguments;
    std::string total;
    std::string what;
};

TEST_F(InterruptedRun, ARunThatAPrinterKeepsWaitingSaysHowFarItGot) {
    const std::string pidFile = scratch.file("printer.pid");
    const std::string printer = "|echo $$ > " + pidFile + "; exec sleep 1000";
    const std::vector<WaitingCase> cases = {
        {{"--print", "--copies=999", "form.frm", "form.frm"}, "1,998", "pages"},
        {{"--merge=data.csv", "form.frm"}, "100,000", "records"},
    };
    for (const WaitingCase& c : cases) {
        fs::remove(pidFile);
        const pid_t child = start(c.arguments, printer);
        ASSERT_TRUE(waitUntil([&] { return sizeOf(pidFile) > 0; })) << c.what;
        // Long enough for the pipe to fill; far less than the printer's
        // time allowed.
        std::this_thread::sleep_for(300ms);
        kill(child, SIGTERM);
        EXPECT_EQ(exitStatus(child), 128 + SIGTERM) << c.what;
        const long sent = interruptedAfter(c.total, c.what);
        EXPECT_GT(sent, 0) << c.what << ": the pages in the pipe count";
        EXPECT_LT(sent, 999) << c.what;
    }
}

}  // namespace
