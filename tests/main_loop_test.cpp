// The main loop: Esc in the main menu,
// OOPS with and without a snapshot, ERASE and its two questions, and QUIT
// with one or two questions.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "editor/cursor.h"
#include "app/main_loop.h"
#include "editor/undo.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace {

const std::string QUIT_QUESTION = "Are sure you want to quit ?   NO  YES";
// NO stands in columns 43-44 and YES in 47-49, 49 characters in all, the length the test reads
// back from the message row.
const std::string EDITED_QUESTION = "Your form has been edited, quit anyway ?  NO  YES";

class MainLoopTest : public EditorTest {
protected:
    // The fixture's state is not reset here, so a second call in one test goes on with the form,
    // snapshot and bell count the first one left. A test can stop a run at a question, look at the
    // screen, then replay the same keys with one more answer.
    bool runMainLoop(std::initializer_list<std::string> keys) {
        queue(keys);
        return runsOutOfKeys([] { mainLoop(); });
    }
    // True when the message row shows the main menu with BOX highlighted.
    bool mainMenuShown() {
        // The text alone would also match a main menu left on another item, so the highlight is
        // checked too.
        return textAt(MESSAGE_ROW, 1, 61) == " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT" &&
               highlightedItem(MENU_MAIN) == 1;
    }
    // Writes a line into the form and shows it where the view has it.
    static void changeLine(int n, const std::string& text) {
        // Form lines are kept exactly FORM_COLUMNS wide. The subtraction is unsigned, so text must
        // not be longer than that.
        FormBuffer[n] = text + std::string(FORM_COLUMNS - text.size(), ' ');
        const int r = n - viewTop() + 1;
        if (r >= 1 && r <= VIEW_ROWS) fastPrint(FormBuffer[n], r, 1);
    }
};

TEST_F(MainLoopTest, EscInTheMainMenuShowsItAgainWithBoxHighlighted) {
    showLabelledForm();
    placeCursor(3, 3, 4);
    EXPECT_TRUE(runMainLoop({RIGHT, RIGHT, DOWN, ESC}));
    EXPECT_TRUE(mainMenuShown());
    EXPECT_EQ(statusText(), "Y= 4 X= 4  ");
    EXPECT_TRUE(viewShowsFrom(2));
}

TEST_F(MainLoopTest, OopsBeforeAnySnapshotChangesNothing) {
    changeLine(3, "the user's text");
    EXPECT_TRUE(runMainLoop({"o", ENTER}));
    EXPECT_EQ(FormBuffer[3].substr(0, 15), "the user's text");
    EXPECT_EQ(textAt(3, 1, 15), "the user's text");
    // Copying in a snapshot that was never filled could leave lines of another length, so the
    // width of the whole form is checked, not just the changed line.
    for (int n = 1; n <= FORM_LINES; ++n) EXPECT_EQ(FormBuffer[n].size(), 80u);
    EXPECT_TRUE(mainMenuShown());
}

TEST_F(MainLoopTest, OopsRestoresTheLastSnapshotOnTheFormAndInTheView) {
    placeCursor(14, 5, 7);  // the view starts at line 10
    changeLine(11, "snapshot text");
    takeSnapshot();
    changeLine(11, "changed text");
    changeLine(40, "changed too");
    EXPECT_TRUE(runMainLoop({"o", ENTER}));
    EXPECT_EQ(FormBuffer[11].substr(0, 13), "snapshot text");
    EXPECT_EQ(FormBuffer[40], std::string(80, ' '));
    EXPECT_EQ(textAt(2, 1, 13), "snapshot text");
    EXPECT_TRUE(viewShowsFrom(10));
    EXPECT_EQ(EditorState.cursorLine, 14);
    EXPECT_EQ(EditorState.cursorRow, 5);

    // A second OOPS gives the same form, so restoring neither uses the snapshot up nor swaps it
    // with the changed form.
    EXPECT_TRUE(runMainLoop({"o", ENTER}));
    EXPECT_EQ(FormBuffer[11].substr(0, 13), "snapshot text");
    EXPECT_TRUE(viewShowsFrom(10));
}

TEST_F(MainLoopTest, CancelCommandPutsBackTheFormOfTheSnapshot) {
    takeSnapshot();
    // The change goes to both the buffer and row 1, so the checks below would catch a cancel that
    // restored only one of them.
    changeLine(1, "\xDA mark");
    cancelCommand();
    EXPECT_EQ(FormBuffer[1], std::string(80, ' '));
    EXPECT_EQ(row(1), std::string(80, ' '));
}

