// The printer stream on Linux: a device or file opened for appending, or a
// shell command fed through a pipe, written without blocking so that a
// printer that stops taking bytes fails after a time instead of hanging.
// Every wait also wakes for an ending signal, which stops the job at once.
#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>

#include "console/file_names.h"
#include "console/pipe_write.h"
#include "console/service_error.h"
#include "console/signals.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int UNLIMITED_WIDTH = 255;
constexpr int WIDTH_AT_START = 80;
constexpr milliseconds LONGEST_WAIT{30'000};
// How long a command asked to stop may take before it is killed, and how
// long a killed one may take to be gone.
constexpr milliseconds STOPPING_WAIT{300};
constexpr milliseconds REAPING_WAIT{2'000};
// The step of a wait that no descriptor can end: a driver that is busy
// although poll says it is ready, a command on a system without pidfd.
constexpr milliseconds RETRY_STEP{20};

constexpr std::string_view DEFAULT_DEVICES[] = {"/dev/usb/lp0", "/dev/lp0"};
constexpr std::string_view DEVICE_DIRECTORY = "/dev";
// The most bytes of a command's standard error that are kept; the rest is
// read and dropped, so that the command never waits for the editor.
constexpr std::size_t KEPT_ERROR_BYTES = 1024;

int printerWidth = WIDTH_AT_START;
CommandErrors commandErrors = CommandErrors::Collected;

// The open stream: the descriptor the bytes go to and the printable bytes
// sent since the last carriage return. For a device or file, its path and
// whether it is a regular file; for a command, the command, a descriptor
// that becomes readable when it ends (-1 where the system has none), its
// status once it has ended, the program's own reading end of the pipe,
// through which the bytes the command left unread are counted, and the pipe
// its standard error is collected from.
struct PrinterStream {
    int fd = -1;
    std::string path;
    bool regularFile = false;
    pid_t command = -1;
    int commandEnd = -1;
    bool ended = false;
    int status = 0;
    int unread = -1;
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

// Fails a write: a printer file fails as any file does (a full disk, a file
// size limit); a device or a command by what a printer reports.
[[noreturn]] void failWrite(int error) {
    constexpr std::string_view where = "sending to the printer";
    if (printer.regularFile) failFromErrno(error, FileOperation::Writing, printer.path, where);
    switch (error) {
    case ENOSPC: failService(OUT_OF_PAPER, where);
    case ETIMEDOUT: failService(DEVICE_TIMEOUT, where);
    default: failService(DEVICE_FAULT, where);  // EIO, EPIPE from a command that stopped reading, ...
    }
}

// Whether the path names something in the device directory, which is
// never made into a file: a printer there that is missing is unavailable.
bool inDeviceDirectory(const std::string& path) {
    char* directory = realpath(directoryOf(path).c_str(), nullptr);
    if (directory == nullptr) return false;
    const std::string resolved(directory);
    free(directory);
    return resolved == DEVICE_DIRECTORY || resolved.starts_with(std::string(DEVICE_DIRECTORY) + "/");
}

// Opens a device or file for appending, without waiting for it: a printer
// that is busy or off line shows in the writes, which have a time limit.
void openPath(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) failService(openFailure(errno), "opening the printer " + path);
    struct stat status {};
    printer.fd = fd;
    printer.path = path;
    printer.regularFile = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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

// Starts the command under the shell with its standard input on a pipe. Its
// output is dropped, and its standard error collected unless it is passed
// on, since the terminal belongs to the editor; it runs in a process group
// of its own, so that stopping it stops its children too, and with SIGPIPE
// and SIGXFSZ at their defaults, whatever the editor does with those
// signals. The editor keeps a reading end of the pipe, which tells at
// the end of the job whether the command took every byte.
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
    sigset_t writeSignals;
    sigemptyset(&writeSignals);
    sigaddset(&writeSignals, SIGPIPE);
    sigaddset(&writeSignals, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &writeSignals);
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
    if (errorEnds[1] >= 0) close(errorEnds[1]);
    if (failure != 0) {
        close(ends[0]);
        close(ends[1]);
        if (errorEnds[0] >= 0) close(errorEnds[0]);
        failService(DEVICE_UNAVAILABLE, "starting the printer command " + command);
    }
    setCommandGroup(pid);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    if (errorEnds[0] >= 0) fcntl(errorEnds[0], F_SETFL, fcntl(errorEnds[0], F_GETFL) | O_NONBLOCK);
    printer.errors = errorEnds[0];
    printer.fd = ends[1];
    printer.unread = ends[0];
    printer.command = pid;
    printer.commandEnd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Opens the stream where FORMEDIT_PRINTER says, or on the first printer
// device there is. Only a path the user named outside the device directory
// is created when it is missing: a device node is never made into a file.
void openPrinterStream() {
    collectedErrors.clear();
    const PrinterDestination destination = printerDestination();
    if (destination.name.starts_with('|')) {
        startCommand(destination.name.substr(1));
    } else {
        openPath(destination.name, destination.chosen && !inDeviceDirectory(destination.name));
    }
}

// Reaps the command if it has ended; true once it has, with its status kept.
bool commandHasEnded() {
    if (printer.ended) return true;
    int status = 0;
    const pid_t reaped = waitpid(printer.command, &status, WNOHANG);
    if (reaped == printer.command || (reaped < 0 && errno == ECHILD)) {
        // A command reaped elsewhere has ended, and its status is unknown.
        printer.ended = true;
        printer.status = reaped == printer.command ? status : 0;
    }
    return printer.ended;
}

// What ended a wait of the printer stream.
enum class WaitEnd { Ready, CommandEnded, TimedOut, Signal };

// Waits at most the time allowed for the events on the descriptor (none
// when it is -1), for the end of the command while there is one, and, when
// watchSignals is true, for an ending signal, taking in the command's
// errors as they come. It blocks in poll, in steps only where the system
// cannot tell the command's end.
WaitEnd waitFor(int fd, short events, milliseconds allowed, bool watchSignals) {
    const Clock::time_point deadline = Clock::now() + allowed;
    const bool watchCommand = printer.command >= 0;
    for (;;) {
        if (watchSignals && endingSignal() != 0) return WaitEnd::Signal;
        if (watchCommand && commandHasEnded()) return WaitEnd::CommandEnded;
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds{0}) return WaitEnd::TimedOut;
        const milliseconds step = watchCommand && printer.commandEnd < 0 ? std::min(left, RETRY_STEP) : left;
        // A command that writes its errors while it takes no input waits for
        // them to be read.
        pollfd fds[4] = {
            {fd, events, 0},
            {watchCommand ? printer.commandEnd : -1, POLLIN, 0},
            {watchSignals ? endingSignalDescriptor() : -1, POLLIN, 0},
            {printer.errors, POLLIN, 0},
        };
        const int ready = poll(fds, 4, static_cast<int>(step.count()));
        if (ready < 0 && errno != EINTR) return WaitEnd::TimedOut;
        if (fds[3].revents != 0) drainCommandErrors();
        if (fd >= 0 && fds[0].revents != 0) return WaitEnd::Ready;
    }
}

// A wait inside a job: an ending signal stops the job at once and ends the
// program, whose way out then rescues the form.
WaitEnd waitInJob(int fd, short events, milliseconds allowed) {
    const WaitEnd end = waitFor(fd, events, allowed, true);
    if (end == WaitEnd::Signal) {
        closePrinterStream();
        endForSignal();
    }
    return end;
}

// Sends every byte, waiting while the printer is busy. The time allowed
// starts again with every byte it takes. A driver that cannot tell when it
// will take more (poll says ready, the write says busy) is tried again after
// a short pause rather than in a tight loop. A command that ends before it
// has taken the job is a fault.
void sendBytes(std::string_view bytes) {
    constexpr std::string_view where = "sending to the printer";
    const milliseconds timeout = printerTimeout();
    Clock::time_point deadline = Clock::now() + timeout;
    bool pollSaidReady = false;
    for (;;) {
        const std::size_t before = bytes.size();
        const int error = writeAllHoldingPipeSignal(printer.fd, bytes);
        if (bytes.size() < before) {
            deadline = Clock::now() + timeout;
            pollSaidReady = false;
        }
        if (error == 0) return;
        if (error != EAGAIN && error != EWOULDBLOCK) failWrite(error);

        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds{0}) failService(DEVICE_TIMEOUT, where);
        const WaitEnd end = pollSaidReady ? waitInJob(-1, 0, std::min(left, RETRY_STEP))
                                          : waitInJob(printer.fd, POLLOUT, left);
        if (end == WaitEnd::CommandEnded) failService(DEVICE_FAULT, where);
        pollSaidReady = end == WaitEnd::Ready;
    }
}

// Stops the command and everything it started: asked first, so that it can
// clean up after itself (formedit-pdf removes its unfinished PDF), then
// killed, and reaped.
void stopCommand() {
    const pid_t command = printer.command;
    kill(-command, SIGTERM);
    const bool ended = waitFor(-1, 0, STOPPING_WAIT, false) == WaitEnd::CommandEnded;
    kill(-command, SIGKILL);
    if (!ended) {
        kill(command, SIGKILL);
        waitFor(-1, 0, REAPING_WAIT, false);
    }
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

void printerSend(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.find('\r') != std::string_view::npos) printer.column = 0;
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
    constexpr std::string_view where = "waiting for the printer command";
    // Closing the pipe tells the command that the job is whole.
    close(printer.fd);
    printer.fd = -1;
    if (waitInJob(-1, 0, printerTimeout()) != WaitEnd::CommandEnded) {
        closePrinterStream();
        failService(DEVICE_TIMEOUT, where);
    }
    int unread = 0;
    if (ioctl(printer.unread, FIONREAD, &unread) != 0) unread = 0;
    const int status = printer.status;
    closePrinterStream();
    if (unread > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failService(DEVICE_FAULT, where);
}

void closePrinterStream() {
    if (printer.command >= 0) {
        if (!printer.ended) stopCommand();
        setCommandGroup(0);
    }
    finishCollecting();
    for (const int fd : {printer.fd, printer.unread, printer.commandEnd}) {
        if (fd >= 0) close(fd);
    }
    printer = PrinterStream{};
}
