// A file that several programs keep records in at once: opened under an
// advisory lock (flock), checked to be still the file its path names once
// the lock is held, read where it lies, and appended to with one write and
// an fsync that a failure takes back whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Shared for reading; exclusive for writing, which no other lock holder
// sees half done.
enum class LockKind { Shared, Exclusive };

// The file at a path, open and locked while the record lives: the lock
// goes with the descriptor.
struct LockedFile {
    std::string path;  // as named, a name as the command line gives it
    int fd = -1;

    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
};

// Opens the file at the path (for reading and writing with an exclusive
// lock, for reading with a shared one) and waits for the lock. Once it
// holds it, it checks that the path still names the file it opened
// (fstat against stat) and, when another program has put a new file there
// meanwhile, opens and locks that one instead. With create a missing file
// is made, empty (mode 0666 less the umask); without it there is nothing
// to open, and false comes back with nothing open. Anything but a regular
// file is refused (75). An ending signal ends the wait and the program
// (ProgramExit). Other failures are the file channel's.
bool openLocked(LockedFile& file, const std::string& path, LockKind kind, bool create);

// The size of the open file now.
off_t lockedSize(const LockedFile& file);

// Reads at most `size` bytes from the offset into the buffer: how many, 0
// at the end of the file.
std::size_t readLocked(const LockedFile& file, off_t offset, char* buffer, std::size_t size);

// Appends the bytes at the end of the file with one write and syncs them to
// the disk. A write that fails or is short (a full disk), and a sync that
// fails, cut the file back to its old length (ftruncate), so that no part
// of the bytes stays, and fail: a short write as a full disk (61).
void appendLocked(const LockedFile& file, std::string_view bytes);

// Closes the file, which lets go of the lock; safe when nothing is open.
void closeLocked(LockedFile& file);
