// The handlers of the terminal's signals and the self-pipe they write to.
// A handler may only write to the pipe, put back the saved modes and the
// screen, and exit; everything else happens when the wait reads the pipe.
#include "console/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "console/program_exit.h"

namespace {

// State shared with the signal handlers.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endingSignals = 0;
termios handlerModes{};
char handlerRestore[256];
volatile sig_atomic_t handlerRestoreLength = 0;

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[std::size(HANDLED_SIGNALS)];
bool handlersInstalled = false;

bool isEndingSignal(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// Wakes the wait. A second ending signal means the program is not waiting
// and may not get there: the terminal is put back at once and the process
// ends. A hangup is the exception: it comes more than once for one event
// (from the shell and from the kernel), and the terminal is gone anyway, so
// it never cuts short the way out that rescues the form.
extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    const bool repeated = isEndingSignal(signal) && endingSignals > 0;
    if (isEndingSignal(signal)) endingSignals = 1;
    if (repeated && signal == SIGHUP) {
        errno = savedErrno;
        return;
    }
    if (repeated) {
        tcsetattr(STDIN_FILENO, TCSANOW, &handlerModes);
        const auto length = static_cast<std::size_t>(handlerRestoreLength);
        if (length > 0) {
            [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, handlerRestore, length);
        }
        _exit(128 + signal);
    }
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void installHandlers() {
    if (handlersInstalled) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        sigaction(HANDLED_SIGNALS[i], &action, &previousActions[i]);
    }
    handlersInstalled = true;
}

void restoreHandlers() {
    if (!handlersInstalled) return;
    for (std::size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        sigaction(HANDLED_SIGNALS[i], &previousActions[i], nullptr);
    }
    handlersInstalled = false;
}

void closeWakePipe() {
    for (int& fd : wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace

void startSignalHandling(const termios& savedModes) {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    handlerModes = savedModes;
    handlerRestoreLength = 0;
    endingSignals = 0;
    installHandlers();
}

void stopSignalHandling() {
    restoreHandlers();
    closeWakePipe();
}

void setSignalRestore(std::string_view bytes) {
    handlerRestoreLength = 0;
    if (bytes.size() <= sizeof handlerRestore) {
        std::memcpy(handlerRestore, bytes.data(), bytes.size());
        handlerRestoreLength = static_cast<sig_atomic_t>(bytes.size());
    }
}

int signalWakeDescriptor() { return wakePipe[0]; }

void takeSignals(SignalsNoted& noted) {
    unsigned char signals[64];
    for (;;) {
        const ssize_t count = read(wakePipe[0], signals, sizeof signals);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = signals[i];
            if (isEndingSignal(signal)) throw ProgramExit{128 + signal, signal, {}};
            if (signal == SIGTSTP) noted.stopped = true;
            if (signal == SIGCONT) noted.continued = true;
            if (signal == SIGWINCH) noted.resized = true;
        }
        if (count < static_cast<ssize_t>(sizeof signals)) break;
    }
}
