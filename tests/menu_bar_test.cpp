// The menu bar: where items stand, how the highlight moves by arrows and
// first letters, what Enter and Esc return, and Up and Down scrolling the
// view while a menu waits.
#include <vector>

#include "editor/menu_bar.h"
#include "editor/message_line.h"
#include "tests/editor_test_fixture.h"

namespace {

// Drives selectFromMenu with scripted keys and judges it by the global EditorState and Screen and
// by the text left on the message row. Each test sets currentMenu and queues keys before the call,
// since the menu reads both. The call ends in one of two ways: Enter or Esc makes it return, which
// gives false from runsOutOfKeys, while any other script leaves it still waiting when the keys are
// used up, which gives true. The screen is therefore examined in the state the last key left.
class MenuBarTest : public EditorTest {
protected:
    // Shows the menu after a cleared message row and reads the given keys.
    bool showMenu(int menuId, std::initializer_list<std::string> keys) {
        // Leaves the cursor in column 1, and the menu is laid out from the cursor, so
        // highlightedItem can be called without a start column.
        clearMessageLine();
        EditorState.currentMenu = menuId;
        queue(keys);
        return runsOutOfKeys([] { selectFromMenu(); });
    }
};

struct HighlightCase {
    const char* story;
    int menu;
    std::vector<std::string> keys;
    // Counted from 1, so BOX, the first item of the main menu, is 1.
    int highlighted;
};

TEST_F(MenuBarTest, KeysMoveTheHighlight) {
    // A letter search begins after the current item and wraps: d goes from 1 to 4, then 5, then
    // back to 4.
    const std::vector<HighlightCase> cases = {
        {"no key yet", MENU_MAIN, {}, 1},
        {"d goes to DRAW", MENU_MAIN, {"d"}, 4},
        {"a second d goes to DISK", MENU_MAIN, {"d", "d"}, 5},
        {"a third d comes back to DRAW", MENU_MAIN, {"d", "d", "d"}, 4},
        {"B from BOX goes on to BLOCK", MENU_MAIN, {"B"}, 7},
        {"B from BLOCK wraps round to BOX", MENU_MAIN, {"B", "B"}, 1},
        {"a letter only the current item has keeps it", MENU_MAIN, {"q", "q"}, 10},
        {"a letter of no item is ignored", MENU_MAIN, {"x"}, 1},
        {"Left on the first item goes to the last", MENU_MAIN, {LEFT}, 10},
        {"Right on the last item goes to the first", MENU_MAIN, {LEFT, RIGHT}, 1},
        {"Right steps on", MENU_MAIN, {RIGHT, RIGHT}, 3},
        {"1 toggles from 10 CPI to 12 CPI", MENU_PITCH, {"1"}, 2},
        {"and back", MENU_PITCH, {"1", "1"}, 1},
        {"P goes to PRINT-MENU", MENU_PITCH, {"P"}, 4},
        {"lower-case p too", MENU_PITCH, {"p"}, 4},
        {"blank, Tab, Backspace and code 200 do nothing", MENU_MAIN,
         {RIGHT, " ", ord(9), ord(8), ord(200)}, 2},
        {"a function key does nothing", MENU_MAIN, {ext(EXT_F1 + 4), ext(EXT_HOME)}, 1},
        {"Up and Down do not move the highlight", MENU_MAIN, {RIGHT, DOWN, UP}, 2},
        {"N in the no-yes menu stays on NO, Y goes to YES", MENU_NO_YES, {"n", "y"}, 2},
    };
    for (const HighlightCase& c : cases) {
        // The cases share one fixture, so each must begin without the state and keys of the one
        // before.
        startAfresh();
        clearMessageLine();
        EditorState.currentMenu = c.menu;
        // The keys are in a vector, which showMenu's initializer_list parameter cannot take.
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_TRUE(runsOutOfKeys([] { selectFromMenu(); })) << c.story;
        EXPECT_EQ(highlightedItem(c.menu), c.highlighted) << c.story;
    }
}

TEST_F(MenuBarTest, EnterChoosesTheHighlightedItemAndLeavesNormalColourAndAHiddenCursor) {
    // Two Rights go from item 1 to 3, then o jumps to 6, the number menuChoice must receive.
    EXPECT_FALSE(showMenu(MENU_MAIN, {RIGHT, RIGHT, "o", ENTER}));
    EXPECT_EQ(EditorState.menuChoice, 6);
    EXPECT_EQ(EditorState.keyCode, 13);
    EXPECT_EQ(EditorState.lastKey, ENTER);
    EXPECT_EQ(Screen.attribute, 0x07);
    EXPECT_FALSE(Screen.cursorVisible);
    EXPECT_EQ(highlightedItem(MENU_MAIN), 6);
}

TEST_F(MenuBarTest, EscReturnsWithoutChangingTheEarlierChoice) {
    // 9 differs from the highlighted item 2, so a choice stored on Esc would show.
    EditorState.menuChoice = 9;
    EXPECT_FALSE(showMenu(MENU_MAIN, {RIGHT, ESC}));
    EXPECT_EQ(EditorState.menuChoice, 9);
    EXPECT_EQ(EditorState.keyCode, 27);
    EXPECT_EQ(Screen.attribute, 0x07);
    EXPECT_FALSE(Screen.cursorVisible);
    EXPECT_EQ(highlightedItem(MENU_MAIN), 2);
}

TEST_F(MenuBarTest, ALetterDoesNotChangeKeyCode) {
    // 42 is the code of neither t nor Q, so storing either would show.
    EditorState.keyCode = 42;
    EXPECT_TRUE(showMenu(MENU_MAIN, {"t", "Q"}));
    EXPECT_EQ(EditorState.keyCode, 42);
    EXPECT_EQ(highlightedItem(MENU_MAIN), 10);
}

TEST_F(MenuBarTest, ItemsFollowThePromptAfterOneColumn) {
    clearMessageLine();
    printText("Are sure you want to quit ?  ");
    EditorState.currentMenu = MENU_NO_YES;
    EXPECT_TRUE(runsOutOfKeys([] { selectFromMenu(); }));
    // The prompt fills columns 1-29 and leaves the cursor at 30; one blank column puts NO at 31,
    // and two more after it put YES at 35.
    EXPECT_EQ(textAt(MESSAGE_ROW, 31, 2), "NO");
    EXPECT_EQ(textAt(MESSAGE_ROW, 35, 3), "YES");
    EXPECT_EQ(highlightedItem(MENU_NO_YES, 30), 1);
}

TEST_F(MenuBarTest, APromptEndingInColumn80StartsTheMenuAtColumn1) {
    locate(MESSAGE_ROW, 1);
    printText(std::string(80, '.'));
    EditorState.currentMenu = MENU_YES_NO;
    EXPECT_TRUE(runsOutOfKeys([] { selectFromMenu(); }));
    // Only the items are written; the prompt shows between them.
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 9), ".YES..NO.");
    EXPECT_EQ(highlightedItem(MENU_YES_NO), 1);
    // A scroll would have pushed the dots up into this row.
    EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(MenuBarTest, AMenuThatWouldPassColumn80IsMovedLeftInsteadOfScrollingTheScreen) {
    FormBuffer[1] = labelled(1);
    fastPrint(FormBuffer[1], 1, 1);
    locate(MESSAGE_ROW, 1);
    printText(std::string(75, '.'));
    EditorState.currentMenu = MENU_NO_YES;
    EXPECT_TRUE(runsOutOfKeys([] { selectFromMenu(); }));
    // From column 76, YES would end in column 83. Starting at 73 puts NO at 74 and YES at 78-80,
    // over the last two dots of the prompt.
    EXPECT_EQ(textAt(MESSAGE_ROW, 70, 11), "....NO  YES");
    EXPECT_EQ(highlightedItem(MENU_NO_YES, 73), 1);
    EXPECT_EQ(row(1), labelled(1));
}

