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
#include <string_view>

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
        failure = {error.number, error.what()};
        try {
            closeAllFiles();
        } catch (const ServiceError&) {
        }
    }
    return failure;
}

// The name that stands for standard input in place of a file.
constexpr std::string_view STANDARD_INPUT = "-";

// One failure on standard error: "formedit: NAME: message", where NAME is
// the file, or "printing FORM: PRINTER" for a printer's failure; advice, when
// there is some, on a line of its own after it.
int report(const std::string& name, const Failure& failure, const std::string& advice = {}) {
    std::fprintf(stderr, "formedit: %s: %s\n", name.c_str(), failure.message.c_str());
    if (!advice.empty()) std::fprintf(stderr, "formedit: %s\n", advice.c_str());
    return FAILURE_STATUS;
}

// What the user can do about a printer that failed, when it is something
// other than trying again: choose a printer when none was named and there is
// no printer device, or join the printers' group when a device refused.
std::string printerAdvice(const Failure& failure, const PrinterDestination& printer) {
    if (failure.number == DEVICE_UNAVAILABLE && !printer.chosen) {
        return "no printer device found; choose where jobs go with FORMEDIT_PRINTER: a device, a file, "
               "'|lp -o raw' for a CUPS queue, or '|formedit-pdf -o form.pdf' for a PDF";
    }
    struct stat status {};
    if (failure.number == PERMISSION_DENIED && !printer.name.starts_with('|') &&
        stat(printer.name.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
        return "printer devices usually belong to the group lp: join it (sudo adduser $USER lp) and log in again";
    }
    return {};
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

// Loads the form to export: the named file, or standard input for "-".
Failure loadExportedForm(const std::string& name) {
    if (name != STANDARD_INPUT) return loadNamedForm(name);
    FormLines loaded;
    const Failure failed = failureOf([&loaded] {
        openStandardInputForReading();
        readFormLines(loaded);
    });
    if (failed.number == 0) FormBuffer = loaded;
    return failed;
}

// A printer command's errors go to standard error, where the user of a run
// without the screen sees why a job failed.
int printForms(const CommandLine& line) {
    buildPrinterCodes();
    setPrinterWidth(255);
    setPrinterCommandErrors(CommandErrors::PassedOn);
    EditorState.pitchCode = line.pitchCode;
    int status = 0;
    bool advised = false;
    for (const std::string& name : line.operands) {
        if (const Failure failed = loadNamedForm(name); failed.number != 0) {
            status = report(name, failed);
            continue;
        }
        const Failure failed = failureOf([&line] { sendFormToPrinter(line.printQuality); });
        if (failed.number == 0) continue;
        const PrinterDestination printer = printerDestination();
        const std::string advice = advised ? std::string() : printerAdvice(failed, printer);
        advised = advised || !advice.empty();
        status = report("printing " + name + ": " + printer.name, failed, advice);
    }
    closeAllFiles();
    return status;
}

int exportForm(const std::string& name) {
    const Failure failed = loadExportedForm(name);
    if (failed.number != 0) return report(name, failed);
    return writeStandardOutput(formAsText(FormBuffer));
}

// Reads at most TEXT_LIMIT bytes of the text file, or of standard input for
// "-", which stays open.
Failure readText(const std::string& path, std::string& text) {
    const auto failure = [&path](int error) {
        const int number = failureNumber(error, FileOperation::Reading, path);
        return Failure{number, std::string(serviceErrorMessage(number))};
    };
    const bool standardInput = path == STANDARD_INPUT;
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    const auto finish = [&](Failure result) {
        if (!standardInput) close(fd);
        return result;
    };
    char buffer[4096];
    while (text.size() < TEXT_LIMIT) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, TEXT_LIMIT - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return finish(failure(errno));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return finish({});
}

int importForm(const std::string& textName, const std::string& formFile) {
    std::string text;
    if (const Failure failed = readText(textName, text); failed.number != 0) return report(textName, failed);
    const TextProblem problem = formFromText(text, FormBuffer);
    if (problem.line != 0) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", textName.c_str(), problem.line, problem.column, problem.reason.c_str());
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

int writeStandardOutput(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "formedit: write error: %s\n", std::strerror(errno));
    return FAILURE_STATUS;
}
