// The rescue file: where it goes, its exclusive creation through the file
// channel, and the line that tells the user where the form is; and the same
// rescue after a crash, from places worked out beforehand, with only the
// calls a signal handler may make.
#include "app/rescue.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/file_names.h"
#include "console/files.h"
#include "console/service_error.h"
#include "console/write_all.h"
#include "disk/form_files.h"
#include "editor/form_model.h"

namespace {

constexpr std::string_view RESCUE_SUFFIX = ".save";
constexpr std::string_view NAMELESS_RESCUE = "formedit.save";
// How many names one place offers: the name itself, then .1 to .99.
constexpr int NAMES_PER_PLACE = 100;

// The rescue file beside the form's own file, or in the current directory
// when the form has no name the file services would take.
std::string besideTheForm() {
    const std::string& name = EditorState.formFileName;
    if (name.empty()) return std::string(NAMELESS_RESCUE);
    try {
        checkFileName(name, NameUse::OpenFile, "naming the rescue file");
    } catch (const ServiceError&) {
        return std::string(NAMELESS_RESCUE);
    }
    return diskName(name) + std::string(RESCUE_SUFFIX);
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Writes the content to the first free name of the place; the name
// written, or empty with the failure's number when the place takes no file.
std::string writeAt(const std::string& place, const std::function<void()>& write, int& failure) {
    for (int k = 0; k < NAMES_PER_PLACE; ++k) {
        const std::string candidate = k == 0 ? place : place + "." + std::to_string(k);
        try {
            if (!createForWriting(candidate)) continue;
            write();
            closeAllFiles();
            return candidate;
        } catch (const ServiceError& error) {
            failure = error.number;
            return {};
        }
    }
    failure = PATH_FILE_ACCESS_ERROR;
    return {};
}

// The name as the user can find it again: absolute.
std::string absolutePath(const std::string& path) {
    if (path.starts_with('/')) return path;
    std::vector<char> directory(4096);
    if (getcwd(directory.data(), directory.size()) == nullptr) return path;
    return std::string(directory.data()) + "/" + path;
}

// The line that tells where a rescue went: what was saved, then one of
// these, and the file or the reason.
constexpr std::string_view EDITED_FORM = "the edited form";
constexpr std::string_view SAVED_IN = " was saved in ";
constexpr std::string_view NOT_SAVED = " could not be saved";

// One place of a rescue after a crash: the path of its first name, and the
// path as the line shows it; both absolute.
struct CrashPlace {
    std::array<char, PATH_MAX> path{};
    std::size_t pathLength = 0;
    std::array<char, PATH_MAX> shown{};
    std::size_t shownLength = 0;
};

// The places beside the form and at home, for the name they were worked out
// for. There are two sets, so that a handler that comes while one is being
// made reads the other, whole: `crashPlacesInUse` says which, and changes
// only after the new one is written.
struct CrashPlaces {
    std::array<CrashPlace, 2> places;
    std::size_t count = 0;
};
std::array<CrashPlaces, 2> crashPlaces;
volatile sig_atomic_t crashPlacesInUse = 0;

// Keeps the path and its shown form in the place; false when it is too long.
bool keepPlace(CrashPlace& place, const std::string& path) {
    const std::string shown = shownPath(path);
    // Room for a suffix of ".99" and the terminating NUL.
    if (path.size() + 4 > place.path.size() || shown.size() + 4 > place.shown.size()) return false;
    std::memcpy(place.path.data(), path.data(), path.size());
    place.path[path.size()] = '\0';
    place.pathLength = path.size();
    std::memcpy(place.shown.data(), shown.data(), shown.size());
    place.shownLength = shown.size();
    return true;
}

// Appends the bytes to the buffer, as far as they fit; the new length.
std::size_t append(char* buffer, std::size_t length, std::size_t room, const char* bytes, std::size_t count) {
    const std::size_t taken = count < room - length ? count : room - length;
    std::memcpy(buffer + length, bytes, taken);
    return length + taken;
}

// ".k" for a k from 1 to 99 (nothing for 0), and its length.
std::size_t suffixOf(int k, char (&suffix)[4]) {
    if (k == 0) return 0;
    std::size_t length = 0;
    suffix[length++] = '.';
    if (k >= 10) suffix[length++] = static_cast<char>('0' + k / 10);
    suffix[length++] = static_cast<char>('0' + k % 10);
    return length;
}

// The form in the form file format, each line written whole even where it is
// not 80 characters long (a crash may have come in the middle of a change):
// cut, or filled with blanks.
std::size_t crashFormBytes(char* bytes) {
    std::size_t length = 0;
    for (const std::string& line : FormBuffer.lines) {
        const std::size_t kept = line.size() < FORM_COLUMNS ? line.size() : FORM_COLUMNS;
        std::memcpy(bytes + length, line.data(), kept);
        std::memset(bytes + length + kept, ' ', FORM_COLUMNS - kept);
        length += FORM_COLUMNS;
        bytes[length++] = '\r';
        bytes[length++] = '\n';
    }
    return length;
}

// The failure's number for the line, as the file services would give it
// for a new file: the entry missing is the directory it goes into.
int crashFailureNumber(int error) {
    return error == ENOENT ? PATH_NOT_FOUND : errnoNumber(error, FileOperation::Writing);
}

// Writes the form to the first free name of the place, as the file
// channel's exclusive creation does: mode 0600, never an existing name or
// a link, synced, and removed when it cannot be written whole. The suffix
// of the name written, or -1 with the failure's errno.
int writeAtCrashPlace(const CrashPlace& place, const char* bytes, std::size_t length, int& failure) {
    char path[PATH_MAX];
    std::memcpy(path, place.path.data(), place.pathLength);
    for (int k = 0; k < NAMES_PER_PLACE; ++k) {
        char suffix[4];
        const std::size_t suffixLength = suffixOf(k, suffix);
        std::memcpy(path + place.pathLength, suffix, suffixLength);
        path[place.pathLength + suffixLength] = '\0';
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            failure = errno;
            return -1;
        }
        std::string_view unwritten(bytes, length);
        int error = fchmod(fd, 0600) == 0 ? writeAll(fd, unwritten) : errno;
        if (error == 0 && fsync(fd) != 0) error = errno;
        if (close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            failure = error;
            unlink(path);
            return -1;
        }
        return k;
    }
    failure = EEXIST;
    return -1;
}

}  // namespace

