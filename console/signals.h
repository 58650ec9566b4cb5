// The signals of the program: hangup, interrupt, termination and every other
// signal whose default would end it rescue the form and end it; stop and
// continue suspend and resume the terminal, a resize redraws. The handlers
// only note them in pipes that the waits poll. A fault of the program (a
// deadly signal) is rescued in its handler, before it ends the process.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

// The signals the handlers noted since the last look.
struct SignalsNoted {
    bool stopped = false;
    bool continued = false;
    bool resized = false;
};

// Opens the pipes and installs the handlers of the ending signals and of the
// terminal's own (stop, continue, resize), and ignores SIGPIPE; the modes are
// the ones a repeated ending signal puts back. Throws std::runtime_error when a pipe cannot be
// made.
void startSignalHandling(const termios& savedModes);
// The same for a run without a terminal: the ending signals alone.
void startSignalHandlingWithoutTerminal();
// Puts back the handlers that were there, closes the pipes and forgets the
// signals that came. Safe to call more than once and when nothing was
// started.
void stopSignalHandling();

// Ignores SIGXFSZ, so that a write past the file size limit fails with
// EFBIG, which is reported, instead of ending the program with the form.
void ignoreFileSizeSignal();

// True for the signals that end the program by way of the rescue: SIGHUP,
// SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals (the list of
// console/ending_signals.h).
bool isEndingSignal(int signal);

// The bytes a repeated ending signal writes to put the terminal's screen
// back; bytes too many to keep are not written at all.
void setSignalRestore(std::string_view bytes);

// The end of the pipe to poll in the wait for a key: readable when a signal
// was noted.
int signalWakeDescriptor();

// Takes the signals noted by the handlers into noted. An ending signal ends
// the wait at once: it throws ProgramExit with that signal.
void takeSignals(SignalsNoted& noted);

// The first ending signal since the handling started, 0 while none came
// (and once the handling has stopped).
int endingSignal();
// A descriptor that is readable from the first ending signal on, for waits
// other than the wait for a key (the printer's); -1 while no signal is
// handled, which poll passes over.
int endingSignalDescriptor();
// Ends the program for the ending signal that came: throws ProgramExit with
// it and the message for standard error, so that the way out rescues the
// form.
[[noreturn]] void endForSignal(std::string message = {});

// The process group of a command the program waits for (the printer's),
// which a repeated ending signal ends along with the program; 0 for none.
void setCommandGroup(pid_t group);

// Tells the handlers that the form is safe: rescued, or with nothing to
// rescue. Until then a repeated ending signal changes nothing, since the
// way out is under way; from then on it ends the process at once, with the
// terminal put back, for a way out that a stalled terminal holds up.
void markFormSafe();

// The rescue that the handler of a deadly signal runs: it may make only the
// calls that are safe in a signal handler. It writes the line for standard
// error (with its line end) into `line`, which has room for `room` bytes,
// and returns its length; 0 for no line.
using CrashRescue = std::size_t (*)(char* line, std::size_t room);
// The room the handler gives the rescue's line.
constexpr std::size_t CRASH_LINE_ROOM = 4352;

// Handles the deadly signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGTRAP, SIGSYS) on an alternate stack of their own, so that a stack
// overflow is handled too. Once, at the first of them: the terminal's modes
// back, the rescue unless the form is safe, the terminal's screen back and
// the rescue's line; then the actions of before are put back (the default,
// or a sanitizer's) and the signal raised again, so that it ends the
// process as it would have, core dump and status alike. A second deadly
// signal inside the rescue goes straight to the action put back.
// stopSignalHandling puts the actions back as well. Call it after
// startSignalHandling, so that the terminal's modes are known.
void startCrashRescue(CrashRescue rescue);
