// The whole-buffer write on Linux.
#include "console/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "console/signals.h"

int writeAll(int fd, std::string_view& bytes, OnInterrupt interrupt) {
    // A write cut short by a signal returns what it wrote, or fails with
    // EINTR when it wrote nothing; either way an ending signal may be why.
    const auto givingUp = [interrupt] { return interrupt == OnInterrupt::StopWhenEnding && endingSignal() != 0; };
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) return errno;
            if (givingUp()) return EINTR;
            continue;
        }
        // A write that takes nothing would take nothing again: the device
        // is full, as far as the caller can tell.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (!bytes.empty() && givingUp()) return EINTR;
    }
    return 0;
}
