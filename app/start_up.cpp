// The start-up sequence: builds the menu table and the code list, blanks the
// form and sets up the console, then enters the main loop.
#include "app/start_up.h"

#include <string>

#include "console/console.h"
#include "console/printer.h"
#include "app/command_runs.h"
#include "editor/form_model.h"
#include "editor/key_guide.h"
#include "app/main_loop.h"
#include "editor/menu_table.h"
#include "print/printer_codes.h"

namespace {

// A blank, the code in decimal, a hyphen and the character itself.
void buildCodeList() {
    for (int code = CODE_LIST_FIRST; code <= CODE_LIST_LAST; ++code) {
        CodeList[code - CODE_LIST_FIRST] =
            " " + std::to_string(code) + "-" + std::string(1, static_cast<char>(code));
    }
}

void blankForm() {
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = std::string(FORM_COLUMNS, ' ');
}

}  // namespace

void buildStartUpState() {
    // The three buffers: the form is blanked below, the undo copy holds no
    // form until the first snapshot, and the copy buffer's slots are empty.
    FormBuffer = FormLines{};
    UndoBuffer = FormLines{};
    CopyBuffer = FormLines{};

    buildPrinterCodes();
    EditorState.pitchCode = CODE_10_CPI;
    // The print job's lines run to their end: the stream adds no line ends.
    setPrinterWidth(255);

    EditorState.dirMask = "*.*";

    initTextMode();
    setKeyGuideTexts(KEY_GUIDE_TEXTS);
    clearScreen();

    buildMenuTable();
    blankForm();
    EditorState.cursorRow = 1;
    EditorState.cursorColumn = 1;
    EditorState.cursorLine = 1;

    // With row 25 inside the text window a screen clear also clears it.
    setTextWindow(1, 25);
    setColor(7, 0);
    clearScreen();

    buildCodeList();
    setCursorShape(0, 7);
}

void startUp(const std::string& startFile) {
    buildStartUpState();
    if (!startFile.empty()) openStartFile(startFile);
    mainLoop();
}
