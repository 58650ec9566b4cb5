// BLOCK: copying a rectangle into the slots of its lines, the corner mark
// that lives on the screen only, the refused corners, pasting again and
// again with the two fit checks, overlapping pastes, OOPS over every paste
// of the command, and a block that outlives ERASE.
#include <vector>

#include "app/main_loop.h"
#include "tests/editor_test_fixture.h"

namespace {

using Keys = std::vector<std::string>;

const Keys CHOOSE_BLOCK = {"b", ENTER};
const Keys CHOOSE_COPY = {ENTER};
const Keys CHOOSE_PASTE = {"p", ENTER};
const Keys CHOOSE_MAIN_MENU = {"m", ENTER};

const std::string LOWER_RIGHT_PROMPT = "Mark lower right corner then press ENTER, (Esc-Main Menu)";
const std::string PASTE_PROMPT = "Mark upper left corner of area, CR-Paste  Esc-Main Menu";

// The block most cases copy: lines 10-12, columns 5-14.
constexpr int TOP = 10, LEFT = 5, BOTTOM = 12, RIGHT_EDGE = 14, WIDTH = 10;

// Keys that take the cursor to a form line and column, wherever it is, and
// accept the place.
Keys at(int line, int column) {
    Keys keys = {HOME};
    keys.insert(keys.end(), line - 1, DOWN);
    keys.insert(keys.end(), column - 1, RIGHT);
    keys.push_back(ENTER);
    return keys;
}

// Keys that copy the usual block, starting from the main menu.
Keys copyUsualBlock() { return joined({CHOOSE_BLOCK, CHOOSE_COPY, at(TOP, LEFT), at(BOTTOM, RIGHT_EDGE)}); }

class BlockCommandTest : public EditorTest {
protected:
    void SetUp() override { fresh(); }

    // A fresh editor with a form in which every cell differs from its
    // neighbours above, below and beside it. The usual block holds two
    // blanks (line 11, columns 8-9) and code 12 under its first corner,
    // which would clear the screen if it ever acted as a control code.
    void fresh() {
        startAfresh();
        for (int n = 1; n <= FORM_LINES; ++n) {
            std::string text(FORM_COLUMNS, ' ');
            for (int c = 1; c <= FORM_COLUMNS; ++c) text[c - 1] = static_cast<char>('A' + (n * 7 + c) % 26);
            FormBuffer[n] = text;
        }
        FormBuffer[11].replace(7, 2, "  ");
        FormBuffer[TOP][LEFT - 1] = '\x0C';
        for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[r], r, 1);
        original = FormBuffer;
    }

    // Runs the main loop over the keys until it waits for one more.
    bool run(const Keys& keys) {
        for (const std::string& k : keys) backend.keys.push_back(k);
        return runsOutOfKeys([] { mainLoop(); });
    }

    // The original form with the usual block pasted at each place in turn,
    // its rows taken from the original form.
    FormLines withUsualBlockAt(std::initializer_list<std::pair<int, int>> places) const {
        FormLines expected = original;
        for (auto [line, column] : places) {
            for (int k = 0; k <= BOTTOM - TOP; ++k) {
                expected[line + k].replace(column - 1, WIDTH, original[TOP + k].substr(LEFT - 1, WIDTH));
            }
        }
        return expected;
    }

    static bool formIs(const FormLines& expected) {
        for (int n = 1; n <= FORM_LINES; ++n) {
            if (FormBuffer[n] != expected[n]) return false;
        }
        return true;
    }
    static bool viewMatchesForm() { return viewShowsFrom(viewTop()); }
    bool blockMenuShown() {
        return textAt(MESSAGE_ROW, 1, 23) == " COPY  PASTE  MAIN-MENU" && highlightedItem(MENU_BLOCK) == 1;
    }
    bool mainMenuShown() { return textAt(MESSAGE_ROW, 1, 6) == " BOX  " && highlightedItem(MENU_MAIN) == 1; }
    static std::string promptShown(const std::string& prompt) {
        return textAt(MESSAGE_ROW, 1, static_cast<int>(prompt.size()));
    }

    FormLines original;
};

struct CopyCase {
    const char* story;
    int top, left, bottom, right;
};

