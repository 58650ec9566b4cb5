// The draw tool: the draw menu, the two prompts for a character or its code,
// placing and removing with Enter, and the code list screen.
#include "tools/draw_tool.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/conversions.h"
#include "console/keys.h"
#include "console/line_input.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/message_line.h"
#include "tools/tool_steps.h"

namespace {

constexpr std::string_view MENU_PROMPT = "Enter character or code to draw with. ";
constexpr std::string_view CODE_LIST_PROMPT = "Enter character or code to draw with: ";

// The lowest code each prompt takes by number; the highest is 254 at both.
constexpr int MENU_LOWEST_CODE = 1;
constexpr int CODE_LIST_LOWEST_CODE = 32;
constexpr int HIGHEST_CODE = 254;
// A single typed character below this code is taken as itself.
constexpr int TYPED_CHARACTER_LIMIT = 127;

// What an entry at either prompt names.
struct Entry {
    bool typedCharacter;  // one character, taken as itself
    int code;             // 0 when the entry is refused
};

// One character below 127 is itself; anything else is read as a number and
// rounded, and taken when it lies from the prompt's lowest code to 254.
Entry readEntry(const std::string& text, int lowest) {
    const bool single = text.size() == 1 && static_cast<unsigned char>(text[0]) < TYPED_CHARACTER_LIMIT;
    int code = single ? static_cast<unsigned char>(text[0]) : nearestInteger(textValue(text));
    if (!single && (code < lowest || code > HIGHEST_CODE)) code = 0;
    if (isUnloadableCode(code)) code = 0;
    return {single, code};
}

// Asks at a prompt on the message row. The entry is held to the room left
// on the row, so typing never scrolls the screen.
std::string askForEntry(std::string_view prompt) {
    clearMessageLine();
    return lineInput(prompt, SCREEN_COLUMNS - static_cast<int>(prompt.size()));
}

void setDrawChar(int code) {
    EditorState.drawChar = code == 0 ? std::string() : std::string(1, static_cast<char>(code));
}

// Asks for the drawing character from the draw menu; true when placing
// should follow: after one typed character, or after a code when DRAW led
// here. An empty or refused entry beeps and leaves no drawing character.
bool askForDrawChar(bool fromDraw) {
    const std::string text = askForEntry(MENU_PROMPT);
    if (text.empty()) {
        setDrawChar(0);
        beep();
        return false;
    }
    const Entry entry = readEntry(text, MENU_LOWEST_CODE);
    setDrawChar(entry.code);
    if (entry.code == 0) {
        beep();
        return false;
    }
    return entry.typedCharacter || fromDraw;
}

// Places the drawing character with Enter, or takes it away where the cell
// already shows it, until Esc.
void placeDrawChar() {
    EditorRecord& s = EditorState;
    clearMessageLine();
    printText("Drawing with ");
    setColor(15, 0);
    printGlyphs(s.drawChar);
    setColor(7, 0);
    printText("  press ENTER to place, (Esc-Draw Menu)");
    const unsigned char code = drawCharCode();
    for (;;) {
        moveCursor();
        if (s.keyCode == CODE_ESC) return;
        const char placed = charAt(s.cursorRow, s.cursorColumn) == code ? ' ' : static_cast<char>(code);
        fastPrintCharacter(static_cast<unsigned char>(placed), s.cursorRow, s.cursorColumn);
        writeIntoForm(s.cursorLine, s.cursorColumn, std::string_view(&placed, 1));
    }
}

// The code list layout: 21 entries to a column, 7 columns apart.
constexpr int CODE_LIST_ROWS = 21;
constexpr int CODE_LIST_FIRST_ROW = 3;
constexpr int CODE_LIST_COLUMN_WIDTH = 7;

// A frame row: its two corners and 78 double horizontals between them.
std::string frameEdge(unsigned char left, unsigned char right) {
    return static_cast<char>(left) + std::string(SCREEN_COLUMNS - 2, static_cast<char>(205)) +
           static_cast<char>(right);
}

// Every code from 32 to 254 with its character, in a frame, on a cleared
// screen.
void showCodeList() {
    clearMessageLine();
    clearScreen();
    showPage();
    locate(1, 30);
    setColor(15, 0);
    printText("  IBM character set  ");
    setColor(7, 0);

    fastPrint(frameEdge(213, 184), 2, 1);
    for (int r = 3; r <= 23; ++r) {
        fastPrintCharacter(179, r, 1);
        fastPrintCharacter(179, r, SCREEN_COLUMNS);
    }
    fastPrint(frameEdge(212, 190), 24, 1);

    for (int code = CODE_LIST_FIRST; code <= CODE_LIST_LAST; ++code) {
        const int k = code - CODE_LIST_FIRST;
        locate(CODE_LIST_FIRST_ROW + k % CODE_LIST_ROWS, 2 + CODE_LIST_COLUMN_WIDTH * (k / CODE_LIST_ROWS), false);
        setColor(k % 2 == 0 ? 15 : 7, 0);
        printGlyphs(CodeList[static_cast<std::size_t>(k)]);
    }
    setColor(7, 0);
}

// The code list screen and its prompt; a refused code beeps and asks again
// with the list still shown. Any other entry, an empty one too, sets the
// drawing character and brings the view back.
void codeListScreen() {
    showCodeList();
    for (;;) {
        const std::string text = askForEntry(CODE_LIST_PROMPT);
        const Entry entry = text.empty() ? Entry{false, 0} : readEntry(text, CODE_LIST_LOWEST_CODE);
        setDrawChar(entry.code);
        if (text.empty() || entry.code != 0) break;
        beep();
    }
    redrawView();
}

}  // namespace

void drawTool() {
    for (;;) {
        switch (askForChoice("", MENU_DRAW)) {
        case DRAW_DRAW:
            if (!EditorState.drawChar.empty() || askForDrawChar(true)) placeDrawChar();
            break;
        case DRAW_CHARACTER:
            if (askForDrawChar(false)) placeDrawChar();
            break;
        case DRAW_CODE_LIST:
            codeListScreen();
            break;
        default:
            return;
        }
    }
}
