// The cursor over the form: moves, the one-line scrolls at the top and
// bottom rows, Home and End, the column wrap, the status line, and the
// cursor that moves only along its row.
#include <vector>

#include "editor/cursor.h"
#include "tests/editor_test_fixture.h"

namespace {

using CursorTest = EditorTest;

struct MoveCase {
    const char* story;
    int line, screenRow, column;
    std::vector<std::string> keys;
    int endLine, endRow, endColumn;
    int bells;
    int anchorRow;  // starts at 10
};

TEST_F(CursorTest, MoveCursorKeysScrollingAndEdges) {
    // The 8-column steps do not wrap by remainder: from 3 a step left would give -5 and lands on
    // 80, from 75 a step right would give 83 and lands on 1, while 72 + 8 is exactly 80 and stays.
    // In the last case two scrolls take the mark row to 8, and Up then moves the cursor from row
    // 24 to 23 without a scroll.
    const std::vector<MoveCase> cases = {
        {"Down in the view", 10, 10, 5, {DOWN}, 11, 11, 5, 0, 10},
        {"Down from row 24 on line 30 scrolls", 30, 24, 1, {DOWN}, 31, 24, 1, 0, 9},
        {"Down on line 55 beeps", 55, 24, 7, {DOWN}, 55, 24, 7, 1, 10},
        {"Up on row 1 with the view at line 5 scrolls back", 5, 1, 1, {UP}, 4, 1, 1, 0, 11},
        {"Up on line 1 beeps", 1, 1, 10, {UP}, 1, 1, 10, 1, 10},
        {"Up twice on line 1 beeps twice", 1, 1, 10, {UP, UP}, 1, 1, 10, 2, 10},
        {"Left on column 1 wraps to 80", 3, 3, 1, {LEFT}, 3, 3, 80, 0, 10},
        {"Right on column 80 wraps to 1", 3, 3, 80, {RIGHT}, 3, 3, 1, 0, 10},
        {"Ctrl+Left steps 8 columns", 3, 3, 20, {CTRL_LEFT}, 3, 3, 12, 0, 10},
        {"Ctrl+Left from 3 lands on 80", 3, 3, 3, {CTRL_LEFT}, 3, 3, 80, 0, 10},
        {"Ctrl+Right from 72 lands on 80", 3, 3, 72, {CTRL_RIGHT}, 3, 3, 80, 0, 10},
        {"Ctrl+Right from 75 lands on 1", 3, 3, 75, {CTRL_RIGHT}, 3, 3, 1, 0, 10},
        {"Ctrl+End with no remembered column goes to 80", 3, 3, 5, {CTRL_END}, 3, 3, 80, 0, 10},
        {"Home with the view at line 1", 10, 10, 40, {HOME}, 1, 1, 1, 0, 10},
        {"Home with the view at line 20", 30, 11, 40, {HOME}, 1, 1, 1, 0, 29},
        {"End from the top", 10, 10, 40, {END}, 55, 24, 80, 0, -21},
        {"End with line 55 already on row 24", 50, 19, 4, {END}, 55, 24, 80, 0, 10},
        {"P moves down", 10, 10, 5, {"P"}, 11, 11, 5, 0, 10},
        {"H moves up", 10, 10, 5, {"H"}, 9, 9, 5, 0, 10},
        {"K and M move left and right", 10, 10, 5, {"K", "K", "M"}, 10, 10, 4, 0, 10},
        {"s and t step 8 columns", 10, 10, 20, {"s", "s", "t"}, 10, 10, 12, 0, 10},
        {"u goes to column 80 with no mark", 10, 10, 20, {"u"}, 10, 10, 80, 0, 10},
        {"G is Home", 30, 11, 40, {"G"}, 1, 1, 1, 0, 29},
        {"O is End", 10, 10, 40, {"O"}, 55, 24, 80, 0, -21},
        {"x, a function key, Tab and code 200 do nothing", 10, 10, 5,
         {"x", ext(EXT_F1), ord(9), ord(200)}, 10, 10, 5, 0, 10},
        {"down off row 24 and back up", 30, 24, 1, {DOWN, DOWN, UP}, 31, 23, 1, 0, 8},
    };
    for (const MoveCase& c : cases) {
        // Bells are compared as the count of one case, so no case may start with what the one
        // before left behind.
        startAfresh();
        placeCursor(c.line, c.screenRow, c.column);
        showLabelledForm();
        const int endTop = c.endLine - c.endRow + 1;
        EditorState.anchorRow = 10;
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        // Enter ends the move after the keys of the case; without it moveCursor would go on
        // waiting for a key.
        queue({ENTER});

        // False means that moveCursor returned by itself on Enter and did not ask for a key beyond
        // it.
        EXPECT_FALSE(runsOutOfKeys([] { moveCursor(); })) << c.story;
        EXPECT_EQ(EditorState.cursorLine, c.endLine) << c.story;
        EXPECT_EQ(EditorState.cursorRow, c.endRow) << c.story;
        EXPECT_EQ(EditorState.cursorColumn, c.endColumn) << c.story;
        EXPECT_EQ(backend.bells, c.bells) << c.story;
        EXPECT_EQ(EditorState.anchorRow, c.anchorRow) << c.story;
        EXPECT_TRUE(viewShowsFrom(endTop)) << c.story;
        // The key code left behind is that of the ending key, 13 for Enter, by which a caller can
        // tell it from the 27 of Esc.
        EXPECT_EQ(EditorState.keyCode, 13) << c.story;
        EXPECT_TRUE(Screen.cursorVisible) << c.story;
        EXPECT_EQ(Screen.cursorRow, c.endRow) << c.story;
        EXPECT_EQ(Screen.cursorColumn, c.endColumn) << c.story;
    }
}

// The counterpart of the table case where no column is remembered and Ctrl+End goes to 80.
TEST_F(CursorTest, CtrlEndGoesToTheRememberedColumn) {
    EditorState.lastMarkColumn = 33;
    placeCursor(4, 4, 70);
    queue({CTRL_END, ENTER});
    moveCursor();
    EXPECT_EQ(EditorState.cursorColumn, 33);
}

TEST_F(CursorTest, HomeRewritesTheViewOnlyWhenItDoesNotStartAtLine1AndEndAlways) {
    showLabelledForm();
    placeCursor(10, 10, 40);
    // The word is put on the screen only, not in the form, so it lasts until the view is written
    // again and shows whether that happened.
    fastPrint("mark", 5, 1);
    queue({HOME, ENTER});
    moveCursor();
    EXPECT_EQ(textAt(5, 1, 4), "mark");

    placeCursor(55, 24, 1);
    for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[31 + r], r, 1);
    fastPrint("mark", 5, 1);
    queue({END, ENTER});
    moveCursor();
    EXPECT_TRUE(viewShowsFrom(32));
}