TEST_F(BlockCommandTest, CopyFillsTheSlotsOfItsLinesAndLeavesTheFormAsItWas) {
    const std::vector<CopyCase> cases = {
        {"the smallest block: one line, three columns", 10, 5, 10, 7},
        {"three lines of ten columns", TOP, LEFT, BOTTOM, RIGHT_EDGE},
        {"up to the right edge", 5, 78, 5, 80},
        {"the whole form: the mark scrolls off the top", 1, 1, 55, 80},
    };
    for (const CopyCase& c : cases) {
        fresh();
        EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_COPY, at(c.top, c.left), at(c.bottom, c.right)}))) << c.story;
        EXPECT_TRUE(blockMenuShown()) << c.story;
        const int width = c.right - c.left + 1;
        EXPECT_EQ(EditorState.blockTop, c.top) << c.story;
        EXPECT_EQ(EditorState.blockLeft, c.left) << c.story;
        EXPECT_EQ(EditorState.blockBottom, c.bottom) << c.story;
        EXPECT_EQ(EditorState.blockWidth, width) << c.story;
        for (int k = c.top; k <= c.bottom; ++k) {
            EXPECT_EQ(CopyBuffer[k], original[k].substr(c.left - 1, width)) << c.story << ", slot " << k;
        }
        if (c.top > 1) {
            EXPECT_EQ(CopyBuffer[c.top - 1], "") << c.story;
        }
        if (c.bottom < FORM_LINES) {
            EXPECT_EQ(CopyBuffer[c.bottom + 1], "") << c.story;
        }
        EXPECT_TRUE(formIs(original)) << c.story;
        // The mark is gone: every row shows its form line again.
        EXPECT_TRUE(viewMatchesForm()) << c.story;
        EXPECT_EQ(statusText().back(), '\xFE') << c.story;
        EXPECT_TRUE(EditorState.formEdited) << c.story;
        EXPECT_EQ(backend.bells, 0) << c.story;
    }
}

TEST_F(BlockCommandTest, TheCornerMarkIsOnTheScreenOnlyAndMovesWithTheView) {
    EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_COPY, at(TOP, LEFT)})));
    EXPECT_EQ(promptShown(LOWER_RIGHT_PROMPT), LOWER_RIGHT_PROMPT);
    EXPECT_EQ(charAt(10, 5), 218);
    EXPECT_TRUE(formIs(original));

    // Twenty lines down the view starts at line 7, and the mark of line 10
    // is on row 4.
    fresh();
    Keys keys = joined({CHOOSE_BLOCK, CHOOSE_COPY, at(TOP, LEFT)});
    keys.insert(keys.end(), 20, DOWN);
    EXPECT_TRUE(run(keys));
    EXPECT_EQ(viewTop(), 7);
    EXPECT_EQ(charAt(4, 5), 218);
    EXPECT_EQ(row(4).substr(5), original[10].substr(5));
    EXPECT_TRUE(formIs(original));
}

struct MoveCase {
    const char* story;
    int top;    // the first corner is in column 5
    Keys keys;  // from the first corner to the accepted second corner
    int bottom;
};

// The covered character goes back where the mark is now; were it written at
// the row the mark had when it was set, a row of another line would change.
TEST_F(BlockCommandTest, TheMarkIsTakenOffWhereverTheViewHasMovedIt) {
    // Down (or Up, then Down) the given number of lines, nine columns right,
    // and Enter.
    const auto downRight = [](Keys keys, int down) {
        keys.insert(keys.end(), down, DOWN);
        keys.insert(keys.end(), 9, RIGHT);
        keys.push_back(ENTER);
        return keys;
    };
    const std::vector<MoveCase> cases = {
        {"twenty lines down from line 10", 10, downRight({}, 20), 30},
        {"from line 40 up past the view's bottom and down again", 40, downRight(Keys(30, UP), 35), 45},
        {"End from line 40", 40, {END, ENTER}, 55},
        {"Home from line 40, then down to line 41", 40, downRight({HOME}, 40), 41},
    };
    for (const MoveCase& c : cases) {
        fresh();
        EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_COPY, at(c.top, LEFT), c.keys}))) << c.story;
        EXPECT_TRUE(blockMenuShown()) << c.story;
        EXPECT_EQ(EditorState.blockTop, c.top) << c.story;
        EXPECT_EQ(EditorState.blockBottom, c.bottom) << c.story;
        EXPECT_TRUE(formIs(original)) << c.story;
        EXPECT_TRUE(viewMatchesForm()) << c.story;
    }
}