TEST_F(MenuBarTest, DownAndUpScrollTheViewOneLineAndTheHighlightStays) {
    showLabelledForm();
    placeCursor(5, 5, 9);
    EXPECT_TRUE(showMenu(MENU_MAIN, {RIGHT, DOWN, DOWN}));
    EXPECT_TRUE(viewShowsFrom(3));
    // The line is the view's top line plus the row less one: 3 + 5 - 1 = 7.
    EXPECT_EQ(EditorState.cursorLine, 7);
    EXPECT_EQ(EditorState.cursorRow, 5);
    EXPECT_EQ(statusText(), "Y= 7 X= 9  ");
    EXPECT_EQ(highlightedItem(MENU_MAIN), 2);

    EXPECT_TRUE(showMenu(MENU_MAIN, {UP}));
    EXPECT_TRUE(viewShowsFrom(2));
    EXPECT_EQ(EditorState.cursorLine, 6);
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(MenuBarTest, ScrollingStopsAtTheEdgesOfTheForm) {
    showLabelledForm();
    EXPECT_TRUE(showMenu(MENU_MAIN, {UP}));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 1);

    placeCursor(55, 24, 1);
    for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[31 + r], r, 1);
    EXPECT_TRUE(showMenu(MENU_MAIN, {DOWN}));
    EXPECT_TRUE(viewShowsFrom(32));
    EXPECT_EQ(EditorState.cursorLine, 55);
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(MenuBarTest, WithScrollingDisabledUpAndDownLeaveTheView) {
    showLabelledForm();
    placeCursor(5, 5, 9);
    EditorState.menuScrollDisabled = true;
    EXPECT_TRUE(showMenu(MENU_MAIN, {DOWN, UP, DOWN}));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 5);
    // The last Down is still read and its code recorded, though the view stays.
    EXPECT_EQ(EditorState.keyCode, 80);
}

TEST_F(MenuBarTest, HInAMenuNeverScrollsTheView) {
    showLabelledForm();
    placeCursor(10, 5, 1);
    // As characters, H and P have codes 72 and 80, the same numbers as the extended codes of Up
    // and Down.
    EXPECT_TRUE(showMenu(MENU_MAIN, {"H", "P"}));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 10);
}

}  // namespace
