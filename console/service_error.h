// Failures of the file, directory and printer services: one numbered error
// for every failure, its message, and the one handler a dialogue may install
// to take failures instead of ending the program.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The failure of a file, directory or printer operation, by its number.
struct ServiceError : std::runtime_error {
    explicit ServiceError(int errorNumber);
    int number;
};

// The message of an error number ("File not found"); empty for a number
// outside the table.
std::string_view serviceErrorMessage(int number);

// The handler of a dialogue: called by the dialogue with the number of the
// failure it caught. At most one is installed at a time.
using ErrorHandler = void (*)(int number);
void setErrorHandler(ErrorHandler handler);
void clearErrorHandler();
// The installed handler, or null when there is none.
ErrorHandler installedErrorHandler();

// Fails a service operation. With a handler installed the failure is thrown
// as a ServiceError, for the dialogue that installed the handler; with none
// the program ends (a ProgramExit with a non-zero status) with the error's
// message and the place of the failure as its one-line report.
[[noreturn]] void failService(int number, std::string_view where);
