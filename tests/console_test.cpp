// The console's writing rules, fast video routines and keyboard waits, on
// the screen model through the scripted backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "tests/console_fixture.h"

namespace {

class ConsoleTest : public ConsoleFixture {
protected:
    static std::string blanks(int n) { return std::string(n, ' '); }
};

// A cursor column of 81 means a pending wrap: the row is full, and the cursor waits past its last
// cell until something more is written.
struct PrintCase {
    const char* story;
    int row;
    int column;
    std::string lead;  // written first, to reach a pending wrap
    std::string text;
    int textRow;  // where the text's first character lands
    int textColumn;
    int endRow;
    int endColumn;
    bool scrolls;
};

// A text too long for the rest of its row moves whole to the next row, unless it starts in column
// 1. So 90 characters from column 5 of row 10 start on row 11, fill its 80 cells and put 10 on row
// 12, which leaves the cursor in column 11. From column 1, 100 characters stay on row 10 and put
// 20 on row 11.
TEST_F(ConsoleTest, PrintTextPlacesTextByTheFitRule) {
    const PrintCase cases[] = {
        {"80 characters from column 1 of row 25 fill it and leave a wrap pending", 25, 1, "",
         std::string(80, 'x'), 25, 1, 25, 81, false},
        {"two characters from column 80 start on the next row", 10, 80, "", "ab", 11, 1, 11, 3, false},
        {"two characters from column 80 of row 25 scroll first", 25, 80, "", "ab", 25, 1, 25, 3, true},
        {"a text that ends in column 80 stays on its row", 10, 79, "", "ab", 10, 79, 10, 81, false},
        {"one character after a pending wrap goes to the next row", 10, 71, std::string(10, '-'), "a", 11, 1,
         11, 2, false},
        {"a pending wrap on row 25 scrolls before the character", 25, 71, std::string(10, '-'), "a", 25, 1, 25, 2,
         true},
        {"a text longer than a row from column 1 runs on", 10, 1, "", std::string(100, 'y'), 10, 1, 11, 21, false},
        {"a text longer than a row from column 5 starts on the next row", 10, 5, "", std::string(90, 'y'), 11, 1,
         12, 11, false},
        {"an empty text writes nothing and keeps a pending wrap", 10, 71, std::string(10, '-'), "", 10, 81, 10,
         81, false},
    };
    for (const PrintCase& c : cases) {
        // Each case needs a fresh console, so the fixture's SetUp is run again. The mark on row 1
        // is written after it, since SetUp resets the console.
        SetUp();
        markTopRow();
        locate(c.row, c.column);
        printText(c.lead);
        printText(c.text);
        EXPECT_EQ(Screen.cursorRow, c.endRow) << c.story;
        EXPECT_EQ(Screen.cursorColumn, c.endColumn) << c.story;
        EXPECT_EQ(scrolled(), c.scrolls) << c.story;
        if (!c.text.empty()) {
            EXPECT_EQ(charAt(c.textRow, c.textColumn), c.text[0]) << c.story;
        }
    }
}

// The cursor itself is in column 81 here, but currentColumn gives 1, the column where the next
// character will land. Row 24 is still blank, which shows that the scroll has not happened yet.
TEST_F(ConsoleTest, CurrentColumnIsOneWhileAWrapIsPending) {
    locate(25, 1);
    printText(std::string(80, 'x'));
    EXPECT_EQ(currentColumn(), 1);
    EXPECT_EQ(row(25), std::string(80, 'x'));
    EXPECT_EQ(row(24), blanks(80));
}

struct ControlCase {
    const char* story;
    int row;
    int column;
    int code;
    int endRow;
    int endColumn;
    int bells;
};

TEST_F(ConsoleTest, ControlCodesMoveTheCursorAndWriteNothing) {
    const ControlCase cases[] = {
        {"7 rings the bell", 10, 5, 7, 10, 5, 1},
        {"9 from column 1 goes to column 9", 10, 1, 9, 10, 9, 0},
        {"9 from column 9 still writes a blank and goes to 17", 10, 9, 9, 10, 17, 0},
        {"9 from column 76 ends with a wrap pending", 10, 76, 9, 10, 81, 0},
        {"10 is a line end", 10, 5, 10, 11, 1, 0},
        {"13 is a line end", 10, 5, 13, 11, 1, 0},
        {"11 goes to the window's top", 10, 5, 11, 1, 1, 0},
        {"28 goes right", 10, 5, 28, 10, 6, 0},
        {"28 from column 80 goes to the next row", 10, 80, 28, 11, 1, 0},
        {"28 on the bottom row stays in column 80", 25, 80, 28, 25, 80, 0},
        {"29 goes left", 10, 5, 29, 10, 4, 0},
        {"29 from column 1 goes to the previous row", 10, 1, 29, 9, 80, 0},
        {"29 on the top row stays in column 1", 1, 1, 29, 1, 1, 0},
        {"30 goes up", 10, 5, 30, 9, 5, 0},
        {"30 on the top row stays", 1, 5, 30, 1, 5, 0},
        {"31 goes down", 10, 5, 31, 11, 5, 0},
        {"31 on the bottom row stays", 25, 5, 31, 25, 5, 0},
    };
    for (const ControlCase& c : cases) {
        SetUp();
        // SetUp resets the console but not this counter, so without this line the bell of the
        // first case would be counted again in the later ones.
        backend.bells = 0;
        // The dots make blanks visible: on an empty screen a code that wrote a blank, or one that
        // scrolled, would leave no trace.
        for (int r = 1; r <= 25; ++r) fastPrint(std::string(80, '.'), r, 1);
        locate(c.row, c.column);
        const char code = static_cast<char>(c.code);
        printCharacters(std::string_view(&code, 1));
        EXPECT_EQ(Screen.cursorRow, c.endRow) << c.story;
        EXPECT_EQ(Screen.cursorColumn, c.endColumn) << c.story;
        EXPECT_EQ(backend.bells, c.bells) << c.story;
        EXPECT_EQ(charAt(1, 1), '.') << c.story;  // nothing scrolled
        // Only the tab writes: blanks from its start to the tab stop.
        for (int column = 1; column <= 80; ++column) {
            // The tab stops are columns 1, 9, 17 and so on, and a tab moves on even from a stop.
            // From 9 it blanks 9 to 16 and ends in 17; from 76 it blanks 76 to 80 and ends in 81,
            // a pending wrap.
            const bool tabbed = c.code == 9 && column >= c.column && column < c.endColumn;
            EXPECT_EQ(charAt(c.row, column), tabbed ? ' ' : '.') << c.story << " column " << column;
        }
    }
}

TEST_F(ConsoleTest, TextWithControlCodesActsOnThemAndShowsOtherCodesAsGlyphs) {
    locate(5, 1);
    printText("a\rb\x01\x1b");
    EXPECT_EQ(textAt(5, 1, 2), "a ");
    EXPECT_EQ(textAt(6, 1, 3), "b\x01\x1b");

    setColor(0, 7);
    printText("\x0c");  // 12 clears the window in the current colour
    EXPECT_EQ(row(6), blanks(80));
    EXPECT_EQ(Screen.at(6, 1).attribute, 0x70);
    EXPECT_EQ(Screen.cursorRow, 1);
    EXPECT_EQ(Screen.cursorColumn, 1);
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowScrollsTheWindowInTheCurrentColour) {
    markTopRow();
    fastPrint("second", 2, 1);
    locate(25, 10);
    // The row that scrolls in takes the colour current at the line end, so the colour is set
    // before printLine: 15 on 1 gives 1 * 16 + 15, which is 0x1F.
    setColor(15, 1);
    printLine("z");
    EXPECT_EQ(textAt(1, 1, 6), "second");
    EXPECT_EQ(charAt(24, 10), 'z');
    EXPECT_EQ(row(25), blanks(80));
    EXPECT_EQ(Screen.at(25, 1).attribute, 0x1F);
    EXPECT_EQ(Screen.cursorRow, 25);
    EXPECT_EQ(Screen.cursorColumn, 1);
}

TEST_F(ConsoleTest, PrintLineOnRow24EndsOnRow25WithoutScrolling) {
    markTopRow();
    locate(24, 7);
    printLine("z");
    EXPECT_EQ(charAt(24, 7), 'z');
    EXPECT_EQ(Screen.cursorRow, 25);
    EXPECT_EQ(Screen.cursorColumn, 1);
    EXPECT_FALSE(scrolled());

    printLine("");  // an empty line still ends the line, here by scrolling
    EXPECT_TRUE(scrolled());
}

// The line end on row 5 moves rows 3 to 5 alone: "first" is lost, the blank row 4 moves to 3, and
// the x goes from 5 to 4. Rows 2 and 6 lie just outside the window and must stay.
TEST_F(ConsoleTest, AWindowScrollsOnlyItsOwnRows) {
    fastPrint("above", 2, 1);
    fastPrint("first", 3, 1);
    fastPrint("below", 6, 1);
    setTextWindow(3, 5);
    EXPECT_EQ(Screen.cursorRow, 3);
    locate(5, 1);
    printLine("x");
    EXPECT_EQ(textAt(2, 1, 5), "above");
    EXPECT_EQ(textAt(3, 1, 5), blanks(5));
    EXPECT_EQ(textAt(4, 1, 1), "x");
    EXPECT_EQ(textAt(6, 1, 5), "below");
}

struct FormattedCase {
    const char* format;
    int first;
    int second;
    std::string shown;
};

// A run of # is a field as wide as the run, with a minus sign counted. In ## the number -3 fits,
// while -10 needs three places and is shown whole behind a %. A format with one field uses the
// first number only.
TEST_F(ConsoleTest, PrintFormattedRightAlignsNumbersAndMarksOverflow) {
    const FormattedCase cases[] = {
        {"Y=## X=## ", 5, 12, "Y= 5 X=12 "},
        {"Y=## X=## ", 55, 80, "Y=55 X=80 "},
        {"Y=## X=## ", 100, 1, "Y=%100 X= 1 "},
        {"Y=## X=## ", -3, -10, "Y=-3 X=%-10 "},
        {"#-###", 7, 0, "7-  0"},
        {"#", 12, 0, "%12"},
    };
    for (const FormattedCase& c : cases) {
        SetUp();
        locate(3, 1);
        printFormatted(c.format, {c.first, c.second});
        EXPECT_EQ(textAt(3, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ") << c.format;
        EXPECT_EQ(Screen.cursorColumn, static_cast<int>(c.shown.size()) + 1) << c.format;
    }
}

// The ten characters from column 70 end in 79, and \xFE takes column 80. The wrap is then pending,
// so the bottom row is full without a scroll.
TEST_F(ConsoleTest, StatusThenOneCharacterFillsColumn80WithoutScrolling) {
    markTopRow();
    locate(25, 70);
    printFormatted("Y=## X=## ", {1, 1});
    printText("\xFE");
    EXPECT_EQ(textAt(25, 70, 11), "Y= 1 X= 1 \xFE");
    EXPECT_EQ(currentColumn(), 1);
    EXPECT_FALSE(scrolled());
}

// The fit rule of printText would move all ten characters to row 11. Here six fill columns 75 to
// 80 and the other four run on.
TEST_F(ConsoleTest, PrintFormattedWritesPastColumn80WithoutMovingTheTextFirst) {
    locate(10, 75);
    printFormatted("Y=## X=## ", {1, 2});
    EXPECT_EQ(textAt(10, 75, 6), "Y= 1 X");
    EXPECT_EQ(textAt(11, 1, 5), "= 2  ");
}

TEST_F(ConsoleTest, ClearScreenBlanksTheWindowInTheCurrentColourAndKeepsVisibility) {
    for (int r = 1; r <= 25; ++r) fastPrint(std::string(80, '.'), r, 1);
    locate(10, 10, true);
    setTextWindow(2, 5);
    setColor(14, 1);
    clearScreen();
    EXPECT_EQ(row(1), std::string(80, '.'));
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(row(r), blanks(80)) << r;
        EXPECT_EQ(Screen.at(r, 80).attribute, 0x1E) << r;
    }
    EXPECT_EQ(row(6), std::string(80, '.'));
    EXPECT_EQ(Screen.cursorRow, 2);
    EXPECT_EQ(Screen.cursorColumn, 1);
    EXPECT_TRUE(Screen.cursorVisible);
}

// A page shown in place of the form lasts until the screen is cleared; a
// saved screen comes back whole, whatever was written meanwhile.
TEST_F(ConsoleTest, APageLastsUntilAClearAndASavedScreenComesBackWhole) {
    showPage();
    EXPECT_EQ(Screen.pageTop, 1);
    clearScreen();
    EXPECT_EQ(Screen.pageTop, 0);

    printText("kept");
    locate(7, 3, true);
    showKeyGuide(KeyGuide::Position);
    const ScreenModel before = Screen;
    // What comes between saving and restoring changes the cursor, its visibility, the colour, the
    // text, pageTop and the key guide, so each of these has to come back from what is saved here.
    saveScreen();
    locate(1, 1, false);
    setColor(0, 7);
    printText("over it");
    showPage();
    Screen.pageTop = 5;
    showKeyGuide(KeyGuide::AnyKey);
    restoreScreen();
    EXPECT_TRUE(Screen == before);
    EXPECT_TRUE(cursorShownByLocate());
}

// Attributes, cursor and bell are left alone. Cell (1, 1) keeps the 0x70 that printText gave it
// and cell (1, 3) its 0x07 from the start, though the current colour is 15 on 4.
TEST_F(ConsoleTest, FastPrintWritesCharactersOnlyAndRunsOnIntoTheNextRow) {
    setColor(0, 7);
    printText("ab");  // two cells in 0 on 7 at (1, 1)
    setColor(15, 4);
    locate(20, 20);
    fastPrint(std::string(5, 'x') + "\x07\x0d", 1, 1);
    EXPECT_EQ(textAt(1, 1, 8), "xxxxx\x07\x0d ");
    EXPECT_EQ(Screen.at(1, 1).attribute, 0x70);
    EXPECT_EQ(Screen.at(1, 3).attribute, 0x07);
    EXPECT_EQ(backend.bells, 0);

    fastPrint("0123456789", 3, 76);
    EXPECT_EQ(textAt(3, 76, 5), "01234");
    EXPECT_EQ(textAt(4, 1, 5), "56789");

    fastPrint("end of the screen", 25, 78);  // stops after column 80 of row 25
    EXPECT_EQ(textAt(25, 78, 3), "end");
    EXPECT_EQ(Screen.cursorRow, 20);
    EXPECT_EQ(Screen.cursorColumn, 20);

    const ScreenModel before = Screen;
    fastPrint("", 5, 5);
    EXPECT_EQ(Screen, before);
}

// The two scrolls do not undo each other. Up loses row 1 and blanks row 24; down pushes that blank
// row out and blanks row 1, so rows 2 to 24 are back in place and the old row 1 is gone. Row 25
// takes no part, and the new rows get 0x07 though the current colour is 15 on 1.
TEST_F(ConsoleTest, ScrollUpAndDownMoveRows1To24AndBlankTheNewRowInAttribute7) {
    for (int r = 1; r <= 25; ++r) fastPrint("row " + std::to_string(r), r, 1);
    setColor(15, 1);
    locate(25, 40);

    scrollUp();
    EXPECT_EQ(textAt(1, 1, 5), "row 2");
    EXPECT_EQ(textAt(23, 1, 6), "row 24");
    EXPECT_EQ(row(24), blanks(80));
    EXPECT_EQ(Screen.at(24, 1).attribute, 0x07);
    EXPECT_EQ(textAt(25, 1, 6), "row 25");

    scrollDown();
    EXPECT_EQ(row(1), blanks(80));
    EXPECT_EQ(Screen.at(1, 80).attribute, 0x07);
    EXPECT_EQ(textAt(2, 1, 5), "row 2");
    EXPECT_EQ(textAt(24, 1, 6), "row 24");
    EXPECT_EQ(textAt(25, 1, 6), "row 25");
    EXPECT_EQ(Screen.cursorRow, 25);
    EXPECT_EQ(Screen.cursorColumn, 40);
}

TEST_F(ConsoleTest, CharAtReadsCode0AsABlankAndOutsideTheScreenAsABlank) {
    locate(3, 3);
    printText(std::string(1, '\0'));
    EXPECT_EQ(Screen.at(3, 3).code, 0);
    EXPECT_EQ(charAt(3, 3), 32);
    fastPrint("\xC4", 3, 4);
    // 0xC4 is negative where char is signed, so the code has to come back as 196 and not as -60.
    EXPECT_EQ(charAt(3, 4), 196);
    EXPECT_EQ(Screen.cursorColumn, 4);
    for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-5, 1000}}) {
        EXPECT_EQ(charAt(r, c), 32) << r << "," << c;
    }
}

