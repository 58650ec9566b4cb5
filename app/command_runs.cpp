// The command line's runs: the form files through the loader and the saver
// of SAVE and LOAD, the print jobs through the stream that PRINT sends, and
// the merges through the merge plan.
#include "app/command_runs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console/cp437.h"
#include "console/data_file.h"
#include "console/file_names.h"
#include "console/files.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "csv/csv_table.h"
#include "disk/disk_errors.h"
#include "disk/form_files.h"
#include "editor/cursor.h"
#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "editor/form_text.h"
#include "editor/message_fit.h"
#include "editor/print_settings.h"
#include "merge/merge_plan.h"
#include "print/print_job.h"
#include "print/printer_codes.h"

namespace {

constexpr int FAILURE_STATUS = 1;

// The most faults of the data that are shown one by one; the merge plan
// keeps at least as many in words.
constexpr std::size_t FAULTS_SHOWN = 20;
static_assert(MERGE_FAULTS_KEPT >= FAULTS_SHOWN);

// The most bytes of a text that can become a form: 55 lines of 80
// characters of at most 4 bytes each, and CR LF. One byte more is read, so
// a longer text shows its problem within what was read.
constexpr std::size_t TEXT_LIMIT = FORM_LINES * (FORM_COLUMNS * 4 + 2) + 1;

// The name that stands for standard input in place of a file.
constexpr std::string_view STANDARD_INPUT = "-";

// One failure on standard error: "formedit: NAME: message", where NAME is
// the file, or "printing FORM: PRINTER" for a printer's failure; advice, when
// there is some, on a line of its own after it.
int report(const std::string& name, const Failure& failure, const std::string& advice = {}) {
    writeErrorLine("formedit: " + name + ": " + failure.message);
    if (!advice.empty()) writeErrorLine("formedit: " + advice);
    return FAILURE_STATUS;
}

// A count as the messages show it, its thousands set apart by commas.
std::string withThousands(std::size_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t k = digits.size(); k > 3; k -= 3) digits.insert(k - 3, ",");
    return digits;
}

// Ends the run for the ending signal that came, saying how far it got: the
// work stopped between two pages, each page sent or file written is whole.
[[noreturn]] void endInterrupted(const std::string& howFar) { endForSignal("interrupted " + howFar); }

