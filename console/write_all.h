// Writing a whole buffer to a descriptor: the one loop that goes on after a
// short write and after a write that a signal cut short, shared by the
// terminal, the file channel and the printer stream.
#pragma once

#include <string_view>

// What writeAll does when a signal cuts a write short.
enum class OnInterrupt {
    Retry,           // writes on
    StopWhenEnding,  // gives up once an ending signal has come
};

// Writes the bytes to the descriptor until all are written or a write
// fails; bytes keeps what was not written. Returns 0 when all were written,
// else the errno of the failure: EAGAIN from a descriptor that does not
// block, which the caller waits on in its own way before it calls again,
// ENOSPC for a write that took no byte, and EINTR when it gave up for an
// ending signal.
int writeAll(int fd, std::string_view& bytes, OnInterrupt interrupt = OnInterrupt::Retry);
