// Writing to a descriptor whose reader may go away (a pipe, a spooler's
// command): the write fails with EPIPE instead of raising a SIGPIPE that
// would end the editor.
#pragma once

#include <sys/types.h>

#include <string_view>

// One write(2) of the bytes with SIGPIPE held back; a SIGPIPE it raised is
// taken away unseen. Returns what write returned, with its errno.
ssize_t writeHoldingPipeSignal(int fd, std::string_view bytes);
