// A fresh editor for each test: console and records reset, keys from a
// script, the start-up state built, and helpers that read the screen back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_exit.h"
#include "console/scripted_backend.h"
#include "editor/form_model.h"
#include "app/main_loop.h"
#include "app/start_up.h"
#include "tests/console_fixture.h"


const std::string UP = ext(EXT_UP);
const std::string DOWN = ext(EXT_DOWN);
const std::string LEFT = ext(EXT_LEFT);
const std::string RIGHT = ext(EXT_RIGHT);
const std::string HOME = ext(EXT_HOME);
const std::string END = ext(EXT_END);
const std::string CTRL_LEFT = ext(EXT_CTRL_LEFT);
const std::string CTRL_RIGHT = ext(EXT_CTRL_RIGHT);
const std::string CTRL_END = ext(EXT_CTRL_END);
const std::string ENTER = ord(CODE_ENTER);
const std::string ESC = ord(CODE_ESC);

// The key count times, and the lists of keys one after the other.
inline std::vector<std::string> repeated(int count, const std::string& key) {
    return std::vector<std::string>(count, key);
}
inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> keys;
    for (const std::vector<std::string>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

class EditorTest : public ::testing::Test {
protected:
    ScriptedBackend backend;

    void SetUp() override { startAfresh(); }
    void TearDown() override { setBackend(nullptr); }

    // The state right after start-up, with no keys queued; also for tables
    // of cases that each need a fresh editor.
    void startAfresh() {
        backend.keys.clear();
        backend.bells = 0;
        resetConsole();
        resetEditor();
        setBackend(&backend);
        buildStartUpState();
    }

    // Queues keys, each string one key as the keyboard delivers it.
    void queue(std::initializer_list<std::string> keys) {
        for (const std::string& k : keys) backend.keys.push_back(k);
    }

    // Runs the routine until it waits for a key the script does not have;
    // false if it returned first.
    template <class Routine>
    bool runsOutOfKeys(Routine routine) {
        try {
            routine();
        } catch (const ScriptExhausted&) {
            return true;
        }
        return false;
    }

    // Runs the routine until the program ends; the exit status, or -1 if
    // the script ran out first.
    template <class Routine>
    int exitStatusOf(Routine routine) {
        try {
            routine();
        } catch (const ProgramExit& end) {
            return end.status;
        } catch (const ScriptExhausted&) {
        }
        return -1;
    }

    // The screen once the main loop, started afresh on a terminal of the rows
    // given with a form of labelled lines and fed the keys, waits for the
    // next one.
    ScreenModel screenAfter(const std::vector<std::string>& keys, int terminalRows = SCREEN_ROWS) {
        startAfresh();
        backend.setTerminalRows(terminalRows);
        backend.picturesAtKeys.clear();
        for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = labelled(n);
        for (const std::string& k : keys) backend.keys.push_back(k);
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
        return Screen;
    }

    static std::string row(int r) { return rowText(Screen, r); }
    static std::string textAt(int r, int column, int length) {
        return row(r).substr(column - 1, length);
    }
    static int attributeAt(int r, int column) { return Screen.at(r, column).attribute; }
    // Columns 70-80 of the message row.
    static std::string statusText() { return textAt(MESSAGE_ROW, 70, 11); }

    // A form line that tells which line it is, e.g. "line 07" and blanks.
    static std::string labelled(int n) {
        std::string text = "line " + std::string(n < 10 ? "0" : "") + std::to_string(n);
        return text + std::string(FORM_COLUMNS - text.size(), ' ');
    }

    // Fills every form line with its label and shows the view.
    static void showLabelledForm() {
        for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = labelled(n);
        for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[viewTop() + r - 1], r, 1);
    }

    static void placeCursor(int line, int screenRow, int column) {
        EditorState.cursorLine = line;
        EditorState.cursorRow = screenRow;
        EditorState.cursorColumn = column;
    }

    // True when rows 1-24 show form lines first to first + 23.
    static bool viewShowsFrom(int first) {
        for (int r = 1; r <= VIEW_ROWS; ++r) {
            if (row(r) != FormBuffer[first + r - 1]) return false;
        }
        return true;
    }

    // The item of the menu shown in reverse video, its menu starting at the
    // given base column; 0 unless exactly one item is reverse and every
    // other one is normal.
    static int highlightedItem(int menuId, int base = 1) {
        const Menu& menu = menuOf(menuId);
        int found = 0;
        for (int k = 1; k <= menu.count; ++k) {
            const int column = base + menu.offsets[k - 1];
            const int length = static_cast<int>(menu.items[k - 1].size());
            if (textAt(MESSAGE_ROW, column, length) != menu.items[k - 1]) return 0;
            bool reverse = true;
            bool normal = true;
            for (int c = column; c < column + length; ++c) {
                reverse = reverse && attributeAt(MESSAGE_ROW, c) == 0x70;
                normal = normal && attributeAt(MESSAGE_ROW, c) == 0x07;
            }
            if (reverse) {
                if (found != 0) return 0;
                found = k;
            } else if (!normal) {
                return 0;
            }
        }
        return found;
    }
};
