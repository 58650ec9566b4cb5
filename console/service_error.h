// Failures of the file, directory and printer services: one numbered error
// for every failure, its message, and the one handler a dialogue may install
// to take failures instead of ending the program.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The numbers of the failures that the services raise and the dialogues
// test for.
constexpr int DEVICE_TIMEOUT = 24;
constexpr int DEVICE_FAULT = 25;
constexpr int OUT_OF_PAPER = 27;
constexpr int BAD_FILE_NAME_OR_NUMBER = 52;
constexpr int FILE_NOT_FOUND = 53;
constexpr int DEVICE_IO_ERROR = 57;
constexpr int INPUT_PAST_END = 62;
constexpr int BAD_FILE_NAME = 64;
constexpr int TOO_MANY_FILES = 67;
constexpr int DEVICE_UNAVAILABLE = 68;
constexpr int PERMISSION_DENIED = 70;
constexpr int PATH_FILE_ACCESS_ERROR = 75;
constexpr int PATH_NOT_FOUND = 76;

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