struct EraseCase {
    const char* story;
    std::vector<std::string> keys;
};

TEST_F(MainLoopTest, EraseAnsweredNoOrEscAtEitherQuestionChangesNothing) {
    // A letter moves the highlight to its item and ENTER takes it. Both questions open on NO, so
    // "e", ENTER, "y", ENTER, ENTER answers YES to the first and NO to the second.
    const std::vector<EraseCase> cases = {
        {"Enter at once", {"e", ENTER, ENTER}},
        {"Esc at the first question", {"e", ENTER, RIGHT, ESC}},
        {"NO at the second question", {"e", ENTER, "y", ENTER, ENTER}},
        {"Esc at the second question", {"e", ENTER, "y", ENTER, "y", ESC}},
    };
    for (const EraseCase& c : cases) {
        // Without a fresh start a case could pass on the form or the menu that the case before it
        // left.
        startAfresh();
        showLabelledForm();
        placeCursor(30, 10, 5);
        EditorState.formFileName = "form.frm";
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); })) << c.story;
        EXPECT_TRUE(mainMenuShown()) << c.story;
        EXPECT_EQ(FormBuffer[7], labelled(7)) << c.story;
        EXPECT_EQ(row(5), labelled(5)) << c.story;
        EXPECT_EQ(EditorState.cursorLine, 30) << c.story;
        EXPECT_EQ(EditorState.formFileName, "form.frm") << c.story;
    }
}

TEST_F(MainLoopTest, EraseAsksTwiceThenBlanksTheFormAndTheScreen) {
    showLabelledForm();
    placeCursor(30, 10, 5);
    EditorState.formFileName = "form.frm";
    EditorState.formEdited = true;
    EditorState.copyBufferFilled = true;
    // The OOPS at the end of the test needs this snapshot; without one it would change nothing.
    takeSnapshot();

    // Each run starts the main loop afresh and replays the answers so far;
    // nothing changes before the second YES.
    EXPECT_TRUE(runMainLoop({"e", ENTER}));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 33), "Erase the current form ?  NO  YES");
    EXPECT_TRUE(runMainLoop({"e", ENTER, "y", ENTER}));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 24), "Are you sure ?!  NO  YES");
    // 17 is the column where the menu starts, one before the N of NO, since the menu opens with a
    // blank. The 30 and 42 in the quit tests are counted the same way.
    EXPECT_EQ(highlightedItem(MENU_NO_YES, 17), 1);
    EXPECT_TRUE(runMainLoop({"e", ENTER, "y", ENTER, RIGHT, ENTER}));

    for (int n = 1; n <= FORM_LINES; ++n) ASSERT_EQ(FormBuffer[n], std::string(80, ' ')) << n;
    for (int r = 1; r <= VIEW_ROWS; ++r) ASSERT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(EditorState.cursorLine, 1);
    EXPECT_EQ(EditorState.cursorRow, 1);
    EXPECT_EQ(EditorState.cursorColumn, 1);
    EXPECT_EQ(EditorState.formFileName, "");
    EXPECT_FALSE(EditorState.formEdited);
    EXPECT_TRUE(mainMenuShown());
    EXPECT_EQ(statusText(), "Y= 1 X= 1 \xFE");
    EXPECT_EQ(backend.bells, 0);

    // The snapshot is kept: OOPS brings back the form from before ERASE.
    EXPECT_TRUE(runMainLoop({"o", ENTER}));
    EXPECT_EQ(FormBuffer[7], labelled(7));
    EXPECT_EQ(row(7), labelled(7));
}

TEST_F(MainLoopTest, QuitRightAfterStartUpAsksOnceAndEndsWithAClearedScreen) {
    EXPECT_TRUE(runMainLoop({"q", ENTER}));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 37), QUIT_QUESTION);
    EXPECT_EQ(textAt(MESSAGE_ROW, 31, 2), "NO");
    EXPECT_EQ(textAt(MESSAGE_ROW, 35, 3), "YES");
    EXPECT_EQ(highlightedItem(MENU_NO_YES, 30), 1);

    // The first run stopped with the question on the screen to be read. This one starts from the
    // main menu again and must end the program, hence exitStatusOf.
    queue({"q", ENTER, RIGHT, ENTER});
    EXPECT_EQ(exitStatusOf([] { mainLoop(); }), 0);
    EXPECT_EQ(backend.bells, 0);
    for (int r = 1; r <= MESSAGE_ROW; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(Screen.attribute, 0x07);
    EXPECT_EQ(Screen.border, 0);
}

