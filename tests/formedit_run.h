// Runs of the real formedit binary as a shell or a script runs it, with no
// terminal at all: started with arguments in a directory, in a session of
// its own and without TERM, with its environment, user, file size limit and
// standard streams set up as a test asks.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// How a run is set up besides its arguments and directory.
struct RunSetting {
    Environment environment;
    // What the program reads on standard input, through a pipe (runFormedit).
    std::string input;
    // A file for standard output instead of the pipe that is read back.
    const char* standardOutput = nullptr;
    // A file made afresh for standard error instead of the pipe.
    const char* standardError = nullptr;
    // The user and group the program runs as; -1 for the test's own.
    int user = -1;
    // The most bytes the program may write into a file.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Starts formedit with the arguments in the directory as the setting says;
// its process id. Its standard input, output and error are the descriptors
// given, or /dev/null where one is -1, but output and error go into the
// setting's files where it names them.
inline pid_t startFormedit(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                           const RunSetting& setting, std::array<int, 3> streams = {-1, -1, -1}) {
    const pid_t child = fork();
    if (child != 0) return child;
    setsid();
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (setting.standardOutput != nullptr) streams[1] = open(setting.standardOutput, O_WRONLY | O_CLOEXEC);
    if (setting.standardError != nullptr) {
        streams[2] = open(setting.standardError, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    for (int fd = 0; fd < 3; ++fd) dup2(streams[fd] < 0 ? null : streams[fd], fd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (setting.user >= 0 && (setgid(setting.user) != 0 || setuid(setting.user) != 0)) _exit(126);
    if (setting.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{setting.fileSizeLimit, setting.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    unsetenv("TERM");
    for (const auto& [name, value] : setting.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(FORMEDIT_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FORMEDIT_BINARY, argv.data());
    _exit(127);
}

// Runs formedit with the arguments in the directory as the setting says,
// the setting's input on standard input, and collects what it writes; the
// status is 128 + n for a signal.
inline ProgramRun runFormedit(const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory = std::filesystem::current_path(),
                              const RunSetting& setting = {}) {
    // Close-on-exec, so that the child keeps only the ends it is given.
    int in[2];
    int out[2];
    int err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
    }
    const pid_t child = startFormedit(arguments, directory, setting, {in[0], out[1], err[1]});
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The inputs of the tests fit into the pipe whole.
    if (write(in[1], setting.input.data(), setting.input.size()) != static_cast<ssize_t>(setting.input.size())) {
        ADD_FAILURE() << "the input did not fit into the pipe";
    }
    close(in[1]);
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
