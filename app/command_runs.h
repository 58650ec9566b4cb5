// What a command line asks for besides the plain editor: the editor started
// with a form file, and printing, export and import, which need no screen
// and no terminal. Names are the operands as given, in UTF-8.
#pragma once

#include <string>

#include "app/command_line.h"

// After start-up and before the main loop: loads the named form as LOAD
// does and shows it, keeping its name for SAVE. A name no file has yet, in
// a directory that exists, keeps the blank form and the name. Any other
// failure keeps the blank form without a name and shows the disk error's
// message with "Press any key to continue.".
void openStartFile(const std::string& name);

// Runs --print, --export or --import; the exit status. Each failure is one
// line on standard error, with a line of advice after a printer failure the
// user can do something about. A FORM to export or a TEXT to import named
// "-" is read from standard input.
int runWithoutScreen(const CommandLine& line);

// Writes one line on standard error; every character of it that could act on
// a terminal or hide what the line says (in a name, say) shows as "?".
void writeErrorLine(const std::string& line);

// Writes the text on standard output; the exit status, 1 with a report on
// standard error when it could not be written whole.
int writeStandardOutput(const std::string& text);
