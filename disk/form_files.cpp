// The DISK menu and the SAVE and LOAD dialogues.
#include "disk/form_files.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/line_input.h"
#include "console/service_error.h"
#include "disk/directory_listing.h"
#include "disk/disk_errors.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_bar.h"
#include "editor/message_line.h"

namespace {

// The items of the DISK menu.
constexpr int SAVE_ITEM = 1;
constexpr int LOAD_ITEM = 2;
constexpr int DIRECTORY_ITEM = 3;
// Where YES stands in the two yes/no menus.
constexpr int YES_IN_YES_NO = 1;
constexpr int YES_IN_NO_YES = 2;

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

// Shows the question and the menu; the chosen item, or 0 for Esc. A name
// in the question shows as glyphs.
int answerTo(const std::string& question, int menu) {
    clearMessageLine();
    printGlyphs(question);
    const Menu& items = menuOf(menu);
    const int last = items.count - 1;
    blankRowBehind(currentColumn() + items.offsets[last] + static_cast<int>(items.items[last].size()) - 1);
    EditorState.currentMenu = menu;
    selectFromMenu();
    return EditorState.keyCode == CODE_ESC ? 0 : EditorState.menuChoice;
}

// Shows what the dialogue is doing with the named file, and sends it to the
// screen before the file work, which may take a while.
void showProgress(std::string_view doing) {
    clearMessageLine();
    printGlyphs(withSubject(doing, EditorState.formFileName, "", SCREEN_COLUMNS));
    blankRowBehind(Screen.cursorColumn - 1);
    flushScreen();
}

// Every way out of a dialogue to the main loop but its success.
void leaveDialogue() {
    redrawView();
    EditorState.saveInProgress = false;
    EditorState.loadInProgress = false;
}

void closeAfterFailedTest(int) { closeAllFiles(); }

std::string formLineOf(std::string text) {
    text.resize(FORM_COLUMNS, ' ');
    return text;
}

}  // namespace

void diskMenu() {
    for (;;) {
        const int choice = askForChoice("", MENU_DISK, false);
        if (choice == SAVE_ITEM) {
            saveForm();
        } else if (choice == LOAD_ITEM) {
            loadForm();
        } else if (choice == DIRECTORY_ITEM) {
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
            const int answer = answerTo(withSubject("Use ", s.formFileName, " for save ? ", QUESTION_WIDTH), MENU_YES_NO);
            if (answer == 0) return leaveDialogue();
            useRemembered = answer == YES_IN_YES_NO;
        }
        if (!useRemembered) {
            const NameAnswer answer = askForFileName("Save filename: ");
            if (answer == NameAnswer::Empty) return leaveDialogue();
            if (answer == NameAnswer::ListingFailed) continue;
            checkOverwrite();
            clearErrorHandler();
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
    for (int n = 1; n <= FORM_LINES; ++n) writeLine(FormBuffer[n]);
    closeAllFiles();
}

void readFormFile(FormLines& lines) {
    for (int n = 1; n <= FORM_LINES; ++n) lines[n] = formLineOf("");
    openForReading(EditorState.formFileName);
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
    setErrorHandler(closeAfterFailedTest);
    try {
        openForReading(s.formFileName);
        closeAllFiles();
    } catch (const ServiceError& failure) {
        // No file of that name: nothing to ask.
        closeAfterFailedTest(failure.number);
        return;
    }
    beep();
    const int answer = answerTo(withSubject("", s.formFileName, " exists, overwrite it? ", QUESTION_WIDTH), MENU_NO_YES);
    if (answer != YES_IN_NO_YES) s.overwriteDeclined = true;
}

void loadForm() {
    EditorRecord& s = EditorState;
    s.loadInProgress = true;
    clearMessageLine();
    if (s.formEdited) {
        beep();
        if (answerTo("Form has been edited.  Continue with load ?  ", MENU_NO_YES) != YES_IN_NO_YES) {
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
        clearErrorHandler();
        s.loadInProgress = false;
        return;
    }
}
