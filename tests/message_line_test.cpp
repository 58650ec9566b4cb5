// The message line: clearing columns 1-69 with the status line kept whole,
// and the messages that beep once and wait for an ordinary key.
#include <initializer_list>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "editor/message_line.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace {

using MessageLineTest = EditorTest;

TEST_F(MessageLineTest, ClearingBlanksColumns1To69AndWritesAgainAStatusLineThatTextRanOver) {
    EditorState.cursorLine = 7;
    EditorState.cursorColumn = 12;
    locate(MESSAGE_ROW, 1);
    setColor(15, 1);
    printText(std::string(80, 'x'));
    clearMessageLine();
    EXPECT_EQ(row(MESSAGE_ROW), std::string(69, ' ') + "Y= 7 X=12  ");
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 1), 0x07);
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 69), 0x07);
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 70), 0x07);
    EXPECT_EQ(Screen.cursorRow, MESSAGE_ROW);
    EXPECT_EQ(Screen.cursorColumn, 1);
    EXPECT_FALSE(Screen.cursorVisible);
    EXPECT_EQ(Screen.attribute, 0x07);
    EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(MessageLineTest, ClearingKeepsTheStatusLineAndLeavesABlankedOneBlank) {
    showStatus();
    locate(MESSAGE_ROW, 1);
    printText(std::string(68, 'x'));
    clearMessageLine();
    EXPECT_EQ(row(MESSAGE_ROW), std::string(69, ' ') + "Y= 1 X= 1  ");

    // After a screen clear the status line stays blank until it is shown.
    clearScreen();
    locate(MESSAGE_ROW, 1);
    printText("Save filename: ");
    clearMessageLine();
    EXPECT_EQ(row(MESSAGE_ROW), std::string(80, ' '));
}

struct RowCase {
    const char* story;
    std::vector<std::string> keys;  // from the main menu
    std::string shown;              // the start of the message row at the end
};

// Texts that ran into columns 64-80 (a typed entry, a long name, a question
// and its menu, an error report) leave nothing there once the row is
// cleared for the next prompt or menu, and the status line is whole again.
TEST_F(MessageLineTest, NoTextOutlivesTheClearOfTheRowAndTheStatusLineComesBack) {
    const ScratchDirectory scratch;
    const auto typed = [](std::string text) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        return keys;
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> keys;
        for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
        return keys;
    };
    // A save under a new name of 70 letters.
    const auto saveLongName = [&](char letter) { return typed("dd\rs\r" + std::string(70, letter) + "\r"); };
    const RowCase cases[] = {
        {"42 nines at the draw menu's CHARACTER prompt, then the draw menu",
         join({typed("d\rc\r"), typed(std::string(42, '9')), {ENTER}}), " DRAW  CHARACTER"},
        {"the same, then Esc to the main menu",
         join({typed("d\rc\r"), typed(std::string(42, '9')), {ENTER, ESC}}), " BOX  LINE"},
        {"a save under a 70-character name, then the main menu", saveLongName('n'), " BOX  LINE"},
        {"NO at the question that offers the long name again, then the name prompt",
         join({saveLongName('m'), typed("dd\rs\rn\r")}), "Save filename: "},
        {"a load from a missing directory, its report, then the name prompt again",
         join({typed("dd\rl\r"), typed("nodir/" + std::string(70, 'a')), {ENTER, "k"}}), "Load filename: "},
    };
    for (const RowCase& c : cases) {
        startAfresh();
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); })) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, static_cast<int>(c.shown.size())), c.shown) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 64, 6), std::string(6, ' ')) << c.story << ": " << row(MESSAGE_ROW);
        EXPECT_EQ(statusText(), "Y= 1 X= 1  ") << c.story << ": " << row(MESSAGE_ROW);
    }
}

TEST_F(MessageLineTest, CursorErrorBeepsOnceAndWaitsThroughArrowsForAKey) {
    EditorState.keyCode = 13;
    locate(MESSAGE_ROW, 1);
    printText("Mark lower right corner then press ENTER, (Esc-Main Menu)");
    queue({UP, LEFT, "a"});
    reportCursorError();
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63),
              "Cursor position error.  Press <ANY KEY> " + std::string(23, ' '));
    EXPECT_EQ(backend.bells, 1);
    EXPECT_EQ(EditorState.lastKey, "a");
    EXPECT_EQ(EditorState.keyCode, 13);
    EXPECT_TRUE(backend.keys.empty());
}

TEST_F(MessageLineTest, NoDrawCharacterMessageEndsOnEnter) {
    queue({DOWN, ENTER});
    reportNoDrawChar();
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 63),
              "Must specify character in draw menu first.  Press <ANY KEY>    ");
    EXPECT_EQ(backend.bells, 1);
    EXPECT_EQ(EditorState.lastKey, ENTER);
}

TEST_F(MessageLineTest, AnArrowAloneDoesNotEndTheWait) {
    queue({RIGHT});
    EXPECT_TRUE(runsOutOfKeys([] { reportCursorError(); }));
}

}  // namespace