struct RefusedCase {
    const char* story;
    int line, column;  // the second corner; the first is line 10, column 5
};

TEST_F(BlockCommandTest, RefusedSecondCornersReportTakeTheMarkOffAndKeepThePreviousBlock) {
    const std::vector<RefusedCase> cases = {
        {"in the column of the first corner", 12, 5},
        {"one column to its right", 12, 6},
        {"on the line above it", 9, 14},
    };
    // A block copied first, which the refused corners must leave alone.
    const Keys previous = joined({CHOOSE_BLOCK, CHOOSE_COPY, at(20, 30), at(21, 33), CHOOSE_COPY});
    for (const RefusedCase& c : cases) {
        fresh();
        const Keys keys = joined({previous, at(TOP, LEFT), at(c.line, c.column)});
        EXPECT_TRUE(run(keys)) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63), "Cursor position error.  Press <ANY KEY> " + std::string(23, ' '))
            << c.story;
        EXPECT_EQ(backend.bells, 1) << c.story;

        fresh();
        EXPECT_TRUE(run(joined({keys, {"x"}}))) << c.story;
        EXPECT_TRUE(blockMenuShown()) << c.story;
        EXPECT_EQ(backend.bells, 1) << c.story;
        // Code 12 went back under the mark as its glyph: nothing was cleared.
        EXPECT_EQ(Screen.at(10, 5).code, 12) << c.story;
        EXPECT_TRUE(viewMatchesForm()) << c.story;
        EXPECT_TRUE(formIs(original)) << c.story;
        EXPECT_EQ(EditorState.blockTop, 20) << c.story;
        EXPECT_EQ(EditorState.blockLeft, 30) << c.story;
        EXPECT_EQ(EditorState.blockBottom, 21) << c.story;
        EXPECT_EQ(EditorState.blockWidth, 4) << c.story;
        EXPECT_EQ(CopyBuffer[20], original[20].substr(29, 4)) << c.story;
        EXPECT_EQ(CopyBuffer[10], "") << c.story;
    }
}

struct WayOutCase {
    const char* story;
    Keys keys;
};

TEST_F(BlockCommandTest, LeavingBeforeACopyGoesBackToTheMainMenuWithTheFormAsItWas) {
    const std::vector<WayOutCase> cases = {
        {"Esc in the BLOCK menu", {"b", ENTER, ESC}},
        {"MAIN-MENU", joined({CHOOSE_BLOCK, CHOOSE_MAIN_MENU})},
        {"Esc at the first corner", joined({CHOOSE_BLOCK, CHOOSE_COPY, {DOWN, ESC}})},
        {"Esc at the second corner", joined({CHOOSE_BLOCK, CHOOSE_COPY, at(TOP, LEFT), {DOWN, RIGHT, ESC}})},
    };
    for (const WayOutCase& c : cases) {
        fresh();
        EXPECT_TRUE(run(c.keys)) << c.story;
        EXPECT_TRUE(mainMenuShown()) << c.story;
        EXPECT_TRUE(formIs(original)) << c.story;
        EXPECT_TRUE(viewMatchesForm()) << c.story;
        EXPECT_FALSE(EditorState.copyBufferFilled) << c.story;
        EXPECT_EQ(statusText().back(), ' ') << c.story;
    }
}

TEST_F(BlockCommandTest, PastingTwiceThenOopsTakesBothPastesOut) {
    // After one paste the prompt comes back for the next.
    const Keys firstPaste = joined({copyUsualBlock(), CHOOSE_PASTE, at(20, 30)});
    EXPECT_TRUE(run(firstPaste));
    EXPECT_EQ(promptShown(PASTE_PROMPT), PASTE_PROMPT);
    EXPECT_TRUE(formIs(withUsualBlockAt({{20, 30}})));
    EXPECT_TRUE(viewMatchesForm());

    fresh();
    EXPECT_TRUE(run(joined({firstPaste, at(40, 60), {ESC}})));
    EXPECT_TRUE(mainMenuShown());
    EXPECT_TRUE(formIs(withUsualBlockAt({{20, 30}, {40, 60}})));
    // The blanks of the block are pasted too, over letters.
    EXPECT_EQ(FormBuffer[21].substr(32, 2), "  ");
    EXPECT_EQ(viewTop(), 17);
    EXPECT_TRUE(viewMatchesForm());

    EXPECT_TRUE(run({"o", ENTER}));
    EXPECT_TRUE(formIs(original));
    EXPECT_TRUE(viewMatchesForm());
}

