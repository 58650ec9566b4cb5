// The printer stream on Linux: a device or file opened for appending, or a
// shell command fed through a pipe, written without blocking so that a
// printer that stops taking bytes fails after a time instead of hanging.
#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/pipe_write.h"
#include "console/service_error.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int UNLIMITED_WIDTH = 255;
constexpr int WIDTH_AT_START = 80;
constexpr milliseconds LONGEST_WAIT{30'000};
// How long a command that has been killed may take to be gone.
constexpr milliseconds REAPING_WAIT{2'000};

constexpr std::string_view DEFAULT_DEVICES[] = {"/dev/usb/lp0", "/dev/lp0"};
// The most bytes of a command's standard error that are kept; the rest is
// read and dropped, so that the command never waits for the editor.
constexpr std::size_t KEPT_ERROR_BYTES = 1024;

int printerWidth = WIDTH_AT_START;
CommandErrors commandErrors = CommandErrors::Collected;

// The open stream: the descriptor the bytes go to, the command reading them
// when jobs go to a command with the pipe its standard error is collected
// from, and the printable bytes sent since the last carriage return.
struct PrinterStream {
    int fd = -1;
    pid_t command = -1;
    int errors = -1;
    int column = 0;
};

PrinterStream printer;
// The start of what the command of the last job wrote on its standard error.
std::string collectedErrors;

// How long the printer may take no byte, and a command may take to finish:
// FORMEDIT_PRINTER_TIMEOUT seconds when that is a number above 0 and at most
// 30, otherwise 30 seconds.
milliseconds printerTimeout() {
    const char* text = std::getenv("FORMEDIT_PRINTER_TIMEOUT");
    if (text == nullptr) return LONGEST_WAIT;
    const std::string_view digits(text);
    double seconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (error != std::errc{} || end != digits.data() + digits.size()) return LONGEST_WAIT;
    if (!(seconds > 0) || seconds * 1000 > static_cast<double>(LONGEST_WAIT.count())) return LONGEST_WAIT;
    return std::max(milliseconds{1}, milliseconds{static_cast<long long>(seconds * 1000)});
}

int openFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return PERMISSION_DENIED;
    default: return DEVICE_UNAVAILABLE;  // no such path or device, a directory, a pipe with no reader
    }
}

int writeFailure(int error) {
    switch (error) {
    case ENOSPC: return OUT_OF_PAPER;
    case ETIMEDOUT: return DEVICE_TIMEOUT;
    default: return DEVICE_FAULT;  // EIO, EPIPE from a command that stopped reading, ...
    }
}

// Opens a device or file for appending, without waiting for it: a printer
// that is busy or off line shows in the writes, which have a time limit.
void openPath(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) failService(openFailure(errno), "opening the printer " + path);
    printer.fd = fd;
}