TEST_F(ConsoleTest, LocateKeepsTheCursorOnTheScreen) {
    // Values out of range go to the nearest edge. Column 81 becomes 80, so locate cannot set a
    // pending wrap.
    locate(0, 81);
    EXPECT_EQ(Screen.cursorRow, 1);
    EXPECT_EQ(Screen.cursorColumn, 80);
    locate(99, -4, true);
    EXPECT_EQ(Screen.cursorRow, 25);
    EXPECT_EQ(Screen.cursorColumn, 1);
    EXPECT_TRUE(Screen.cursorVisible);
    locate(5, 5);  // without a flag the visibility stays
    EXPECT_TRUE(Screen.cursorVisible);
    locate(5, 5, false);
    EXPECT_FALSE(Screen.cursorVisible);
}

// The attribute is the background times 16 plus the foreground, with two twists. A foreground of
// 16 or more sets the top bit: 20 on 1 is 0x80 + 0x10 + 4, or 0x94. Of the background the low
// three bits count: 9 becomes 1, so 7 on 9 gives 0x17.
TEST_F(ConsoleTest, SetColorBuildsTheAttribute) {
    struct {
        int foreground, background, attribute;
    } const cases[] = {{7, 0, 0x07}, {0, 7, 0x70}, {15, 0, 0x0F}, {20, 1, 0x94}, {7, 9, 0x17}, {31, 15, 0xFF}};
    for (const auto& c : cases) {
        setColor(c.foreground, c.background);
        EXPECT_EQ(Screen.attribute, c.attribute) << c.foreground << " on " << c.background;
    }
    setColor(7, 0, 3);
    EXPECT_EQ(Screen.border, 3);
    setColor(1, 0);
    EXPECT_EQ(Screen.border, 3);
}

