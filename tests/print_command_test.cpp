// The PRINT command: the pitch menu, and the marking of attribute spans with
// their prompts, marks, refusals, Esc and OOPS.
#include <vector>

#include "app/main_loop.h"
#include "print/print_command.h"
#include "tests/editor_test_fixture.h"

namespace {

const std::string PRINT_MENU = " PRINT  ATTRIBUTE  WIDTH  MAIN-MENU";
const std::string ATTRIBUTE_MENU = " BOLD  SUPER-SCRIPT  UNDERLINE  PRINT-MENU";
const std::string REFUSAL = "Attribute must be placed on a space.  Press <ANY KEY> ";

// Line 5 holds a word in columns 1-4, a box side in column 12, a bold start
// mark in column 14 and a letter in column 30; every other column is blank.
std::string line5() {
    std::string line(FORM_COLUMNS, ' ');
    line.replace(0, 4, "Name");
    line[11] = '\xb3';
    line[13] = '\x02';
    line[29] = 'X';
    return line;
}

class PrintCommandTest : public EditorTest {
protected:
    // From a fresh editor with line 5 on the form and the screen, runs the
    // PRINT command on the keys; true when it waits for one more key.
    bool runPrintCommand(const std::vector<std::string>& keys) {
        startAfresh();
        FormBuffer[5] = line5();
        fastPrint(FormBuffer[5], 5, 1);
        for (const std::string& k : keys) backend.keys.push_back(k);
        return runsOutOfKeys([] { printCommand(); });
    }
    bool attributeMenuShown() {
        // The highlight must be on item 1 again even when the span just made was chosen further
        // along the menu, such as UNDERLINE.
        return textAt(MESSAGE_ROW, 1, 42) == ATTRIBUTE_MENU && highlightedItem(MENU_ATTRIBUTE) == 1;
    }
};

struct PitchCase {
    const char* story;
    int before;
    // Keys pressed once WIDTH has been chosen; a lone Enter takes 10 CPI even when the pitch
    // before was condensed.
    std::vector<std::string> keys;
    int after;
};

TEST_F(PrintCommandTest, WidthSetsThePitchAndThePrintMenuComesBack) {
    const std::vector<PitchCase> cases = {
        {"10 CPI", 10, {ENTER}, 8},
        {"12 CPI", 8, {"1", ENTER}, 9},
        {"CONDENSED", 8, {"c", ENTER}, 10},
        {"PRINT-MENU", 9, {"p", ENTER}, 9},
        {"Esc", 9, {ESC}, 9},
    };
    for (const PitchCase& c : cases) {
        startAfresh();
        // In the cases that choose a pitch, the code before differs from the one expected after,
        // so a command that changed nothing would fail.
        EditorState.pitchCode = c.before;
        queue({"w", ENTER});
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_TRUE(runsOutOfKeys([] { printCommand(); })) << c.story;
        EXPECT_EQ(EditorState.pitchCode, c.after) << c.story;
        // The menu is 35 characters long; the 36th column must be blank, which catches text left
        // over from a longer row.
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 36), PRINT_MENU + " ") << c.story;
        EXPECT_EQ(highlightedItem(MENU_PRINT), 1) << c.story;
    }
}

TEST_F(PrintCommandTest, MainMenuOrEscInThePrintMenuEndsTheCommand) {
    EXPECT_FALSE(runPrintCommand({ESC}));
    EXPECT_FALSE(runPrintCommand({"m", ENTER}));
    // In the attribute menu, PRINT-MENU and Esc both go up one level only, so the command is still
    // waiting for a key.
    EXPECT_TRUE(runPrintCommand({"a", ENTER, "p", ENTER}));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 35), PRINT_MENU);
    EXPECT_TRUE(runPrintCommand({"a", ENTER, ESC}));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 35), PRINT_MENU);
}

struct AttributeCase {
    std::vector<std::string> choice;
    std::string name;
    char startMark;
    char endMark;
};

TEST_F(PrintCommandTest, ASpanPutsItsTwoMarksInTheFormLineAndOnTheScreen) {
    const std::vector<AttributeCase> cases = {
        {{ENTER}, "bold", '\x02', '\x01'},
        {{"s", ENTER}, "super-script", '\x10', '\x11'},
        {{"u", ENTER}, "underline", '\x17', '\x12'},
    };
    for (const AttributeCase& c : cases) {
        // From column 10 to column 20 of line 5.
        const auto chosen = joined({{"a", ENTER}, c.choice});
        const auto started = joined({chosen, repeated(4, DOWN), repeated(9, RIGHT), {ENTER}});
        const auto ended = joined({started, repeated(10, RIGHT), {ENTER}});

        ASSERT_TRUE(runPrintCommand(chosen)) << c.name;
        // The padding brings each prompt to 63 columns whatever the name: for bold, 21 + 4 + 18 +
        // 20. Remains of a longer text would show there.
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63), "Mark column to start " + c.name + ".  (Esc-Main Menu)" +
                                                  std::string(24 - c.name.size(), ' '))
            << c.name;

        // The start mark is on the screen only.
        ASSERT_TRUE(runPrintCommand(started)) << c.name;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63), "Mark column to end " + c.name + ".  (Esc-Main Menu)" +
                                                  std::string(26 - c.name.size(), ' '))
            << c.name;
        EXPECT_EQ(charAt(5, 10), static_cast<unsigned char>(c.startMark)) << c.name;
        EXPECT_EQ(FormBuffer[5], line5()) << c.name;

        ASSERT_TRUE(runPrintCommand(ended)) << c.name;
        std::string marked = line5();
        marked[9] = c.startMark;
        marked[19] = c.endMark;
        EXPECT_EQ(FormBuffer[5], marked) << c.name;
        EXPECT_EQ(row(5), marked) << c.name;
        EXPECT_EQ(EditorState.lastMarkColumn, 20) << c.name;
        EXPECT_TRUE(attributeMenuShown()) << c.name;
        EXPECT_EQ(backend.bells, 0) << c.name;
    }
}

