// F1 at every kind of prompt: the help over the whole screen, then any key
// puts back every cell, the cursor, the colours and the key guide, and the
// prompt goes on as if F1 had never been pressed.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "editor/key_guide.h"
#include "tests/editor_test_fixture.h"

namespace {

struct PromptCase {
    const char* prompt;
    std::vector<std::string> keys;  // from the start to the prompt
    std::string shown;              // how row 25 begins there
    KeyGuide guide;                 // the keys the guide below the screen explains
};

const std::string F1 = ext(EXT_F1);

const PromptCase PROMPTS[] = {
    {"the main menu with LINE highlighted", {RIGHT}, " BOX  LINE", KeyGuide::Menu},
    {"the DISK menu, which does not scroll", {"d", "d", ENTER}, " SAVE  LOAD", KeyGuide::Menu},
    {"the first corner, the view scrolled down the form", joined({{ENTER}, repeated(30, DOWN), repeated(5, RIGHT)}),
     "Mark upper left corner", KeyGuide::Position},
    {"the second corner, with the first one's mark", joined({{ENTER}, repeated(30, DOWN), {ENTER}, repeated(3, DOWN)}),
     "Mark lower right corner", KeyGuide::Position},
    {"the line type menu after its question", {RIGHT, ENTER}, "Line type:  SINGLE", KeyGuide::Menu},
    {"the end of a line, along the row", joined({{RIGHT, ENTER, ENTER}, repeated(2, DOWN), {ENTER}, repeated(4, RIGHT)}),
     "Mark end of line", KeyGuide::RowPosition},
};

class Help : public EditorTest {};

TEST_F(Help, F1AndAnyKeyLeaveEveryPromptExactlyAsItWas) {
    for (const PromptCase& c : PROMPTS) {
        const ScreenModel before = screenAfter(c.keys);
        ASSERT_EQ(textAt(MESSAGE_ROW, 1, static_cast<int>(c.shown.size())), c.shown) << c.prompt;

        screenAfter(joined({c.keys, {F1}}));
        EXPECT_EQ(textAt(1, 1, 14), " formedit help") << c.prompt;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 26), " Press any key to go back.") << c.prompt;
        EXPECT_FALSE(Screen.cursorVisible) << c.prompt;

        for (const std::string& back : {std::string("x"), ESC, ENTER, DOWN}) {
            EXPECT_TRUE(screenAfter(joined({c.keys, {F1, back}})) == before) << c.prompt << ": the screen changed";
        }
        // The prompt goes on: a key after the help acts as it would have.
        const ScreenModel moved = screenAfter(joined({c.keys, {RIGHT}}));
        EXPECT_TRUE(screenAfter(joined({c.keys, {F1, "x", RIGHT}})) == moved) << c.prompt << ": the prompt did not go on";
    }
}

// Every wait for a key says which keys the guide explains: menus, the two
// position prompts, typed text and the messages that wait for any key.
TEST_F(Help, EveryWaitSaysWhichKeysTheGuideExplains) {
    std::vector<PromptCase> waits(std::begin(PROMPTS), std::end(PROMPTS));
    waits.push_back({"a file name typed", {"d", "d", ENTER, ENTER}, "Save filename: ", KeyGuide::LineInput});
    waits.push_back({"a message", {"b", ENTER, "p", ENTER}, "Copy buffer is empty.", KeyGuide::AnyKey});
    for (const PromptCase& c : waits) {
        screenAfter(c.keys);
        ASSERT_EQ(textAt(MESSAGE_ROW, 1, static_cast<int>(c.shown.size())), c.shown) << c.prompt;
        EXPECT_EQ(Screen.keyGuideLines, KEY_GUIDE_TEXTS[static_cast<std::size_t>(c.guide)]) << c.prompt;
    }
}

// The help names the form being edited, and the help's row 24 is blank for
// a form without a name.
TEST_F(Help, NamesTheFormBeingEdited) {
    screenAfter({F1});
    EXPECT_EQ(row(24), std::string(80, ' '));
    startAfresh();
    EditorState.formFileName = "order.frm";
    queue({F1});
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
    EXPECT_EQ(textAt(24, 1, 21), " This form order.frm ");
}

}  // namespace
