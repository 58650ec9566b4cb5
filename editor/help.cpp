// The help screen: a page of text over the whole screen, the screen kept
// aside meanwhile and put back afterwards.
#include "editor/help.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console.h"
#include "editor/form_model.h"
#include "editor/message_fit.h"

namespace {

// The page, row by row, in code page 437 (24-27 are the arrows). The keys
// come first: a terminal of 12 rows shows rows 1-11 of it before PgDn.
constexpr std::string_view HELP_ROWS[] = {
    " formedit help",
    "",
    " Menus     Row 25 shows a menu. \x1b \x1a or a letter moves the highlight; a letter",
    "           only moves it and Enter chooses. Esc goes back. \x18 \x19 scroll the form.",
    " Places    When a prompt asks for a place on the form: \x18 \x19 \x1b \x1a move the cursor,",
    "           Ctrl+\x1b \x1a 8 columns, Home line 1, End line 55, Ctrl+End the column",
    "           a tool remembered. Enter takes the place. Esc cancels the command:",
    "           the form is as it was before it.",
    " Typing    \x1b \x1a Home End move, Backspace and Del delete, Ins insert mode,",
    "           Ctrl+End erases to the end, Esc the whole line, Enter accepts.",
    " F1        This help, at any menu or place prompt. The manual: man formedit",
    "",
    " BOX    two corners, then the line type    LINE   lines that join the boxes",
    " TEXT   type, centre or move a text        DRAW   any character, cell by cell",
    " DISK   save, load, list a directory       OOPS   take back the last command",
    " BLOCK  copy a rectangle, paste it         PRINT  print, attributes, pitch",
    " ERASE  blank the form                     QUIT   end formedit",
    " Files     SAVE writes the name typed, relative to the directory formedit was",
    "           started in (DISK DIRECTORY shows it). Ended other than by QUIT, it",
    "           keeps an edited form in NAME.save, or formedit.save for one unnamed.",
    " Printer   PRINT sends the form where FORMEDIT_PRINTER says: a printer device,",
    "           a file, '|lp -o raw' for a CUPS queue, '|formedit-pdf -o form.pdf'",
    "           for a PDF; set it when formedit starts: FORMEDIT_PRINTER=... formedit",
};
constexpr int TITLE_ROW = 1;
constexpr int FORM_NAME_ROW = 24;
constexpr std::string_view THIS_FORM = " This form ";
constexpr std::string_view GO_BACK = " Press any key to go back.";
// On a terminal that shows only part of the page.
constexpr std::string_view MORE_OR_BACK = " PgDn shows more, PgUp the rows above. Any other key goes back.";

// Writes a whole row from column 1 in the current colour: the text as
// glyphs, cut at column 80, and blanks after it.
void writeRow(int row, std::string_view text) {
    std::string cells(text.substr(0, SCREEN_COLUMNS));
    cells.resize(SCREEN_COLUMNS, ' ');
    locate(row, 1);
    printGlyphs(cells);
}

}  // namespace

void showHelp() { showHelpPage(HELP_ROWS, EditorState.formFileName); }

void showHelpPage(std::span<const std::string_view> rows, std::string_view formName) {
    saveScreen();
    locate(MESSAGE_ROW, 1, false);
    int row = 1;
    for (std::string_view text : rows.first(std::min<std::size_t>(rows.size(), FORM_NAME_ROW - 1))) {
        setColor(row == TITLE_ROW ? 15 : 7, 0);
        writeRow(row++, text);
    }
    setColor(7, 0);
    for (; row <= MESSAGE_ROW; ++row) writeRow(row, "");
    if (!formName.empty()) {
        const int room = SCREEN_COLUMNS - static_cast<int>(THIS_FORM.size());
        writeRow(FORM_NAME_ROW, std::string(THIS_FORM) + shortenedName(formName, room));
    }
    writeRow(MESSAGE_ROW, windowRows() < VIEW_ROWS ? MORE_OR_BACK : GO_BACK);
    showPage();
    showKeyGuide(KeyGuide::AnyKey);
    waitAnyKey();
    restoreScreen();
}
