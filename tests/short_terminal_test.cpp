// The pages that take the place of the form (the code list, a listing, the
// help) on a terminal of 80 x 12: PgDn and PgUp, and Up and Down where the
// prompt gives them no meaning, bring every row of the page on the
// terminal, and as many PgUp as PgDn bring back the picture cell for cell.
// Row 25, the prompt and what is typed stay as they are; on 25 rows every
// key keeps its own meaning.
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "editor/form_model.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace {

const std::string PGUP = ext(EXT_PGUP);
const std::string PGDN = ext(EXT_PGDN);
constexpr int TERMINAL_ROWS = 12;

class ShortTerminalTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        backend.setTerminalRows(TERMINAL_ROWS);
    }

    // The rows of 1-24 of the page that no picture the terminal showed at a
    // key had on one of its rows, cell for cell.
    std::vector<int> rowsNeverShown(const ScreenModel& page) const {
        std::vector<int> missing;
        for (int modelRow = 1; modelRow < SCREEN_ROWS; ++modelRow) {
            bool seen = false;
            for (const TerminalPicture& picture : backend.picturesAtKeys) {
                for (int r = 0; r < TERMINAL_ROWS - 1 && !seen; ++r) {
                    seen = picture[static_cast<std::size_t>(r)] == page.cells[static_cast<std::size_t>(modelRow - 1)];
                }
            }
            if (!seen) missing.push_back(modelRow);
        }
        return missing;
    }

    // Whether the terminal's last row, row 25, stayed as it was at the keys
    // from the first given to the last.
    bool row25Stayed(std::size_t first, std::size_t last) const {
        for (std::size_t k = first; k <= last; ++k) {
            if (backend.picturesAtKeys[k][TERMINAL_ROWS - 1] != backend.picturesAtKeys[first][TERMINAL_ROWS - 1]) {
                return false;
            }
        }
        return true;
    }
};

// The window keys at the code list's prompt: two PgDn (the second reaches
// the last rows), one more at the end, Up and Down, and three PgUp, with a
// code typed around them.
TEST_F(ShortTerminalTest, EveryCodeOfTheCodeListCanBeBroughtOnTheTerminal) {
    const std::vector<std::string> toPrompt = {"d", ENTER, "c", "c", ENTER, "6"};
    std::vector<std::string> keys = joined({toPrompt, repeated(3, PGDN), {UP, DOWN}, repeated(3, PGUP), {"5"}});
    const ScreenModel page = screenAfter(keys, TERMINAL_ROWS);
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 40), "Enter character or code to draw with: 65");
    EXPECT_EQ(backend.bells, 0) << "line input's bell gives way to the window";

    EXPECT_EQ(rowsNeverShown(page), std::vector<int>{});
    const std::size_t firstPgDn = toPrompt.size();
    const std::size_t afterLastPgUp = firstPgDn + 8;
    ASSERT_EQ(backend.picturesAtKeys.size(), afterLastPgUp + 1);
    EXPECT_TRUE(backend.picturesAtKeys[afterLastPgUp] == backend.picturesAtKeys[firstPgDn])
        << "the picture after as many PgUp as PgDn is not the one before them";
    EXPECT_FALSE(backend.picturesAtKeys[firstPgDn + 1] == backend.picturesAtKeys[firstPgDn]) << "PgDn moved nothing";
    EXPECT_TRUE(row25Stayed(firstPgDn, afterLastPgUp));

    // The code typed around the keys is taken: the draw menu comes back.
    keys.push_back(ENTER);
    screenAfter(keys, TERMINAL_ROWS);
    EXPECT_EQ(EditorState.drawChar, "A");
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 6), " DRAW ");
}

