// Names on Linux and the error numbers of operating-system failures.
#include "console/file_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "console/cp437.h"
#include "console/service_error.h"

namespace {

// In the table and from errnoNumber: a missing entry, FILE_NOT_FOUND or
// PATH_NOT_FOUND by whether its directory exists.
constexpr int MISSING_ENTRY = 0;

struct ErrnoNumber {
    int error;
    int number;
    bool stated;  // the number's message says what the error is
};

// Every errno the file services expect, and its number. Anything else is
// DEVICE_IO_ERROR, or FILE_NOT_FOUND when a file was opened for reading.
// Where the message of the number does not state the error, the failure
// carries the errno, so that a command line can tell what it was.
constexpr std::array<ErrnoNumber, 24> ERRNO_NUMBERS = {{
    {ENOENT, MISSING_ENTRY, true},
    {ENOTDIR, PATH_NOT_FOUND, true},
    {ELOOP, PATH_NOT_FOUND, false},
    {EISDIR, PATH_FILE_ACCESS_ERROR, false},
    {EACCES, PATH_FILE_ACCESS_ERROR, false},
    {EPERM, PATH_FILE_ACCESS_ERROR, false},
    {EEXIST, PATH_FILE_ACCESS_ERROR, false},
    {EROFS, PERMISSION_DENIED, false},
    {ETXTBSY, PERMISSION_DENIED, false},
    {EBUSY, PERMISSION_DENIED, false},
    {ENOSPC, DISK_FULL, true},
    {EDQUOT, DISK_FULL, false},
    {EFBIG, DISK_FULL, false},
    {EMFILE, TOO_MANY_FILES, true},
    {ENFILE, TOO_MANY_FILES, true},
    {ENAMETOOLONG, BAD_FILE_NAME, false},
    {EINVAL, BAD_FILE_NAME, false},
    {EILSEQ, BAD_FILE_NAME, false},
    {ENXIO, DEVICE_UNAVAILABLE, true},
    {ENODEV, DEVICE_UNAVAILABLE, true},
    {EPIPE, DEVICE_UNAVAILABLE, false},
    {EIO, DEVICE_IO_ERROR, true},
    {ENOMEM, DEVICE_IO_ERROR, false},
    {ESTALE, DEVICE_IO_ERROR, false},
}};

// Whether the message of the number the errno gives says what it is.
bool statedByNumber(int error) {
    return std::any_of(ERRNO_NUMBERS.begin(), ERRNO_NUMBERS.end(),
                       [error](const ErrnoNumber& entry) { return entry.error == error && entry.stated; });
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Decodes one UTF-8 character at the index and moves past it; a byte that
// does not start a well-formed character gives U+FFFD and moves one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    char32_t c = 0;
    if (decodeUtf8(text, i, c)) return c;
    ++i;
    return U'\uFFFD';
}

constexpr char32_t NO_BREAK_SPACE = U'\u00A0';  // the glyph of code 255

// The code of a character of a name on the disk, or -1 when code page 437
// has no form for it.
int nameCode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    return c == NO_BREAK_SPACE ? 255 : cp437Code(c);
}

}  // namespace

void checkFileName(std::string_view name, NameUse use, std::string_view where) {
    if (name.empty()) failService(BAD_FILE_NAME_OR_NUMBER, where);
    for (char c : name) {
        const auto code = static_cast<std::uint8_t>(c);
        const bool control = code < 32 || code == 127;
        const bool wildcard = c == '*' || c == '?';
        if (control || (wildcard && use == NameUse::OpenFile)) failService(BAD_FILE_NAME, where);
    }
}

std::string diskName(std::string_view name) {
    std::string result;
    for (char c : name) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 128) {
            result += c;
        } else {
            result += cp437Utf8(code);
        }
    }
    return result;
}

std::string shownName(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size();) {
        const int code = nameCode(nextCodePoint(name, i));
        result += code < 0 ? '?' : static_cast<char>(code);
    }
    return result;
}

bool editorName(std::string_view name, std::string& converted) {
    std::string result;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        if (!decodeUtf8(name, i, c)) return false;
        const int code = nameCode(c);
        if (code < 0) return false;
        result += static_cast<char>(code);
    }
    converted = std::move(result);
    return true;
}

int failureNumber(int error, FileOperation operation, const std::string& path) {
    const int number = errnoNumber(error, operation);
    if (number != MISSING_ENTRY) return number;
    // A listed directory that is missing is itself the missing path.
    const bool directoryExists = operation != FileOperation::Listing && isDirectory(directoryOf(path));
    return directoryExists ? FILE_NOT_FOUND : PATH_NOT_FOUND;
}

int errnoNumber(int error, FileOperation operation) {
    int number = operation == FileOperation::Reading ? FILE_NOT_FOUND : DEVICE_IO_ERROR;
    for (const ErrnoNumber& entry : ERRNO_NUMBERS) {
        if (entry.error == error) number = entry.number;
    }
    if (number == TOO_MANY_FILES && operation != FileOperation::Writing) number = FILE_NOT_FOUND;
    return number;
}

void failFromErrno(int error, FileOperation operation, const std::string& path, std::string_view where) {
    failService(failureNumber(error, operation, path), where, statedByNumber(error) ? 0 : error);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