TEST_F(ConsoleTest, WaitKeyDropsExtendedKeysAndShowsTheScreenOnce) {
    backend.press(EXT_UP);
    backend.type("q");
    EXPECT_EQ(waitKey(), "q");
    EXPECT_EQ(backend.presents, 1);

    backend.press(EXT_UP);
    // An extended key is a 0 and a second character, so the expected string has to be built with
    // its length. pollKey hands over the key that waitKey drops, gives an empty string when none
    // is there, and does not show the screen.
    EXPECT_EQ(pollKey(), std::string("\0H", 2));
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(backend.presents, 1);
}

// Rows 1-24 read "row N" and hold a page; the cursor is off it, on row 25.
void showNumberedPage() {
    for (int r = 1; r <= 24; ++r) fastPrint("row " + std::to_string(r), r, 1);
    showPage();
    locate(25, 1, false);
}

// On a terminal of 12 rows the window over a page moves by 10 rows for
// PgUp and PgDn and by one for Up and Down, never past the page's ends,
// and the wait goes on to the next key; the terminal shows each move.
TEST_F(ConsoleTest, TheWindowKeysMoveTheWindowOverAPageOnAShortTerminal) {
    backend.setTerminalRows(12);
    showNumberedPage();
    for (int k : {EXT_PGDN, EXT_PGDN, EXT_PGDN, EXT_UP, EXT_PGUP, EXT_DOWN, EXT_PGUP, EXT_PGUP}) backend.press(k);
    backend.type("x");
    EXPECT_EQ(waitAnyKey(), "x");
    // Picture k shows where the keys before it left the window. Two PgDn go from 1 to 11 and then
    // to 14, not 21: 12 terminal rows leave 11 for the page, and 24 - 11 + 1 is 14. The third
    // stays there. Up, PgUp and Down give 13, 3 and 4, and the last two PgUp stop at 1.
    const std::vector<std::string> tops = {"row 1", "row 11", "row 14", "row 14", "row 13", "row 3", "row 4", "row 1", "row 1"};
    ASSERT_EQ(backend.picturesAtKeys.size(), tops.size());
    for (std::size_t k = 0; k < tops.size(); ++k) {
        std::string shown;
        for (const Cell& cell : backend.picturesAtKeys[k][0]) shown.push_back(static_cast<char>(cell.code));
        // The blank after the number keeps "row 1" from matching "row 11".
        EXPECT_EQ(shown.substr(0, tops[k].size() + 1), tops[k] + " ") << "at key " << k;
    }
    EXPECT_EQ(backend.bells, 0);
    EXPECT_EQ(backend.presents, 9) << "one before the wait and one after each move";

    // waitKey takes them too, and drops the other extended keys as ever.
    for (int k : {EXT_PGDN, EXT_LEFT}) backend.press(k);
    backend.type("y");
    EXPECT_EQ(waitKey(), "y");
    EXPECT_EQ(backend.terminalRowText(1).substr(0, 7), "row 11 ");
    EXPECT_EQ(Screen.pageTop, 11);
}