// Reads what the command has written on its standard error so far, without
// waiting, keeping the first KEPT_ERROR_BYTES; at its end the pipe is closed.
void drainCommandErrors() {
    while (printer.errors >= 0) {
        char buffer[512];
        const ssize_t n = read(printer.errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            close(printer.errors);
            printer.errors = -1;
            return;
        }
        const std::size_t room = KEPT_ERROR_BYTES - std::min(KEPT_ERROR_BYTES, collectedErrors.size());
        collectedErrors.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

// Waits the given time, taking in the command's errors as they come.
void pauseCollecting(milliseconds pause) {
    if (printer.errors < 0) {
        std::this_thread::sleep_for(pause);
        return;
    }
    pollfd errors{printer.errors, POLLIN, 0};
    if (poll(&errors, 1, static_cast<int>(pause.count())) > 0) drainCommandErrors();
}

// Starts the command under the shell with its standard input on a pipe. Its
// output is dropped, and its standard error collected unless it is passed
// on, since the terminal belongs to the editor; it runs in a process group
// of its own, so that stopping it stops its children too, and with SIGPIPE
// at its default, whatever the editor does with that signal.
void startCommand(const std::string& command) {
    if (command.find_first_not_of(" \t") == std::string::npos) {
        failService(DEVICE_UNAVAILABLE, "starting the printer command");
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) failService(DEVICE_UNAVAILABLE, "opening a pipe to the printer command");
    int errorEnds[2] = {-1, -1};
    if (commandErrors == CommandErrors::Collected && pipe2(errorEnds, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        failService(DEVICE_UNAVAILABLE, "opening a pipe from the printer command");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorEnds[1] >= 0) posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::string shell = "sh";
    std::string option = "-c";
    std::string text = command;
    char* arguments[] = {shell.data(), option.data(), text.data(), nullptr};
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[0]);
    if (errorEnds[1] >= 0) close(errorEnds[1]);
    if (failure != 0) {
        close(ends[1]);
        if (errorEnds[0] >= 0) close(errorEnds[0]);
        failService(DEVICE_UNAVAILABLE, "starting the printer command " + command);
    }
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    if (errorEnds[0] >= 0) fcntl(errorEnds[0], F_SETFL, fcntl(errorEnds[0], F_GETFL) | O_NONBLOCK);
    printer.fd = ends[1];
    printer.command = pid;
    printer.errors = errorEnds[0];
}

// Opens the stream where FORMEDIT_PRINTER says, or on the first printer
// device there is. Only a path the user named is created when it is missing:
// a device node is never made into a file.
void openPrinterStream() {
    collectedErrors.clear();
    const PrinterDestination destination = printerDestination();
    if (destination.name.starts_with('|')) {
        startCommand(destination.name.substr(1));
    } else {
        openPath(destination.name, destination.chosen);
    }
}

// Sends every byte, waiting while the printer is busy. The time allowed
// starts again with every byte it takes. A driver that cannot tell when it
// will take more (poll says ready, the write says busy) is tried again after
// a short sleep rather than in a tight loop.
void sendBytes(std::string_view bytes) {
    const milliseconds timeout = printerTimeout();
    Clock::time_point deadline = Clock::now() + timeout;
    bool pollSaidReady = false;
    while (!bytes.empty()) {
        const ssize_t sent = writeHoldingPipeSignal(printer.fd, bytes);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            deadline = Clock::now() + timeout;
            pollSaidReady = false;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) failService(writeFailure(errno), "sending to the printer");

        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds{0}) failService(DEVICE_TIMEOUT, "sending to the printer");
        if (pollSaidReady) {
            pauseCollecting(std::min(left, milliseconds{20}));
            pollSaidReady = false;
        } else {
            // A command that writes its errors while it takes no input
            // waits for them to be read.
            pollfd waiting[2] = {{printer.fd, POLLOUT, 0}, {printer.errors, POLLIN, 0}};
            const nfds_t count = printer.errors >= 0 ? 2 : 1;
            if (poll(waiting, count, static_cast<int>(left.count())) > 0) {
                pollSaidReady = (waiting[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
                if (waiting[1].revents != 0) drainCommandErrors();
            }
        }
    }
}

// Waits at most the given time for the command to end; true with its status
// once it has ended.
bool commandEnded(pid_t command, milliseconds allowed, int& status) {
    const Clock::time_point deadline = Clock::now() + allowed;
    milliseconds pause{1};
    for (;;) {
        const pid_t ended = waitpid(command, &status, WNOHANG);
        if (ended == command) return true;
        if (ended < 0 && errno != EINTR) {
            // Reaped elsewhere: it has ended, and its status is unknown.
            status = 0;
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        pauseCollecting(std::min(pause, std::chrono::duration_cast<milliseconds>(deadline - now)));
        pause = std::min(pause * 2, milliseconds{20});
    }
}

// Kills the command and everything it started, and reaps it.
void stopCommand(pid_t command) {
    kill(-command, SIGKILL);
    kill(command, SIGKILL);
    int status = 0;
    commandEnded(command, REAPING_WAIT, status);
}

// Takes in the last of the command's errors, then closes their pipe.
void finishCollecting() {
    drainCommandErrors();
    if (printer.errors >= 0) close(printer.errors);
    printer.errors = -1;
}

// The first line of the text that holds more than blanks, with its control
// characters as blanks and without blanks at its ends.
std::string firstLine(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
        }
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) return line.substr(first, line.find_last_not_of(' ') + 1 - first);
        start = end + 1;
    }
    return {};
}

}  // namespace

PrinterDestination printerDestination() {
    const char* named = std::getenv("FORMEDIT_PRINTER");
    if (named != nullptr && *named != '\0') return {named, true};
    const auto present = std::find_if(std::begin(DEFAULT_DEVICES), std::end(DEFAULT_DEVICES),
                                      [](std::string_view path) { return access(path.data(), F_OK) == 0; });
    return {std::string(present == std::end(DEFAULT_DEVICES) ? DEFAULT_DEVICES[1] : *present), false};
}

void setPrinterCommandErrors(CommandErrors where) { commandErrors = where; }

std::string printerCommandMessage() { return firstLine(collectedErrors); }

void setPrinterWidth(int width) {
    assert(width >= 1 && width <= UNLIMITED_WIDTH);
    printerWidth = width;
}

void printerWrite(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + 2);
    for (const char c : text) {
        bytes += c;
        const auto code = static_cast<unsigned char>(c);
        if (code == 13) {
            bytes += '\n';
            printer.column = 0;
        } else if (code >= 32) {
            printer.column += 1;
            if (printerWidth != UNLIMITED_WIDTH && printer.column >= printerWidth) {
                bytes += "\r\n";
                printer.column = 0;
            }
        }
    }
    if (bytes.empty()) return;
    if (printer.fd < 0) openPrinterStream();
    sendBytes(bytes);
}

void printerWriteLine(std::string_view text) {
    std::string line(text);
    line += '\r';
    printerWrite(line);
}

void endPrinterJob() {
    if (printer.command < 0) return;
    const pid_t command = printer.command;
    close(printer.fd);
    printer.fd = -1;
    int status = 0;
    const bool ended = commandEnded(command, printerTimeout(), status);
    if (!ended) stopCommand(command);
    finishCollecting();
    printer = PrinterStream{};
    if (!ended) failService(DEVICE_TIMEOUT, "waiting for the printer command");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failService(DEVICE_FAULT, "waiting for the printer command");
    }
}

void closePrinterStream() {
    if (printer.command >= 0) stopCommand(printer.command);
    finishCollecting();
    if (printer.fd >= 0) close(printer.fd);
    printer = PrinterStream{};
}
