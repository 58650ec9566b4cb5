// The box tool: the three styles, the smallest box, refused second corners
// and the character put back under the first mark, boxes drawn after the
// view has scrolled (the screen picture always matching the form), Esc at
// each wait, DRAW-CHARACTER without a drawing character, and OOPS.
#include <vector>

#include "editor/cursor.h"
#include "tools/box_tool.h"
#include "tests/tool_test_fixture.h"

namespace {

using BoxToolTest = ToolTest;

// A refused second corner has to bring this prompt back, which is how the refusal test knows the
// tool waits for the first corner again.
const std::string FIRST_PROMPT = "Mark upper left corner then press ENTER, (Esc-Main Menu)";
const std::string SECOND_PROMPT = "Mark lower right corner then press ENTER, (Esc-Main Menu)";
const std::string STYLE_MENU = "Line Type:  SINGLE  DOUBLE  DRAW-CHARACTER";

// The keys move the highlight from SINGLE, so an empty styleKey takes SINGLE and LEFT wraps round
// to DRAW-CHARACTER. The top and bottom strings are six characters for columns 10 to 15; side is
// one character, expected at both ends of the middle line.
struct StyleCase {
    const char* story;
    std::string styleKey;  // moves the highlight in the style menu
    std::string top, side, bottom;
};

TEST_F(BoxToolTest, EachStyleDrawsItsFrameKeepingTheInsideAndReplacingWhatIsUnderTheEdges) {
    const std::vector<StyleCase> cases = {
        {"SINGLE", "", codes({218, 196, 196, 196, 196, 191}), codes({179}), codes({192, 196, 196, 196, 196, 217})},
        {"DOUBLE", RIGHT, codes({201, 205, 205, 205, 205, 187}), codes({186}), codes({200, 205, 205, 205, 205, 188})},
        {"DRAW-CHARACTER", LEFT, "******", "*", "******"},
    };
    for (const StyleCase& c : cases) {
        startAfresh();
        showLabelledForm();
        EditorState.drawChar = "*";
        // Column 12 lies inside the new edge (columns 10 to 15), so the old 179 must be
        // overwritten by the plain edge character and not turned into a junction.
        putOnForm(3, 12, codes({179}));  // a side of another box, under the new top edge
        putOnForm(4, 12, "in");
        placeCursor(3, 3, 10);
        std::initializer_list<std::string> keys = {ENTER, DOWN, DOWN, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, ENTER};
        queue(keys);
        if (!c.styleKey.empty()) queue({c.styleKey});
        EXPECT_TRUE(toolReturns(boxTool, {ENTER})) << c.story;

        // Only columns 10 and 15 of the middle line may change; the label text between them and
        // the "in" at column 12 must survive.
        const std::string line4 = withText(withText(withText(labelled(4), 10, c.side), 15, c.side), 12, "in");
        EXPECT_EQ(FormBuffer[3], withText(labelled(3), 10, c.top)) << c.story;
        EXPECT_EQ(FormBuffer[4], line4) << c.story;
        EXPECT_EQ(FormBuffer[5], withText(labelled(5), 10, c.bottom)) << c.story;
        EXPECT_EQ(FormBuffer[6], labelled(6)) << c.story;
        EXPECT_TRUE(viewShowsFrom(1)) << c.story;
        EXPECT_EQ(EditorState.lastMarkColumn, 15) << c.story;
        EXPECT_EQ(backend.bells, 0) << c.story;
    }
}

TEST_F(BoxToolTest, TheSmallestAcceptedBoxIsTwoLinesAndThreeColumns) {
    // Two RIGHT from column 78 end on column 80, so this box also touches the right edge: 77
    // blanks plus 3 box characters fill the line. With only two lines there is no side character
    // to draw.
    placeCursor(7, 7, 78);
    EXPECT_TRUE(toolReturns(boxTool, {ENTER, DOWN, RIGHT, RIGHT, ENTER, ENTER}));
    EXPECT_EQ(FormBuffer[7], repeated(' ', 77) + codes({218, 196, 191}));
    EXPECT_EQ(FormBuffer[8], repeated(' ', 77) + codes({192, 196, 217}));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 8);
    EXPECT_EQ(EditorState.cursorColumn, 80);
    EXPECT_EQ(EditorState.lastMarkColumn, 80);
}

struct RefusalCase {
    const char* story;
    std::vector<std::string> secondCornerKeys;
};