// Everywhere else the keys come back to the wait as they came: where Up
// and Down keep a meaning, over the form, with the cursor on the page, and
// on a terminal of 25 rows.
TEST_F(ConsoleTest, TheWindowKeysComeBackWhereTheWindowDoesNotTakeThem) {
    backend.setTerminalRows(12);
    showNumberedPage();
    // With Pages, Up and Down are handed back while PgUp and PgDn still move the window: after
    // PgDn and Down the wait returns Down, and the top is 11.
    backend.press(EXT_UP);
    EXPECT_EQ(waitAnyKey(WindowKeys::Pages), extendedKeyText(EXT_UP));
    backend.press(EXT_PGDN);
    backend.press(EXT_DOWN);
    EXPECT_EQ(waitAnyKey(WindowKeys::Pages), extendedKeyText(EXT_DOWN));
    EXPECT_EQ(Screen.pageTop, 11);

    // A visible cursor on row 5 lies on the page, so PgUp is returned. On row 25 it is off the
    // page, and the window takes the same key.
    locate(5, 5, true);
    backend.press(EXT_PGUP);
    EXPECT_EQ(waitAnyKey(), extendedKeyText(EXT_PGUP));
    locate(25, 5, true);
    backend.press(EXT_PGUP);
    backend.type("z");
    EXPECT_EQ(waitAnyKey(), "z") << "a prompt on row 25 leaves the keys to the window";

    clearScreen();
    backend.press(EXT_PGDN);
    EXPECT_EQ(waitAnyKey(), extendedKeyText(EXT_PGDN));

    backend.setTerminalRows(25);
    showNumberedPage();
    backend.press(EXT_PGDN);
    EXPECT_EQ(waitAnyKey(), extendedKeyText(EXT_PGDN));
    EXPECT_EQ(Screen.pageTop, 1);
}

