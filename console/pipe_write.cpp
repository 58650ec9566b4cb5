// A write that never lets SIGPIPE end the editor.
#include "console/pipe_write.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

ssize_t writeHoldingPipeSignal(int fd, std::string_view bytes) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t sent = write(fd, bytes.data(), bytes.size());
    const int error = errno;
    // The blocked SIGPIPE is still pending on this thread, so it is consumed before the old mask
    // returns and would deliver it.
    if (sent < 0 && error == EPIPE) {
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The signal calls above can overwrite errno, by which sendBytes chooses between retrying,
    // waiting and failing.
    errno = error;
    return sent;
}
