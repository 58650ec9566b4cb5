// The PRINT command: the PRINT menu, the pitch menu, and the marking of
// attribute spans, one start mark and one end mark in a form line.
#include "print/print_command.h"

#include <array>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "editor/message_line.h"
#include "print/print_job.h"
#include "print/printer_codes.h"

namespace {

// The pitchCode of each item of the pitch menu; the last item goes back.
constexpr std::array<int, PITCH_CONDENSED> PITCH_CODES = {CODE_10_CPI, CODE_12_CPI, CODE_CONDENSED};
static_assert(PRINT_ATTRIBUTES.size() == ATTRIBUTE_UNDERLINE, "one attribute per item of the attribute menu");

void showPrompt(const std::string& prompt) {
    clearMessageLine();
    printText(prompt);
}

bool blankUnderCursor() { return charAt(EditorState.cursorRow, EditorState.cursorColumn) == ' '; }

void refuseMark() { showMessageAndWait("Attribute must be placed on a space.  Press <ANY KEY> "); }

}  // namespace

void printCommand() {
    for (;;) {
        switch (askForChoice("", MENU_PRINT)) {
        case PRINT_PRINT:
            printJob();
            return;
        case PRINT_ATTRIBUTE:
            if (!markAttribute()) return;
            break;
        case PRINT_WIDTH:
            setPitch();
            break;
        default:  // Esc or MAIN-MENU
            return;
        }
    }
}

void setPitch() {
    const int choice = askForChoice("", MENU_PITCH);
    if (choice >= PITCH_10_CPI && choice <= PITCH_CONDENSED) EditorState.pitchCode = PITCH_CODES[choice - 1];
}

// The snapshot is taken once an attribute is chosen, so that OOPS takes back
// the last span placed and Esc while marking puts back the form as it was
// before this span. The start mark is on the screen only until the end mark
// is accepted; then both go into the form line.
bool markAttribute() {
    EditorRecord& s = EditorState;
    for (;;) {
        const int choice = askForChoice("", MENU_ATTRIBUTE);
        if (choice < ATTRIBUTE_BOLD || choice > ATTRIBUTE_UNDERLINE) return true;
        const PrintAttribute& attribute = PRINT_ATTRIBUTES[choice - 1];
        takeSnapshot();

        showPrompt("Mark column to start " + std::string(attribute.name) + ".  (Esc-Main Menu)");
        moveCursor();
        if (s.keyCode == CODE_ESC) {
            cancelCommand();
            return false;
        }
        if (!blankUnderCursor()) {
            refuseMark();
            continue;
        }
        fastPrintCharacter(attribute.startMark, s.cursorRow, s.cursorColumn);
        s.anchorColumn = s.cursorColumn;

        // With the start mark on column 80 the cursor cannot leave it, and
        // the mark itself refuses the end there.
        showPrompt("Mark column to end " + std::string(attribute.name) + ".  (Esc-Main Menu)");
        moveCursorInRow();
        if (s.keyCode == CODE_ESC) {
            cancelCommand();
            return false;
        }
        if (!blankUnderCursor()) {
            fastPrint(" ", s.cursorRow, s.anchorColumn);
            refuseMark();
            continue;
        }
        s.lastMarkColumn = s.cursorColumn;
        fastPrintCharacter(attribute.endMark, s.cursorRow, s.cursorColumn);
        std::string& line = FormBuffer[s.cursorLine];
        line[s.anchorColumn - 1] = static_cast<char>(attribute.startMark);
        line[s.lastMarkColumn - 1] = static_cast<char>(attribute.endMark);
    }
}
