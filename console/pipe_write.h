// Writing to a descriptor whose reader may go away (a pipe, a spooler's
// command): the write fails with EPIPE instead of raising a SIGPIPE that
// would end the editor.
#pragma once

#include <string_view>

// writeAll with SIGPIPE held back meanwhile; a SIGPIPE that a write raised
// is taken away unseen. Returns what writeAll returned (EPIPE when the
// reader has gone), and bytes keeps what was not written.
int writeAllHoldingPipeSignal(int fd, std::string_view& bytes);
