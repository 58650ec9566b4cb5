// The disk error handler of the DISK dialogues: the message of every error
// number, and the report with two beeps that waits for a key before the
// dialogue goes on.
#pragma once

#include <string>
#include <string_view>

#include "console/service_error.h"

// What the dialogues do with a failure of their file work, once its handler
// scope has ended: shows the message of the error number with
// reportDiskError; the end of the data is handed back to the load without a
// message. The subject of the message is the text last typed at a file name
// prompt while a listing runs (the mask when none was typed yet), otherwise
// formFileName.
void handleDiskError(int number);

// The message of an error number as the dialogues show it, naming the
// subject of the failed operation where the message has one.
std::string diskErrorMessage(int number);

// Closes the files, beeps twice, shows the message and "Press any key to
// continue." on the message row and waits for a key. The dialogue then goes
// on where a failure leads it.
void reportDiskError(std::string_view message);

// Before, the subject and after, with the subject shortened from the left
// (behind "...") so that the whole text takes at most width columns.
std::string withSubject(std::string_view before, std::string_view subject, std::string_view after, int width);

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
