// End-to-end: the real binary run with arguments, as a shell or a script
// runs it. Without a terminal (standard input /dev/null, no TERM, no
// controlling terminal): exit status, standard output and standard error of
// --help, --version and every usage error. In a pseudo-terminal: the editor
// started with a FILE.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/pty_terminal.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs formedit with the arguments in the directory, with no terminal at
// all, and collects what it writes; the status is 128 + n for a signal.
ProgramRun runFormedit(const std::vector<std::string>& arguments, const fs::path& directory = fs::current_path(),
                       const Environment& environment = {}, const char* standardOutput = nullptr) {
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh, empty working directory for each test, removed afterwards.
class CommandLineRun : public ::testing::Test {
protected:
    fs::path directory;
    void SetUp() override {
        char pattern[] = "/tmp/formedit-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }
    ProgramRun run(const std::vector<std::string>& arguments, const Environment& environment = {}) {
        return runFormedit(arguments, directory, environment);
    }
};

const std::string TRY_HELP = "Try 'formedit --help'.\n";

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
    const ProgramRun help = runFormedit({"--help"}, directory, {}, "/dev/full");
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

}  // namespace
