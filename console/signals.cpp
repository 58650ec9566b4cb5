// The handlers of the program's signals and the pipes they write to. A
// handler may only write to the pipes, and after the rescue end the printer
// command, put back the saved modes and the screen, and exit; everything
// else happens when a wait reads the pipes.
#include "console/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/ending_signals.h"
#include "console/program_exit.h"

namespace {

// State shared with the signal handlers. The wake pipe carries every signal
// to the wait for a key, which drains it; the ending pipe gets one byte at
// the first ending signal and is never drained, so every later wait wakes.
int wakePipe[2] = {-1, -1};
int endingPipe[2] = {-1, -1};
volatile sig_atomic_t firstEndingSignal = 0;
volatile sig_atomic_t formSafe = 0;
volatile sig_atomic_t commandGroup = 0;
volatile sig_atomic_t modesKnown = 0;
// The saved modes and the restore bytes are plain memory that the handler
// reads once the flag or the length says they are whole: each is published
// with a signal fence between the bytes and the flag or length, so that the
// compiler cannot move the bytes past it.
termios handlerModes{};
char handlerRestore[256];
volatile sig_atomic_t handlerRestoreLength = 0;

constexpr int TERMINAL_SIGNALS[] = {SIGTSTP, SIGCONT, SIGWINCH};
// The signals of a fault of the program itself, or sent as if it were one.
constexpr int DEADLY_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The real-time signals, read once as the program is loaded and before any
// handler is installed, since the handler may not ask the C library.
const RealTimeSignals REAL_TIME_SIGNALS = realTimeSignals();

// The rescue the handler of a deadly signal runs, and whether it has begun.
CrashRescue crashRescue = nullptr;
volatile sig_atomic_t crashRescueBegun = 0;
// The alternate stack the deadly signals are handled on, so that a stack
// overflow is handled too: made once, kept for the life of the process.
constexpr std::size_t ALTERNATE_STACK_SIZE = 256 * 1024;
bool alternateStackMade = false;

struct sigaction previousActions[NSIG];
bool installed[NSIG] = {};

// Writes the signal's number into the pipe, if it is open.
void notePipe(const int (&ends)[2], int signal) {
    if (ends[1] < 0) return;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = write(ends[1], &byte, 1);
}

// Writes the bytes, if any, for as long as the descriptor takes them. The
// handlers' own loop: writeAll looks at the ending signals through this
// module, so it cannot be used from here.
void writeOut(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Ends the process after the rescue: the command the program waited for,
// the terminal's modes and screen, then the exit status of the first
// ending signal.
void endAtOnce() {
    if (commandGroup > 0) kill(-static_cast<pid_t>(commandGroup), SIGKILL);
    if (modesKnown) {
        std::atomic_signal_fence(std::memory_order_acquire);
        tcsetattr(STDIN_FILENO, TCSANOW, &handlerModes);
        const auto length = static_cast<std::size_t>(handlerRestoreLength);
        std::atomic_signal_fence(std::memory_order_acquire);
        writeOut(STDOUT_FILENO, handlerRestore, length);
    }
    _exit(128 + firstEndingSignal);
}

// The first ending signal wakes every wait. A later one comes while the
// way out is under way: before the form is safe it changes nothing (a
// hangup, for one, comes from the shell and from the kernel for one
// event), after that it ends the process at once.
extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    if (!isEndingSignal(signal)) {
        notePipe(wakePipe, signal);
    } else if (firstEndingSignal == 0) {
        firstEndingSignal = signal;
        notePipe(endingPipe, signal);
        notePipe(wakePipe, signal);
    } else if (formSafe) {
        endAtOnce();
    }
    errno = savedErrno;
}

// Every signal the handler takes; while it runs they are all blocked, so
// that a second ending signal cannot interrupt the first one's handler
// between its look at firstEndingSignal and its store, nor write the
// restore bytes over a handler that is writing them.
sigset_t handledSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    addEndingSignals(signals, REAL_TIME_SIGNALS);
    for (const int signal : TERMINAL_SIGNALS) sigaddset(&signals, signal);
    return signals;
}

// Ending signals come without SA_RESTART: a write that a stalled terminal
// holds up returns, and the way out can begin.
void install(int signal, bool restart) {
    if (installed[signal]) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_mask = handledSignals();
    action.sa_flags = restart ? SA_RESTART : 0;
    if (sigaction(signal, &action, &previousActions[signal]) == 0) installed[signal] = true;
}

// Ignores the signal until the handlers are put back.
void ignore(int signal) {
    if (installed[signal]) return;
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, &previousActions[signal]) == 0) installed[signal] = true;
}

void installEndingHandlers() {
    forEachEndingSignal(REAL_TIME_SIGNALS, [](int signal) { install(signal, false); });
}

void restoreHandlers() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (installed[signal]) sigaction(signal, &previousActions[signal], nullptr);
        installed[signal] = false;
    }
}

