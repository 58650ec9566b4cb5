// The command line's runs: the form files through the loader and the saver
// of SAVE and LOAD, the print jobs through the stream that PRINT sends.
#include "editor/command_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/file_names.h"
#include "console/files.h"
#include "console/printer.h"
#include "console/service_error.h"
#include "disk/disk_errors.h"
#include "disk/form_files.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/form_text.h"
#include "print/print_job.h"
#include "print/printer_codes.h"

namespace {

constexpr int FAILURE_STATUS = 1;

// The most bytes of a text that can become a form: 55 lines of 80
// characters of at most 4 bytes each, and CR LF. One byte more is read, so
// a longer text shows its problem within what was read.
constexpr std::size_t TEXT_LIMIT = FORM_LINES * (FORM_COLUMNS * 4 + 2) + 1;

// A failed file or printer operation: its number and its message.
struct Failure {
    int number = 0;
    std::string message;
};

// Runs file or printer work in a handler scope, so that a failure comes
// back instead of ending the program. After a failure every file is closed,
// the printer stream too, so nothing half done stays open.
template <class Work>
Failure failureOf(Work work) {
    Failure failure;
    const ErrorHandlerScope handler;
    try {
        work();
    } catch (const ServiceError& error) {
        failure = {error.number, failureText(error)};
        try {
            closeAllFiles();
        } catch (const ServiceError&) {
        }
    }
    return failure;
}

int report(const std::string& name, const Failure& failure) {
    writeErrorLine("formedit: " + name + ": " + failure.message);
    return FAILURE_STATUS;
}

// The code page 437 name of a form file named on the command line, which
// the command line has checked.
std::string formName(const std::string& name) {
    std::string converted;
    const bool converts = editorName(name, converted);
    assert(converts);
    (void)converts;
    return converted;
}

// Loads the named form file as LOAD does: the form changes only when the
// whole file was read.
Failure loadNamedForm(const std::string& name) {
    EditorState.formFileName = formName(name);
    FormLines loaded;
    const Failure failed = failureOf([&loaded] { readFormFile(loaded); });
    if (failed.number == 0) FormBuffer = loaded;
    return failed;
}

int printForms(const CommandLine& line) {
    buildPrinterCodes();
    setPrinterWidth(255);
    EditorState.pitchCode = line.pitchCode;
    int status = 0;
    for (const std::string& name : line.operands) {
        Failure failed = loadNamedForm(name);
        if (failed.number == 0) failed = failureOf([&line] { sendFormToPrinter(line.printQuality); });
        if (failed.number != 0) status = report(name, failed);
    }
    closeAllFiles();
    return status;
}

int exportForm(const std::string& name) {
    const Failure failed = loadNamedForm(name);
    if (failed.number != 0) return report(name, failed);
    return writeStandardOutput(formAsText(FormBuffer));
}

// Reads at most TEXT_LIMIT bytes of the text file.
void readText(const std::string& path, std::string& text) {
    constexpr std::string_view where = "reading a text";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failFromErrno(errno, FileOperation::Reading, path, where);
    char buffer[4096];
    while (text.size() < TEXT_LIMIT) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, TEXT_LIMIT - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            failFromErrno(error, FileOperation::Reading, path, where);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
}

int importForm(const std::string& textName, const std::string& formFile) {
    std::string text;
    if (const Failure failed = failureOf([&] { readText(textName, text); }); failed.number != 0) {
        return report(textName, failed);
    }
    const TextProblem problem = formFromText(text, FormBuffer);
    if (problem.line != 0) {
        writeErrorLine(textName + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
                       problem.reason);
        return FAILURE_STATUS;
    }
    EditorState.formFileName = formName(formFile);
    const Failure failed = failureOf(writeFormFile);
    return failed.number == 0 ? 0 : report(formFile, failed);
}

}  // namespace

void openStartFile(const std::string& name) {
    EditorRecord& s = EditorState;
    s.formFileName = formName(name);
    FormLines loaded;
    const Failure failed = failureOf([&loaded] { readFormFile(loaded); });
    if (failed.number == 0) {
        FormBuffer = loaded;
        redrawView();
        return;
    }
    // No such file yet, in a directory that exists: a new form, which SAVE
    // writes under this name.
    struct stat status {};
    if (failed.number == FILE_NOT_FOUND && stat(name.c_str(), &status) != 0 && errno == ENOENT) return;
    const std::string message = diskErrorMessage(failed.number);
    s.formFileName.clear();
    reportDiskError(message);
}

int runWithoutScreen(const CommandLine& line) {
    switch (line.mode) {
    case CommandMode::Print:
        return printForms(line);
    case CommandMode::Export:
        return exportForm(line.operands[0]);
    case CommandMode::Import:
        return importForm(line.operands[0], line.operands[1]);
    default:
        assert(false && "not a run without the screen");
        return FAILURE_STATUS;
    }
}

void writeErrorLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", shownPath(line).c_str());
}

int writeStandardOutput(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "formedit: write error: %s\n", std::strerror(errno));
    return FAILURE_STATUS;
}