TEST_F(BoxToolTest, ARefusedSecondCornerPutsBackWhatWasUnderTheFirstMarkAndStartsAgain) {
    const std::vector<RefusalCase> cases = {
        {"on the same line", {RIGHT, RIGHT, RIGHT}},
        {"above", {UP, RIGHT, RIGHT, RIGHT}},
        {"one column right", {DOWN, RIGHT}},
        {"left of the first", {DOWN, LEFT, LEFT}},
        {"below the first on its column", {DOWN, DOWN}},
    };
    for (const RefusalCase& c : cases) {
        // Each run starts afresh and replays the keys so far.
        auto runWith = [&](const std::vector<std::string>& after) {
            startAfresh();
            showLabelledForm();
            putOnForm(10, 20, "Q");
            placeCursor(10, 10, 20);
            // The snapshot is taken after the Q and the cursor are in place and before any key is
            // used, so that later picture checks start from the finished set-up.
            takeSnapshot();
            queue({ENTER});
            for (const std::string& k : c.secondCornerKeys) backend.keys.push_back(k);
            queue({ENTER});
            for (const std::string& k : after) backend.keys.push_back(k);
            // True means the tool used up the keys and still waits for another; false means it
            // returned.
            return runsOutOfKeys(boxTool);
        };
        // Without a further key the run stops at the error message, while the mark still covers
        // the Q on the screen.
        EXPECT_TRUE(runWith({})) << c.story;
        EXPECT_TRUE(promptShows("Cursor position error.  Press <ANY KEY> ")) << c.story;
        EXPECT_EQ(charAt(10, 20), 218) << c.story << ": the mark stays until a key is pressed";

        EXPECT_TRUE(runWith({"x"})) << c.story;
        EXPECT_TRUE(promptShows(FIRST_PROMPT)) << c.story;
        // One bell, although the refusal has by now been run twice: the count begins again with
        // each fresh run.
        EXPECT_EQ(backend.bells, 1) << c.story;
        EXPECT_TRUE(viewShowsFrom(1)) << c.story << ": the Q is back and no mark is left";
        EXPECT_EQ(FormBuffer[10], withText(labelled(10), 20, "Q")) << c.story;
    }
}

struct SpanCase {
    const char* story;
    int firstLine, firstRow;
    std::vector<std::string> secondCornerKeys;  // from column 20 to column 30
    int lastLine, viewTop;
};

TEST_F(BoxToolTest, BoxesMarkedAcrossScrollsAreWholeInTheFormAndOnTheView) {
    std::vector<std::string> down30(30, DOWN);
    std::vector<std::string> down23(23, DOWN);
    std::vector<std::string> down24(24, DOWN);
    const std::vector<SpanCase> cases = {
        {"lines 23 apart show the top edge on row 1", 1, 1, down23, 24, 1},
        {"lines 24 apart have the top edge above the view", 1, 1, down24, 25, 2},
        {"lines 30 apart", 2, 2, down30, 32, 9},
        {"first corner on row 24, second five lines further", 24, 24, {DOWN, DOWN, DOWN, DOWN, DOWN}, 29, 6},
        {"the view scrolled back before going down", 10, 1, {UP, UP, UP, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN}, 15, 7},
        {"End after the first corner", 10, 10, {END}, 55, 32},
        {"Home after the first corner", 40, 20, {HOME, END}, 55, 32},
    };
    for (const SpanCase& c : cases) {
        startAfresh();
        placeCursor(c.firstLine, c.firstRow, 20);
        showLabelledForm();
        takeSnapshot();
        queue({ENTER});
        for (const std::string& k : c.secondCornerKeys) backend.keys.push_back(k);
        // End leaves the cursor on column 80; bring it back to column 30.
        if (c.secondCornerKeys.back() == END) {
            // 80 - 50 = 30, the same right column that the other cases reach with ten RIGHT from
            // column 20.
            for (int i = 0; i < 50; ++i) backend.keys.push_back(LEFT);
        } else {
            for (int i = 0; i < 10; ++i) backend.keys.push_back(RIGHT);
        }
        // The first ENTER marks the second corner, the second accepts SINGLE in the style menu.
        queue({ENTER, ENTER});
        EXPECT_FALSE(runsOutOfKeys(boxTool)) << c.story;

        EXPECT_EQ(EditorState.cursorLine, c.lastLine) << c.story;
        EXPECT_TRUE(viewShowsFrom(c.viewTop)) << c.story;
        // Nine characters fill columns 21 to 29, between the corners on columns 20 and 30.
        const std::string run = repeated(196, 9);
        EXPECT_EQ(FormBuffer[c.firstLine], withText(labelled(c.firstLine), 20, codes({218}) + run + codes({191})))
            << c.story;
        // This covers the sides on lines that had scrolled out of view as well, which a check of
        // the screen alone would miss.
        for (int n = c.firstLine + 1; n < c.lastLine; ++n) {
            ASSERT_EQ(FormBuffer[n], withText(withText(labelled(n), 20, codes({179})), 30, codes({179})))
                << c.story << " line " << n;
        }
        EXPECT_EQ(FormBuffer[c.lastLine], withText(labelled(c.lastLine), 20, codes({192}) + run + codes({217})))
            << c.story;
        if (c.firstLine > 1) {
            EXPECT_EQ(FormBuffer[c.firstLine - 1], labelled(c.firstLine - 1)) << c.story;
        }
        if (c.lastLine < FORM_LINES) {
            EXPECT_EQ(FormBuffer[c.lastLine + 1], labelled(c.lastLine + 1)) << c.story;
        }
    }
}

struct EscCase {
    const char* story;
    std::vector<std::string> keys;
};