// How far a run got: "after 4,512 of 100,000 records".
std::string doneOf(std::size_t done, std::size_t total, const char* what) {
    return "after " + withThousands(done) + " of " + withThousands(total) + " " + what;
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

// Reads the form to export: the named file, or standard input for "-".
Failure loadExportedForm(const std::string& name, FormLines& loaded) {
    if (name != STANDARD_INPUT) return loadNamedForm(name, loaded);
    return failureOf([&loaded] {
        openStandardInputForReading();
        readFormLines(loaded);
    });
}

// The faults found before anything is printed or written, one line of
// standard error each, in order; a line already there is not added again
// (the same --set can fail the same way for several forms).
struct Faults {
    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
    bool empty() const { return lines.empty(); }
};

void addFault(Faults& faults, std::string line) {
    if (faults.seen.insert(line).second) faults.lines.push_back(std::move(line));
}

// Writes the first FAULTS_SHOWN faults and how many more there are, those
// counted but not kept in words among them.
int reportFaults(const Faults& faults, std::size_t notKept = 0) {
    const std::vector<std::string>& lines = faults.lines;
    const std::size_t shown = std::min(lines.size(), FAULTS_SHOWN);
    for (std::size_t k = 0; k < shown; ++k) writeErrorLine(lines[k]);
    const std::size_t more = lines.size() - shown + notKept;
    if (more > 0) writeErrorLine("formedit: " + std::to_string(more) + " more faults");
    return FAILURE_STATUS;
}


// One --set: the name as given, its key and the UTF-8 value.
struct Setting {
    std::string name;
    std::string key;
    std::string value;
};

// The --set values, with a fault for each one without "=" and each name
// given twice.
std::vector<Setting> readSettings(const std::vector<std::string>& given, Faults& faults) {
    std::vector<Setting> settings;
    for (const std::string& text : given) {
        const std::size_t equals = text.find('=');
        const std::string name = text.substr(0, equals);
        const std::string shown = "formedit: --set " + name + ": ";
        if (equals == std::string::npos) {
            addFault(faults, shown + "no '=' and value after the name");
            continue;
        }
        Setting setting{name, fieldKey(name), text.substr(equals + 1)};
        const bool twice = std::any_of(settings.begin(), settings.end(),
                                       [&setting](const Setting& other) { return other.key == setting.key; });
        if (twice) {
            addFault(faults, shown + "given twice");
            continue;
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

// Fills every field of the page from the settings, those without one with
// blanks; a fault for each setting that names no field of the form or whose
// value does not fit it.
void fillFromSettings(FormLines& page, const std::vector<FormField>& fields, const std::vector<Setting>& settings,
                      const std::string& formFile, Faults& faults) {
    std::map<std::string, std::string> values;
    for (const Setting& setting : settings) {
        const std::string shown = "formedit: --set " + setting.name + ": ";
        const int width = fieldWidth(fields, setting.key);
        if (width == 0) {
            addFault(faults, shown + "no such field in " + formFile);
            continue;
        }
        std::string codes;
        if (std::string reason = fieldValue(setting.value, width, codes); !reason.empty()) {
            addFault(faults, shown + reason);
            continue;
        }
        values[setting.key] = codes;
    }
    fillFields(page, fields, values);
}

// The pitches as the refusal of a form moved too far right names them.
constexpr std::array<const char*, 3> PITCH_NAMES = {"at 10 cpi", "at 12 cpi", "in condensed"};

// The printer as the run uses it. A printer command's errors go to standard
// error, where the user of a run without the screen sees why a job failed.
void setUpPrinting() {
    buildPrinterCodes();
    setPrinterWidth(255);
    setPrinterCommandErrors(CommandErrors::PassedOn);
}

// The page --print sends for the loaded form: the fields filled from the
// settings or with X, and only the fields with --data-only.
FormLines printedPage(const CommandLine& line, const PrintSettings& print, FormLines page,
                      const std::vector<Setting>& settings, const std::string& formFile, Faults& faults) {
    const std::vector<FormField> fields = findFields(page);
    if (line.alignmentPage) {
        fillWithMarks(page, fields);
    } else if (!line.settings.empty()) {
        fillFromSettings(page, fields, settings, formFile, faults);
    }
    if (print.dataOnly) keepOnlyFields(page, fields);
    if (std::string fault = marginFault(print, formFile, page, fields); !fault.empty()) addFault(faults, fault);
    return page;
}

// Reports a printer's failure under the form and the printer's name, with
// the advice on choosing a printer at most once in the run.
int reportPrinterFailure(const std::string& formFile, const Failure& failed, bool& advised) {
    const PrinterDestination printer = printerDestination();
    const std::string advice = advised ? std::string() : printerAdvice(failed, printer);
    advised = advised || !advice.empty();
    return report("printing " + formFile + ": " + printer.name, failed, advice);
}

// Runs the printing of --print or of a merge, which counts in the
// reference it is given the pages or records it has sent of `total`. An
// ending signal stops it between two of them, or at once in a wait for the
// printer, and ends the run saying how far it got.
template <class Printing>
void printUntilSignal(std::size_t total, const char* what, Printing printing) {
    std::size_t done = 0;
    try {
        printing(done);
    } catch (const ProgramExit& end) {
        if (end.signal != 0) endInterrupted(doneOf(done, total, what));
        throw;
    }
    closeAllFiles();
    if (endingSignal() != 0) endInterrupted(doneOf(done, total, what));
}

// A FILE of --print: the failure of its loading, or its page.
struct PrintSource {
    Failure loading;
    FormLines page;
};

int printForms(const CommandLine& line) {
    setUpPrinting();
    const PrintSettings& print = line.print;
    Faults faults;
    const std::vector<Setting> settings = readSettings(line.settings, faults);
    std::vector<PrintSource> sources;
    for (const std::string& name : line.operands) {
        PrintSource& source = sources.emplace_back();
        source.loading = loadNamedForm(name, source.page);
        if (source.loading.number == 0) source.page = printedPage(line, print, source.page, settings, name, faults);
    }
    if (!faults.empty()) return reportFaults(faults);
    int status = 0;
    bool advised = false;
    const std::size_t allPages =
        static_cast<std::size_t>(std::count_if(sources.begin(), sources.end(),
                                               [](const PrintSource& source) { return source.loading.number == 0; })) *
        static_cast<std::size_t>(print.copies);
    printUntilSignal(allPages, "pages", [&](std::size_t& pages) {
        for (std::size_t k = 0; k < sources.size() && endingSignal() == 0; ++k) {
            if (sources[k].loading.number != 0) {
                status = report(line.operands[k], sources[k].loading);
                continue;
            }
            const FormLines& page = sources[k].page;
            const Failure failed = failureOf([&page, &print, &pages] { sendFormToPrinter(page, print, pages); });
            if (failed.number != 0) status = reportPrinterFailure(line.operands[k], failed, advised);
        }
    });
    return status;
}

int exportForm(const CommandLine& line) {
    const std::string& name = line.operands[0];
    FormLines page;
    const Failure failed = loadExportedForm(name, page);
    if (failed.number != 0) return report(name, failed);
    if (line.settings.empty()) return writeStandardOutput(formAsText(page));
    Faults faults;
    const std::vector<Setting> settings = readSettings(line.settings, faults);
    fillFromSettings(page, findFields(page), settings, name, faults);
    if (!faults.empty()) return reportFaults(faults);
    return writeStandardOutput(formAsText(page));
}

// --fields: a line for each span, its values separated by tabs.
int listFields(const std::string& name) {
    FormLines form;
    const Failure failed = loadNamedForm(name, form);
    if (failed.number != 0) return report(name, failed);
    std::string text;
    for (const FormField& field : findFields(form)) {
        text += field.name + "\t" + std::to_string(field.line) + "\t" + std::to_string(field.column) + "\t" +
                std::to_string(field.width) + "\t" + std::string(alignmentName(field.alignment)) + "\n";
    }
    return writeStandardOutput(text);
}

// Reads at most `limit` bytes of the file, or of standard input for "-",
// which stays open; a failure as the system tells it.
Failure readText(const std::string& path, std::string& text, std::size_t limit) {
    return failureOf([&path, &text, limit] { text = readWholeFile(path, limit); });
}

// The name the data has in messages.
std::string dataName(const std::string& data) { return data == STANDARD_INPUT ? "standard input" : data; }

// The data of a merge as it is read: the file, the name it has in
// messages, and the failure to read it, kept on its way through the merge
// so that it is reported under the data's name, not the printer's.
struct MergeData {
    DataFile file;
    std::string name;
    Failure failed;
};

// Reports the failure to read the data, or to copy it where the copy failed.
int reportDataFailure(const MergeData& data, const Failure& failed) {
    return report(data.file.copyFailed ? data.name + ": copying it to " + data.file.copyDirectory : data.name, failed);
}

// The rows of the data, read from its start at each call within the limits.
RowSource dataRows(MergeData& data, char separator) {
    return [&data, separator](const CsvLimits& limits, const RowTaker& take) {
        rewindDataFile(data.file);
        const CsvBytes bytes = [&data](char* buffer, std::size_t size) {
            try {
                return readDataFile(data.file, buffer, size);
            } catch (const ServiceError& error) {
                data.failed = {error.number, failureText(error)};
                throw;
            }
        };
        return readCsvRows(bytes, separator, limits, take);
    };
}

// The rows of the source until an ending signal comes, so that a merge stops
// between two records, both while it checks the data and while it fills the
// pages.
RowSource untilEndingSignal(const RowSource& rows) {
    return untilStopped(rows, [] { return endingSignal() != 0; });
}

// What --output has left on the disk after the files of the first
// `written` records: "; notes/r-1.frm to notes/r-6.frm were written", the
// one name when there is one, nothing when there is none.
std::string writtenFiles(const std::string& pattern, std::size_t written) {
    if (written == 0) return {};
    if (written == 1) return "; " + outputName(pattern, 1) + " was written";
    return "; " + outputName(pattern, 1) + " to " + outputName(pattern, written) + " were written";
}

// A fault for each name of --output that is taken: no file is replaced.
void checkOutputNames(const std::string& pattern, std::size_t records, Faults& faults) {
    for (std::size_t r = 1; r <= records; ++r) {
        const std::string name = outputName(pattern, r);
        struct stat status {};
        if (lstat(name.c_str(), &status) == 0) addFault(faults, "formedit: " + name + ": the file exists; no file is replaced");
    }
}

// Reports the faults the merge found in the data while it filled the pages.
int reportMergeFaults(const std::vector<std::string>& found) {
    Faults faults;
    for (const std::string& fault : found) addFault(faults, fault);
    return reportFaults(faults);
}

// Saves each filled form as a new form file; stops at the first failure,
// and at an ending signal, naming the files it leaves.
int saveMergedForms(const MergePlan& plan, const RowSource& rows, const MergeData& data, const std::string& pattern) {
    int status = 0;
    std::size_t written = 0;
    const PageTaker save = [&pattern, &status, &written](const FormLines& page, std::size_t record) {
        const std::string name = outputName(pattern, record);
        bool created = false;
        Failure failed = failureOf([&name, &created, &page] {
            created = createForWriting(name);
            if (created) writeFormLines(page);
        });
        if (failed.number == 0 && !created) failed = {PATH_FILE_ACCESS_ERROR, "the file exists; no file is replaced"};
        if (failed.number != 0) {
            failed.message += writtenFiles(pattern, written);
            status = report(name, failed);
        } else {
            written = record;
        }
        return status == 0;
    };
    std::vector<std::string> faults;
    Failure failed = failureOf([&] { faults = mergePages(plan, untilEndingSignal(rows), save); });
    if (endingSignal() != 0) endInterrupted(doneOf(written, plan.records, "records") + writtenFiles(pattern, written));
    if (failed.number != 0) {
        failed.message += writtenFiles(pattern, written);
        return reportDataFailure(data, failed);
    }
    return faults.empty() ? status : reportMergeFaults(faults);
}

// Prints a page for each record, each `copies` times, all in one job. An
// ending signal stops it between two records, and the job ends as always;
// one while the printer keeps it waiting stops the job there.
int printMergedForms(const MergePlan& plan, const RowSource& rows, const MergeData& data, const PrintSettings& print) {
    std::vector<std::string> faults;
    Failure failed;
    printUntilSignal(plan.records, "records", [&plan, &rows, &print, &faults, &failed](std::size_t& sent) {
        failed = failureOf([&plan, &rows, &print, &faults, &sent] {
            const JobCodes codes = jobCodes(print);
            faults = mergePages(plan, untilEndingSignal(rows), [&print, &codes, &sent](const FormLines& page, std::size_t record) {
                for (int k = 0; k < print.copies; ++k) sendFormPage(page, codes);
                sent = record;
                return true;
            });
            endPrinterJob();
        });
    });
    if (data.failed.number != 0) return reportDataFailure(data, data.failed);
    bool advised = false;
    if (failed.number != 0) return reportPrinterFailure(plan.names.formFile, failed, advised);
    return faults.empty() ? 0 : reportMergeFaults(faults);
}

// --merge: the form once for every record of the data, printed in one job
// or saved as form files; nothing at all when anything does not fit. The
// data is read twice, to check it and to fill the pages, and never held
// whole.
int mergeForms(const CommandLine& line) {
    setUpPrinting();
    const PrintSettings& print = line.print;
    const std::string& formFile = line.operands[0];
    FormLines form;
    if (const Failure failed = loadNamedForm(formFile, form); failed.number != 0) return report(formFile, failed);
    MergeData data;
    data.name = dataName(line.mergeData);
    if (const Failure failed = failureOf([&data, &line] { openDataFile(data.file, line.mergeData); });
        failed.number != 0) {
        return reportDataFailure(data, failed);
    }
    const RowSource rows = dataRows(data, line.separator);
    MergePlan plan;
    const Failure failed = failureOf(
        [&] { plan = planMerge(form, findFields(form), untilEndingSignal(rows), print, {data.name, formFile}); });
    if (endingSignal() != 0) endInterrupted("while checking the data, before the first record");
    if (failed.number != 0) return reportDataFailure(data, failed);
    Faults faults;
    for (const std::string& fault : plan.faults) addFault(faults, fault);
    const std::string margin = marginFault(print, formFile, plan.page, plan.fields);
    if (!margin.empty()) addFault(faults, margin);
    if (!line.outputPattern.empty()) checkOutputNames(line.outputPattern, plan.records, faults);
    if (!faults.empty()) return reportFaults(faults, plan.faultsNotKept);
    if (plan.records == 0) {
        writeErrorLine("formedit: " + data.name + ": no records, nothing " +
                       (line.outputPattern.empty() ? "printed" : "written"));
        return FAILURE_STATUS;
    }
    if (!line.outputPattern.empty()) return saveMergedForms(plan, rows, data, line.outputPattern);
    return printMergedForms(plan, rows, data, print);
}

int importForm(const std::string& textName, const std::string& formFile) {
    std::string text;
    if (const Failure failed = readText(textName, text, TEXT_LIMIT); failed.number != 0) {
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

std::string formName(const std::string& name) {
    std::string converted;
    const bool converts = editorName(name, converted);
    assert(converts);
    (void)converts;
    return converted;
}

Failure loadNamedForm(const std::string& name, FormLines& loaded) {
    EditorState.formFileName = formName(name);
    return failureOf([&loaded] { readFormFile(loaded); });
}

std::string marginFault(const PrintSettings& print, const std::string& formFile, const FormLines& page,
                        const std::vector<FormField>& fields) {
    if (print.leftMargin == 0) return {};
    FormLines marked = page;
    fillWithMarks(marked, fields);
    const int last = lastPrintedColumn(marked, print.pitchCode);
    const int columns = carriageColumns(print.pitchCode);
    if (last + print.leftMargin <= columns) return {};
    return "formedit: " + formFile + ": its column " + std::to_string(last) + ", moved " +
           std::to_string(print.leftMargin) + " columns right, passes the " + std::to_string(columns) +
           " columns of a line " + PITCH_NAMES[print.pitchCode - CODE_10_CPI];
}

void openStartFile(const std::string& name) {
    FormLines loaded;
    const Failure failed = loadNamedForm(name, loaded);
    if (failed.number == 0) {
        FormBuffer = loaded;
        redrawView();
        return;
    }
    // No such file yet, in a directory that exists: a new form, which SAVE
    // writes under this name.
    struct stat status {};
    if (failed.number == FILE_NOT_FOUND && stat(name.c_str(), &status) != 0 && errno == ENOENT) return;
    // The words of --export's report, the name shortened to keep them on
    // the row: "/etc: Is a directory. ".
    const std::string message =
        withSubject("", EditorState.formFileName, ": " + failed.message + ". ", DISK_MESSAGE_WIDTH);
    EditorState.formFileName.clear();
    reportDiskError(message);
}

int runWithoutScreen(const CommandLine& line) {
    switch (line.mode) {
    case CommandMode::Print:
        return printForms(line);
    case CommandMode::Export:
        return exportForm(line);
    case CommandMode::Import:
        return importForm(line.operands[0], line.operands[1]);
    case CommandMode::Fields:
        return listFields(line.operands[0]);
    case CommandMode::Merge:
        return mergeForms(line);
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

void writeErrorLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", shownPath(line).c_str());
}
