// A write that never lets SIGPIPE end the editor.
#include "console/pipe_write.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

#include "console/write_all.h"

int writeAllHoldingPipeSignal(int fd, std::string_view& bytes) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const int error = writeAll(fd, bytes);
    // A SIGPIPE still pending here would be delivered once the mask is restored; the zero timeout
    // keeps the wait from hanging when none is pending.
    if (error == EPIPE) {
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    // Puts back the caller's mask rather than unblocking, so a SIGPIPE blocked beforehand stays
    // blocked.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}
