// The main loop and its dispatch table, and the ERASE and QUIT commands.
#include "app/main_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "block/block_command.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/files.h"
#include "disk/form_files.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_bar.h"
#include "editor/menu_table.h"
#include "editor/message_line.h"
#include "editor/undo.h"
#include "app/rescue.h"
#include "print/print_command.h"
#include "tools/box_tool.h"
#include "tools/draw_tool.h"
#include "tools/line_tool.h"
#include "tools/text_tool.h"

namespace {

// What the main loop runs for one item of the main menu: the preparation
// (a snapshot, or clearing the message row) and then the command itself.
struct MainMenuEntry {
    void (*preparation)();
    void (*command)();
};

// One entry per main menu item, in menu order.
constexpr std::array<MainMenuEntry, MAIN_QUIT> MAIN_MENU_COMMANDS = {{
    {takeSnapshot, boxTool},      // BOX
    {takeSnapshot, lineTool},     // LINE
    {takeSnapshot, textTool},     // TEXT
    {takeSnapshot, drawTool},     // DRAW
    {clearMessageLine, diskMenu}, // DISK
    {nullptr, undoLastChange},    // OOPS
    {takeSnapshot, blockCommand}, // BLOCK
    {nullptr, printCommand},      // PRINT
    {nullptr, eraseForm},         // ERASE
    {nullptr, quitProgram},       // QUIT
}};

// Asks a question with NO highlighted first; true only for YES (Esc is NO).
bool confirmed(std::string_view question) {
    return askForChoice(question, MENU_NO_YES) == NO_YES_YES;
}

[[noreturn]] void endProgram() {
    setColor(7, 0, 0);
    clearScreen();
    exitProgram();
}

}  // namespace

void mainLoop() {
    for (;;) {
        // A command may have named the form (SAVE, LOAD, ERASE).
        prepareCrashRescue();
        locate(MESSAGE_ROW, 1, false);
        showStatus();
        clearMessageLine();
        EditorState.currentMenu = MENU_MAIN;
        selectFromMenu();
        if (EditorState.keyCode == CODE_ESC) continue;

        const int choice = EditorState.menuChoice;
        if (choice < MAIN_BOX || choice > MAIN_QUIT) continue;
        const MainMenuEntry& entry = MAIN_MENU_COMMANDS[choice - 1];
        if (entry.preparation != nullptr) entry.preparation();
        entry.command();
    }
}

void eraseForm() {
    if (!confirmed("Erase the current form ? ")) return;
    if (!confirmed("Are you sure ?! ")) return;
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = std::string(FORM_COLUMNS, ' ');
    EditorState.cursorLine = 1;
    EditorState.cursorRow = 1;
    EditorState.cursorColumn = 1;
    EditorState.formEdited = false;
    EditorState.formFileName.clear();
    setColor(7, 0);
    clearScreen();
}

void quitProgram() {
    if (!confirmed("Are sure you want to quit ?  ")) return;
    if (!EditorState.formEdited) endProgram();
    beep();
    if (!confirmed("Your form has been edited, quit anyway ? ")) return;
    endProgram();
}
