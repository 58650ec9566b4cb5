// The box tool: two corner marks, the check of the second corner, the style
// table, and the frame written on the view and into the form.
#include "tools/box_tool.h"

#include <array>
#include <optional>
#include <string>

#include "console/console.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "editor/message_line.h"
#include "tools/tool_steps.h"

namespace {

struct BoxStyle {
    unsigned char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// The styles of the MENU_BOX items BOX_SINGLE and BOX_DOUBLE;
// BOX_DRAW_CHARACTER uses the drawing character for every part.
constexpr std::array<BoxStyle, BOX_DOUBLE> BOX_STYLES = {{
    {218, 191, 192, 217, 196, 179},
    {201, 187, 200, 188, 205, 186},
}};

// The marks that show the corners on the screen until the frame covers them.
constexpr unsigned char UPPER_LEFT_MARK = 218;
constexpr unsigned char LOWER_RIGHT_MARK = 217;

// A corner's column and form line.
struct Corner {
    int column, line;
};

// Both corners marked and checked; nothing on Esc. A refused second corner
// takes the first mark off the screen again (where it is still on the view)
// and asks for both corners anew.
std::optional<std::array<Corner, 2>> markCorners() {
    EditorRecord& s = EditorState;
    for (;;) {
        if (!askForPosition("Mark upper left corner then press ENTER, (Esc-Main Menu)")) return std::nullopt;
        const auto under = static_cast<unsigned char>(charAt(s.cursorRow, s.cursorColumn));
        fastPrintCharacter(UPPER_LEFT_MARK, s.cursorRow, s.cursorColumn);
        const Corner upperLeft{s.cursorColumn, s.cursorLine};
        s.anchorColumn = s.cursorColumn;
        s.anchorRow = s.cursorRow;

        if (!askForPosition("Mark lower right corner then press ENTER, (Esc-Main Menu)")) return std::nullopt;
        if (s.cursorLine > upperLeft.line && s.cursorColumn >= s.anchorColumn + 2) {
            fastPrintCharacter(LOWER_RIGHT_MARK, s.cursorRow, s.cursorColumn);
            s.lastMarkColumn = s.cursorColumn;
            return std::array<Corner, 2>{upperLeft, Corner{s.cursorColumn, s.cursorLine}};
        }
        reportCursorError();
        if (s.anchorRow >= 1 && s.anchorRow <= VIEW_ROWS) fastPrintCharacter(under, s.anchorRow, s.anchorColumn);
    }
}

// The style picked after "Line Type: "; nothing on Esc. DRAW-CHARACTER
// without a drawing character says so and asks again.
std::optional<BoxStyle> chooseStyle() {
    for (;;) {
        const int choice = askForChoice("Line Type: ", MENU_BOX, false);
        if (choice == 0) return std::nullopt;
        if (choice != BOX_DRAW_CHARACTER) return BOX_STYLES[choice - 1];
        if (drawCharChosen()) {
            const unsigned char c = drawCharCode();
            return BoxStyle{c, c, c, c, c, c};
        }
    }
}

// Writes one piece of the frame into its form line and, when that line is
// on the view, onto the screen. The screen row follows from the upper-left
// mark's row, which the cursor routines keep in step with every scroll; a
// box of 24 or more lines therefore has its top edge above the view.
void drawPiece(const Corner& upperLeft, int line, int column, const std::string& piece) {
    writeIntoForm(line, column, piece);
    const int row = EditorState.anchorRow + (line - upperLeft.line);
    if (row >= 1 && row <= VIEW_ROWS) fastPrint(piece, row, column);
}

void drawFrame(const Corner& upperLeft, const Corner& lowerRight, const BoxStyle& style) {
    const int left = upperLeft.column;
    const int right = lowerRight.column;
    const std::string run(static_cast<std::size_t>(right - left - 1), static_cast<char>(style.horizontal));
    auto edge = [&](unsigned char first, unsigned char last) {
        return static_cast<char>(first) + run + static_cast<char>(last);
    };
    const std::string side(1, static_cast<char>(style.vertical));

    drawPiece(upperLeft, upperLeft.line, left, edge(style.topLeft, style.topRight));
    for (int line = upperLeft.line + 1; line < lowerRight.line; ++line) {
        drawPiece(upperLeft, line, left, side);
        drawPiece(upperLeft, line, right, side);
    }
    drawPiece(upperLeft, lowerRight.line, left, edge(style.bottomLeft, style.bottomRight));
}

}  // namespace

void boxTool() {
    const auto corners = markCorners();
    if (!corners) {
        cancelCommand();
        return;
    }
    const auto style = chooseStyle();
    if (!style) {
        cancelCommand();
        return;
    }
    drawFrame((*corners)[0], (*corners)[1], *style);
}
