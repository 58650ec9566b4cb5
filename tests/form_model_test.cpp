// The records after start-up: the first screen, the menu table read from its
// definition lines, the code list, and a reset that starts everything afresh.
#include <vector>

#include "app/main_loop.h"
#include "editor/menu_table.h"
#include "editor/undo.h"
#include "tests/editor_test_fixture.h"

namespace {

using FormModelTest = EditorTest;

// The test queues no key, so the main loop gets as far as its first screen and then stops for want
// of input; everything below checks what that left on the screen.
TEST_F(FormModelTest, StartUpShowsABlankViewTheStatusAndTheMainMenuWithBoxHighlighted) {
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));

    for (int r = 1; r <= VIEW_ROWS; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(statusText(), "Y= 1 X= 1  ");
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 61),
              " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT");
    // Each column is the item's offset in the menu table plus 1, because the line starts with a
    // blank: BOX has offset 1 and shows at column 2, QUIT has offset 57 and shows at column 58.
    const std::vector<int> columns = {2, 7, 13, 19, 25, 31, 37, 44, 51, 58};
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(textAt(MESSAGE_ROW, columns[k - 1], 2), menuOf(MENU_MAIN).items[k - 1].substr(0, 2));
        // The attribute is sampled at the first letter of each item, so a highlight on a wrong
        // item, or on more than one, fails here.
        EXPECT_EQ(attributeAt(MESSAGE_ROW, columns[k - 1]), k == 1 ? 0x70 : 0x07) << "item " << k;
    }
    EXPECT_EQ(highlightedItem(MENU_MAIN), 1);
    EXPECT_EQ(Screen.windowTop, 1);
    EXPECT_EQ(Screen.windowBottom, 25);
    EXPECT_EQ(Screen.cursorFirstLine, 0);
    EXPECT_EQ(Screen.cursorLastLine, 7);
    EXPECT_FALSE(Screen.cursorVisible);
}

// The body starts nothing itself: it reads the records just as the fixture has set them up.
TEST_F(FormModelTest, StartUpBlanksTheFormAndSetsTheFixedValues) {
    for (int n = 1; n <= FORM_LINES; ++n) {
        EXPECT_EQ(FormBuffer[n], std::string(80, ' ')) << "line " << n;
        // An unused copy line is an empty string, whereas a blank form line is 80 blanks; the two
        // must not be taken for each other.
        EXPECT_EQ(CopyBuffer[n], "");
    }
    EXPECT_EQ(EditorState.cursorLine, 1);
    EXPECT_EQ(EditorState.cursorRow, 1);
    EXPECT_EQ(EditorState.cursorColumn, 1);
    EXPECT_EQ(EditorState.dirMask, "*.*");
    EXPECT_EQ(EditorState.pitchCode, 8);
    EXPECT_FALSE(EditorState.formEdited);
    EXPECT_FALSE(EditorState.copyBufferFilled);
    EXPECT_EQ(EditorState.drawChar, "");
}

// One expected menu. The three vectors run in parallel: index k - 1 in each of them describes item
// k.
struct MenuRow {
    int id;
    std::vector<std::string> items;
    std::vector<int> offsets;
    // The names of the items, in the order of their texts.
    std::vector<int> names;
};

