/*
 * Turns a failure number into an exception or the end of the program. failService looks at one
 * flag, which the handler scopes set and put back: when set it throws ServiceError, otherwise
 * ProgramExit. Both take their words from one table through describe.
 */
#include "console/service_error.h"

#include <array>
#include <cstring>

#include "console/program_exit.h"

namespace {

struct ErrorText {
    int number;
    std::string_view message;
};

// The numbered failures of the services and their messages.
constexpr std::array<ErrorText, 18> ERROR_TEXTS = {{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

bool handlerInstalled = false;

std::string describe(int number) {
    const std::string_view message = serviceErrorMessage(number);
    // A number outside the table still gets words: 58 gives "Error 58".
    return message.empty() ? "Error " + std::to_string(number) : std::string(message);
}

}  // namespace

ServiceError::ServiceError(int errorNumber, int systemError)
    : std::runtime_error(describe(errorNumber)), number(errorNumber), systemError(systemError) {}

std::string_view serviceErrorMessage(int number) {
    for (const ErrorText& text : ERROR_TEXTS) {
        if (text.number == number) return text.message;
    }
    return {};
}

std::string failureText(const ServiceError& failure) {
    // The returned string is a copy, so later strerror calls cannot change it.
    return failure.systemError != 0 ? std::strerror(failure.systemError) : failure.what();
}

ErrorHandlerScope::ErrorHandlerScope() : previous(handlerInstalled) { handlerInstalled = true; }

// With two nested scopes the inner one saved true and leaves the flag set; the outer one saved
// false and clears it.
ErrorHandlerScope::~ErrorHandlerScope() { handlerInstalled = previous; }

bool errorHandlerInstalled() { return handlerInstalled; }

void failService(int number, std::string_view where, int systemError) {
    if (handlerInstalled) throw ServiceError(number, systemError);
    // Number 53 with where "load" reports "File not found in load".
    throw ProgramExit{1, 0, describe(number) + " in " + std::string(where)};
}
