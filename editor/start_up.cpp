// The start-up sequence: builds the menu table and the code list, blanks the
// form and sets up the console, then enters the main loop.
#include "editor/start_up.h"

#include <string_view>

#include "console/console.h"
#include "console/conversions.h"
#include "console/printer.h"
#include "editor/form_model.h"
#include "editor/main_loop.h"
#include "print/printer_codes.h"

namespace {

// One line per menu, in menu id order: the item count, then the item texts,
// exactly as the menu bar shows them.
constexpr std::array<std::string_view, MENU_COUNT> MENU_DEFINITIONS = {
    "10,BOX,LINE,TEXT,DRAW,DISK,OOPS,BLOCK,PRINT,ERASE,QUIT",
    "3,SINGLE,DOUBLE,DRAW-CHARACTER",
    "4,PRINT,ATTRIBUTE,WIDTH,MAIN-MENU",
    "2,CENTER,RESPOSITON",
    "4,DRAW,CHARACTER,CODE-LIST,MAIN-MENU",
    "2,START PRINTING,CANCEL",
    "4,SAVE,LOAD,DIRECTORY,MAIN-MENU",
    "3,DRAFT,FINAL,MAIN-MENU",
    "2,YES,NO",
    "2,NO,YES",
    "3,COPY,PASTE,MAIN-MENU",
    "4,BOLD,SUPER-SCRIPT,UNDERLINE,PRINT-MENU",
    "4,10 CPI,12 CPI,CONDENSED,PRINT-MENU",
    "4,SINGLE,DOUBLE,DRAW-CHARACTER,MAIN-MENU",
};

// Takes the next comma-separated field off the front of the text.
std::string_view nextField(std::string_view& rest) {
    const auto comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    return field;
}

// Reads every definition line into its menu: the count first, then each item
// with its offset, a running column that leaves two blanks between items.
void buildMenuTable() {
    for (int m = 1; m <= MENU_COUNT; ++m) {
        std::string_view rest = MENU_DEFINITIONS[m - 1];
        Menu& menu = menuOf(m);
        menu.count = nearestInteger(textValue(nextField(rest)));
        assert(menu.count >= 1 && menu.count <= MENU_ITEMS_MAX);
        int column = 1;
        for (int k = 1; k <= menu.count; ++k) {
            menu.items[k - 1] = std::string(nextField(rest));
            menu.offsets[k - 1] = column;
            column += static_cast<int>(menu.items[k - 1].size()) + 2;
        }
    }
}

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

void startUp() {
    buildStartUpState();
    mainLoop();
}
