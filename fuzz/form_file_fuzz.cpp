// Fuzz target: loading a form from a file of arbitrary bytes through the
// LOAD dialogue. The form must come out exactly as the reading rules make
// it (worked out here on their own, byte by byte), 55 lines of 80
// characters, shown from its top line with the cursor on line 1, column 1.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "console/service_error.h"
#include "disk/form_files.h"
#include "editor/form_model.h"
#include "app/start_up.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch;
std::string formFile;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "form file: %s\n", what);
    std::abort();
}

std::string formLineOf(std::string text) {
    if (text.size() > FORM_COLUMNS) text.resize(FORM_COLUMNS);
    text.resize(FORM_COLUMNS, ' ');
    return text;
}

// The form the reading rules make of the bytes: NULs dropped, the data
// ended at a byte 26, a line ended by a CR that does not follow a LF (and
// one LF after that CR skipped), lines past the 55th not read, every line
// cut or padded to 80 characters.
std::vector<std::string> expectedForm(const std::uint8_t* data, std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size && data[i] != 26; ++i) {
        if (data[i] != 0) bytes += static_cast<char>(data[i]);
    }
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && lines.size() < FORM_LINES) {
        std::string line;
        while (i < bytes.size()) {
            const char c = bytes[i++];
            if (c == '\r' && (line.empty() || line.back() != '\n')) {
                if (i < bytes.size() && bytes[i] == '\n') ++i;
                break;
            }
            line += c;
        }
        lines.push_back(formLineOf(line));
    }
    while (lines.size() < FORM_LINES) lines.push_back(formLineOf(""));
    return lines;
}

void removeScratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/formedit-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) broken("cannot make a scratch directory");
    scratch = pattern;
    formFile = (scratch / "form.frm").string();
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(formFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) broken("cannot write the form file");
    }
    ScriptedBackend backend;
    resetConsole();
    resetEditor();
    setBackend(&backend);
    buildStartUpState();
    // The form before the load is not blank, so a line the load forgot
    // would show.
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = std::string(FORM_COLUMNS, '#');
    EditorState.cursorLine = 40;
    EditorState.cursorRow = 20;
    backend.type(formFile);
    backend.key('\r');
    try {
        loadForm();
    } catch (const ScriptExhausted&) {
        broken("the load of a regular file waited for a key");
    }
    setBackend(nullptr);

    const std::vector<std::string> expected = expectedForm(data, size);
    for (int n = 1; n <= FORM_LINES; ++n) {
        if (FormBuffer[n].size() != FORM_COLUMNS) broken("a form line is not 80 characters");
        if (FormBuffer[n] != expected[n - 1]) broken("a form line is not what the reading rules make");
    }
    for (int r = 1; r <= VIEW_ROWS; ++r) {
        if (rowText(Screen, r) != FormBuffer[r]) broken("the screen does not show the top of the form");
    }
    const EditorRecord& s = EditorState;
    if (s.formEdited || s.cursorLine != 1 || s.cursorRow != 1 || s.cursorColumn != 1) {
        broken("the load did not leave the form unedited at line 1, column 1");
    }
    if (s.loadInProgress || errorHandlerInstalled()) broken("the load dialogue did not end");
    return 0;
}