struct RefusalCase {
    const char* story;
    std::vector<std::string> marking;
    int cursorColumn;
};

TEST_F(PrintCommandTest, AMarkOnAnythingButABlankIsRefusedAndTheAttributeMenuComesBack) {
    // In the column 80 case, LEFT from column 1 wraps to 80 and the start is accepted. RIGHT, LEFT
    // and HOME then leave the cursor at 80, so the second Enter falls on the start mark itself.
    const std::vector<RefusalCase> cases = {
        {"start on a letter", joined({repeated(4, DOWN), {ENTER}}), 1},
        {"start on a box side", joined({repeated(4, DOWN), repeated(11, RIGHT), {ENTER}}), 12},
        {"start on another mark", joined({repeated(4, DOWN), repeated(13, RIGHT), {ENTER}}), 14},
        {"end on a letter", joined({repeated(4, DOWN), repeated(19, RIGHT), {ENTER}, repeated(10, RIGHT), {ENTER}}), 30},
        {"end on the start column", joined({repeated(4, DOWN), repeated(19, RIGHT), {ENTER, ENTER}}), 20},
        {"start on column 80, which leaves no room for the end",
         joined({repeated(4, DOWN), {LEFT, ENTER, RIGHT, LEFT, HOME, ENTER}}), 80},
    };
    for (const RefusalCase& c : cases) {
        const auto refused = joined({{"a", ENTER, ENTER}, c.marking});
        ASSERT_TRUE(runPrintCommand(refused)) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, REFUSAL.size()), REFUSAL) << c.story;
        EXPECT_EQ(backend.bells, 1) << c.story;
        EXPECT_EQ(EditorState.cursorColumn, c.cursorColumn) << c.story;
        EXPECT_EQ(FormBuffer[5], line5()) << c.story;
        // No start mark is left on the screen.
        EXPECT_EQ(row(5), line5()) << c.story;

        // The first run stops while the message waits; this one replays it with a key to dismiss
        // the message.
        ASSERT_TRUE(runPrintCommand(joined({refused, {"x"}}))) << c.story;
        EXPECT_TRUE(attributeMenuShown()) << c.story;
        EXPECT_EQ(FormBuffer[5], line5()) << c.story;
    }
}

TEST_F(PrintCommandTest, EscWhileMarkingPutsBackTheFormOfBeforeTheSpanAndEndsTheCommand) {
    // A first span from column 20 to 25 stays; Esc cancels the second.
    const auto first = joined({{"a", ENTER, ENTER}, repeated(4, DOWN), repeated(19, RIGHT), {ENTER}, repeated(5, RIGHT), {ENTER}});
    std::string withFirst = line5();
    withFirst[19] = '\x02';
    withFirst[24] = '\x01';

    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"Esc at the start prompt", joined({first, {"u", ENTER, RIGHT, ESC}})},
        {"Esc at the end prompt", joined({first, {"u", ENTER, RIGHT, RIGHT, ENTER, RIGHT, ESC}})},
    };
    for (const auto& [story, keys] : cases) {
        // While marking, Esc ends the whole command, unlike Esc in the attribute menu, which
        // returns to the PRINT menu.
        EXPECT_FALSE(runPrintCommand(keys)) << story;
        EXPECT_EQ(FormBuffer[5], withFirst) << story;
        EXPECT_EQ(row(5), withFirst) << story;
        // The cancelled span must not disturb the column remembered from the first span's end
        // mark.
        EXPECT_EQ(EditorState.lastMarkColumn, 25) << story;
    }
}

TEST_F(PrintCommandTest, OopsAfterTwoSpansRemovesTheSecondOnly) {
    // Bold on line 1 from column 1 to 4, underline on line 2 from 4 to 7;
    // then back to the main menu and OOPS.
    queue({"p", ENTER, "a", ENTER, ENTER, ENTER});
    queue({RIGHT, RIGHT, RIGHT, ENTER});
    // DOWN keeps column 4, where the bold span ended, so underline runs from 4 to 7.
    queue({"u", ENTER, DOWN, ENTER, RIGHT, RIGHT, RIGHT, ENTER});
    // The first Esc leaves the attribute menu and the second the PRINT menu. Both spans belong to
    // one PRINT command, yet OOPS must undo just the later one.
    queue({ESC, ESC, "o", ENTER});
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));

    std::string firstLine(FORM_COLUMNS, ' ');
    firstLine[0] = '\x02';
    firstLine[3] = '\x01';
    EXPECT_EQ(FormBuffer[1], firstLine);
    EXPECT_EQ(FormBuffer[2], std::string(FORM_COLUMNS, ' '));
    EXPECT_EQ(row(1), firstLine);
    EXPECT_EQ(row(2), std::string(FORM_COLUMNS, ' '));
}

}  // namespace