// Puts back the actions the deadly signals had before, so that from now on
// each goes straight to its default (or to a sanitizer's handler).
void putBackDeadlyActions() {
    for (const int signal : DEADLY_SIGNALS) {
        if (installed[signal]) sigaction(signal, &previousActions[signal], nullptr);
        installed[signal] = false;
    }
}

// A fault of the program: the terminal's modes back, the form rescued while
// it has not been safe, the terminal's screen back, the line that says
// where the form went, and then the signal again, to the action that was
// there before, so that the process ends as the signal would have ended it
// (with its core dump). The actions are put back first: a second deadly
// signal inside the rescue goes straight to them. Only calls that are safe
// in a signal handler are made.
extern "C" void onDeadlySignal(int signal) {
    putBackDeadlyActions();
    if (crashRescueBegun == 0) {
        crashRescueBegun = 1;
        if (modesKnown) {
            std::atomic_signal_fence(std::memory_order_acquire);
            tcsetattr(STDIN_FILENO, TCSANOW, &handlerModes);
        }
        char line[CRASH_LINE_ROOM];
        const std::size_t length = crashRescue != nullptr && formSafe == 0 ? crashRescue(line, sizeof line) : 0;
        if (modesKnown) {
            const auto restoreLength = static_cast<std::size_t>(handlerRestoreLength);
            std::atomic_signal_fence(std::memory_order_acquire);
            writeOut(STDOUT_FILENO, handlerRestore, restoreLength);
        }
        writeOut(STDERR_FILENO, line, length);
    }
    raise(signal);
}

// The alternate stack, with a page below it that no one may touch, so that
// an overflow of the handler itself is a fault and not a write into other
// memory. Without it the deadly signals are still handled, on the stack of
// the program.
void makeAlternateStack() {
    if (alternateStackMade) return;
    alternateStackMade = true;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, page + ALTERNATE_STACK_SIZE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    sigaltstack(&stack, nullptr);
}

void openPipe(int (&ends)[2]) {
    if (ends[0] < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
}

void closePipe(int (&ends)[2]) {
    for (int& fd : ends) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// Forgets the signals that came, the form's safety and the command.
void forgetSignals() {
    firstEndingSignal = 0;
    formSafe = 0;
    commandGroup = 0;
}

void startEndingSignals() {
    openPipe(wakePipe);
    openPipe(endingPipe);
    handlerRestoreLength = 0;
    forgetSignals();
    installEndingHandlers();
}

}  // namespace

void startSignalHandling(const termios& savedModes) {
    startEndingSignals();
    handlerModes = savedModes;
    std::atomic_signal_fence(std::memory_order_release);
    modesKnown = 1;
    for (const int signal : TERMINAL_SIGNALS) install(signal, true);
    // A SIGPIPE from outside must not end the editor without its rescue;
    // the editor's own writes to pipes fail with EPIPE.
    ignore(SIGPIPE);
}

void startSignalHandlingWithoutTerminal() {
    startEndingSignals();
    modesKnown = 0;
}

void stopSignalHandling() {
    restoreHandlers();
    closePipe(wakePipe);
    closePipe(endingPipe);
    modesKnown = 0;
    forgetSignals();
}

void ignoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

bool isEndingSignal(int signal) { return isEndingSignalOf(signal, REAL_TIME_SIGNALS); }

// A handler that comes in between sees either no bytes or the whole of the
// new ones, never a mixture of the old and the new.
void setSignalRestore(std::string_view bytes) {
    handlerRestoreLength = 0;
    if (bytes.size() <= sizeof handlerRestore) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::memcpy(handlerRestore, bytes.data(), bytes.size());
        std::atomic_signal_fence(std::memory_order_seq_cst);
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
            if (isEndingSignal(signal)) endForSignal();
            if (signal == SIGTSTP) noted.stopped = true;
            if (signal == SIGCONT) noted.continued = true;
            if (signal == SIGWINCH) noted.resized = true;
        }
        if (count < static_cast<ssize_t>(sizeof signals)) break;
    }
}

int endingSignal() { return firstEndingSignal; }

int endingSignalDescriptor() { return endingPipe[0]; }

void endForSignal(std::string message) {
    const int signal = firstEndingSignal;
    throw ProgramExit{128 + signal, signal, std::move(message)};
}

void setCommandGroup(pid_t group) { commandGroup = static_cast<sig_atomic_t>(group); }

void markFormSafe() { formSafe = 1; }

void startCrashRescue(CrashRescue rescue) {
    makeAlternateStack();
    crashRescue = rescue;
    crashRescueBegun = 0;
    for (const int signal : DEADLY_SIGNALS) {
        if (installed[signal]) continue;
        struct sigaction action {};
        action.sa_handler = onDeadlySignal;
        // The ending signals wait; the deadly ones do not, so that one that
        // comes inside the rescue goes to the action put back.
        action.sa_mask = handledSignals();
        action.sa_flags = SA_ONSTACK | SA_NODEFER;
        if (sigaction(signal, &action, &previousActions[signal]) == 0) installed[signal] = true;
    }
}
