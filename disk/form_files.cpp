// The DISK menu and the SAVE and LOAD dialogues.
#include "disk/form_files.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "console/line_input.h"
#include "console/service_error.h"
#include "disk/directory_listing.h"
#include "disk/disk_errors.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/message_fit.h"
#include "editor/message_line.h"

namespace {

// A question with a menu of two short items after it: the menu ends by
// column 80 when the question takes at most this many columns.
constexpr int QUESTION_WIDTH = 72;

enum class NameAnswer { Typed, Empty, ListingFailed };

// Asks for a file name at the prompt; "?" lists the directory and asks
// again over the listing. A typed name becomes formFileName at once.
NameAnswer askForFileName(std::string_view prompt) {
    EditorRecord& s = EditorState;
    for (;;) {
        clearMessageLine();
        s.lastTypedName = lineInput(prompt);
        if (s.lastTypedName.empty()) return NameAnswer::Empty;
        if (s.lastTypedName != "?") {
            s.formFileName = s.lastTypedName;
            return NameAnswer::Typed;
        }
        if (!listDirectory()) return NameAnswer::ListingFailed;
    }
}

// Shows what the dialogue is doing with the named file, and sends it to the
// screen before the file work, which may take a while.
void showProgress(std::string_view doing) {
    clearMessageLine();
    printGlyphs(withSubject(doing, EditorState.formFileName, "", SCREEN_COLUMNS));
    blankRowBehind(currentColumn() - 1);
    flushScreen();
}

// Every way out of a dialogue to the main loop but its success.
void leaveDialogue() {
    redrawView();
    EditorState.saveInProgress = false;
    EditorState.loadInProgress = false;
}

// Whether formFileName names a file: a pipe or a device as much as a
// regular one, which the save will refuse after the question. A name that
// breaks the rules, or names a directory, names none; the save then
// reports it.
bool formFileExists() {
    const ErrorHandlerScope handler;
    try {
        return fileExists(EditorState.formFileName);
    } catch (const ServiceError&) {
        return false;
    }
}

std::string formLineOf(std::string text) {
    text.resize(FORM_COLUMNS, ' ');
    return text;
}

}  // namespace

void diskMenu() {
    for (;;) {
        const int choice = askForChoice("", MENU_DISK, false);
        if (choice == DISK_SAVE) {
            saveForm();
        } else if (choice == DISK_LOAD) {
            loadForm();
        } else if (choice == DISK_DIRECTORY) {
            // Shown or failed, the listing leads back to this menu.
            listDirectory();
            continue;
        } else {
            redrawView();
        }
        return;
    }
}

void saveForm() {
    EditorRecord& s = EditorState;
    s.saveInProgress = true;
    // A failure brings the user back here, to the remembered name.
    for (;;) {
        s.overwriteDeclined = false;
        clearMessageLine();
        bool useRemembered = false;
        if (!s.formFileName.empty()) {
            const std::string question = withSubject("Use ", s.formFileName, " for save ? ", QUESTION_WIDTH);
            const int answer = askForChoice(question, MENU_YES_NO);
            if (answer == 0) return leaveDialogue();
            useRemembered = answer == YES_NO_YES;
        }
        if (!useRemembered) {
            const NameAnswer answer = askForFileName("Save filename: ");
            if (answer == NameAnswer::Empty) return leaveDialogue();
            if (answer == NameAnswer::ListingFailed) continue;
            checkOverwrite();
            if (s.overwriteDeclined) return leaveDialogue();
        }
        redrawView();
        showProgress("Saving form to file ");
        if (underDiskHandler(writeFormFile) != 0) continue;
        s.formEdited = false;
        s.saveInProgress = false;
        return;
    }
}

void writeFormFile() {
    openForWriting(EditorState.formFileName);
    writeFormLines(FormBuffer);
}

void writeFormLines(const FormLines& lines) {
    for (int n = 1; n <= FORM_LINES; ++n) writeLine(lines[n]);
    closeAllFiles();
}

void readFormFile(FormLines& lines) {
    openForReading(EditorState.formFileName);
    readFormLines(lines);
}

void readFormLines(FormLines& lines) {
    for (int n = 1; n <= FORM_LINES; ++n) lines[n] = formLineOf("");
    try {
        for (int n = 1; n <= FORM_LINES; ++n) lines[n] = formLineOf(readLine(FORM_COLUMNS));
    } catch (const ServiceError& failure) {
        // A short file: the rest of the form stays blank.
        if (failure.number != INPUT_PAST_END) throw;
    }
    closeAllFiles();
}

void checkOverwrite() {
    EditorRecord& s = EditorState;
    // No file of that name: nothing to ask.
    if (!formFileExists()) return;
    beep();
    const std::string question = withSubject("", s.formFileName, " exists, overwrite it? ", QUESTION_WIDTH);
    const int answer = askForChoice(question, MENU_NO_YES);
    if (answer != NO_YES_YES) s.overwriteDeclined = true;
}

void loadForm() {
    EditorRecord& s = EditorState;
    s.loadInProgress = true;
    clearMessageLine();
    if (s.formEdited) {
        beep();
        if (askForChoice("Form has been edited.  Continue with load ?  ", MENU_NO_YES) != NO_YES_YES) {
            return leaveDialogue();
        }
    }
    // The file name prompt; a failure brings the user back here.
    for (;;) {
        const NameAnswer answer = askForFileName("Load filename: ");
        if (answer == NameAnswer::Empty) return leaveDialogue();
        if (answer == NameAnswer::ListingFailed) continue;
        showProgress("Loading ");
        // The lines replace the form only when the whole file has been read.
        FormLines loaded;
        if (underDiskHandler([&loaded] { readFormFile(loaded); }) != 0) continue;
        FormBuffer = loaded;
        setColor(7, 0);
        clearScreen();
        for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[r], r, 1);
        s.formEdited = false;
        s.cursorLine = 1;
        s.cursorRow = 1;
        s.cursorColumn = 1;
        s.loadInProgress = false;
        return;
    }
}