// No key moves the cursor here, and the form still counts as edited: entering moveCursor is enough
// to set the flag.
TEST_F(CursorTest, EscAtOnceStillCountsAsEditing) {
    queue({ESC});
    moveCursor();
    EXPECT_TRUE(EditorState.formEdited);
    EXPECT_EQ(EditorState.keyCode, 27);
    EXPECT_EQ(EditorState.lastKey, ESC);
    EXPECT_EQ(EditorState.cursorLine, 1);
}

TEST_F(CursorTest, TheStatusLineFollowsEveryMoveAndThePromptStays) {
    showLabelledForm();
    placeCursor(6, 6, 11);
    // The prompt is printed by the test itself. moveCursor has to write its status beside it on
    // the same row without touching it.
    locate(MESSAGE_ROW, 1);
    printText("Mark upper left corner then press ENTER, (Esc-Main Menu)");
    queue({DOWN, RIGHT});
    // With neither Enter nor Esc among the keys, moveCursor is still waiting when they run out, so
    // the checks see the screen as the user would between two keys.
    EXPECT_TRUE(runsOutOfKeys([] { moveCursor(); }));
    // Numbers below 10 are padded with a blank so the text keeps its 11 columns, the last of them
    // being column 80, which is blank while the copy buffer is empty.
    EXPECT_EQ(statusText(), "Y= 7 X=12  ");
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 22), "Mark upper left corner");
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_TRUE(Screen.cursorVisible);
    EXPECT_EQ(Screen.cursorRow, 7);
    EXPECT_EQ(Screen.cursorColumn, 12);

    placeCursor(24, 24, 80);
    queue({DOWN});
    EXPECT_TRUE(runsOutOfKeys([] { moveCursor(); }));
    EXPECT_EQ(statusText(), "Y=25 X=80  ");
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 22), "Mark upper left corner");
    EXPECT_TRUE(viewShowsFrom(2));
}

TEST_F(CursorTest, StatusShowsTheCopyBufferMarkInColumn80WithoutScrolling) {
    showLabelledForm();
    EditorState.copyBufferFilled = true;
    placeCursor(55, 24, 80);
    showStatus();
    EXPECT_EQ(statusText(), "Y=55 X=80 \xFE");
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 80), 0x07);
    EXPECT_FALSE(Screen.cursorVisible);
    EXPECT_EQ(row(1), labelled(1));
    EXPECT_EQ(row(24), labelled(24));
}