struct FitCase {
    const char* story;
    int line, column;
    bool fits;
};

TEST_F(BlockCommandTest, APasteMustFitAboveLine55AndLeftOfColumn80) {
    const std::vector<FitCase> cases = {
        {"at line 53 the block fills lines 53-55", 53, 30, true},
        {"at line 54 it would need line 56", 54, 30, false},
        {"at column 71 it fills columns 71-80", 20, 71, true},
        {"at column 72 it would need column 81", 20, 72, false},
    };
    for (const FitCase& c : cases) {
        fresh();
        Keys keys = joined({copyUsualBlock(), CHOOSE_PASTE, at(c.line, c.column)});
        if (!c.fits) keys.push_back("x");  // ends the error message
        EXPECT_TRUE(run(keys)) << c.story;
        EXPECT_EQ(promptShown(PASTE_PROMPT), PASTE_PROMPT) << c.story;
        EXPECT_EQ(backend.bells, c.fits ? 0 : 1) << c.story;
        EXPECT_TRUE(formIs(c.fits ? withUsualBlockAt({{c.line, c.column}}) : original)) << c.story;
        EXPECT_TRUE(viewMatchesForm()) << c.story;
    }
}

TEST_F(BlockCommandTest, RowsPastedBelowTheViewShowWhenItScrollsToThem) {
    EXPECT_TRUE(run(joined({copyUsualBlock(), CHOOSE_PASTE, at(53, 30), {ESC}})));
    ASSERT_EQ(viewTop(), 30);
    EXPECT_EQ(textAt(24, 30, WIDTH), original[TOP].substr(LEFT - 1, WIDTH));
    EXPECT_EQ(FormBuffer[55].substr(29, WIDTH), original[BOTTOM].substr(LEFT - 1, WIDTH));

    EXPECT_TRUE(run({DOWN, DOWN}));  // the main menu scrolls the view
    EXPECT_EQ(viewTop(), 32);
    EXPECT_EQ(textAt(24, 30, WIDTH), original[BOTTOM].substr(LEFT - 1, WIDTH));
    EXPECT_TRUE(viewMatchesForm());
}

TEST_F(BlockCommandTest, AnOverlappingPasteWritesTheCharactersAsTheyWereCopied) {
    const std::vector<std::pair<int, int>> targets = {{11, 7}, {9, 3}};
    for (auto [line, column] : targets) {
        fresh();
        EXPECT_TRUE(run(joined({copyUsualBlock(), CHOOSE_PASTE, at(line, column), {ESC}}))) << line;
        EXPECT_TRUE(formIs(withUsualBlockAt({{line, column}}))) << line;
        EXPECT_TRUE(viewMatchesForm()) << line;
    }
}

TEST_F(BlockCommandTest, PasteBeforeAnyCopyReportsTheEmptyBufferAndEndsTheCommand) {
    EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_PASTE})));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63), "Copy buffer is empty.  Press <ANY KEY>" + std::string(25, ' '));
    EXPECT_EQ(backend.bells, 1);

    fresh();
    EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_PASTE, {"x"}})));
    EXPECT_TRUE(mainMenuShown());
    EXPECT_EQ(backend.bells, 1);
    EXPECT_FALSE(EditorState.formEdited);
    EXPECT_TRUE(formIs(original));
}

TEST_F(BlockCommandTest, ABlockCopiedBeforeEraseIsPastedAfterIt) {
    const Keys erase = {"e", ENTER, "y", ENTER, "y", ENTER};
    EXPECT_TRUE(run(joined({copyUsualBlock(), CHOOSE_MAIN_MENU, erase})));
    EXPECT_EQ(FormBuffer[TOP], std::string(80, ' '));
    EXPECT_EQ(statusText(), "Y= 1 X= 1 \xFE");

    EXPECT_TRUE(run(joined({CHOOSE_BLOCK, CHOOSE_PASTE, at(1, 1), {ESC}})));
    for (int k = 0; k <= BOTTOM - TOP; ++k) {
        EXPECT_EQ(FormBuffer[1 + k], original[TOP + k].substr(LEFT - 1, WIDTH) + std::string(70, ' ')) << k;
    }
    EXPECT_EQ(FormBuffer[4], std::string(80, ' '));
    EXPECT_TRUE(viewMatchesForm());
}

}  // namespace
