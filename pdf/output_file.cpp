// The output file of formedit-pdf: a name claimed for "%n", the new file
// beside the target, its rename over the target at the end, and the
// handlers that remove an unfinished file when a signal ends the run.
#include "pdf/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "console/ending_signals.h"
#include "console/link_target.h"
#include "pdf/command_line.h"

namespace {

// The highest number tried for "%n" before giving up.
constexpr int LAST_OUTPUT_NUMBER = 999999;

// The real-time signals, read once as the program is loaded, before the
// handler is installed: it may not ask the C library.
const RealTimeSignals REAL_TIME_SIGNALS = realTimeSignals();

// What a signal handler removes: the unfinished file and a claimed name.
// They change only while the guarded signals are held back.
char unfinishedPath[PATH_MAX] = "";
char claimedPath[PATH_MAX] = "";

extern "C" void removeUnfinished(int signal) {
    if (unfinishedPath[0] != '\0') unlink(unfinishedPath);
    if (claimedPath[0] != '\0') unlink(claimedPath);
    // The signal, held back while its handler runs, ends the program as
    // soon as the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// Every ending signal: each would end the program, with the unfinished file
// left behind, if it were not handled.
sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    addEndingSignals(signals, REAL_TIME_SIGNALS);
    return signals;
}

// Holds the ending signals back for as long as it lives, so that a name is
// never made without being kept for the handler, nor kept once gone.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t guarded = endingSignals();
        sigprocmask(SIG_BLOCK, &guarded, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Keeps the path for the handler; one too long to keep is not removed.
void keepPath(char (&slot)[PATH_MAX], const std::string& path) {
    slot[0] = '\0';
    if (path.size() < sizeof slot) std::memcpy(slot, path.c_str(), path.size() + 1);
}

std::runtime_error failure(const std::string& name, int error) {
    return std::runtime_error(name + ": " + std::strerror(error));
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for once its symbolic links are followed, as a
// saved form's are: the PDF replaces that file, or is made where a link
// that names no file yet points, and the links stay as they are.
std::string linkTarget(const std::string& name) {
    std::string path = name;
    if (followLinks(path) != 0) throw failure(name, ELOOP);
    return path;
}

// Claims the first free name of the pattern by creating it, empty.
void claimName(std::string_view pattern, OutputFile& output) {
    for (int number = 1; number <= LAST_OUTPUT_NUMBER; ++number) {
        output.name = expandOutputName(pattern, number);
        const SignalsHeld held;
        const int fd = open(output.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            keepPath(claimedPath, output.name);
            output.claimed = true;
            output.target = output.name;
            return;
        }
        if (errno != EEXIST) throw failure(output.name, errno);
    }
    throw std::runtime_error(std::string(pattern) + ": every number up to " + std::to_string(LAST_OUTPUT_NUMBER) +
                             " is taken");
}

// The permission bits of the new file: the old file's, or those the umask
// leaves of 0666.
mode_t modeOfNewFile(const std::string& target, int fd) {
    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        return old.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Starts the new file in the target's directory, so that the rename stays
// on one file system.
void startNewFile(OutputFile& output) {
    std::string temporary = directoryOf(output.target) + "/.formedit-pdf-XXXXXX";
    const SignalsHeld held;
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        discardOutputFile(output);
        throw failure(output.name, error);
    }
    keepPath(unfinishedPath, temporary);
    output.descriptor = fd;
    output.temporary = temporary;
    if (fchmod(fd, modeOfNewFile(output.target, fd)) != 0) {
        const int error = errno;
        discardOutputFile(output);
        throw failure(output.name, error);
    }
}

}  // namespace

OutputFile createOutputFile(std::string_view pattern) {
    OutputFile output;
    if (expandOutputName(pattern, 1) != expandOutputName(pattern, 2)) {
        claimName(pattern, output);
    } else {
        output.name = expandOutputName(pattern, 1);
        struct stat status {};
        if (stat(output.name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            // A device or a pipe is written in place; a directory fails.
            output.descriptor = open(output.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (output.descriptor < 0) throw failure(output.name, errno);
            return output;
        }
        output.target = linkTarget(output.name);
    }
    startNewFile(output);
    return output;
}

void finishOutputFile(OutputFile& output) {
    const int fd = output.descriptor;
    output.descriptor = -1;
    const bool written = (output.temporary.empty() || fsync(fd) == 0) && close(fd) == 0;
    if (!written) {
        const int error = errno;
        discardOutputFile(output);
        throw failure(output.name, error);
    }
    if (output.temporary.empty()) return;
    const SignalsHeld held;
    if (rename(output.temporary.c_str(), output.target.c_str()) != 0) {
        const int error = errno;
        discardOutputFile(output);
        throw failure(output.name, error);
    }
    keepPath(unfinishedPath, "");
    keepPath(claimedPath, "");
    output = OutputFile{-1, output.name, {}, {}, false};
}

void discardOutputFile(OutputFile& output) {
    const SignalsHeld held;
    if (output.descriptor >= 0) close(output.descriptor);
    if (!output.temporary.empty()) unlink(output.temporary.c_str());
    if (output.claimed) unlink(output.name.c_str());
    keepPath(unfinishedPath, "");
    keepPath(claimedPath, "");
    output = OutputFile{-1, output.name, {}, {}, false};
}

void guardOutputAgainstSignals() {
    struct sigaction action {};
    action.sa_handler = removeUnfinished;
    action.sa_mask = endingSignals();
    forEachEndingSignal(REAL_TIME_SIGNALS, [&action](int signal) { sigaction(signal, &action, nullptr); });
    signal(SIGXFSZ, SIG_IGN);
}
