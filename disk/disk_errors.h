// The disk error handler of the DISK dialogues: the message of every error
// number, and the report with two beeps that waits for a key before the
// dialogue goes on.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/service_error.h"

// What follows every message of reportDiskError, and the columns the
// message may take before it, so that the two stay inside the row together.
constexpr std::string_view DISK_PRESS_ANY_KEY = "Press any key to continue.";
constexpr int DISK_MESSAGE_WIDTH = SCREEN_COLUMNS - static_cast<int>(DISK_PRESS_ANY_KEY.size());

// What the dialogues do with a failure of their file work, once its handler
// scope has ended: shows the message of the error number with
// reportDiskError; the end of the data is handed back to the load without a
// message. The subject of the message is the text last typed at a file name
// prompt while a listing runs (empty when none was typed yet), otherwise
// formFileName.
void handleDiskError(int number);

// The message of an error number as the dialogues show it, naming the
// subject of the failed operation where the message has one.
std::string diskErrorMessage(int number);

// Closes the files, beeps twice, shows the message and "Press any key to
// continue." on the message row and waits for a key. The dialogue then goes
// on where a failure leads it.
void reportDiskError(std::string_view message);

// Runs a dialogue's file work in a handler scope: a failure stops the work
// where it is and, the scope ended, goes to handleDiskError. Gives 0 when
// the work was done, else the number of the failure, which has been dealt
// with; the caller goes on where that failure leads.
template <class Work>
int underDiskHandler(Work work) {
    try {
        const ErrorHandlerScope handler;
        work();
    } catch (const ServiceError& failure) {
        handleDiskError(failure.number);
        return failure.number;
    }
    return 0;
}
