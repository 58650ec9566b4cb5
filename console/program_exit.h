// The end of the program. Ending unwinds to the entry point, which restores
// the terminal before the process exits, so no path leaves it in raw mode.
#pragma once

#include <string>

// Thrown to end the program; caught only by the entry point (and tests).
struct ProgramExit {
    int status = 0;
    int signal = 0;  // the signal that ended the program, 0 for a normal end
    // A one-line report for standard error, written after the terminal has
    // been restored; empty for a normal end.
    std::string message;
};

