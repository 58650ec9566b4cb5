// The handlers of the program's signals: the ending signals wait for one
// another, and a deadly signal is rescued once, on a stack of its own, then
// ends the process through the action that was there before.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "console/signals.h"

namespace {

// The rescue of the tests: a line, and nothing else.
std::size_t sayRescued(char* line, std::size_t room) {
    constexpr char SAID[] = "rescued after a crash\n";
    const std::size_t length = std::min(room, sizeof SAID - 1);
    std::memcpy(line, SAID, length);
    return length;
}

// A rescue that faults itself, with the signal the test names.
int secondSignal = 0;
std::size_t faultAgain(char*, std::size_t) {
    constexpr char BEGUN[] = "rescue begun\n";
    [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, BEGUN, sizeof BEGUN - 1);
    raise(secondSignal);
    constexpr char WENT_ON[] = "the rescue went on\n";
    [[maybe_unused]] const ssize_t more = write(STDERR_FILENO, WENT_ON, sizeof WENT_ON - 1);
    return 0;
}

// A handler that was there before, as a sanitizer's is.
extern "C" void handlerOfBefore(int) {
    constexpr char SAID[] = "the handler of before\n";
    [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, SAID, sizeof SAID - 1);
    _exit(42);
}

// Recurses until the stack runs out; each frame keeps a kilobyte.
volatile bool deeper = true;
int overflowTheStack(const volatile char* below) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(below[0] + 1);
    frame[sizeof frame - 1] = frame[0];
    return deeper ? overflowTheStack(frame) + frame[sizeof frame - 1] : 0;
}

// The deadly signal's own action in the process of a death test: the
// default, whatever a sanitizer put there.
void startWithDefault(int signal, CrashRescue rescue) {
    std::signal(signal, SIG_DFL);
    startSignalHandlingWithoutTerminal();
    startCrashRescue(rescue);
}

TEST(CrashRescueDeathTest, AStackOverflowIsRescuedOnTheAlternateStackAndEndsByItsSignal) {
    const volatile char bottom[1] = {0};
    EXPECT_EXIT(
        {
            startWithDefault(SIGSEGV, sayRescued);
            overflowTheStack(bottom);
        },
        ::testing::KilledBySignal(SIGSEGV), "^rescued after a crash\n$");
}

TEST(CrashRescueDeathTest, ADeadlySignalInsideTheRescueGoesStraightToTheActionOfBefore) {
    for (const int second : {SIGSEGV, SIGBUS}) {
        secondSignal = second;
        EXPECT_EXIT(
            {
                std::signal(SIGBUS, SIG_DFL);
                startWithDefault(SIGSEGV, faultAgain);
                raise(SIGSEGV);
            },
            ::testing::KilledBySignal(second), "^rescue begun\n$");
    }
}

TEST(CrashRescueDeathTest, AHandlerThatWasThereBeforeTakesTheSignalAfterTheRescue) {
    EXPECT_EXIT(
        {
            std::signal(SIGFPE, handlerOfBefore);
            startSignalHandlingWithoutTerminal();
            startCrashRescue(sayRescued);
            raise(SIGFPE);
        },
        ::testing::ExitedWithCode(42), "^rescued after a crash\nthe handler of before\n$");
}

// Once the handling has stopped, the deadly signals are the default's again.
TEST(CrashRescueDeathTest, StoppingTheHandlingPutsTheActionsBack) {
    EXPECT_EXIT(
        {
            startWithDefault(SIGABRT, sayRescued);
            stopSignalHandling();
            raise(SIGABRT);
        },
        ::testing::KilledBySignal(SIGABRT), "^$");
}

// While the handler of one ending signal runs, every other one waits until
// it has returned: a second signal never finds the first one's handler half
// way through its look at the signals that came, nor through the writing
// of the restore bytes.
TEST(SignalHandlers, EveryEndingSignalWaitsWhileTheHandlerOfAnotherRuns) {
    startSignalHandlingWithoutTerminal();
    int endingSignals = 0;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!isEndingSignal(signal)) continue;
        ++endingSignals;
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        for (int other = 1; other < NSIG; ++other) {
            if (!isEndingSignal(other)) continue;
            EXPECT_EQ(sigismember(&action.sa_mask, other), 1) << signal << " lets " << other << " in";
        }
    }
    stopSignalHandling();
    EXPECT_EQ(endingSignals, 13 + SIGRTMAX - SIGRTMIN + 1);
}

}  // namespace
