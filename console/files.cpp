// The file channel on Linux: the safe replacement of a saved file, and
// reading by the text-file rules in bounded memory.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/file_names.h"
#include "console/link_target.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "console/write_all.h"

namespace {

constexpr std::size_t BUFFER_SIZE = 512;

enum class ChannelMode { Closed, Writing, Reading };

struct FileChannel {
    ChannelMode mode = ChannelMode::Closed;
    int fd = -1;
    // The file the user named, with its links followed.
    std::string path;
    // The new file that replaces path at the close; empty for a file of
    // createForWriting's, which is written where it is.
    std::string temporary;
    // path is a file of createForWriting's: removed when the writing fails.
    bool created = false;
    std::array<char, BUFFER_SIZE> buffer{};
    // Writing: bytes waiting in the buffer. Reading: the unread bytes are
    // buffer[next] to buffer[filled - 1].
    std::size_t filled = 0;
    std::size_t next = 0;
    bool dataEnded = false;
};

FileChannel Channel;

// Closes the descriptor and drops a new file that will not replace the old
// one, so that a failure leaves the disk as it was.
void discardChannel() {
    if (Channel.fd >= 0) close(Channel.fd);
    if (!Channel.temporary.empty()) unlink(Channel.temporary.c_str());
    if (Channel.created) unlink(Channel.path.c_str());
    Channel = FileChannel{};
}

[[noreturn]] void failWriting(int error, std::string_view where) {
    const std::string path = Channel.path;
    discardChannel();
    failFromErrno(error, FileOperation::Writing, path, where);
}

void flushBuffer() {
    std::string_view bytes(Channel.buffer.data(), Channel.filled);
    const int error = writeAll(Channel.fd, bytes);
    Channel.filled = 0;
    if (error != 0) failWriting(error, "writing a file");
}

void putBytes(std::string_view bytes) {
    for (char c : bytes) {
        if (Channel.filled == BUFFER_SIZE) flushBuffer();
        Channel.buffer[Channel.filled++] = c;
    }
}

// The file a name stands for once its symbolic links are followed: saving
// replaces that file and leaves the links as they are.
std::string linkTarget(std::string path) {
    if (followLinks(path) != 0) failFromErrno(ELOOP, FileOperation::Writing, path, "opening a file for writing");
    return path;
}

// The permission bits a new file gets from the process's umask.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Refuses a file the user may not write, and one whose bits give nobody
// write access (root included): the rename would replace it regardless.
void checkWritable(const std::string& path, const struct stat& status) {
    constexpr std::string_view where = "opening a file for writing";
    if ((status.st_mode & 0222) == 0) failService(PATH_FILE_ACCESS_ERROR, where, EACCES);
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        failFromErrno(errno, FileOperation::Writing, path, where);
    }
}

// Starts the new file beside the target, in its directory so that the
// rename stays on one file system. It takes the old file's permission bits
// and, where the process may keep them, its owner and group.
void startReplacing(const std::string& path, const struct stat* old) {
    std::string temporary = directoryOf(path) + "/.formedit-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) failFromErrno(errno, FileOperation::Writing, path, "creating a file");
    Channel.fd = fd;
    Channel.temporary = temporary;
    Channel.path = path;
    Channel.mode = ChannelMode::Writing;
    mode_t mode = newFileMode();
    if (old != nullptr) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        }
        mode = old->st_mode & 07777;
    }
    if (fchmod(fd, mode) != 0) failWriting(errno, "creating a file");
}

// Makes the rename itself lasting.
int syncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

// Writes out the buffer and puts the new file in the old one's place; on
// any failure the old file stays as it was and the new one is removed.
void finishWriting() {
    constexpr std::string_view where = "closing a file";
    flushBuffer();
    const bool replacing = !Channel.temporary.empty();
    if (fsync(Channel.fd) != 0) failWriting(errno, where);
    const int fd = Channel.fd;
    Channel.fd = -1;
    if (close(fd) != 0 && errno != EINTR) failWriting(errno, where);
    if (replacing && rename(Channel.temporary.c_str(), Channel.path.c_str()) != 0) failWriting(errno, where);
    const std::string path = Channel.path;
    Channel = FileChannel{};
    const int error = syncDirectory(directoryOf(path));
    if (error != 0) failFromErrno(error, FileOperation::Writing, path, where);
}

// Fills the buffer from the file; false at its physical end. A long read
// (a huge file of NUL bytes, say) gives way to an ending signal: the file
// is closed and the program ends, rescuing the form as it was.
bool refillBuffer() {
    if (endingSignal() != 0) {
        discardChannel();
        endForSignal();
    }
    for (;;) {
        const ssize_t count = read(Channel.fd, Channel.buffer.data(), BUFFER_SIZE);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            const std::string path = Channel.path;
            discardChannel();
            failFromErrno(error, FileOperation::Reading, path, "reading a file");
        }
        Channel.next = 0;
        Channel.filled = static_cast<std::size_t>(count);
        return count > 0;
    }
}

// The next byte of the data without taking it, NUL bytes dropped; -1 once
// the data has ended (at the end of the file or at a byte 26).
int peekByte() {
    for (;;) {
        if (Channel.dataEnded) return -1;
        if (Channel.next == Channel.filled && !refillBuffer()) {
            Channel.dataEnded = true;
            return -1;
        }
        const auto byte = static_cast<unsigned char>(Channel.buffer[Channel.next]);
        if (byte == 0) {
            ++Channel.next;
        } else if (byte == 26) {
            Channel.dataEnded = true;
        } else {
            return byte;
        }
    }
}

}  // namespace

