// The terminal backend: shows the screen model on a UTF-8 terminal, code
// page 437 glyphs and PC colours included, sending only what changed in the
// terminal's own terms (from ncursesw's terminfo), and turns what the
// terminal sends into PC keys. It is the only module that includes curses.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <memory>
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

// The terminfo strings and flags the renderer draws with, read when the
// backend starts.
struct TerminalCapabilities;

class TerminalBackend : public Backend {
public:
    TerminalBackend();
    ~TerminalBackend() override;

    // Enters the alternate screen in raw mode and installs the handling of
    // resize, hangup, interrupt, termination, stop and continue signals.
    // Throws std::runtime_error when standard input or output is not a
    // terminal.
    void start();
    // Restores the terminal as it was: modes, echo, cursor visibility and
    // shape; leaves the alternate screen. Safe to call more than once and
    // after a failed start.
    void stop();

    // Sends what differs from what the terminal shows, in one write. While
    // keys that arrived together are still waiting to be taken, the update
    // is held back: it goes out with the next present that finds none
    // waiting, or before the next wait blocks, so the screen falls behind
    // by no more than the keys that are waiting.
    void present(const ScreenModel& screen) override;
    // Also wakes for signals: SIGINT, SIGTERM and SIGHUP end the wait by
    // throwing ProgramExit with that signal; a resize, or a continue after
    // a stop, redraws (or shows the size notice) and the wait goes on.
    std::string readKey(bool wait) override;
    void bell() override;

private:
    void enterRawMode();
    void readSize(bool paint);
    void showNotice();
    void update();
    void scrollIfWorthIt();
    void drawRow(int row);
    void writeCell(int row, int column);
    void moveTo(int row, int column);
    void useStyle(int attribute);
    void useDefaultStyle();
    void placeCursor();
    void leaveScreen();
    void buildHandlerRestore();
    void flushOutput();
    // The signals the handlers noted since the last look.
    struct SignalsNoted {
        bool stopped = false;
        bool continued = false;
        bool resized = false;
    };
    void handleSignals();
    void takeSignals(SignalsNoted& noted);
    void suspend();
    void resume();

    bool started_ = false;
    termios savedModes_{};
    termios rawModes_{};
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point waitingSince_{};
    bool waitingForMore_ = false;

    std::unique_ptr<TerminalCapabilities> caps_;
    std::string out_;          // the update being collected; one write sends it
    ScreenModel model_{};      // the last model presented
    ScreenModel shown_{};      // what the terminal shows of it
    bool shownValid_ = false;  // false: the terminal's picture is unknown
    bool updateHeld_ = false;  // a present was held back for waiting keys
    bool tooSmall_ = false;
    int rows_ = 0;             // the terminal's size
    int columns_ = 0;
    int cursorRow_ = 0;        // where the terminal's cursor is; 0 unknown
    int cursorColumn_ = 0;
    int shownVisible_ = -1;    // -1 unknown, else 0 or 1
    int shownStyle_ = -1;      // the attribute whose style is in effect; -1 unknown
    bool regionSet_ = false;   // the scroll region is rows 1-24
    int shownShape_ = 0;       // the DECSCUSR shape last sent, 0 the default

    std::chrono::steady_clock::time_point lastBell_{};
    bool rang_ = false;
};
