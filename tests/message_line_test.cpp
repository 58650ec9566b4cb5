// The message line: clearing only the prompt area, and the messages that
// beep once and wait for an ordinary key.
#include "editor/message_line.h"
#include "tests/editor_test_fixture.h"

namespace {

using MessageLineTest = EditorTest;

TEST_F(MessageLineTest, ClearingKeepsColumns64To80) {
    locate(MESSAGE_ROW, 1);
    setColor(15, 1);
    printText(std::string(80, 'x'));
    clearMessageLine();
    EXPECT_EQ(row(MESSAGE_ROW), std::string(63, ' ') + std::string(17, 'x'));
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 1), 0x07);
    EXPECT_EQ(attributeAt(MESSAGE_ROW, 70), 0x1F);
    EXPECT_EQ(Screen.cursorRow, MESSAGE_ROW);
    EXPECT_EQ(Screen.cursorColumn, 1);
    EXPECT_FALSE(Screen.cursorVisible);
    EXPECT_EQ(Screen.attribute, 0x07);
    EXPECT_EQ(row(24), std::string(80, ' '));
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
