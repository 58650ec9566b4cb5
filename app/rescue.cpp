// The rescue file: where it goes, its exclusive creation through the file
// channel, and the line that tells the user where the form is.
#include "app/rescue.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/file_names.h"
#include "console/files.h"
#include "console/service_error.h"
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

// Writes the form to the first free name of the place; the name written,
// or empty with the failure's number when the place takes no file.
std::string writeAt(const std::string& place, int& failure) {
    for (int k = 0; k < NAMES_PER_PLACE; ++k) {
        const std::string candidate = k == 0 ? place : place + "." + std::to_string(k);
        try {
            if (!createForWriting(candidate)) continue;
            writeFormLines(FormBuffer);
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

}  // namespace

std::string rescueForm() {
    if (!EditorState.formEdited) return {};
    std::string written;
    int failure = 0;
    try {
        // Failures reach the rescue as ServiceError, never as the end of
        // the program: it is already ending.
        const ErrorHandlerScope handler;
        const std::string beside = besideTheForm();
        written = writeAt(beside, failure);
        const std::string home = homeDirectory();
        if (written.empty() && !home.empty()) written = writeAt(home + "/" + lastNameOf(beside), failure);
    } catch (const std::exception&) {
        written.clear();
    }
    if (!written.empty()) return "the edited form was saved in " + shownPath(absolutePath(written));
    const std::string_view reason = serviceErrorMessage(failure);
    return "the edited form could not be saved" + (reason.empty() ? std::string() : ": " + std::string(reason));
}