void openForWriting(std::string_view name) {
    closeAllFiles();
    constexpr std::string_view where = "opening a file for writing";
    checkFileName(name, NameUse::OpenFile, where);
    const std::string path = linkTarget(diskName(name));
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) failFromErrno(errno, FileOperation::Writing, path, where);
        startReplacing(path, nullptr);
    } else if (S_ISDIR(status.st_mode)) {
        failService(PATH_FILE_ACCESS_ERROR, where, EISDIR);
    } else if (S_ISREG(status.st_mode)) {
        checkWritable(path, status);
        startReplacing(path, &status);
    } else {
        // A pipe or a device: a form goes only into a file, and opening a
        // pipe or a device could block or act on it.
        failService(PATH_FILE_ACCESS_ERROR, where);
    }
}

bool fileExists(std::string_view name) {
    checkFileName(name, NameUse::OpenFile, "looking for a file");
    struct stat status {};
    return stat(diskName(name).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool createForWriting(const std::string& path) {
    closeAllFiles();
    constexpr std::string_view where = "creating a file";
    // With O_EXCL a symbolic link counts as an existing name, wherever it
    // points; O_NOFOLLOW says so once more.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        failFromErrno(errno, FileOperation::Writing, path, where);
    }
    Channel.fd = fd;
    Channel.path = path;
    Channel.mode = ChannelMode::Writing;
    Channel.created = true;
    // The umask may have taken bits away; the mode is exactly 0600.
    if (fchmod(fd, 0600) != 0) failWriting(errno, where);
    return true;
}

void openForReading(std::string_view name) {
    closeAllFiles();
    constexpr std::string_view where = "opening a file for reading";
    checkFileName(name, NameUse::OpenFile, where);
    const std::string path = diskName(name);
    // The name is looked at before it is opened: opening a pipe or a
    // device could block, or act on the device.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) failFromErrno(errno, FileOperation::Reading, path, where);
    if (!S_ISREG(status.st_mode)) failService(PATH_FILE_ACCESS_ERROR, where, S_ISDIR(status.st_mode) ? EISDIR : 0);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) failFromErrno(errno, FileOperation::Reading, path, where);
    // The name may have been replaced between the look and the open.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        failService(PATH_FILE_ACCESS_ERROR, where);
    }
    Channel.mode = ChannelMode::Reading;
    Channel.fd = fd;
    Channel.path = path;
}

void openStandardInputForReading() {
    closeAllFiles();
    // A copy of the descriptor, so that closing the channel leaves standard
    // input open.
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) failFromErrno(errno, FileOperation::Reading, "-", "opening standard input");
    Channel.mode = ChannelMode::Reading;
    Channel.fd = fd;
    Channel.path.assign(1, '-');  // the name of standard input in messages
}

void writeLine(std::string_view text) {
    if (Channel.mode != ChannelMode::Writing) failService(BAD_FILE_NAME_OR_NUMBER, "writing a line");
    putBytes(text);
    putBytes("\r\n");
}

void writeText(std::string_view text) {
    if (Channel.mode != ChannelMode::Writing) failService(BAD_FILE_NAME_OR_NUMBER, "writing a file");
    putBytes(text);
}

std::string readLine(std::size_t limit) {
    if (Channel.mode != ChannelMode::Reading) failService(BAD_FILE_NAME_OR_NUMBER, "reading a line");
    if (peekByte() < 0) failService(INPUT_PAST_END, "reading a line");
    std::string line;
    bool afterLineFeed = false;
    for (int byte = peekByte(); byte >= 0; byte = peekByte()) {
        ++Channel.next;
        if (byte == '\r' && !afterLineFeed) {
            if (peekByte() == '\n') ++Channel.next;
            break;
        }
        afterLineFeed = byte == '\n';
        if (line.size() < limit) line += static_cast<char>(byte);
    }
    return line;
}

std::string readWholeFile(const std::string& path, std::size_t limit) {
    closeAllFiles();
    constexpr std::string_view where = "reading a file";
    // A copy of standard input's descriptor, so that closing the channel
    // leaves it open.
    const bool input = path == "-";
    const int fd =
        input ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) failFromErrno(errno, FileOperation::Reading, path, where);
    Channel.mode = ChannelMode::Reading;
    Channel.fd = fd;
    Channel.path = path;
    constexpr std::size_t CHUNK = 65536;
    std::string text;
    while (text.size() < limit) {
        if (endingSignal() != 0) {
            discardChannel();
            endForSignal();
        }
        const std::size_t had = text.size();
        text.resize(had + std::min(CHUNK, limit - had));
        const ssize_t count = read(fd, text.data() + had, text.size() - had);
        const int error = count < 0 ? errno : 0;
        text.resize(had + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (error == EINTR) continue;
        if (error != 0) {
            discardChannel();
            failFromErrno(error, FileOperation::Reading, path, where);
        }
        if (count == 0) break;
    }
    discardChannel();
    return text;
}

void closeAllFiles() {
    // The printer stream is closed too, whatever becomes of the file.
    closePrinterStream();
    if (Channel.mode == ChannelMode::Writing) {
        finishWriting();
    } else {
        discardChannel();
    }
}

void exitProgram() {
    closeAllFiles();
    throw ProgramExit{0, 0, {}};
}