TEST_F(FormModelTest, EveryMenuHasTheItemsAndOffsetsOfItsDefinitionLineUnderTheirNames) {
    // An offset is the one before it plus the length of that item's text plus 2 for the gap. In
    // MENU_PRINT, ATTRIBUTE starts at 8 and is 9 long, so WIDTH starts at 8 + 9 + 2 = 19. Changing
    // an item's text therefore moves the offsets of all items after it.
    const std::vector<MenuRow> table = {
        {MENU_MAIN, {"BOX", "LINE", "TEXT", "DRAW", "DISK", "OOPS", "BLOCK", "PRINT", "ERASE", "QUIT"},
         {1, 6, 12, 18, 24, 30, 36, 43, 50, 57},
         {MAIN_BOX, MAIN_LINE, MAIN_TEXT, MAIN_DRAW, MAIN_DISK, MAIN_OOPS, MAIN_BLOCK, MAIN_PRINT, MAIN_ERASE,
          MAIN_QUIT}},
        {MENU_BOX, {"SINGLE", "DOUBLE", "DRAW-CHARACTER"}, {1, 9, 17}, {BOX_SINGLE, BOX_DOUBLE, BOX_DRAW_CHARACTER}},
        {MENU_PRINT, {"PRINT", "ATTRIBUTE", "WIDTH", "MAIN-MENU"}, {1, 8, 19, 26},
         {PRINT_PRINT, PRINT_ATTRIBUTE, PRINT_WIDTH, PRINT_MAIN_MENU}},
        {MENU_TEXT, {"CENTER", "RESPOSITON"}, {1, 9}, {TEXT_CENTER, TEXT_RESPOSITON}},
        {MENU_DRAW, {"DRAW", "CHARACTER", "CODE-LIST", "MAIN-MENU"}, {1, 7, 18, 29},
         {DRAW_DRAW, DRAW_CHARACTER, DRAW_CODE_LIST, DRAW_MAIN_MENU}},
        {MENU_PRINT_CONFIRM, {"START PRINTING", "CANCEL"}, {1, 17},
         {PRINT_CONFIRM_START_PRINTING, PRINT_CONFIRM_CANCEL}},
        {MENU_DISK, {"SAVE", "LOAD", "DIRECTORY", "MAIN-MENU"}, {1, 7, 13, 24},
         {DISK_SAVE, DISK_LOAD, DISK_DIRECTORY, DISK_MAIN_MENU}},
        {MENU_QUALITY, {"DRAFT", "FINAL", "MAIN-MENU"}, {1, 8, 15}, {QUALITY_DRAFT, QUALITY_FINAL, QUALITY_MAIN_MENU}},
        {MENU_YES_NO, {"YES", "NO"}, {1, 6}, {YES_NO_YES, YES_NO_NO}},
        {MENU_NO_YES, {"NO", "YES"}, {1, 5}, {NO_YES_NO, NO_YES_YES}},
        {MENU_BLOCK, {"COPY", "PASTE", "MAIN-MENU"}, {1, 7, 14}, {BLOCK_COPY, BLOCK_PASTE, BLOCK_MAIN_MENU}},
        {MENU_ATTRIBUTE, {"BOLD", "SUPER-SCRIPT", "UNDERLINE", "PRINT-MENU"}, {1, 7, 21, 32},
         {ATTRIBUTE_BOLD, ATTRIBUTE_SUPER_SCRIPT, ATTRIBUTE_UNDERLINE, ATTRIBUTE_PRINT_MENU}},
        {MENU_PITCH, {"10 CPI", "12 CPI", "CONDENSED", "PRINT-MENU"}, {1, 9, 17, 28},
         {PITCH_10_CPI, PITCH_12_CPI, PITCH_CONDENSED, PITCH_PRINT_MENU}},
        {MENU_LINE, {"SINGLE", "DOUBLE", "DRAW-CHARACTER", "MAIN-MENU"}, {1, 9, 17, 33},
         {LINE_SINGLE, LINE_DOUBLE, LINE_DRAW_CHARACTER, LINE_MAIN_MENU}},
    };
    // A menu added to the editor raises MENU_COUNT, so this fails until the table has a row for
    // it.
    ASSERT_EQ(table.size(), static_cast<size_t>(MENU_COUNT));
    for (const MenuRow& expected : table) {
        const Menu& menu = menuOf(expected.id);
        // The loop below indexes the expected vectors by menu.count, so differing sizes have to
        // end the test before it could read past their ends.
        ASSERT_EQ(menu.count, static_cast<int>(expected.items.size())) << "menu " << expected.id;
        ASSERT_EQ(expected.names.size(), expected.items.size()) << "menu " << expected.id;
        for (int k = 1; k <= menu.count; ++k) {
            EXPECT_EQ(menu.items[k - 1], expected.items[k - 1]) << "menu " << expected.id << " item " << k;
            EXPECT_EQ(menu.offsets[k - 1], expected.offsets[k - 1]) << "menu " << expected.id << " item " << k;
            // menuChoice gives this number when the item is chosen.
            EXPECT_EQ(expected.names[k - 1], k) << "menu " << expected.id << " " << expected.items[k - 1];
        }
    }
}

