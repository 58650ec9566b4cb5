// File names on Linux: the checks a typed name must pass, the way between
// the editor's code page 437 names and the UTF-8 names of the file system,
// and the error number of every operating-system failure.
#pragma once

#include <string>
#include <string_view>

// What a name is used for: a file to open (no wildcards) or a listing mask.
enum class NameUse { OpenFile, Mask };

// Fails with 52 for an empty name, with 64 for a control character (below 32,
// or 127), and with 64 for "*" or "?" in a name to open.
void checkFileName(std::string_view name, NameUse use, std::string_view where);

// The name as the file system knows it: codes 128-255 become their UTF-8
// forms, the rest is kept byte for byte.
std::string diskName(std::string_view name);

// A name read from the file system in code page 437: every character that
// has no code page 437 form, and every byte that is not UTF-8, shows as "?".
std::string shownName(std::string_view name);

// The way back from diskName, for a name given in UTF-8 (on the command
// line): false, with converted unchanged, when the name is not UTF-8 or
// holds a character that code page 437 has no form for.
bool editorName(std::string_view name, std::string& converted);

// The operation that failed, for the numbers that depend on it.
enum class FileOperation { Reading, Writing, Listing };

// The error number of an operating-system failure (errno) of the operation
// on the path. A missing entry is 53 when its directory exists, else 76.
int failureNumber(int error, FileOperation operation, const std::string& path);
// The same as far as it does not depend on the path: 0 for a missing entry
// (ENOENT). It allocates nothing and makes no call, so that a signal
// handler may use it.
int errnoNumber(int error, FileOperation operation);

// Fails the operation on the path with the number of the errno.
[[noreturn]] void failFromErrno(int error, FileOperation operation, const std::string& path, std::string_view where);

// The directory part of a path ("." when it names none) and the last name.
std::string directoryOf(const std::string& path);
std::string lastNameOf(const std::string& path);
