// A service failure: thrown to the dialogue whose handler scope is alive, or
// ending the program with its message when none is; the scope's end puts
// back what was there.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/program_exit.h"
#include "console/service_error.h"

namespace {

// Fails an operation: true when the failure came as a ServiceError for a
// dialogue, false when it ended the program.
bool failureReachesADialogue() {
    try {
        failService(57, "a test");
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.number, 57);
        return true;
    } catch (const ProgramExit& end) {
        EXPECT_EQ(end.status, 1);
        return false;
    }
    ADD_FAILURE() << "failService returned";
    return false;
}

TEST(ServiceErrorTest, InAHandlerScopeTheFailureReachesTheDialogueByItsNumber) {
    const ErrorHandlerScope handler;
    EXPECT_TRUE(errorHandlerInstalled());
    try {
        failService(61, "writing a line");
        FAIL() << "failService returned";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.number, 61);
    }
}

TEST(ServiceErrorTest, WithoutAHandlerTheProgramEndsWithTheMessageAndThePlace) {
    EXPECT_FALSE(errorHandlerInstalled());
    try {
        failService(53, "opening a file for reading");
        FAIL() << "failService returned";
    } catch (const ProgramExit& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.message, "File not found in opening a file for reading");
    }
}

struct ScopeEnd {
    const char* story;
    void (*leave)();
};

TEST(ServiceErrorTest, TheEndOfAScopePutsBackWhatWasThereHoweverItEnds) {
    const std::vector<ScopeEnd> ends = {
        {"a normal end", [] {}},
        {"a ServiceError leaving it", [] { failService(64, "a test"); }},
        {"another exception leaving it", [] { throw std::runtime_error("not a service"); }},
        {"the end of the program leaving it", [] { throw ProgramExit{0, 0, {}}; }},
    };
    for (const ScopeEnd& end : ends) {
        // Outside every scope, and inside an outer one.
        for (const bool nested : {false, true}) {
            std::optional<ErrorHandlerScope> outer;
            if (nested) outer.emplace();
            try {
                const ErrorHandlerScope handler;
                ASSERT_TRUE(failureReachesADialogue()) << end.story;
                end.leave();
            } catch (...) {
            }
            EXPECT_EQ(errorHandlerInstalled(), nested) << end.story << (nested ? ", nested" : "");
            EXPECT_EQ(failureReachesADialogue(), nested) << end.story << (nested ? ", nested" : "");
        }
        EXPECT_FALSE(failureReachesADialogue()) << end.story << ": the outer scope has ended too";
    }
}

TEST(ServiceErrorTest, EveryNumberOfTheTableHasItsMessage) {
    const std::vector<std::pair<int, std::string>> table = {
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
    };
    for (const auto& [number, message] : table) EXPECT_EQ(serviceErrorMessage(number), message) << number;
    // Numbers beside and between those of the table have none, and a
    // failure by such a number still says which it was.
    for (const int number : {0, 1, 7, 26, 54, 63, 77, 99}) EXPECT_EQ(serviceErrorMessage(number), "") << number;
    EXPECT_STREQ(ServiceError(99).what(), "Error 99");
    EXPECT_STREQ(ServiceError(71).what(), "Disk not ready");
}

}  // namespace
