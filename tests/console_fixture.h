// A console set up as the editor runs it (the whole screen as the window,
// 7 on 0) with keys from a script, and the helpers that name keys and read
// rows back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"

inline std::string ext(int code) { return extendedKeyText(code); }
// An ordinary key by its code.
inline std::string ord(int code) { return std::string(1, static_cast<char>(code)); }

class ConsoleFixture : public ::testing::Test {
protected:
    ScriptedBackend backend;

    void SetUp() override {
        resetConsole();
        setBackend(&backend);
        initTextMode();
        setTextWindow(1, 25);
        setColor(7, 0);
    }
    void TearDown() override { setBackend(nullptr); }

    // Queues keys, each string one key as the keyboard delivers it.
    void queue(std::initializer_list<std::string> keys) {
        for (const std::string& k : keys) backend.keys.push_back(k);
    }
    static std::string row(int r) { return rowText(Screen, r); }
    static std::string textAt(int r, int column, int length) { return row(r).substr(column - 1, length); }
    // Marks row 1 so that a scroll of the window shows: the mark is lost.
    static void markTopRow() { fastPrint("top row", 1, 1); }
    static bool scrolled() { return textAt(1, 1, 7) != "top row"; }
};
