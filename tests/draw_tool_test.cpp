// The draw tool: the entries accepted at both prompts, placing and taking
// away with Enter, control codes drawn as glyphs, the code list screen's
// layout and colours, and the view brought back after it.
#include <vector>

#include "tools/draw_tool.h"
#include "tests/tool_test_fixture.h"

namespace {

// Each test scripts a whole key sequence in advance and runs the tool on it, then checks the form,
// the screen model and the bell count the run leaves behind. A run either ends with the tool still
// asking for keys (runsOutOfKeys) or with the tool returning (toolReturns), so a test must queue
// its keys before the call.
class DrawToolTest : public ToolTest {
protected:
    // From a fresh editor with a drawing character, picks the menu item
    // that asks, types the entry key by key (Esc is code 27) and Enter;
    // true when the tool then waits for more keys.
    bool entryWaits(std::initializer_list<std::string> menuKeys, const std::string& entry) {
        startAfresh();
        // The earlier character makes a refused entry visible: the cases that expect "" show that
        // "x" was cleared, not merely that nothing was set.
        EditorState.drawChar = "x";
        takeSnapshot();
        queue(menuKeys);
        // Each byte becomes a key of its own, so an Esc inside an entry arrives as a separate key
        // press.
        for (char k : entry) backend.keys.emplace_back(1, k);
        queue({ENTER});
        return runsOutOfKeys(drawTool);
    }
};

const std::string DRAW_MENU = " DRAW  CHARACTER  CODE-LIST  MAIN-MENU";
const std::string MENU_PROMPT = "Enter character or code to draw with. ";
// Kept apart from the menu's prompt by its ending alone, a colon where the other has a full stop,
// so comparing the full length tells which prompt is showing.
const std::string CODE_LIST_PROMPT = "Enter character or code to draw with: ";
const std::string PLACING_PROMPT_END = "  press ENTER to place, (Esc-Draw Menu)";

enum Next { PLACING, DRAW_MENU_AGAIN, ASKED_AGAIN };

// One typed entry and what must follow it. An empty drawChar means that no character is left to
// draw with, and bells counts the whole run from the fresh start.
struct EntryCase {
    std::string entry;
    std::string drawChar;
    int bells;
    Next next;
};

// Compares only the start of the message row, so the rest of the row may differ. "Drawing with "
// is 13 characters, and the drawing character after it is left to other tests.
bool nextStepShown(Next next) {
    const std::string area = rowText(Screen, MESSAGE_ROW);
    switch (next) {
    case PLACING: return area.substr(0, 13) == "Drawing with ";
    case DRAW_MENU_AGAIN: return area.substr(0, DRAW_MENU.size()) == DRAW_MENU;
    case ASKED_AGAIN: return area.substr(0, CODE_LIST_PROMPT.size()) == CODE_LIST_PROMPT;
    }
    return false;
}

TEST_F(DrawToolTest, EntriesAtTheDrawMenuPrompt) {
    // A single character stands for itself, digits included, and goes straight on to placing.
    // Anything longer must read as a code and leads back to the menu: "7" draws a 7, "07" draws
    // code 7. Halves round to the even code, so 65.5 gives 66 (B) but 64.5 gives 64 (@). Codes 10,
    // 13 and 26 are refused although they lie between 1 and 254, and Esc empties the entry, so
    // "xy" and Esc end like a bare Enter.
    const std::vector<EntryCase> cases = {
        {"7", "7", 0, PLACING},
        {"07", "\x07", 0, DRAW_MENU_AGAIN},
        {"65", "A", 0, DRAW_MENU_AGAIN},
        {"0", "0", 0, PLACING},
        {"A", "A", 0, PLACING},
        {"01", "\x01", 0, DRAW_MENU_AGAIN},
        {"31", "\x1F", 0, DRAW_MENU_AGAIN},
        {"32", " ", 0, DRAW_MENU_AGAIN},
        {"254", "\xFE", 0, DRAW_MENU_AGAIN},
        {"65.5", "B", 0, DRAW_MENU_AGAIN},
        {"64.5", "@", 0, DRAW_MENU_AGAIN},
        {"255", "", 1, DRAW_MENU_AGAIN},
        {"300", "", 1, DRAW_MENU_AGAIN},
        {"99999999", "", 1, DRAW_MENU_AGAIN},
        {"-5", "", 1, DRAW_MENU_AGAIN},
        {"AB", "", 1, DRAW_MENU_AGAIN},
        {"10", "", 1, DRAW_MENU_AGAIN},
        {"13", "", 1, DRAW_MENU_AGAIN},
        {"26", "", 1, DRAW_MENU_AGAIN},
        {"", "", 1, DRAW_MENU_AGAIN},
        {"xy\x1B", "", 1, DRAW_MENU_AGAIN},
    };
    for (const EntryCase& c : cases) {
        EXPECT_TRUE(entryWaits({"c", ENTER}, c.entry)) << c.entry;
        EXPECT_EQ(EditorState.drawChar, c.drawChar) << c.entry;
        EXPECT_EQ(backend.bells, c.bells) << c.entry;
        EXPECT_TRUE(nextStepShown(c.next)) << c.entry;
    }
}

TEST_F(DrawToolTest, EntriesAtTheCodeListPrompt) {
    // Here the codes start at 32, as the list does, so 07 and 31 are refused though the menu's
    // prompt takes them. An empty entry is no error: it leaves without a bell, but still clears
    // the character.
    const std::vector<EntryCase> cases = {
        {"7", "7", 0, DRAW_MENU_AGAIN},
        {"0", "0", 0, DRAW_MENU_AGAIN},
        {"65", "A", 0, DRAW_MENU_AGAIN},
        {"32", " ", 0, DRAW_MENU_AGAIN},
        {"254", "\xFE", 0, DRAW_MENU_AGAIN},
        {"", "", 0, DRAW_MENU_AGAIN},
        {"xy\x1B", "", 0, DRAW_MENU_AGAIN},
        {"07", "", 1, ASKED_AGAIN},
        {"31", "", 1, ASKED_AGAIN},
        {"13", "", 1, ASKED_AGAIN},
        {"255", "", 1, ASKED_AGAIN},
        {"300", "", 1, ASKED_AGAIN},
    };
    for (const EntryCase& c : cases) {
        // The second "c" moves on from CHARACTER to CODE-LIST, the next item with that initial.
        EXPECT_TRUE(entryWaits({"c", "c", ENTER}, c.entry)) << c.entry;
        EXPECT_EQ(backend.bells, c.bells) << c.entry;
        EXPECT_TRUE(nextStepShown(c.next)) << c.entry;
        if (c.next == ASKED_AGAIN) {
            EXPECT_EQ(textAt(1, 30, 21), "  IBM character set  ") << c.entry << ": the list is still shown";
        } else {
            EXPECT_EQ(EditorState.drawChar, c.drawChar) << c.entry;
            EXPECT_TRUE(viewShowsFrom(1)) << c.entry;
        }
    }
}

TEST_F(DrawToolTest, AnEntryIsHeldToTheRoomOnTheMessageRowSoTheScreenNeverScrolls) {
    showLabelledForm();
    takeSnapshot();
    queue({"c", ENTER});
    for (int i = 0; i < 50; ++i) backend.keys.push_back("0");
    // The prompt takes 38 of the 80 columns, which leaves room for 42 keys. This 7 is the 51st key
    // and must be dropped; were it kept, the entry would read as code 7 and be accepted. Nine keys
    // too many and the refused code 0 make the ten bells.
    queue({"7", ENTER});
    EXPECT_TRUE(runsOutOfKeys(drawTool));
    // Keys 43 to 51 ring the bell, and the 42 zeros kept read as code 0.
    EXPECT_EQ(backend.bells, 10);
    EXPECT_EQ(EditorState.drawChar, "");
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_TRUE(nextStepShown(DRAW_MENU_AGAIN));
}

TEST_F(DrawToolTest, DrawBeforeAnyCharacterAsksForOneThenPlacesEvenAfterACode) {
    takeSnapshot();
    // The first Enter picks DRAW. Code 65 then leads straight to placing, whereas the same code
    // entered through CHARACTER returns to the menu.
    queue({ENTER, "6", "5", ENTER});
    EXPECT_TRUE(runsOutOfKeys(drawTool));
    EXPECT_EQ(EditorState.drawChar, "A");
    EXPECT_TRUE(promptShows("Drawing with A" + PLACING_PROMPT_END));
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 13), 0x07);
    // The character follows the 13 columns of "Drawing with ", and it alone is bright.
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 14), 0x0F);
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 15), 0x07);
    EXPECT_TRUE(Screen.cursorVisible);
    EXPECT_EQ(Screen.cursorRow, 1);
    EXPECT_EQ(Screen.cursorColumn, 1);
}