TEST_F(ConsoleTest, WritingReachesTheBackendOnlyWhenAKeyIsAwaited) {
    for (int i = 0; i < 100; ++i) printText("text ");
    fastPrint("fast", 1, 1);
    scrollUp();
    EXPECT_EQ(backend.presents, 0);

    backend.type("k");
    EXPECT_EQ(waitAnyKey(), "k");
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.shown, Screen);
    // The one scripted key is used up, so a further wait throws and cannot hang the test.
    EXPECT_THROW(waitAnyKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, BeepRingsTheBackendsBell) {
    beep();
    beep();
    EXPECT_EQ(backend.bells, 2);
}

TEST_F(ConsoleTest, PrintGlyphsShowsControlCodesAsGlyphsByTheFitRule) {
    markTopRow();
    setColor(15, 0);
    locate(10, 78);
    // printText would act on these codes, and \x0c alone would clear the window. The length is
    // given with the literal, so all four codes count in the fit rule.
    printGlyphs(std::string("\x0c\x07\x0d\x0a", 4));
    // It does not fit in columns 78-80, so it starts on row 11; nothing is
    // cleared, scrolled or rung.
    EXPECT_EQ(textAt(11, 1, 4), std::string("\x0c\x07\x0d\x0a", 4));
    EXPECT_EQ(Screen.at(11, 1).attribute, 0x0f);
    EXPECT_EQ(Screen.cursorRow, 11);
    EXPECT_EQ(Screen.cursorColumn, 5);
    EXPECT_FALSE(scrolled());
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(ConsoleTest, FastPrintCharacterPutsAControlCodeIntoTheCellAsItsGlyph) {
    markTopRow();
    setColor(15, 0);
    locate(3, 3);
    fastPrintCharacter(12, 10, 80);
    EXPECT_EQ(charAt(10, 80), 12);
    EXPECT_EQ(Screen.at(10, 80).attribute, 0x07);
    EXPECT_FALSE(scrolled());
    EXPECT_EQ(Screen.cursorRow, 3);
    EXPECT_EQ(Screen.cursorColumn, 3);
}

}  // namespace
