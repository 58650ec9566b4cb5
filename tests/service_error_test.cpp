// A service failure: thrown to the dialogue that installed a handler, or
// ending the program with its message when none is installed.
#include <gtest/gtest.h>

#include "console/program_exit.h"
#include "console/service_error.h"

namespace {

void ignoreError(int) {}

class ServiceErrorTest : public ::testing::Test {
protected:
    void TearDown() override { clearErrorHandler(); }
};

TEST_F(ServiceErrorTest, WithAHandlerTheFailureReachesTheDialogueByItsNumber) {
    setErrorHandler(ignoreError);
    try {
        failService(61, "writing a line");
        FAIL() << "failService returned";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.number, 61);
    }
}

TEST_F(ServiceErrorTest, WithoutAHandlerTheProgramEndsWithTheMessageAndThePlace) {
    setErrorHandler(ignoreError);
    clearErrorHandler();
    EXPECT_EQ(installedErrorHandler(), nullptr);
    try {
        failService(53, "opening a file for reading");
        FAIL() << "failService returned";
    } catch (const ProgramExit& end) {
        EXPECT_NE(end.status, 0);
        EXPECT_EQ(end.message, "File not found in opening a file for reading");
    }
}

TEST_F(ServiceErrorTest, EveryNumberOfTheTableHasItsMessage) {
    EXPECT_EQ(serviceErrorMessage(24), "Device timeout");
    EXPECT_EQ(serviceErrorMessage(75), "Path/File access error");
    EXPECT_EQ(serviceErrorMessage(76), "Path not found");
    EXPECT_EQ(serviceErrorMessage(99), "");
}

}  // namespace
