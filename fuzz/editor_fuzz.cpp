// Fuzz target: the whole editor from start-up, driven through the scripted
// backend by an arbitrary key stream, until the keys run out or the program
// ends. At every wait for a key the form is 55 lines of exactly 80
// characters and the cursor is on the form and on the screen. Typed names
// may reach any path, so the target works in a scratch directory of its own
// with its printer in a scratch file, and gives up root before it runs.
#include <grp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/console.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/scripted_backend.h"
#include "console/service_error.h"
#include "editor/form_model.h"
#include "app/start_up.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

fs::path scratch;       // holds the working directory and the printer file
fs::path workDirectory;
fs::path printerFile;
// The fuzzer's own directory: it names its corpus and findings relative to it.
fs::path fuzzerDirectory;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "editor: %s\n", what);
    std::abort();
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

void checkRecords() {
    for (int n = 1; n <= FORM_LINES; ++n) {
        if (FormBuffer[n].size() != FORM_COLUMNS) broken("a form line is not 80 characters");
        const std::size_t undo = UndoBuffer[n].size();
        if (undo != 0 && undo != FORM_COLUMNS) broken("an undo line is not 80 characters");
    }
    const EditorRecord& s = EditorState;
    if (!within(s.cursorLine, 1, FORM_LINES)) broken("cursorLine is off the form");
    if (!within(s.cursorRow, 1, VIEW_ROWS)) broken("cursorRow is off the view");
    if (!within(s.cursorColumn, 1, FORM_COLUMNS)) broken("cursorColumn is off the form");
    if (!within(viewTop(), 1, FORM_LINES - VIEW_ROWS + 1)) broken("the view is off the form");
    if (!within(Screen.cursorRow, 1, SCREEN_ROWS)) broken("the screen cursor is off its rows");
    if (!within(Screen.cursorColumn, 1, SCREEN_COLUMNS + 1)) broken("the screen cursor is off its columns");
}

// The scripted backend, checking the records whenever the editor waits.
class CheckingBackend : public ScriptedBackend {
public:
    std::string readKey(bool wait) override {
        checkRecords();
        return ScriptedBackend::readKey(wait);
    }
};

CheckingBackend backend;

// The key stream: a byte 0 and the byte after it make an extended key, as
// the keyboard delivers it; every other byte is an ordinary key.
void queueKeys(const std::uint8_t* data, std::size_t size) {
    backend.keys.clear();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            backend.key(data[i]);
        } else if (i + 1 < size) {
            backend.press(data[++i]);
        }
    }
}

void emptyScratch() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(workDirectory, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    fs::resize_file(printerFile, 0, ignored);
}

void removeScratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// Root could write anywhere a typed name leads: the target runs as nobody,
// owner of its scratch files.
void dropRoot() {
    if (geteuid() != 0) return;
    for (const fs::path& path : {scratch, workDirectory, printerFile}) {
        if (chown(path.c_str(), NOBODY, NOBODY) != 0) broken("cannot hand the scratch files to nobody");
    }
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) broken("cannot give up root");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/formedit-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) broken("cannot make a scratch directory");
    scratch = pattern;
    workDirectory = scratch / "work";
    printerFile = scratch / "printer";
    fs::create_directory(workDirectory);
    std::FILE* printer = std::fopen(printerFile.c_str(), "w");
    if (printer == nullptr) broken("cannot make the printer file");
    std::fclose(printer);
    setenv("FORMEDIT_PRINTER", printerFile.c_str(), 1);
    setenv("FORMEDIT_PRINTER_TIMEOUT", "1", 1);
    std::atexit(removeScratch);
    fuzzerDirectory = fs::current_path();
    dropRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    closePrinterStream();
    resetConsole();
    resetEditor();
    emptyScratch();
    queueKeys(data, size);
    fs::current_path(workDirectory);
    setBackend(&backend);
    try {
        startUp();
    } catch (const ScriptExhausted&) {
    } catch (const ProgramExit&) {
    }
    checkRecords();
    if (errorHandlerInstalled()) broken("an error handler outlived its dialogue");
    setBackend(nullptr);
    closePrinterStream();
    fs::current_path(fuzzerDirectory);
    return 0;
}
