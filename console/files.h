// The file channel: one text file open at a time, for writing or for
// reading, in lines that end in CR LF. A regular file is replaced only once
// its new content is wholly on the disk; nothing is written into or read
// from a pipe or a device, so no open blocks on one.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// Opens the named file for writing. An existing regular file keeps its old
// content until closeAllFiles has every byte of the new one on the disk.
// Refused (75): anything but a regular file (a directory, a pipe, a device),
// and a regular file the user may not write or that nobody may write.
void openForWriting(std::string_view name);

// Whether the name stands for a file of any kind: a regular file, a pipe
// or a device, but not a directory. Nothing is opened. Fails as
// openForReading does for a name that breaks the rules.
bool fileExists(std::string_view name);

// Creates a new regular file at the path (a name on the disk, not a typed
// one), with mode 0600 whatever the umask, for writeLine and closeAllFiles.
// Never opens an existing name, a symbolic link included: false then, with
// nothing open. Other failures fail as openForWriting's do. closeAllFiles
// syncs the file to the disk; a failure before then removes it.
bool createForWriting(const std::string& path);

// Opens an existing regular file from its start; anything else gives 75.
void openForReading(std::string_view name);
// Opens standard input for readLine, whatever it is: a pipe, a terminal or
// a file. closeAllFiles leaves standard input itself open.
void openStandardInputForReading();

// The text's bytes, then CR LF.
void writeLine(std::string_view text);
// The text's bytes as they are, with no line end after them.
void writeText(std::string_view text);

// The next line by the reading rules: a CR ends it and one LF after it is
// skipped; a lone LF, and a CR right after it, stay in the line; NUL bytes
// are dropped; byte 26 ends the data. Fails with 62 when no data is left.
// Only the first limit characters are kept, but the whole line is read. An
// ending signal ends the reading and the program (ProgramExit).
std::string readLine(std::size_t limit = std::numeric_limits<std::size_t>::max());

// The bytes of the file at the path (a name as the command line gives it,
// not a typed one), or of standard input for "-", which stays open: all of
// them as they stand, without the reading rules, at most `limit`. Any kind
// of file is read, a pipe too, as the user named it; the file is closed
// again on every way out. An ending signal ends the reading and the program
// (ProgramExit).
std::string readWholeFile(const std::string& path, std::size_t limit);

// Writes out and closes the open file: a replaced file takes the place of
// the old one here.
void closeAllFiles();

// Closes every file as closeAllFiles does, then ends the program with exit
// status 0 (a ProgramExit that unwinds to the entry point).
[[noreturn]] void exitProgram();