TEST_F(DrawToolTest, EnterPlacesTheCharacterAndTakesItAwayWhereTheCellShowsIt) {
    showLabelledForm();
    placeCursor(3, 3, 4);  // on the "e" of "line 03"
    EditorState.drawChar = "e";
    std::initializer_list<std::string> keys = {ENTER, ENTER};
    queue(keys);
    for (int i = 0; i < 16; ++i) backend.keys.push_back(RIGHT);
    // Enter leaves the cursor where it is, so 16 steps right from column 4 reach column 20. The
    // "e" placed there stays, while the one at column 21 is placed and taken away again.
    EXPECT_TRUE(toolReturns(drawTool, {ENTER, RIGHT, ENTER, ENTER, ESC, ESC}));
    EXPECT_EQ(FormBuffer[3], withText(withText(labelled(3), 4, " "), 20, "e"));
    for (int n = 1; n <= FORM_LINES; ++n) {
        if (n != 3) {
            ASSERT_EQ(FormBuffer[n], labelled(n)) << n;
        }
    }
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_TRUE(EditorState.formEdited);
}

TEST_F(DrawToolTest, AControlCodeIsDrawnAsItsGlyphInThePromptTheCellAndTheForm) {
    showLabelledForm();
    placeCursor(6, 6, 30);
    takeSnapshot();
    // After code 12 the menu is back on DRAW, so the next Enter picks it and the one after that
    // places the character.
    queue({"c", ENTER, "1", "2", ENTER, ENTER, ENTER, DOWN});
    EXPECT_TRUE(runsOutOfKeys(drawTool));
    EXPECT_TRUE(promptShows("Drawing with \x0C" + PLACING_PROMPT_END));
    EXPECT_EQ(FormBuffer[6], withText(labelled(6), 30, "\x0C"));
    EXPECT_EQ(charAt(6, 30), 12);
    EXPECT_TRUE(viewShowsFrom(1)) << "nothing was cleared";
}