TEST_F(FormModelTest, CodeListHasOneTextPerCodeFrom32To254) {
    // An entry is a blank, the code in decimal, a dash and the character itself. For code 32 that
    // character is a blank too, so the text ends in one that must not be trimmed.
    EXPECT_EQ(CodeList[32 - CODE_LIST_FIRST], " 32- ");
    EXPECT_EQ(CodeList[65 - CODE_LIST_FIRST], " 65-A");
    EXPECT_EQ(CodeList[254 - CODE_LIST_FIRST], " 254-\xFE");
    EXPECT_EQ(CodeList[100 - CODE_LIST_FIRST], " 100-d");
    for (int code = CODE_LIST_FIRST; code <= CODE_LIST_LAST; ++code) {
        const std::string& text = CodeList[code - CODE_LIST_FIRST];
        // This has to be an ASSERT, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty()) << code;
        // Where char is signed, code 254 would compare as -2; the cast brings it back to 254.
        EXPECT_EQ(static_cast<unsigned char>(text.back()), code);
    }
}

TEST_F(FormModelTest, ResetAndStartUpAgainGiveTheFirstStartUpState) {
    // Every value set from here on differs from its start-up value, so that one surviving the
    // reset shows up in the checks at the end.
    FormBuffer[3] = std::string(80, 'x');
    CopyBuffer[1] = "block";
    takeSnapshot();
    EditorState.copyBufferFilled = true;
    EditorState.drawChar = "\xDB";
    EditorState.formFileName = "form.frm";
    EditorState.pitchCode = 10;
    placeCursor(40, 20, 33);

    // The reset alone leaves the records empty rather than ready for use: the menus have no items
    // and a form line is "" instead of 80 blanks. Only buildStartUpState fills them again.
    resetEditor();
    EXPECT_EQ(menuOf(MENU_MAIN).count, 0);
    EXPECT_EQ(FormBuffer[3], "");
    EXPECT_EQ(CodeList[0], "");

    resetConsole();
    buildStartUpState();
    EXPECT_EQ(FormBuffer[3], std::string(80, ' '));
    EXPECT_EQ(CopyBuffer[1], "");
    EXPECT_FALSE(EditorState.copyBufferFilled);
    EXPECT_EQ(EditorState.drawChar, "");
    EXPECT_EQ(EditorState.formFileName, "");
    EXPECT_EQ(EditorState.pitchCode, 8);
    EXPECT_EQ(EditorState.cursorLine, 1);
    EXPECT_EQ(menuOf(MENU_MAIN).count, 10);
    // The earlier snapshot is gone: OOPS has nothing to bring back.
    undoLastChange();
    EXPECT_EQ(FormBuffer[3], std::string(80, ' '));
}

}  // namespace

// The invariants are checked in every build that runs the tests: a form
// line outside 1-55 stops the program instead of reading past the form.
TEST(FormModelInvariants, AFormLineOutsideTheFormStopsTheProgram) {
    // In this style GoogleTest starts the test binary afresh for each death test instead of going
    // on in a plain fork, so the dying child does not depend on threads or state of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second argument is matched against what the dying program writes to standard error, so
    // the condition in the form's check must keep this wording. The two indexes are the nearest
    // ones outside the form on either side.
    EXPECT_DEATH((void)FormBuffer[0], "n >= 1");
    EXPECT_DEATH((void)FormBuffer[FORM_LINES + 1], "n <= FORM_LINES");
}