TEST_F(BoxToolTest, EscAtAnyWaitLeavesTheFormAsItWasAndTakesTheMarksOffTheScreen) {
    // The last case is refused on its first line, dismisses the message with "x", marks a valid
    // box and moves the menu highlight before Esc, so marks from both attempts have to be gone.
    const std::vector<EscCase> cases = {
        {"at the first corner", {RIGHT, ESC}},
        {"at the second corner", {ENTER, DOWN, DOWN, ESC}},
        {"at the style menu", {ENTER, DOWN, DOWN, RIGHT, RIGHT, RIGHT, ENTER, ESC}},
        {"at the style menu after a refusal", {ENTER, RIGHT, ENTER, "x", ENTER, DOWN, RIGHT, RIGHT, ENTER, RIGHT, ESC}},
    };
    for (const EscCase& c : cases) {
        startAfresh();
        showLabelledForm();
        placeCursor(5, 5, 5);
        takeSnapshot();
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_FALSE(runsOutOfKeys(boxTool)) << c.story;
        for (int n = 1; n <= FORM_LINES; ++n) ASSERT_EQ(FormBuffer[n], labelled(n)) << c.story;
        EXPECT_TRUE(viewShowsFrom(1)) << c.story;
        // The edited flag is expected to be set even though no line of the form changed.
        EXPECT_TRUE(EditorState.formEdited) << c.story;
    }
}

TEST_F(BoxToolTest, DrawCharacterWithoutADrawingCharacterSaysSoThenOffersTheStylesAgain) {
    // Each run starts afresh and replays the keys so far.
    auto runWith = [&](std::initializer_list<std::string> after) {
        startAfresh();
        placeCursor(2, 2, 2);
        takeSnapshot();
        // The corners are (2,2) and (3,4). LEFT wraps from SINGLE to DRAW-CHARACTER, and no
        // drawing character has been set since the fresh start.
        queue({ENTER, DOWN, RIGHT, RIGHT, ENTER, LEFT, ENTER});
        queue(after);
        return runsOutOfKeys(boxTool);
    };
    EXPECT_TRUE(runWith({}));
    EXPECT_TRUE(promptShows("Must specify character in draw menu first.  Press <ANY KEY>"));
    EXPECT_EQ(backend.bells, 1);

    EXPECT_TRUE(runWith({" "}));
    EXPECT_TRUE(promptShows(STYLE_MENU));
    // The highlight is back on the first style, not left on DRAW-CHARACTER. Both corner marks stay
    // on the screen while the form itself is still blank.
    EXPECT_EQ(highlightedItem(MENU_BOX, 12), 1);
    EXPECT_EQ(charAt(2, 2), 218);
    EXPECT_EQ(charAt(3, 4), 217);
    EXPECT_EQ(FormBuffer[2], blankLine());

    // One RIGHT gives DOUBLE only because the highlight restarted on SINGLE; from DRAW-CHARACTER
    // it would have wrapped to SINGLE.
    EXPECT_FALSE(runWith({" ", RIGHT, ENTER}));
    EXPECT_EQ(FormBuffer[2], withText(blankLine(), 2, codes({201, 205, 187})));
    EXPECT_EQ(FormBuffer[3], withText(blankLine(), 2, codes({200, 205, 188})));
    EXPECT_TRUE(viewShowsFrom(1));
}

TEST_F(BoxToolTest, TheStyleMenuDoesNotScrollTheView) {
    showLabelledForm();
    placeCursor(10, 10, 10);
    takeSnapshot();
    queue({ENTER, DOWN, RIGHT, RIGHT, ENTER, DOWN, DOWN, UP, ENTER});
    EXPECT_FALSE(runsOutOfKeys(boxTool));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(EditorState.cursorLine, 11);
}

TEST_F(BoxToolTest, FromTheMainMenuOopsTakesTheBoxOutAndCtrlEndFindsItsRightColumn) {
    EXPECT_TRUE(mainLoopRunsOut({ENTER, ENTER, DOWN, DOWN, RIGHT, RIGHT, RIGHT, ENTER, ENTER}));
    EXPECT_EQ(FormBuffer[1], codes({218, 196, 196, 191}) + repeated(' ', 76));
    EXPECT_EQ(FormBuffer[3], codes({192, 196, 196, 217}) + repeated(' ', 76));
    EXPECT_TRUE(viewShowsFrom(1));
    EXPECT_EQ(statusText(), "Y= 3 X= 4  ");

    EXPECT_TRUE(mainLoopRunsOut({"o", ENTER}));
    for (int n = 1; n <= FORM_LINES; ++n) ASSERT_EQ(FormBuffer[n], blankLine()) << n;
    EXPECT_TRUE(viewShowsFrom(1));

    // The form is blank again after OOPS, so column 4 can only come from the remembered mark and
    // not from text on the line.
    queue({HOME, CTRL_END, ENTER});
    moveCursor();
    EXPECT_EQ(EditorState.cursorColumn, 4);
}

}  // namespace