TEST_F(DrawToolTest, TheCodeListShowsEveryCodeInElevenFramedColumns) {
    showLabelledForm();
    takeSnapshot();
    queue({"c", "c", ENTER});
    EXPECT_TRUE(runsOutOfKeys(drawTool));

    EXPECT_EQ(textAt(1, 30, 21), "  IBM character set  ");
    EXPECT_EQ(attributeAt(1, 30), 0x0F);
    EXPECT_EQ(attributeAt(1, 50), 0x0F);
    EXPECT_EQ(textAt(1, 1, 29), std::string(29, ' '));
    EXPECT_EQ(row(2), codes({213}) + repeated(205, 78) + codes({184}));
    EXPECT_EQ(row(24), codes({212}) + repeated(205, 78) + codes({190}));
    for (int r = 3; r <= 23; ++r) {
        EXPECT_EQ(charAt(r, 1), 179) << r;
        EXPECT_EQ(charAt(r, 80), 179) << r;
    }

    struct Entry {
        int code, row, column, attribute;
    };
    // Codes run down 21 rows from row 3, and each column is 7 wide: the row is 3 + (code - 32) %
    // 21 and the column 2 + 7 * ((code - 32) / 21). Code 65 is 33 past the start, giving row 15,
    // column 9. Even codes are bright and odd ones normal.
    const std::vector<Entry> entries = {
        {32, 3, 2, 0x0F},  {33, 4, 2, 0x07},   {52, 23, 2, 0x0F},   {53, 3, 9, 0x07},  {65, 15, 9, 0x07},
        {200, 3, 58, 0x0F}, {242, 3, 72, 0x0F}, {254, 15, 72, 0x0F},
    };
    for (const Entry& e : entries) {
        const std::string text = " " + std::to_string(e.code) + "-" + std::string(1, static_cast<char>(e.code));
        EXPECT_EQ(textAt(e.row, e.column, static_cast<int>(text.size())), text) << e.code;
        for (int c = e.column; c < e.column + static_cast<int>(text.size()); ++c) {
            EXPECT_EQ(attributeAt(e.row, c), e.attribute) << e.code;
        }
    }
    EXPECT_EQ(textAt(16, 72, 8), std::string(8, ' ')) << "the last column ends with code 254";
    EXPECT_TRUE(promptShows(CODE_LIST_PROMPT));
}

