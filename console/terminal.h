// The terminal backend: shows the screen model on a UTF-8 terminal through
// ncursesw, code page 437 glyphs and PC colours included, and turns what the
// terminal sends into PC keys. It is the only module that includes curses.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/key_decoder.h"

// How a cell attribute is drawn on a terminal with the given number of
// colours (0 for none): curses colour numbers, -1 for the terminal's own
// default colour, which 7 on 0, 0 on 7 and 15 on 0 keep.
struct TerminalStyle {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const TerminalStyle&) const = default;
};
TerminalStyle terminalStyle(int attribute, int colours);

// The sequences the terminfo entry of a terminal type lists for the
// extended keys; empty when the type is unknown.
std::vector<KeySequence> terminfoKeySequences(const char* terminalType);

class TerminalBackend : public Backend {
public:
    ~TerminalBackend() override;

    // Enters the alternate screen in raw mode and installs the handling of
    // resize, hangup, interrupt, termination and stop signals. Throws
    // std::runtime_error when standard input or output is not a terminal.
    void start();
    // Restores the terminal as it was: modes, echo, cursor visibility and
    // shape; leaves the alternate screen. Safe to call more than once and
    // after a failed start.
    void stop();

    void present(const ScreenModel& screen) override;
    // Also wakes for signals: SIGINT, SIGTERM and SIGHUP end the wait by
    // throwing ProgramExit with that signal; a resize redraws (or shows the
    // size notice) and the wait goes on.
    std::string readKey(bool wait) override;
    void bell() override;

private:
    void enterRawMode();
    void readSize();
    void showNotice();
    void repaint();
    bool drawCells(bool all);
    void showCursor(bool force);
    void sendCursorShape(int shape);
    void handleSignals();
    void suspend();
    int colourPair(int foreground, int background);

    bool started_ = false;
    void* screen_ = nullptr;  // the curses SCREEN
    termios savedModes_{};
    termios rawModes_{};
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point waitingSince_{};
    bool waitingForMore_ = false;

    ScreenModel model_{};     // the last model presented
    ScreenModel shown_{};     // what the terminal shows of it
    bool shownValid_ = false;
    bool tooSmall_ = false;
    int shownRow_ = -1;
    int shownColumn_ = -1;
    int shownVisible_ = -1;   // -1 unknown, else 0 or 1
    bool cursorShapes_ = false;
    int shownShape_ = 0;      // the DECSCUSR shape last sent, 0 the default

    int colours_ = 0;
    int colourPairs_ = 0;
    int nextPair_ = 1;
    std::array<short, 16 * 8> pairs_{};  // by foreground * 8 + background

    std::chrono::steady_clock::time_point lastBell_{};
    bool rang_ = false;
};