TEST_F(MainLoopTest, QuitAfterTheCursorWasOnTheFormBeepsAndAsksASecondTime) {
    queue({ESC});
    moveCursor();
    // Nothing was typed: having the cursor on the form is enough to count as an edit. If the flag
    // were not set, the rest would test the quit with one question.
    ASSERT_TRUE(EditorState.formEdited);

    EXPECT_TRUE(runMainLoop({"q", ENTER, "y", ENTER}));
    EXPECT_EQ(backend.bells, 1);
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 49), EDITED_QUESTION);
    EXPECT_EQ(highlightedItem(MENU_NO_YES, 42), 1);

    queue({"q", ENTER, "y", ENTER, "y", ENTER});
    EXPECT_EQ(exitStatusOf([] { mainLoop(); }), 0);
    // The count goes on from the first run, so 2 means one beep for each time the second question
    // came up.
    EXPECT_EQ(backend.bells, 2);
    EXPECT_EQ(row(MESSAGE_ROW), std::string(80, ' '));
}

struct QuitCase {
    const char* story;
    bool formEdited;
    std::vector<std::string> keys;
};

TEST_F(MainLoopTest, QuitAnsweredNoOrEscGoesBackToTheMainMenu) {
    const std::vector<QuitCase> cases = {
        {"Enter at once", false, {"q", ENTER, ENTER}},
        {"Esc at the question", false, {"q", ENTER, "y", ESC}},
        {"NO to the edited question", true, {"q", ENTER, "y", ENTER, ENTER}},
        {"Esc at the edited question", true, {"q", ENTER, "y", ENTER, "y", ESC}},
    };
    for (const QuitCase& c : cases) {
        startAfresh();
        EditorState.formEdited = c.formEdited;
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        // No program exits with -1; it marks a run that ended without quitting.
        EXPECT_EQ(exitStatusOf([] { mainLoop(); }), -1) << c.story;
        EXPECT_TRUE(mainMenuShown()) << c.story;
        EXPECT_EQ(statusText(), "Y= 1 X= 1  ") << c.story;
    }
}

struct AltCase {
    const char* story;
    std::string bytes;  // as the terminal sends them, from the main menu
    int bells;
    std::function<bool()> done;  // the command did what the other keys ask
};

// Terminals send Alt and a letter as Esc and the letter at once. At a
// position prompt that is no Esc that cancels, and in line input no Esc that
// erases the line: the key does nothing there but ring the bell.
TEST_F(MainLoopTest, AltAndALetterAsTerminalsSendThemLeaveTheCommandAsItWas) {
    // The third case saves a file named abc, and its check wants that to be the only name in the
    // current directory.
    const ScratchDirectory scratch;
    const std::string down = "\x1b[B", right = "\x1b[C";
    const AltCase cases[] = {
        {"Alt+a while the second corner of a box is marked",
         "\r\r\x1b" "a" + down + down + right + right + "\r\r", 0,
         [] { return FormBuffer[1].substr(0, 3) == "\xDA\xC4\xBF" && FormBuffer[3].substr(0, 3) == "\xC0\xC4\xD9"; }},
        {"Alt+b after a line of text is typed", "t\r\rabc\x1b" "b\rn\r", 1,
         [] { return FormBuffer[1].substr(0, 4) == "abc "; }},
        {"Alt+x after a file name is typed", "dd\rs\rabc\x1b" "x\r", 1,
         [] { return EditorState.formFileName == "abc" && namesIn(".") == std::set<std::string>{"abc"}; }},
    };
    for (const AltCase& c : cases) {
        startAfresh();
        KeyDecoder decoder;
        // All bytes are fed in one piece, as a terminal sends them, so that Esc and its letter can
        // be taken as one Alt key.
        decoder.feed(c.bytes);
        while (decoder.hasKey()) backend.keys.push_back(decoder.takeKey());
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); })) << c.story;
        EXPECT_TRUE(c.done()) << c.story;
        EXPECT_TRUE(mainMenuShown()) << c.story << ": " << row(MESSAGE_ROW);
        EXPECT_EQ(backend.bells, c.bells) << c.story;
    }
}

}  // namespace
