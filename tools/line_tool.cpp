// The line tool: the type menu, a snapshot before every line, the start and
// end marks, and the junction tables for the two ends.
#include "tools/line_tool.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/console.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "editor/message_line.h"
#include "tools/tool_steps.h"

namespace {

// A vertical line an end can meet, with the junctions that replace it: the
// bare vertical and the junctions already made on it for either line type,
// so that a new line of the other type turns one junction into the other.
struct Junction {
    std::array<unsigned char, 3> under;
    unsigned char single, dbl;
};
using JunctionTable = std::array<Junction, 2>;

// Left ends: a vertical line, bare or with a line already leaving it to the
// right. Junctions facing the other way, corners and crossings are not in
// the table, and the end gets the plain fill character.
constexpr JunctionTable START_JUNCTIONS = {{
    {{179, 195, 198}, 195, 198},  // single vertical
    {{186, 199, 204}, 199, 204},  // double vertical
}};
// Right ends: a vertical line, bare or with a line already meeting it from
// the left.
constexpr JunctionTable END_JUNCTIONS = {{
    {{179, 180, 181}, 180, 181},
    {{186, 182, 185}, 182, 185},
}};

constexpr unsigned char SINGLE_FILL = 196;
constexpr unsigned char DOUBLE_FILL = 205;

// One line's type: its fill character and whether its ends take junctions.
struct LineType {
    unsigned char fill;
    bool junctions;
    bool doubleLine;
};

// The end character for the character the screen shows there.
unsigned char endCharacter(const JunctionTable& table, const LineType& type, int under) {
    if (!type.junctions) return type.fill;
    for (const Junction& j : table) {
        if (std::ranges::find(j.under, under) != j.under.end()) return type.doubleLine ? j.dbl : j.single;
    }
    return type.fill;
}

// The type picked after "Line type: "; nothing for Esc and MAIN-MENU.
std::optional<LineType> chooseLineType() {
    for (;;) {
        switch (askForChoice("Line type: ", MENU_LINE, false)) {
        case LINE_SINGLE: return LineType{SINGLE_FILL, true, false};
        case LINE_DOUBLE: return LineType{DOUBLE_FILL, true, true};
        case LINE_DRAW_CHARACTER:
            if (drawCharChosen()) return LineType{drawCharCode(), false, false};
            break;
        default: return std::nullopt;
        }
    }
}

// The start, on any column but 80 (a line needs a column right of it);
// false on Esc.
bool markStart() {
    for (;;) {
        if (!askForPosition("Mark begining of line and press ENTER, (Esc-Main Menu)")) return false;
        if (EditorState.cursorColumn != FORM_COLUMNS) return true;
        showMessageAndWait("Line cannot start on column 80, press <ANY KEY>");
    }
}

}  // namespace

void lineTool() {
    EditorRecord& s = EditorState;
    for (;;) {
        const auto type = chooseLineType();
        if (!type) return;
        takeSnapshot();
        if (!markStart()) {
            cancelCommand();
            return;
        }
        s.anchorColumn = s.cursorColumn;
        const auto under = static_cast<unsigned char>(charAt(s.cursorRow, s.anchorColumn));
        const unsigned char start = endCharacter(START_JUNCTIONS, *type, under);
        fastPrintCharacter(start, s.cursorRow, s.anchorColumn);

        if (!askForPosition("Mark end of line and press ENTER, (Esc-Main Menu)", moveCursorInRow)) {
            cancelCommand();
            return;
        }
        if (s.cursorColumn <= s.anchorColumn) {
            reportCursorError();
            fastPrintCharacter(under, s.cursorRow, s.anchorColumn);
            continue;
        }
        const unsigned char end = endCharacter(END_JUNCTIONS, *type, charAt(s.cursorRow, s.cursorColumn));
        const std::string line = static_cast<char>(start) +
                                 std::string(static_cast<std::size_t>(s.cursorColumn - s.anchorColumn - 1),
                                             static_cast<char>(type->fill)) +
                                 static_cast<char>(end);
        fastPrint(line, s.cursorRow, s.anchorColumn);
        writeIntoForm(s.cursorLine, s.anchorColumn, line);
    }
}