void prepareCrashRescue() {
    CrashPlaces& next = crashPlaces[1 - crashPlacesInUse];
    next.count = 0;
    try {
        // A name the file services refuse comes back as a ServiceError,
        // never as the end of the program.
        const ErrorHandlerScope handler;
        const std::string beside = absolutePath(besideTheForm());
        if (keepPlace(next.places[next.count], beside)) ++next.count;
        const std::string home = homeDirectory();
        if (!home.empty() && keepPlace(next.places[next.count], absolutePath(home + "/" + lastNameOf(beside)))) {
            ++next.count;
        }
    } catch (const std::exception&) {
        // Whatever place could be worked out stays.
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    crashPlacesInUse = 1 - crashPlacesInUse;
}

std::size_t rescueAfterCrash(char* line, std::size_t room) {
    if (!EditorState.formEdited || room == 0) return 0;
    const CrashPlaces& ready = crashPlaces[crashPlacesInUse];
    std::atomic_signal_fence(std::memory_order_seq_cst);
    char bytes[FORM_LINES * (FORM_COLUMNS + 2)];
    const std::size_t length = crashFormBytes(bytes);
    constexpr std::string_view PROGRAM = "formedit: ";
    std::size_t said = append(line, 0, room, PROGRAM.data(), PROGRAM.size());
    int failure = EEXIST;
    for (std::size_t p = 0; p < ready.count; ++p) {
        const CrashPlace& place = ready.places[p];
        const int k = writeAtCrashPlace(place, bytes, length, failure);
        if (k < 0) continue;
        char suffix[4];
        const std::size_t suffixLength = suffixOf(k, suffix);
        said = append(line, said, room, EDITED_FORM.data(), EDITED_FORM.size());
        said = append(line, said, room, SAVED_IN.data(), SAVED_IN.size());
        said = append(line, said, room, place.shown.data(), place.shownLength);
        said = append(line, said, room, suffix, suffixLength);
        return append(line, said, room, "\n", 1);
    }
    said = append(line, said, room, EDITED_FORM.data(), EDITED_FORM.size());
    said = append(line, said, room, NOT_SAVED.data(), NOT_SAVED.size());
    const std::string_view reason = serviceErrorMessage(crashFailureNumber(failure));
    said = append(line, said, room, ": ", 2);
    said = append(line, said, room, reason.data(), reason.size());
    return append(line, said, room, "\n", 1);
}

std::string rescueForm() {
    if (!EditorState.formEdited) return {};
    std::string beside;
    try {
        const ErrorHandlerScope handler;
        beside = besideTheForm();
    } catch (const std::exception&) {
        beside = std::string(NAMELESS_RESCUE);
    }
    return rescueToFile(beside, [] { writeFormLines(FormBuffer); }, EDITED_FORM);
}

std::string rescueToFile(const std::string& place, const std::function<void()>& write, std::string_view what) {
    std::string written;
    int failure = 0;
    try {
        // Failures reach the rescue as ServiceError, never as the end of
        // the program: it is already ending.
        const ErrorHandlerScope handler;
        written = writeAt(place, write, failure);
        const std::string home = homeDirectory();
        if (written.empty() && !home.empty()) written = writeAt(home + "/" + lastNameOf(place), write, failure);
    } catch (const std::exception&) {
        written.clear();
    }
    if (!written.empty()) return std::string(what) + std::string(SAVED_IN) + shownPath(absolutePath(written));
    const std::string_view reason = serviceErrorMessage(failure);
    return std::string(what) + std::string(NOT_SAVED) + (reason.empty() ? std::string() : ": " + std::string(reason));
}
