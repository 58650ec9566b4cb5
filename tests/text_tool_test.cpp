// The text tool: typing at the cursor held to the room on the row, the
// centring column for a table of lengths, moving with the room check,
// Esc at each step, and acceptance writing the text into the form.
#include <vector>

#include "tools/text_tool.h"
#include "tests/tool_test_fixture.h"

namespace {

using TextToolTest = ToolTest;

const std::string BACKSPACE = ord(CODE_BACKSPACE);
const std::string REPOSITION_QUESTION = "Reposition ?   YES  NO";
const std::string ROOM_MESSAGE = "Not enough room here, press <ANY KEY> to continue.";

// Keys that type the text, one key a character.
void typeInto(std::deque<std::string>& keys, const std::string& text) {
    // Each character becomes a string of its own, because the key queue holds one string per key
    // press.
    for (char c : text) keys.emplace_back(1, c);
}

// A text of the given length whose characters tell their places apart.
std::string sampleText(int length) {
    std::string text;
    // The alphabet repeats after 26 characters, so a text of 80 put one column off, or cut short,
    // no longer matches.
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// A true result from runWith means that the tool was still waiting for a key when the queue was
// empty, so the screen can be looked at in the middle of a dialogue. False means that the tool
// returned.
TEST_F(TextToolTest, TypedTextIsShownAtTheCursorAndStoredOnlyWhenAcceptedWithNo) {
    // Each run starts afresh and replays the keys so far.
    auto runWith = [&](std::initializer_list<std::string> keys) {
        startAfresh();
        showLabelledForm();
        placeCursor(3, 3, 10);
        takeSnapshot();
        queue(keys);
        return runsOutOfKeys(textTool);
    };
    EXPECT_TRUE(runWith({ENTER}));
    EXPECT_TRUE(promptShows("Enter text at cursor."));
    EXPECT_EQ(Screen.cursorRow, 3);
    EXPECT_EQ(Screen.cursorColumn, 10);
    EXPECT_TRUE(Screen.cursorVisible);

    // The first ENTER takes the position and the second ends the typing. YES is highlighted at the
    // question, so a bare ENTER would go on to the CENTER/RESPOSITON menu, and "n" has to come
    // first to accept the text.
    EXPECT_TRUE(runWith({ENTER, "a", "b", "c", ENTER}));
    EXPECT_TRUE(promptShows(REPOSITION_QUESTION));
    EXPECT_EQ(highlightedItem(MENU_YES_NO, 15), 1);
    EXPECT_EQ(textAt(3, 10, 3), "abc");
    // Until NO is chosen the text is only on the screen, and the form line keeps its labels.
    EXPECT_EQ(FormBuffer[3], labelled(3));

    EXPECT_FALSE(runWith({ENTER, "a", "b", "c", ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[3], withText(labelled(3), 10, "abc"));
    for (int n = 1; n <= FORM_LINES; ++n) {
        if (n != 3) {
            ASSERT_EQ(FormBuffer[n], labelled(n)) << n;
        }
    }
    EXPECT_TRUE(viewShowsFrom(1));
    // After acceptance the cursor is back on the first character of the text, not behind its last
    // one.
    EXPECT_EQ(EditorState.cursorColumn, 10);
}

// The column is 40 less half the length, with halves rounded to the even number, and never below
// 1. Length 3 gives 1.5, rounded to 2, so column 38; length 5 gives 2.5, also rounded to 2, so
// column 38 again. Length 79 gives 39.5, rounded to 40, and the resulting 0 is raised to 1.
TEST_F(TextToolTest, CenterPutsTheTextOnColumnFortyLessHalfItsLengthRoundedToEven) {
    const std::vector<std::pair<int, int>> lengthAndColumn = {
        {1, 40}, {2, 39}, {3, 38}, {4, 38}, {5, 38}, {10, 35}, {78, 1}, {79, 1}, {80, 1},
    };
    for (const auto& [length, column] : lengthAndColumn) {
        startAfresh();
        // A row full of dots shows up any character left behind where the text was typed, since
        // those cells must be dots again once it is centred.
        const std::string dots(80, '.');
        putOnForm(8, 1, dots);
        placeCursor(8, 8, 1);
        const std::string text = sampleText(length);
        // The keys are queued in three parts that the tool reads as one sequence: the position,
        // the text, then the end of typing, YES, CENTER and NO.
        queue({ENTER});
        typeInto(backend.keys, text);
        EXPECT_TRUE(toolReturns(textTool, {ENTER, ENTER, ENTER, "n", ENTER})) << length;
        EXPECT_EQ(FormBuffer[8], withText(dots, column, text)) << length;
        EXPECT_EQ(row(8), FormBuffer[8]) << length;
        EXPECT_EQ(EditorState.cursorColumn, column) << length;
        // Typing starts in column 1, so even 80 characters just fill the row and none is refused.
        EXPECT_EQ(backend.bells, 0) << length;
    }
}

TEST_F(TextToolTest, CenterChosenAgainKeepsTheTextCentredAndUpDownDoNothingInTheMenus) {
    showLabelledForm();
    placeCursor(8, 8, 5);
    // After the first centring the question comes back, and CENTER is chosen a second time with
    // DOWN and UP pressed in between. If those keys moved the highlight, the ENTER after them
    // would pick another item and the text would not end at 40 - 2 = 38.
    EXPECT_TRUE(toolReturns(textTool, {ENTER, "a", "b", "c", ENTER, ENTER, ENTER, DOWN, ENTER, DOWN, UP, ENTER,
                                       DOWN, "n", ENTER}));
    EXPECT_EQ(FormBuffer[8], withText(labelled(8), 38, "abc"));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 8);
}

TEST_F(TextToolTest, RespositonRefusesAPlaceWithoutRoomAndMovesTheTextToOneWithRoom) {
    // Each run starts afresh and replays the keys so far: "abcde" typed on
    // line 3 at column 10, then a new place on line 6, column 77.
    auto runWith = [&](std::initializer_list<std::string> after) {
        startAfresh();
        showLabelledForm();
        putOnForm(6, 70, "0123456789");
        placeCursor(3, 3, 10);
        takeSnapshot();
        queue({ENTER, "a", "b", "c", "d", "e", ENTER, ENTER, "r", ENTER, DOWN, DOWN, DOWN});
        // Ctrl+Right moves 8 columns, so 8 of them and 3 single steps lead from column 10 to 10 +
        // 64 + 3 = 77.
        for (int i = 0; i < 8; ++i) backend.keys.push_back(CTRL_RIGHT);
        queue({RIGHT, RIGHT, RIGHT, ENTER});
        queue(after);
        return runsOutOfKeys(textTool);
    };
    // Five characters from column 77 would need column 81, one more than the row has, so the move
    // is refused and the text stays at its old place.
    EXPECT_TRUE(runWith({}));
    EXPECT_TRUE(promptShows(ROOM_MESSAGE));
    EXPECT_EQ(backend.bells, 1);
    EXPECT_EQ(textAt(3, 10, 5), "abcde");

    // "x" answers the message and LEFT goes to column 76, where the text just fits in 76-80. It
    // covers the digits 6 to 9 that stood in columns 76-79 and leaves 0 to 5 in front of it.
    EXPECT_FALSE(runWith({"x", LEFT, ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[3], labelled(3));
    EXPECT_EQ(FormBuffer[6], withText(labelled(6), 70, "012345abcde"));
    EXPECT_TRUE(viewShowsFrom(1));
    // The mark keeps the column where the text was typed, although the text now starts at 76.
    EXPECT_EQ(EditorState.lastMarkColumn, 10);

    // After the refusal Ctrl+End still brings the cursor to the text's column.
    EXPECT_FALSE(runWith({"x", CTRL_END, ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[6], withText(withText(labelled(6), 70, "0123456789"), 10, "abcde"));
    EXPECT_TRUE(viewShowsFrom(1));
}

TEST_F(TextToolTest, TextMovedTwiceLeavesNoTraceAtItsEarlierPlaces) {
    showLabelledForm();
    placeCursor(3, 3, 10);
    EXPECT_TRUE(toolReturns(textTool, {ENTER, "a", "b", ENTER, ENTER, "r", ENTER, DOWN, ENTER, ENTER, "r", ENTER,
                                       DOWN, ENTER, ENTER, ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[3], labelled(3));
    EXPECT_EQ(FormBuffer[4], labelled(4));
    EXPECT_EQ(FormBuffer[5], withText(labelled(5), 39, "ab"));
    EXPECT_TRUE(viewShowsFrom(1));
}

struct EscCase {
    const char* story;
    std::vector<std::string> keys;
    // False when the tool is still waiting at the Reposition question after the last key.
    bool returns;
    std::string storedText;  // at column 20 of line 5; empty when nothing is stored
};

TEST_F(TextToolTest, EscAtEachStep) {
    const std::vector<EscCase> cases = {
        {"at the position leaves at once", {ESC}, true, ""},
        {"at the question takes the text off the row", {ENTER, "a", "b", "c", ENTER, ESC}, true, ""},
        {"at the question after a move to the next line",
         {ENTER, "a", "b", "c", ENTER, ENTER, "r", ENTER, DOWN, ENTER, ESC}, true, ""},
        {"at the new position cancels", {ENTER, "a", "b", "c", ENTER, ENTER, "r", ENTER, DOWN, ESC}, true, ""},
        {"in CENTER/RESPOSITON goes back to the question", {ENTER, "a", "b", "c", ENTER, ENTER, ESC}, false, ""},
        {"then NO accepts", {ENTER, "a", "b", "c", ENTER, ENTER, ESC, "n", ENTER}, true, "abc"},
        {"while typing erases what was typed", {ENTER, "a", "b", ESC, "c", ENTER, "n", ENTER}, true, "c"},
    };
    for (const EscCase& c : cases) {
        startAfresh();
        showLabelledForm();
        placeCursor(5, 5, 20);
        takeSnapshot();
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        // The sense is turned round because runsOutOfKeys is true when the tool has not returned.
        EXPECT_EQ(!runsOutOfKeys(textTool), c.returns) << c.story;
        if (!c.returns) {
            EXPECT_TRUE(promptShows(REPOSITION_QUESTION)) << c.story;
            continue;
        }
        // An empty storedText replaces no characters, so the same comparison then demands an
        // unchanged line.
        EXPECT_EQ(FormBuffer[5], withText(labelled(5), 20, c.storedText)) << c.story;
        EXPECT_TRUE(viewShowsFrom(1)) << c.story;
    }
}

TEST_F(TextToolTest, TypingIsHeldToTheRoomLeftOnTheRow) {
    showLabelledForm();
    placeCursor(4, 4, 78);
    EXPECT_TRUE(toolReturns(textTool, {ENTER, "a", "b", "c", "d", "e", ENTER, "n", ENTER}));
    // Columns 78, 79 and 80 take "a", "b" and "c"; "d" and "e" are refused with one bell each.
    EXPECT_EQ(backend.bells, 2);
    EXPECT_EQ(FormBuffer[4], withText(labelled(4), 78, "abc"));
    EXPECT_TRUE(viewShowsFrom(1)) << "the echo stayed on its row and nothing scrolled";
}

TEST_F(TextToolTest, CellsErasedWhileTypingShowTheFormAgainAfterNo) {
    placeCursor(4, 4, 1);
    putOnForm(4, 1, "XXXXXXXXXX");
    takeSnapshot();
    queue({ENTER, "a", "b", "c", BACKSPACE, BACKSPACE, ENTER});
    EXPECT_TRUE(runsOutOfKeys(textTool));
    // Erased cells show blanks while typing goes on, not the X's of the form beneath them.
    EXPECT_EQ(textAt(4, 1, 10), "a  XXXXXXX");

    // The first run never reached NO, so the form still holds ten X's. This time only the "a" that
    // is left is stored, and the two blanked cells must show their X's again.
    EXPECT_TRUE(toolReturns(textTool, {ENTER, "a", "b", "c", BACKSPACE, BACKSPACE, ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[4], withText(blankLine(), 1, "aXXXXXXXXX"));
    EXPECT_EQ(row(4), FormBuffer[4]);
}

TEST_F(TextToolTest, FromTheMainMenuOopsTakesTheTextOut) {
    EXPECT_TRUE(mainLoopRunsOut({"t", ENTER, ENTER, "h", "i", ENTER, "n", ENTER}));
    EXPECT_EQ(FormBuffer[1], withText(blankLine(), 1, "hi"));
    // This is a second call of the main loop, so the snapshot taken before the text tool ran has
    // to outlast the first call for Oops to bring the blank line back, both in the form and on the
    // screen.
    EXPECT_TRUE(mainLoopRunsOut({"o", ENTER}));
    EXPECT_EQ(FormBuffer[1], blankLine());
    EXPECT_EQ(row(1), blankLine());
}

}  // namespace
