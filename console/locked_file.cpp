// The locked file on Linux: flock on the descriptor, the identity of the
// file checked by device and inode, and writes that are whole or nothing.
#include "console/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/file_names.h"
#include "console/service_error.h"
#include "console/signals.h"

namespace {

// How many times the path may be found replaced in a row before the
// opening gives up: each time another program has just replaced it.
constexpr int MOST_REPLACEMENTS = 100;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Waits for the lock; an ending signal ends the wait, which comes without
// restarting.
void waitForLock(LockedFile& file, LockKind kind) {
    const int operation = kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH;
    for (;;) {
        if (endingSignal() != 0) {
            closeLocked(file);
            endForSignal();
        }
        if (flock(file.fd, operation) == 0) return;
        if (errno == EINTR) continue;
        const int error = errno;
        const std::string path = file.path;
        closeLocked(file);
        failFromErrno(error, FileOperation::Reading, path, "locking a file");
    }
}

// Opens the file without waiting on a pipe or a device put in its place;
// -1 with errno set when it cannot be opened.
int openFile(const std::string& path, LockKind kind, bool create) {
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    flags |= kind == LockKind::Exclusive ? O_RDWR | O_APPEND : O_RDONLY;
    if (create) flags |= O_CREAT;
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = 0;
        return -1;
    }
    // Reads and writes of a regular file never wait on O_NONBLOCK anyway;
    // it is taken off so that nothing depends on it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

LockedFile::~LockedFile() { closeLocked(*this); }

bool openLocked(LockedFile& file, const std::string& path, LockKind kind, bool create) {
    closeLocked(file);
    const FileOperation operation = kind == LockKind::Exclusive ? FileOperation::Writing : FileOperation::Reading;
    for (int attempt = 0; attempt < MOST_REPLACEMENTS; ++attempt) {
        struct stat named {};
        if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            failService(PATH_FILE_ACCESS_ERROR, "opening a file", S_ISDIR(named.st_mode) ? EISDIR : 0);
        }
        const int fd = openFile(path, kind, create);
        if (fd < 0) {
            if (errno == 0) failService(PATH_FILE_ACCESS_ERROR, "opening a file");
            if (errno == ENOENT && !create) return false;
            failFromErrno(errno, operation, path, "opening a file");
        }
        file.path = path;
        file.fd = fd;
        waitForLock(file, kind);
        struct stat opened {};
        struct stat now {};
        if (fstat(file.fd, &opened) != 0) {
            const int error = errno;
            closeLocked(file);
            failFromErrno(error, operation, path, "opening a file");
        }
        if (stat(path.c_str(), &now) == 0 && sameFile(opened, now)) return true;
        // Another program replaced the file (or took it away) before the
        // lock was ours: what it left at the path is the file to use.
        closeLocked(file);
    }
    failService(PATH_FILE_ACCESS_ERROR, "opening a file");
}

off_t lockedSize(const LockedFile& file) {
    struct stat status {};
    if (fstat(file.fd, &status) != 0) failFromErrno(errno, FileOperation::Reading, file.path, "reading a file");
    return status.st_size;
}

std::size_t readLocked(const LockedFile& file, off_t offset, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = pread(file.fd, buffer, size, offset);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) failFromErrno(errno, FileOperation::Reading, file.path, "reading a file");
    }
}

void appendLocked(const LockedFile& file, std::string_view bytes) {
    constexpr std::string_view where = "writing a file";
    const off_t before = lockedSize(file);
    ssize_t written = -1;
    do {
        written = write(file.fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    int error = 0;
    if (written < 0) {
        error = errno;
    } else if (static_cast<std::size_t>(written) < bytes.size()) {
        error = ENOSPC;
    } else if (fsync(file.fd) != 0) {
        error = errno;
    }
    if (error == 0) return;
    // Nothing of the bytes may stay: a reader would take a part for a row.
    if (ftruncate(file.fd, before) == 0) fsync(file.fd);
    failFromErrno(error, FileOperation::Writing, file.path, where);
}

void closeLocked(LockedFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
}