struct InRowCase {
    const char* story;
    // The cursor is kept from anchorColumn + 1 to 80. With the mark on 80 that range would be
    // empty, and 80 itself is used instead.
    int anchorColumn, column;
    std::vector<std::string> keys;
    int endColumn;
};

TEST_F(CursorTest, MoveCursorInRowStaysRightOfTheMark) {
    // With the mark on 10, a step left from 15 would give 7 and wraps to 80, and a step right from
    // 75 would give 83 and wraps to 11. The cursor may start on the mark, but no key brings it
    // back there.
    const std::vector<InRowCase> cases = {
        {"Left from the column after the mark wraps to 80", 10, 11, {LEFT}, 80},
        {"Right from 80 wraps to the column after the mark", 10, 80, {RIGHT}, 11},
        {"Home goes to the column after the mark", 10, 40, {HOME}, 11},
        {"Ctrl+Left steps 8", 10, 40, {CTRL_LEFT}, 32},
        {"Ctrl+Left past the mark wraps to 80", 10, 15, {CTRL_LEFT}, 80},
        {"Ctrl+Right past 80 wraps to the column after the mark", 10, 75, {CTRL_RIGHT}, 11},
        {"K and M act as Left and Right", 10, 40, {"K", "K", "M"}, 39},
        {"Up, Down, End, Ctrl+End and letters do nothing", 10, 40,
         {UP, DOWN, END, CTRL_END, "x", "P"}, 40},
        {"no key leaves the cursor on the mark", 10, 10, {}, 10},
        {"from the mark Right goes to the next column", 10, 10, {RIGHT}, 11},
        {"with the mark on 80 Left stays on 80", 80, 80, {LEFT}, 80},
        {"with the mark on 80 Right stays on 80", 80, 80, {RIGHT}, 80},
        {"with the mark on 80 Home stays on 80", 80, 80, {HOME}, 80},
        {"with the mark on 80 Ctrl+Left and Ctrl+Right stay on 80", 80, 80, {CTRL_LEFT, CTRL_RIGHT}, 80},
    };
    for (const InRowCase& c : cases) {
        startAfresh();
        placeCursor(20, 12, c.column);
        EditorState.anchorColumn = c.anchorColumn;
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        queue({ENTER});

        EXPECT_FALSE(runsOutOfKeys([] { moveCursorInRow(); })) << c.story;
        EXPECT_EQ(EditorState.cursorColumn, c.endColumn) << c.story;
        EXPECT_EQ(EditorState.cursorLine, 20) << c.story;
        EXPECT_EQ(EditorState.cursorRow, 12) << c.story;
        // Unlike moveCursor, the move along a row does not mark the form as edited.
        EXPECT_FALSE(EditorState.formEdited) << c.story;
        EXPECT_EQ(EditorState.keyCode, 13) << c.story;
        EXPECT_EQ(Screen.cursorColumn, c.endColumn) << c.story;
        EXPECT_TRUE(Screen.cursorVisible) << c.story;
    }
}

TEST_F(CursorTest, MoveCursorInRowReturnsOnEsc) {
    placeCursor(20, 12, 40);
    EditorState.anchorColumn = 10;
    // Right comes before Esc to show that Esc keeps the moves already made: the column stays 41
    // and does not return to 40.
    queue({RIGHT, ESC});
    moveCursorInRow();
    EXPECT_EQ(EditorState.keyCode, 27);
    EXPECT_EQ(EditorState.cursorColumn, 41);
    EXPECT_EQ(statusText(), "Y=20 X=41  ");
}

TEST_F(CursorTest, RedrawViewClearsTheScreenAndShowsTheViewLines) {
    showLabelledForm();
    placeCursor(30, 10, 1);
    // Another colour and stray text are set up first, so the checks can tell that the redraw
    // brings back attribute 0x07 both in the cells and for later printing.
    setColor(15, 1);
    printText("junk");
    redrawView();
    EXPECT_TRUE(viewShowsFrom(21));
    // The redraw leaves the message row blank; it writes neither a prompt nor the status.
    EXPECT_EQ(row(MESSAGE_ROW), std::string(80, ' '));
    EXPECT_EQ(attributeAt(3, 1), 0x07);
    EXPECT_EQ(Screen.attribute, 0x07);
}

}  // namespace
