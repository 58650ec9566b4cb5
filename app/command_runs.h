// What a command line asks for besides the plain editor: the editor started
// with a form file, and printing, export and import, which need no screen
// and no terminal. Names are the operands as given, in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "console/files.h"
#include "console/service_error.h"
#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "editor/print_settings.h"

// A failed file or printer operation: its number and its message.
struct Failure {
    int number = 0;
    std::string message;
};

// Runs file or printer work in a handler scope, so that a failure comes
// back instead of ending the program. After a failure every file is closed,
// the printer stream too, so nothing half done stays open.
template <class Work>
Failure failureOf(Work work) {
    Failure failure;
    const ErrorHandlerScope handler;
    try {
        work();
    } catch (const ServiceError& error) {
        failure = {error.number, failureText(error)};
        try {
            closeAllFiles();
        } catch (const ServiceError&) {
        }
    }
    return failure;
}

// The code page 437 name, as the file channel takes it, of a file named on
// the command line: a form, or the table of --fill. The command line has
// checked that it has one.
std::string formName(const std::string& name);

// Reads the form file named on the command line into the lines as LOAD
// does, keeping its name for SAVE.
Failure loadNamedForm(const std::string& name, FormLines& loaded);

// The line of standard error for a page that --right moves past the end of
// the line, or an empty text. The page is measured with every field filled
// across its width, the most any value can take.
std::string marginFault(const PrintSettings& print, const std::string& formFile, const FormLines& page,
                        const std::vector<FormField>& fields);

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
