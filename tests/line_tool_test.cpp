// The line tool: the junction tables at both ends for single and double
// lines, DRAW-CHARACTER lines, the refusals (start on column 80, end not
// right of the start), Esc while marking, and the snapshot before each line.
#include <vector>

#include "tools/line_tool.h"
#include "tests/tool_test_fixture.h"

namespace {

using LineToolTest = ToolTest;

// Scripts the line tool through its type menu, the start mark and the end mark, then compares the
// form and the screen. After a line, or after a refused end, the tool offers the type menu again,
// so scripts that expect it to return finish with Esc or MAIN-MENU. Scripts that stop earlier run
// out of keys, which freezes the dialog at the prompt to be examined. FormBuffer and EditorState
// are shared by the tool and the tests, so loops over cases call startAfresh before setting up the
// next form.
const std::string TYPE_MENU = "Line type:  SINGLE  DOUBLE  DRAW-CHARACTER  MAIN-MENU";
const std::string START_PROMPT = "Mark begining of line and press ENTER, (Esc-Main Menu)";
const std::string END_PROMPT = "Mark end of line and press ENTER, (Esc-Main Menu)";

// Keys of the type menu for each type.
const std::string SINGLE = ENTER;
const std::string DOUBLE = "d";  // highlights DOUBLE; Enter follows
// Both later types begin with D: the first d highlights DOUBLE and the second moves on to
// DRAW-CHARACTER.
const std::string DRAW_CHARACTER = "dd";

struct JunctionCase {
    const char* story;
    std::string type;
    // Character codes on the form at the first and last column of the line before it is drawn.
    int underStart, underEnd;
    // Codes expected at the first column, in between, and at the last column.
    int start, fill, end;
};

// A junction keeps the style of the vertical line and takes the horizontal style of the new line.
// A double line between single sides (179) gives 198, a fill of 205, and 181. An existing junction
// counts as a vertical line if its arm points along the new line: 195 at the start does, while 180
// there just gets the fill.
TEST_F(LineToolTest, EndsTakeTheJunctionsOfTheVerticalLinesTheyMeet) {
    const std::vector<JunctionCase> cases = {
        {"single from single side to single side", SINGLE, 179, 179, 195, 196, 180},
        {"double from single side to single side", DOUBLE, 179, 179, 198, 205, 181},
        {"single between double sides", SINGLE, 186, 186, 199, 196, 182},
        {"double between double sides", DOUBLE, 186, 186, 204, 205, 185},
        {"double over single junctions", DOUBLE, 195, 180, 198, 205, 181},
        {"single over double-line junctions on a single side", SINGLE, 198, 181, 195, 196, 180},
        {"single over double junctions", SINGLE, 204, 185, 199, 196, 182},
        {"double over single-line junctions on a double side", DOUBLE, 199, 182, 204, 205, 185},
        {"the same type over its own junctions", SINGLE, 195, 180, 195, 196, 180},
        {"corners get the fill", SINGLE, 218, 191, 196, 196, 196},
        {"double on corners", DOUBLE, 201, 188, 205, 205, 205},
        {"letter and blank", SINGLE, 'A', ' ', 196, 196, 196},
        {"junctions facing the other way", SINGLE, 180, 195, 196, 196, 196},
        {"a crossing and a junction pointing down", DOUBLE, 197, 194, 205, 205, 205},
        {"a draw-character line makes no junction", DRAW_CHARACTER, 179, 186, '*', '*', '*'},
    };
    for (const JunctionCase& c : cases) {
        startAfresh();
        EditorState.drawChar = "*";
        putOnForm(5, 10, codes({c.underStart}));
        putOnForm(5, 15, codes({c.underEnd}));
        // The double vertical in the middle must simply be overwritten by the fill, since
        // junctions are made at the two ends.
        putOnForm(5, 12, codes({186}));  // a vertical line the line passes over
        placeCursor(5, 5, 10);
        for (char k : c.type) backend.keys.emplace_back(1, k);
        // SINGLE is already the Enter that takes the highlighted first item. Another one here
        // would mark the start too early and shift the rest of the script.
        if (c.type != SINGLE) queue({ENTER});
        // The first Enter marks column 10, five Rights reach column 15, the next Enter marks the
        // end, and Esc leaves the type menu.
        EXPECT_TRUE(toolReturns(lineTool, {ENTER, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, ENTER, ESC})) << c.story;
        // Columns 10 to 15 are six cells: one end, four of fill, and the other end.
        const std::string line = codes({c.start}) + repeated(c.fill, 4) + codes({c.end});
        EXPECT_EQ(FormBuffer[5], withText(blankLine(), 10, line)) << c.story;
        EXPECT_EQ(row(5), FormBuffer[5]) << c.story;
    }
}

TEST_F(LineToolTest, LinesFollowOneAnotherEachFromWhereTheCursorWasLeft) {
    // Single vertical sides in columns 1 and 41 (1 + 39 + 1).
    putOnForm(3, 1, codes({179}) + repeated(' ', 39) + codes({179}));
    placeCursor(3, 3, 1);
    // A single line across the box (Ctrl+Right steps 8 columns to column
    // 41), then a double one from its start: the junction becomes 198.
    EXPECT_TRUE(toolReturns(lineTool, {SINGLE, ENTER, CTRL_RIGHT, CTRL_RIGHT, CTRL_RIGHT, CTRL_RIGHT, CTRL_RIGHT,
                                       ENTER, "d", ENTER, CTRL_LEFT, CTRL_LEFT, CTRL_LEFT, CTRL_LEFT, CTRL_LEFT,
                                       ENTER, RIGHT, RIGHT, ENTER, ESC}));
    // The first line leaves 195, 39 fills and 180. The double line then covers columns 1 to 3,
    // where 195 counts as a single vertical and becomes 198, and 37 single fills remain: 3 + 37 +
    // 1 + 39 = 80.
    EXPECT_EQ(FormBuffer[3], codes({198, 205, 205}) + repeated(196, 37) + codes({180}) + repeated(' ', 39));
    EXPECT_EQ(row(3), FormBuffer[3]);
    EXPECT_EQ(EditorState.cursorColumn, 3);
}

TEST_F(LineToolTest, ALineStartedOnColumn79EndsOnColumn80) {
    placeCursor(9, 9, 79);
    // The second Right has no column left to go to. It must leave the cursor on column 80 of the
    // same line.
    EXPECT_TRUE(toolReturns(lineTool, {SINGLE, ENTER, RIGHT, RIGHT, ENTER, ESC}));
    EXPECT_EQ(FormBuffer[9], repeated(' ', 78) + codes({196, 196}));
}

TEST_F(LineToolTest, AStartOnColumn80IsRefusedAndTheStartAskedForAgainWithTheTypeKept) {
    placeCursor(4, 4, 80);
    takeSnapshot();
    queue({"d", ENTER, ENTER});
    EXPECT_TRUE(runsOutOfKeys(lineTool));
    EXPECT_TRUE(promptShows("Line cannot start on column 80, press <ANY KEY>"));
    EXPECT_EQ(backend.bells, 1);
    EXPECT_EQ(row(4), blankLine());

    startAfresh();
    placeCursor(4, 4, 80);
    // The x answers the message, two Lefts go from column 80 to 78, and the line runs to column
    // 79. Its double fill, 205, shows that the type was not asked for again.
    EXPECT_TRUE(toolReturns(lineTool, {"d", ENTER, ENTER, "x", LEFT, LEFT, ENTER, RIGHT, ENTER, ESC}));
    EXPECT_EQ(FormBuffer[4], repeated(' ', 77) + codes({205, 205}) + " ");
    EXPECT_EQ(backend.bells, 1);
}

TEST_F(LineToolTest, AnEndNotRightOfTheStartIsRefusedAndTheStartCharacterPutBack) {
    // Each run starts afresh and replays the keys so far.
    auto runWith = [&](std::initializer_list<std::string> after) {
        startAfresh();
        putOnForm(6, 30, codes({179}));
        placeCursor(6, 6, 30);
        takeSnapshot();
        // The last Enter marks the end on the very column of the start, the nearest position that
        // is not to its right.
        queue({SINGLE, ENTER, ENTER});
        queue(after);
        return runsOutOfKeys(lineTool);
    };
    EXPECT_TRUE(runWith({}));
    EXPECT_TRUE(promptShows("Cursor position error.  Press <ANY KEY> "));
    // The start junction is drawn as soon as the start is marked, so it is still on the screen
    // while the message waits.
    EXPECT_EQ(charAt(6, 30), 195);

    EXPECT_TRUE(runWith({ENTER}));
    EXPECT_TRUE(promptShows(TYPE_MENU));
    // Answering the message must restore the original 179. A leftover 195 would be a junction with
    // no line attached.
    EXPECT_EQ(charAt(6, 30), 179);
    EXPECT_EQ(FormBuffer[6], withText(blankLine(), 30, codes({179})));
    EXPECT_EQ(backend.bells, 1);
}

TEST_F(LineToolTest, DrawCharacterWithoutADrawingCharacterSaysSoThenOffersTheTypesAgain) {
    takeSnapshot();
    // The third key takes DRAW-CHARACTER while no drawing character has been set, and the last
    // Enter answers the message.
    queue({"d", "d", ENTER, ENTER});
    EXPECT_TRUE(runsOutOfKeys(lineTool));
    EXPECT_TRUE(promptShows(TYPE_MENU));
    EXPECT_EQ(backend.bells, 1);
}

struct LeaveCase {
    const char* story;
    // Keys from the type menu onwards, after a first line has been finished.
    std::vector<std::string> keysOfSecondLine;
};

TEST_F(LineToolTest, LeavingWhileMarkingDropsOnlyTheLineBeingMarked) {
    const std::vector<LeaveCase> cases = {
        {"Esc at the type menu", {ESC}},
        {"MAIN-MENU", {LEFT, ENTER}},
        {"Esc at the start", {SINGLE, DOWN, ESC}},
        {"Esc at the start on column 80", {SINGLE, DOWN, END, ESC}},
        {"Esc at the end", {SINGLE, DOWN, ENTER, RIGHT, ESC}},
    };
    for (const LeaveCase& c : cases) {
        startAfresh();
        placeCursor(2, 2, 1);
        queue({SINGLE, ENTER, RIGHT, RIGHT, RIGHT, ENTER});
        for (const std::string& k : c.keysOfSecondLine) backend.keys.push_back(k);
        EXPECT_TRUE(toolReturns(lineTool, {})) << c.story;
        EXPECT_EQ(FormBuffer[2], repeated(196, 4) + repeated(' ', 76)) << c.story;
        EXPECT_EQ(FormBuffer[3], blankLine()) << c.story;
        EXPECT_TRUE(viewShowsFrom(EditorState.cursorLine - EditorState.cursorRow + 1)) << c.story;
    }
}

TEST_F(LineToolTest, TheTypeMenuDoesNotScrollTheView) {
    showLabelledForm();
    // Down in this menu must move neither the form nor the cursor, unlike in the main menu, where
    // it scrolls the view.
    EXPECT_TRUE(toolReturns(lineTool, {DOWN, DOWN, ESC}));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 1);
}

TEST_F(LineToolTest, AfterTwoLinesOopsTakesOutTheSecondOnly) {
    EXPECT_TRUE(mainLoopRunsOut({"l", ENTER, SINGLE, ENTER, RIGHT, ENTER, "d", ENTER, DOWN, ENTER, RIGHT, ENTER,
                                 ESC, "o", ENTER}));
    EXPECT_EQ(FormBuffer[1], codes({196, 196}) + repeated(' ', 78));
    EXPECT_EQ(FormBuffer[2], blankLine());
    EXPECT_TRUE(viewShowsFrom(1));
}

}  // namespace
