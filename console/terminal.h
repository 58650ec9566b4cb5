// The terminal backend: shows the screen model on the terminal through the
// renderer and one write per update, and turns what the terminal sends into
// PC keys. It starts and stops the terminal (raw mode, the alternate screen,
// the signals) and waits for keys without spinning.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>

#include "console/backend.h"
#include "console/key_decoder.h"
#include "console/renderer.h"
#include "console/terminfo.h"

// How long a lone Esc waits for the rest of a sequence, from the value of
// ESCDELAY in milliseconds (at most 10000); 100 ms when it is unset, empty
// or anything but such a number.
std::chrono::milliseconds escapeDelay(const char* value);

class TerminalBackend : public Backend {
public:
    ~TerminalBackend() override;

    // Enters the alternate screen in raw mode and installs the handling of
    // the ending signals and of resize, stop and continue.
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
    // Also wakes for signals: an ending signal (isEndingSignal) ends the
    // wait by throwing ProgramExit with that signal; a resize, or a continue
    // after a stop, redraws (or shows the size notice) and the wait goes on.
    // While the terminal is smaller than 80 x 12 it shows a notice instead
    // of the screen and drops the keys typed, except q and Ctrl+C, which
    // throw ProgramExit with status 1.
    std::string readKey(bool wait) override;
    // Never waits: the beeps until the next update ring as one bell with it.
    void bell() override;
    // From the terminal's size: all 24 from 25 rows on, else its rows less
    // the one of row 25.
    int windowRows() const override;

private:
    void enterRawMode();
    void readSize(bool paint);
    void showNotice();
    void discardKeys();
    void update();
    void addWaitingBell();
    void leaveScreen();
    void buildHandlerRestore();
    void flushOutput();
    void handleSignals();
    void suspend();
    void resume();

    bool started_ = false;
    termios savedModes_{};
    termios rawModes_{};
    KeyDecoder decoder_;
    std::chrono::milliseconds escapeDelay_{100};
    std::chrono::steady_clock::time_point waitingSince_{};
    bool waitingForMore_ = false;

    TerminalCapabilities caps_;
    std::string out_;          // the update being collected; one write sends it
    ScreenModel model_{};      // the last model presented
    ShownScreen shown_{};      // what the terminal shows of it
    bool updateHeld_ = false;  // a present was held back for waiting keys
    bool tooSmall_ = false;
    int bellsWaiting_ = 0;     // beeps since the last update
};
