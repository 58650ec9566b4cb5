// The drawing tools' tests start from the editor fixture and run a tool as
// the main loop does, after a snapshot; these helpers build form lines from
// character codes and put them on the form and the view.
#pragma once

#include <initializer_list>
#include <string>

#include "app/main_loop.h"
#include "editor/undo.h"
#include "tests/editor_test_fixture.h"

class ToolTest : public EditorTest {
protected:
    // Takes the snapshot the main loop takes, queues the keys and runs the
    // tool; true when the tool returned before the keys ran out.
    bool toolReturns(void (*tool)(), std::initializer_list<std::string> keys) {
        takeSnapshot();
        queue(keys);
        return !runsOutOfKeys(tool);
    }

    // Runs the main loop on the keys until they run out.
    bool mainLoopRunsOut(std::initializer_list<std::string> keys) {
        queue(keys);
        return runsOutOfKeys([] { mainLoop(); });
    }

    // A text of character codes.
    static std::string codes(std::initializer_list<int> list) {
        std::string text;
        for (int c : list) text.push_back(static_cast<char>(c));
        return text;
    }
    static std::string repeated(int code, int count) {
        return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
    }

    // Writes the text into a form line from a column on and shows the line
    // where the view has it.
    static void putOnForm(int line, int column, const std::string& text) {
        FormBuffer[line].replace(static_cast<std::size_t>(column - 1), text.size(), text);
        const int r = line - viewTop() + 1;
        if (r >= 1 && r <= VIEW_ROWS) fastPrint(FormBuffer[line], r, 1);
    }

    // The form line with the text put in from a column on.
    static std::string withText(std::string line, int column, const std::string& text) {
        return line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    }

    static std::string blankLine() { return std::string(FORM_COLUMNS, ' '); }
    // The prompt area of the message row, columns 1-63.
    static std::string promptArea() { return textAt(MESSAGE_ROW, 1, 63); }
    static bool promptShows(const std::string& text) { return promptArea().substr(0, text.size()) == text; }
};