// Sixty files and the free space: the listing under the DISK menu, whose
// Up and Down do not scroll the view, so they move the window too.
TEST_F(ShortTerminalTest, EveryFileOfALongListingAndItsFreeSpaceCanBeBroughtOnTheTerminal) {
    const ScratchDirectory scratch;
    for (int n = 1; n <= 60; ++n) writeBytes("form" + std::to_string(n) + ".frm", "");
    const std::vector<std::string> toListing = {"d", "d", ENTER, "d", ENTER, ENTER};
    const std::vector<std::string> keys =
        joined({toListing, repeated(2, PGDN), repeated(3, DOWN), repeated(3, UP), repeated(2, PGUP), {RIGHT}});
    const ScreenModel page = screenAfter(keys, TERMINAL_ROWS);
    ASSERT_EQ(textAt(MESSAGE_ROW, 1, 33), " SAVE  LOAD  DIRECTORY  MAIN-MENU");
    EXPECT_EQ(highlightedItem(MENU_DISK), 2) << "Right still moves the highlight";
    int freeSpaceRow = 0;
    for (int r = 1; r < SCREEN_ROWS; ++r) {
        if (row(r).find("Bytes free") != std::string::npos) freeSpaceRow = r;
    }
    EXPECT_GT(freeSpaceRow, TERMINAL_ROWS) << "the free space must lie below the first window";
    EXPECT_NE(row(18).find("form"), std::string::npos) << "the last files stand on row 18";

    EXPECT_EQ(rowsNeverShown(page), std::vector<int>{});
    const std::size_t firstPgDn = toListing.size();
    const std::size_t afterLastPgUp = firstPgDn + 10;
    ASSERT_EQ(backend.picturesAtKeys.size(), afterLastPgUp + 1);
    EXPECT_TRUE(backend.picturesAtKeys[afterLastPgUp] == backend.picturesAtKeys[firstPgDn]);
    EXPECT_TRUE(row25Stayed(firstPgDn, afterLastPgUp));
    EXPECT_EQ(backend.bells, 0);
}

// The help over the form: its last row says that PgDn shows more, and every
// row of it comes on the terminal; any other key puts the form back.
TEST_F(ShortTerminalTest, EveryRowOfTheHelpCanBeBroughtOnTheTerminal) {
    const std::string F1 = ext(EXT_F1);
    const std::vector<std::string> keys = {F1, PGDN, PGDN, PGUP, PGUP, UP, DOWN, UP};
    const ScreenModel page = screenAfter(keys, TERMINAL_ROWS);
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 17), " PgDn shows more,");
    EXPECT_EQ(rowsNeverShown(page), std::vector<int>{});
    ASSERT_EQ(backend.picturesAtKeys.size(), keys.size());
    EXPECT_TRUE(backend.picturesAtKeys[5] == backend.picturesAtKeys[1]);
    EXPECT_FALSE(backend.picturesAtKeys[7] == backend.picturesAtKeys[5]) << "Down did not move the window";
    EXPECT_TRUE(backend.terminalPicture() == backend.picturesAtKeys[5]) << "Up did not move it back";

    std::vector<std::string> leaving = keys;
    leaving.push_back("x");
    screenAfter(leaving, TERMINAL_ROWS);
    EXPECT_TRUE(backend.terminalPicture() == backend.picturesAtKeys.front()) << "the form did not come back";
}

// On 25 rows the same keys keep their own meaning: the code list's prompt
// rings the bell for them, and the help goes at the first one.
TEST_F(ShortTerminalTest, OnTwentyFiveRowsEveryKeyKeepsItsMeaning) {
    backend.setTerminalRows(SCREEN_ROWS);
    queue({"d", ENTER, "c", "c", ENTER, PGDN, UP, DOWN, PGUP});
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
    EXPECT_EQ(backend.bells, 4);
    EXPECT_TRUE(backend.picturesAtKeys.empty());
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 38), "Enter character or code to draw with: ");

    startAfresh();
    queue({ext(EXT_F1), PGDN});
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 16), " BOX  LINE  TEXT") << "PgDn left the help";
}

}  // namespace
