// Data read more than once on Linux: pread on a regular file, and for
// anything else a copy made as the first reading goes, in a file that has
// no name (O_TMPFILE, or mkstemp and unlink where the file system lacks it),
// so that nothing of it is left behind however the program ends.
#include "console/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "console/file_names.h"
#include "console/service_error.h"
#include "console/signals.h"

namespace {

constexpr std::string_view READING = "reading the data";
constexpr std::string_view COPYING = "copying the data to a temporary file";
// The start of the copy's name, where it needs one for a moment.
constexpr const char* COPY_NAME = "formedit-data";

// The directory of the temporary copy: TMPDIR when it is set, else /tmp.
std::string temporaryDirectory() {
    const char* named = std::getenv("TMPDIR");
    return named != nullptr && *named != '\0' ? named : "/tmp";
}

// A new file without a name in the directory, readable and writable by its
// owner only; -1 with errno set when none can be made.
int namelessFile(const std::string& directory) {
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = directory + "/" + COPY_NAME + "-XXXXXX";
    const int made = mkostemp(name.data(), O_CLOEXEC);
    if (made < 0) return -1;
    unlink(name.c_str());
    return made;
}

void closeDescriptors(DataFile& data) {
    if (data.source >= 0) close(data.source);
    if (data.copy >= 0) close(data.copy);
    data.source = -1;
    data.copy = -1;
}

// Reads at the offset, or from the stream when offset is -1, trying again
// after a signal that is not an ending signal; after an ending signal
// nothing more is read.
ssize_t readSome(int fd, char* buffer, std::size_t size, off_t offset) {
    for (;;) {
        if (endingSignal() != 0) return 0;
        const ssize_t count = offset < 0 ? read(fd, buffer, size) : pread(fd, buffer, size, offset);
        if (count >= 0 || errno != EINTR) return count;
    }
}

// Fails as the copy's file in its directory does: a missing directory is
// 76, a full disk 61.
[[noreturn]] void failCopy(DataFile& data, int error) {
    data.copyFailed = true;
    failFromErrno(error, FileOperation::Writing, data.copyDirectory + "/" + COPY_NAME, COPYING);
}

// Appends the bytes to the copy.
void appendToCopy(DataFile& data, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = pwrite(data.copy, bytes, size, data.copied);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) failCopy(data, count < 0 ? errno : ENOSPC);
        bytes += count;
        size -= static_cast<std::size_t>(count);
        data.copied += count;
    }
}

}  // namespace

DataFile::~DataFile() { closeDescriptors(*this); }

void openDataFile(DataFile& data, const std::string& path) {
    closeDescriptors(data);
    data.path = path;
    data.sourceEnded = false;
    data.copied = 0;
    data.position = 0;
    data.copyDirectory.clear();
    data.copyFailed = false;
    // A copy of standard input's descriptor, so that closing the data leaves
    // it open.
    const bool input = path == "-";
    data.source = input ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (data.source < 0) failFromErrno(errno, FileOperation::Reading, path, READING);
    struct stat status {};
    if (fstat(data.source, &status) != 0) failFromErrno(errno, FileOperation::Reading, path, READING);
    if (S_ISDIR(status.st_mode)) failFromErrno(EISDIR, FileOperation::Reading, path, READING);
    if (S_ISREG(status.st_mode)) return;
    data.copyDirectory = temporaryDirectory();
    data.copy = namelessFile(data.copyDirectory);
    if (data.copy < 0) failCopy(data, errno);
}

void rewindDataFile(DataFile& data) { data.position = 0; }

std::size_t readDataFile(DataFile& data, char* buffer, std::size_t size) {
    if (data.copy < 0) {
        const ssize_t count = readSome(data.source, buffer, size, data.position);
        if (count < 0) failFromErrno(errno, FileOperation::Reading, data.path, READING);
        data.position += count;
        return static_cast<std::size_t>(count);
    }
    // What the copy has, then what the source gives next, copied on the way.
    if (data.position < data.copied) {
        const std::size_t wanted = std::min(size, static_cast<std::size_t>(data.copied - data.position));
        const ssize_t count = readSome(data.copy, buffer, wanted, data.position);
        // Nothing read for an ending signal is the end of the reading, not
        // a copy cut short.
        if (count == 0 && endingSignal() != 0) return 0;
        if (count <= 0) {
            data.copyFailed = true;
            failFromErrno(count < 0 ? errno : EIO, FileOperation::Reading, data.copyDirectory + "/" + COPY_NAME, COPYING);
        }
        data.position += count;
        return static_cast<std::size_t>(count);
    }
    if (data.sourceEnded) return 0;
    const ssize_t count = readSome(data.source, buffer, size, -1);
    if (count < 0) failFromErrno(errno, FileOperation::Reading, data.path, READING);
    if (count == 0) {
        data.sourceEnded = true;
        return 0;
    }
    appendToCopy(data, buffer, static_cast<std::size_t>(count));
    data.position = data.copied;
    return static_cast<std::size_t>(count);
}