TEST_F(DrawToolTest, AfterTheCodeListTheViewIsBackTheStatusLineBlankAndTheMenuScrolls) {
    placeCursor(20, 5, 1);  // the view starts at line 16
    showLabelledForm();
    takeSnapshot();
    queue({"c", "c", ENTER, "6", "5", ENTER});
    EXPECT_TRUE(runsOutOfKeys(drawTool));
    EXPECT_TRUE(viewShowsFrom(16));
    EXPECT_EQ(statusText(), std::string(11, ' '));
    EXPECT_TRUE(promptShows(DRAW_MENU));
    // The list has bright even codes across this row, so a cell left over from it would show here
    // as 0x0F.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(attributeAt(10, c), 0x07) << c;

    // The first run ended inside the tool, so the whole sequence is repeated with one more key.
    // Down at the menu scrolls the view by a line and writes the status line again.
    startAfresh();
    placeCursor(20, 5, 1);
    showLabelledForm();
    takeSnapshot();
    queue({"c", "c", ENTER, "6", "5", ENTER, DOWN});
    EXPECT_TRUE(runsOutOfKeys(drawTool));
    EXPECT_TRUE(viewShowsFrom(17));
    EXPECT_EQ(statusText(), "Y=21 X= 1  ");
}

TEST_F(DrawToolTest, EscLeavesPlacingForTheMenuAndTheMenuForTheMainMenu) {
    EditorState.drawChar = "*";
    EXPECT_TRUE(toolReturns(drawTool, {ENTER, ENTER, ESC, ESC}));
    EXPECT_EQ(FormBuffer[1], withText(blankLine(), 1, "*"));
    startAfresh();
    // Left from DRAW wraps round to MAIN-MENU, and leaving without placing must not mark the form
    // as edited.
    EXPECT_TRUE(toolReturns(drawTool, {LEFT, ENTER}));
    EXPECT_FALSE(EditorState.formEdited);
}

TEST_F(DrawToolTest, FromTheMainMenuOopsTakesOutEverythingPlacedInOneVisit) {
    EXPECT_TRUE(mainLoopRunsOut({"d", ENTER, "c", ENTER, "*", ENTER, ENTER, RIGHT, ENTER, ESC, ESC}));
    EXPECT_EQ(FormBuffer[1], withText(blankLine(), 1, "**"));
    // The second run carries on with the same form. One Oops removes both stars, but the drawing
    // character is not part of what it undoes.
    EXPECT_TRUE(mainLoopRunsOut({"o", ENTER}));
    EXPECT_EQ(FormBuffer[1], blankLine());
    EXPECT_EQ(row(1), blankLine());
    EXPECT_EQ(EditorState.drawChar, "*");
}

}  // namespace
