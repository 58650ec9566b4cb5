// Line input: typing, the editing keys, the length limit, and the echo on
// the message row, driven by scripted keys.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/line_input.h"
#include "console/scripted_backend.h"
#include "tests/console_fixture.h"

namespace {

// Its 15 characters leave 80 - 15 = 65 columns for the typed line, and the edit position starts in
// column 16. Several expected values below rest on these numbers.
const std::string PROMPT = "Save filename: ";  // ends in column 15

class LineInputTest : public ConsoleFixture {
protected:
    // Also called in the middle of tests to get a fresh screen for the next part, so it must work
    // more than once within a test.
    void SetUp() override {
        ConsoleFixture::SetUp();
        markTopRow();
        // Input starts on the bottom row, where an echo that runs past column 80 has to scroll the
        // screen. The last argument hides the cursor, which lineInput shows while it waits for
        // keys.
        locate(25, 1, false);
    }
};

struct EditCase {
    const char* story;
    // An initializer_list does not own its strings. They live as long as the local array of cases
    // that was initialised with them, so a copy of a case must not outlive that array.
    std::initializer_list<std::string> keys;  // Enter follows
    // Expected twice over: as the value lineInput returns and as the echo after the prompt.
    std::string line;
    int bells;
};

TEST_F(LineInputTest, EditingKeysChangeTheLineAndItsEcho) {
    const std::string HOME = ext(EXT_HOME), LEFT = ext(EXT_LEFT), RIGHT = ext(EXT_RIGHT), INS = ext(EXT_INS),
                      DEL = ext(EXT_DEL);
    // Typing replaces unless Ins or Ctrl+R has switched to inserting, and at the end of the line
    // it extends the line. For Ctrl+B twice, the edit position goes from the end of ab-cd- to c
    // and then to a, so X replaces a. Tab fills up to the next multiple of 8: after ab it types 8
    // - 2 = 6 blanks, and from the start of abcd its 8 blanks replace the four letters and run on
    // past them.
    const EditCase cases[] = {
        {"typing straight on", {"a", "b", "c"}, "abc", 0},
        {"a typed key replaces the character at the edit position", {"a", "b", "c", HOME, "X"}, "Xbc", 0},
        {"Ins inserts", {"a", "b", "c", HOME, INS, "X", "Y"}, "XYabc", 0},
        {"Ctrl+R inserts", {"a", "b", "c", LEFT, ord(18), "X"}, "abXc", 0},
        {"Ins twice replaces again", {"a", "b", HOME, INS, INS, "X"}, "Xb", 0},
        {"a movement key ends insert mode", {"a", "b", "c", HOME, INS, RIGHT, LEFT, "X"}, "Xbc", 0},
        {"Ctrl+J ends insert mode and does nothing else", {"a", "b", HOME, INS, ord(10), "X"}, "Xb", 0},
        {"Backspace deletes before the edit position", {"a", "b", "c", LEFT, ord(8)}, "ac", 0},
        {"Backspace at the start deletes the first character", {"a", "b", "c", HOME, ord(8)}, "bc", 0},
        {"Backspace keeps insert mode", {"a", "b", "c", INS, ord(8), "X"}, "abX", 0},
        {"Del deletes at the edit position", {"a", "b", "c", HOME, DEL}, "bc", 0},
        {"Del at the end does nothing", {"a", "b", DEL}, "ab", 0},
        {"Ctrl+] and Ctrl+\\ move left and right", {"a", "b", "c", ord(29), ord(29), ord(28), "X"}, "abX", 0},
        {"Right at the end types a blank", {"a", RIGHT, "b"}, "a b", 0},
        {"Ctrl+K and Ctrl+N go to the start and the end", {"a", "b", ord(11), "X", ord(14), "Y"}, "XbY", 0},
        {"Ctrl+Left goes to the previous word's start",
         {"o", "n", "e", " ", "t", "w", "o", ext(EXT_CTRL_LEFT), "X"}, "one Xwo", 0},
        {"Ctrl+B twice goes back two words", {"a", "b", "-", "c", "d", "-", ord(2), ord(2), "X"}, "Xb-cd-", 0},
        {"Ctrl+Right goes to the next word's start", {"a", "b", ".", ".", "c", HOME, ext(EXT_CTRL_RIGHT), "X"},
         "ab..X", 0},
        {"Ctrl+F past the last word goes to the end", {"a", " ", "b", HOME, ord(6), ord(6), "X"}, "a bX", 0},
        {"Ctrl+End erases to the end", {"a", "b", "c", "d", LEFT, LEFT, ext(EXT_CTRL_END)}, "ab", 0},
        {"Ctrl+E erases to the end", {"a", "b", "c", HOME, ord(5), "X"}, "X", 0},
        {"Esc erases the line", {"a", "b", ord(27), "c"}, "c", 0},
        {"Ctrl+U erases the line", {"a", "b", ord(21)}, "", 0},
        {"Tab goes to the next multiple of 8", {"a", "b", ord(9), "c"}, "ab      c", 0},
        {"Tab from a multiple of 8 types 8 blanks", {ord(9), ord(9), "c"}, std::string(16, ' ') + "c", 0},
        {"Tab in the middle replaces", {"a", "b", "c", "d", HOME, ord(9)}, std::string(8, ' '), 0},
        {"Tab in insert mode inserts", {"a", "b", HOME, INS, ord(9)}, std::string(8, ' ') + "ab", 0},
        {"F1 to F12 do nothing", {"a", ext(EXT_F1), ext(EXT_F10), ext(EXT_F11), ext(EXT_F12)}, "a", 0},
        {"Up and Down ring the bell", {"a", ext(EXT_UP), ext(EXT_DOWN), ext(EXT_PGUP)}, "a", 3},
        {"Alt keys ring the bell and change nothing",
         {"a", "b", "c", ext(30), ext(48), ext(45), ext(EXT_ALT_DIGIT_1), ext(EXT_ALT_OTHER)}, "abc", 5},
        {"a character the set lacks rings the bell", {"a", ext(EXT_UNKNOWN_CHARACTER), "b"}, "ab", 1},
        {"Ctrl+C rings the bell and is not typed", {"a", ord(3), "b"}, "ab", 1},
        {"Ctrl+Z rings the bell and is not typed", {"a", ord(26), "b"}, "ab", 1},
        {"other control keys ring the bell", {ord(7), ord(12), ord(20), ord(30), ord(31), "a"}, "a", 5},
        {"the listed control characters are typed",
         {ord(1), ord(4), ord(15), ord(16), ord(17), ord(19), ord(22), ord(23), ord(24), ord(25)},
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19", 0},
        {"characters above 127 are typed", {"\xC4", "\xFE", "\x81"}, "\xC4\xFE\x81", 0},
    };
    for (const EditCase& c : cases) {
        // All cases use the same row, so each one needs a cleared screen; the bells are set back
        // to 0 so that a case counts just its own.
        SetUp();
        backend.bells = 0;
        queue(c.keys);
        backend.key(CODE_ENTER);
        EXPECT_EQ(lineInput(PROMPT), c.line) << c.story;
        EXPECT_EQ(backend.bells, c.bells) << c.story;
        // The echo shows exactly the line after the prompt.
        const std::string expected = PROMPT + c.line + std::string(80 - PROMPT.size() - c.line.size(), ' ');
        // The whole row is compared, padded with blanks, so a character left behind by a deletion
        // is noticed: for the line bc there must be 80 - 15 - 2 = 63 blanks. A case's line must
        // not exceed 65 characters, or the unsigned subtraction for the padding would wrap around.
        EXPECT_EQ(row(25), expected) << c.story;
        EXPECT_FALSE(scrolled()) << c.story;
    }
}

// The bytes a terminal sends, through the key decoder: Alt+b and Alt+x
// (Esc and the letter at once) do not erase the line, and the euro sign,
// which the character set lacks, is refused with the bell.
TEST_F(LineInputTest, AltKeysAndCharactersTheSetLacksAsTerminalsSendThemRingTheBell) {
    KeyDecoder decoder;
    // The literal is split after \x1b and \xac because b and d are hex digits and would otherwise
    // become part of the escape. No time-out is needed, since each Esc is followed by its letter
    // in the same read.
    decoder.feed("abc\x1b" "b\x1b" "x\xe2\x82\xac" "d\r");
    while (decoder.hasKey()) backend.keys.push_back(decoder.takeKey());
    // Had either Esc been taken as a key of its own, it would have erased abc. The three bells are
    // those of Alt+b, Alt+x and the euro sign.
    EXPECT_EQ(lineInput(PROMPT), "abcd");
    EXPECT_EQ(backend.bells, 3);
    EXPECT_EQ(row(25), PROMPT + "abcd" + std::string(80 - PROMPT.size() - 4, ' '));
}

// The blank after the prompt and the cursor in column 16 show that Enter neither writes anything
// nor moves to a new row.
TEST_F(LineInputTest, EnterOnAnEmptyLineReturnsNothingAndKeepsThePrompt) {
    backend.key(CODE_ENTER);
    EXPECT_EQ(lineInput(PROMPT), "");
    EXPECT_EQ(row(25).substr(0, 16), PROMPT + " ");
    EXPECT_EQ(Screen.cursorRow, 25);
    EXPECT_EQ(Screen.cursorColumn, 16);
}

TEST_F(LineInputTest, EnterLeavesTheCursorWhereItStood) {
    // With no prompt the line starts in column 1. After abc the edit position is in column 4, and
    // two steps left bring it to column 2, where Enter must leave it.
    queue({"a", "b", "c", ext(EXT_LEFT), ext(EXT_LEFT)});
    backend.key(CODE_ENTER);
    EXPECT_EQ(lineInput(""), "abc");
    EXPECT_EQ(Screen.cursorColumn, 2);

    // The end of a line that fills column 80 is a pending wrap, as after
    // written text, however the edit position got there.
    SetUp();
    locate(10, 1);
    backend.type(std::string(80, 'x'));
    queue({ext(EXT_HOME), ext(EXT_END)});
    backend.key(CODE_ENTER);
    lineInput("");
    EXPECT_EQ(Screen.cursorRow, 10);
    // The row is still 10, but the column counts as 1, because the next character would go to the
    // start of the following row.
    EXPECT_EQ(currentColumn(), 1);
}

// The limit is 255 characters. Once they are typed, b, Tab and Right at the end would each make
// the line longer and are refused, which makes three bells; c at the start replaces a character
// and is accepted. Esc then empties the line, so xy is all that remains.
TEST_F(LineInputTest, The256thCharacterRingsTheBellAndEscStartsAfresh) {
    backend.type(std::string(255, 'a'));
    backend.type("b");
    backend.key(CODE_TAB);
    backend.press(EXT_RIGHT);
    queue({ext(EXT_HOME), "c"});  // replacing within the limit is allowed
    backend.key(CODE_ESC);
    backend.type("xy");
    backend.key(CODE_ENTER);
    locate(1, 1);
    EXPECT_EQ(lineInput(""), "xy");
    EXPECT_EQ(backend.bells, 3);
    EXPECT_EQ(row(1), "xy" + std::string(78, ' '));
    // The 255 characters filled rows 1 to 3 and 15 columns of row 4, so Esc has to clear all four
    // rows and not just the one that holds the start.
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

TEST_F(LineInputTest, TheEchoRunsPastColumn80AndScrollsAtTheBottom) {
    std::string typed;
    for (int i = 0; i < 65; ++i) typed.push_back(static_cast<char>('A' + i % 26));
    backend.type(typed);
    // No Enter is queued, so lineInput runs out of keys and throws. That lets the test look at the
    // screen in the middle of the input.
    EXPECT_THROW(lineInput(PROMPT), ScriptExhausted);
    EXPECT_EQ(row(25), PROMPT + typed);  // the 65th character fills column 80
    // Filling column 80 does not scroll by itself; the wrap stays pending until another character
    // comes.
    EXPECT_FALSE(scrolled());

    // Again with a 66th character, then an edit at the start of the line.
    SetUp();
    backend.type(typed + "!");
    queue({ext(EXT_HOME), ext(EXT_DEL)});
    backend.key(CODE_ENTER);
    // Del at the start removes the first of 66 characters, and the 65 that are left fill the row
    // exactly.
    EXPECT_EQ(lineInput(PROMPT), typed.substr(1) + "!");
    EXPECT_TRUE(scrolled());
    // The 66th character scrolled the screen and took the prompt up to row 24. The edit must be
    // drawn there, with the spilled character on row 25 erased; the start of the line is now row
    // 24, column 16.
    EXPECT_EQ(row(24), PROMPT + typed.substr(1) + "!");
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(Screen.cursorRow, 24);
    EXPECT_EQ(Screen.cursorColumn, 16);
}

// The 79 dots and z fill row 10 exactly, so the inserted character pushes z over the edge to the
// start of row 11. Nothing scrolls, as there are rows left below.
TEST_F(LineInputTest, AnInsertAcrossTheRowEndMovesTheTailOntoTheNextRow) {
    locate(10, 1);
    backend.type(std::string(79, '.') + "z");
    queue({ext(EXT_HOME), ext(EXT_INS), "<"});
    backend.key(CODE_ENTER);
    EXPECT_EQ(lineInput(""), "<" + std::string(79, '.') + "z");
    EXPECT_EQ(row(10), "<" + std::string(79, '.'));
    EXPECT_EQ(row(11).substr(0, 2), "z ");
    EXPECT_FALSE(scrolled());
}

TEST_F(LineInputTest, TheCursorShowsWhileTypingAndInsertModeShowsInItsShape) {
    queue({"a", ext(EXT_INS)});
    // Running out of keys instead of pressing Enter keeps the input unfinished, so the cursor is
    // seen as it was while typing, with insert mode still on.
    EXPECT_THROW(lineInput(PROMPT), ScriptExhausted);
    EXPECT_TRUE(backend.shown.cursorVisible);
    EXPECT_TRUE(backend.shown.insertCursor);

    // Enter puts back what locate set, shown or hidden.
    for (bool visible : {false, true}) {
        SetUp();
        locate(25, 1, visible);
        queue({ext(EXT_INS), "a"});
        backend.key(CODE_ENTER);
        lineInput(PROMPT);
        EXPECT_EQ(Screen.cursorVisible, visible);
        EXPECT_FALSE(Screen.insertCursor);
    }
}

TEST_F(LineInputTest, TheScreenGoesOutOncePerKey) {
    backend.type("hello");
    backend.key(CODE_ENTER);
    lineInput(PROMPT);
    // Five letters and Enter make 6. A second output for the same key, or a key without one, would
    // change the count.
    EXPECT_EQ(backend.presents, 6);
}

TEST_F(LineInputTest, ALineHeldToTheRoomOnItsRowRefusesTheKeyBeyondIt) {
    locate(10, 76);
    backend.type("abcdefg");
    queue({ext(EXT_RIGHT), ord(CODE_TAB), ext(EXT_HOME), ext(EXT_INS), "X"});
    backend.key(CODE_ENTER);
    // Columns 76 to 80 hold 80 - 76 + 1 = 5 characters, which is the limit passed here. The insert
    // at the start is refused as well, since it is the length that counts and not the edit
    // position.
    EXPECT_EQ(lineInput("", 5), "abcde");
    // Two letters, Right at the end, Tab and an insert: five bells.
    EXPECT_EQ(backend.bells, 5);
    EXPECT_EQ(textAt(10, 76, 5), "abcde");
    EXPECT_EQ(row(11), std::string(80, ' '));
    EXPECT_FALSE(scrolled());
}

// The editing step alone, as the fill-in mode uses it on a field's value:
// Right at the end may do nothing, and the caller may refuse a text.
TEST_F(LineInputTest, TheEditingStepKeepsTheCallersLimitAndChecks) {
    LineEdit edit;
    edit.text = "ab";
    edit.position = 2;
    edit.limit = 3;
    // With this off, Right at the end leaves the text alone and still reports Moved, so no bell
    // rings; lineInput, in contrast, types a blank there.
    edit.rightTypesBlank = false;
    // Asked about the text a key would produce. When it says no, the text and the position stay as
    // they were and the outcome is Refused.
    edit.accepts = [](std::string_view text) { return text.find('!') == std::string_view::npos; };
    struct Step {
        std::string key;
        EditOutcome outcome;
        std::string text;
        // Counted from 0 as an index into the text, so a position equal to the length is the end
        // of the line.
        int position;
    };
    // The steps share one LineEdit, so their order matters. After c the text has reached the limit
    // of 3: d is refused at the end, X at the start merely replaces and is accepted, and Y is
    // refused once Ins is on. Enter reports Ended and leaves the text untouched.
    const Step steps[] = {
        {ext(EXT_RIGHT), EditOutcome::Moved, "ab", 2},  {ord(28), EditOutcome::Moved, "ab", 2},
        {"!", EditOutcome::Refused, "ab", 2},           {"c", EditOutcome::Changed, "abc", 3},
        {"d", EditOutcome::Refused, "abc", 3},          {ext(EXT_HOME), EditOutcome::Moved, "abc", 0},
        {"X", EditOutcome::Changed, "Xbc", 1},          {ext(EXT_INS), EditOutcome::Moved, "Xbc", 1},
        {"Y", EditOutcome::Refused, "Xbc", 1},          {ord(21), EditOutcome::Changed, "", 0},
        {ord(CODE_ENTER), EditOutcome::Ended, "", 0},
    };
    int bells = 0;
    for (const Step& step : steps) {
        const EditStep done = editLine(edit, step.key);
        // The editing step rings the bell itself when it refuses a key, and for no other outcome.
        // The running total is compared after every step, so a bell too many shows up at the step
        // that caused it.
        bells += step.outcome == EditOutcome::Refused ? 1 : 0;
        EXPECT_EQ(done.outcome, step.outcome) << step.text;
        EXPECT_EQ(edit.text, step.text);
        EXPECT_EQ(edit.position, step.position) << step.text;
        EXPECT_EQ(backend.bells, bells) << step.text;
    }
}

}  // namespace
