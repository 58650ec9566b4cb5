// Failures of the file, directory and printer services: one numbered error
// for every failure, its message, and the handler scope in which a dialogue
// takes failures instead of ending the program.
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
constexpr int DISK_FULL = 61;
constexpr int INPUT_PAST_END = 62;
constexpr int BAD_FILE_NAME = 64;
constexpr int TOO_MANY_FILES = 67;
constexpr int DEVICE_UNAVAILABLE = 68;
constexpr int PERMISSION_DENIED = 70;
constexpr int DISK_NOT_READY = 71;
constexpr int PATH_FILE_ACCESS_ERROR = 75;
constexpr int PATH_NOT_FOUND = 76;

// The failure of a file, directory or printer operation, by its number, with
// the operating system's error (errno) behind it where the number's message
// does not state that cause ("Path/File access error" for a directory, "Disk
// full" for a file size limit); 0 otherwise.
struct ServiceError : std::runtime_error {
    explicit ServiceError(int errorNumber, int systemError = 0);
    int number;
    int systemError;
};

// The message of an error number ("File not found"); empty for a number
// outside the table.
std::string_view serviceErrorMessage(int number);

// The words for the failure where a command line reports it: the operating
// system's text when the failure carries one, otherwise the message.
std::string failureText(const ServiceError& failure);

// The error handler of a dialogue, as a scope: while one is alive a failure
// of a service operation is thrown as a ServiceError, for the dialogue's
// catch to report; its end, by return or by exception, puts back what was
// there before, so that scopes nest and never leak.
class ErrorHandlerScope {
public:
    ErrorHandlerScope();
    ~ErrorHandlerScope();
    ErrorHandlerScope(const ErrorHandlerScope&) = delete;
    ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

private:
    bool previous;
};
// True while an ErrorHandlerScope is alive.
bool errorHandlerInstalled();

// Fails a service operation. Inside a handler scope the failure is thrown as
// a ServiceError, for the dialogue that opened the scope; outside one
// the program ends (a ProgramExit with a non-zero status) with the error's
// message and the place of the failure as its one-line report. The system
// error goes with the ServiceError (see there).
[[noreturn]] void failService(int number, std::string_view where, int systemError = 0);
