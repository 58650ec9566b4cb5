// The handlers of the program's signals.
#include <gtest/gtest.h>

#include <signal.h>

#include "console/signals.h"

namespace {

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
    EXPECT_EQ(endingSignals, 12 + SIGRTMAX - SIGRTMIN + 1);
}

}  // namespace
