// The signals of the terminal backend: interrupt, termination and hangup
// end the program, stop and continue suspend and resume it, a resize
// redraws. The handlers only note them in a pipe the wait polls; a repeated
// ending signal puts the terminal back at once and ends the process.
#pragma once

#include <termios.h>

#include <string_view>

// The signals the handlers noted since the last look.
struct SignalsNoted {
    bool stopped = false;
    bool continued = false;
    bool resized = false;
};

// Opens the pipe and installs the handlers; the modes are the ones a
// repeated ending signal puts back. Throws std::runtime_error when the pipe
// cannot be made.
void startSignalHandling(const termios& savedModes);
// Puts back the handlers that were there and closes the pipe. Safe to call
// more than once and when nothing was started.
void stopSignalHandling();

// The bytes a repeated ending signal writes to put the terminal's screen
// back; bytes too many to keep are not written at all.
void setSignalRestore(std::string_view bytes);

// The end of the pipe to poll: readable when a signal was noted.
int signalWakeDescriptor();

// Takes the signals noted by the handlers into noted. An ending signal ends
// the wait at once: it throws ProgramExit with that signal.
void takeSignals(SignalsNoted& noted);
