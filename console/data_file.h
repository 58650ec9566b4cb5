// Data that is read from its start more than once, such as the table of a
// merge, a piece at a time and apart from the file channel. A regular file
// is read again where it lies; anything else (standard input, a pipe, a
// device) is copied, as it is first read, into an unlinked temporary file,
// from which every later reading comes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct DataFile {
    std::string path;  // as named; "-" for standard input
    int source = -1;
    // The copy of data that is not a regular file, in $TMPDIR (else /tmp),
    // readable by its owner only and without a name; -1 for a regular file.
    int copy = -1;
    bool sourceEnded = false;  // every byte of the source is in the copy
    off_t copied = 0;
    off_t position = 0;  // of the reading under way
    // The directory of the copy, and whether it was the copy that failed
    // rather than the data.
    std::string copyDirectory;
    bool copyFailed = false;

    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
};

// Opens the file at the path (a name as the command line gives it), or
// standard input for "-", which stays open when the data is closed. Fails
// as a file that cannot be read does; a directory is refused (75).
void openDataFile(DataFile& data, const std::string& path);

// Starts the next reading at the first byte.
void rewindDataFile(DataFile& data);

// Puts the next bytes of the reading into the buffer: how many, 0 at the
// end. A failure to read the data or to copy it fails as a file does (a
// full disk for the copy is 61). From an ending signal on, a wait for a
// pipe included, the reading ends as at the end of the data, and the caller,
// which asks endingSignal, tells how far it got.
std::size_t readDataFile(DataFile& data, char* buffer, std::size_t size);
