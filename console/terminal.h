// The terminal backend: shows the screen model on a UTF-8 terminal through
// ncursesw, code page 437 glyphs and PC colours included, and turns what the
// terminal sends into PC keys. It is the only module that includes curses.
#pragma once

#include <string>

#include "console/backend.h"

class TerminalBackend : public Backend {
public:
    // Enters the alternate screen in raw mode and installs the handling of
    // resize, hangup, interrupt, termination and stop signals. Throws
    // std::runtime_error when standard input or output is not a terminal.
    void start();
    // Restores the terminal as it was: modes, echo, cursor visibility and
    // shape; leaves the alternate screen. Safe to call more than once and
    // after a failed start.
    void stop();

    void present(const ScreenModel& screen) override;
    // Also wakes for signals: SIGINT, SIGTERM and SIGHUP end the wait by
    // throwing ProgramExit with that signal; a resize redraws (or shows the
    // size notice) and the wait goes on.
    std::string readKey(bool wait) override;
    void bell() override;
};
