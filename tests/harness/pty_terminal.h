// A pseudo-terminal with a terminal emulator on its far side: starts the real
// editor binary in it, types keys, and reads the screen back as the user
// would see it. The end-to-end tests' view of the two harness parts.
#pragma once

#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/emulator.h"
#include "tests/harness/pty.h"

class PtyTerminal {
public:
    PtyTerminal(int rows, int columns);

    // Writes text on the emulator's screen as a shell would have left it.
    void showShellText(std::string_view text) { emulator_.feed(text); }
    // Starts the binary with the given TERM (and LANG) in the terminal, in
    // the given working directory and HOME.
    void start(const std::string& binary, const std::string& term, const std::string& lang = "C.UTF-8",
               const StartPlace& place = {}) {
        pty_.start({binary}, term, lang, place);
    }
    // Starts the binary with arguments in the given working directory and
    // HOME, by default this process's.
    void startWithArguments(const std::string& binary, const std::vector<std::string>& arguments,
                            const std::string& term, const StartPlace& place = {}) {
        std::vector<std::string> argv{binary};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pty_.start(argv, term, "C.UTF-8", place);
    }
    // Sets a variable for the programs started from now on.
    void setEnvironment(const std::string& name, const std::string& value) { pty_.setEnvironment(name, value); }
    void send(std::string_view bytes) { pty_.send(bytes); }
    // Makes the terminal this process's standard input and output (for a
    // backend run in the test itself) until detach.
    void attach(const std::string& term) { pty_.attach(term); }
    void detach() { pty_.detach(); }
    void sendSignal(int signal) { pty_.sendSignal(signal); }
    void hangUp() { pty_.hangUp(); }
    // Reads output for about the given time, feeding the emulator.
    void pump(std::chrono::milliseconds duration);
    // Reads output until the row holds the text (from column 1) or the
    // time-out passes; true if it appeared.
    bool waitForText(int row, std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads output until the condition holds or the time-out passes; true
    // if it came to hold.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // For a backend attached in this process: reads until every byte it has
    // written so far is on the emulator's screen. A mark (a window title of
    // its own) goes out after those bytes, and the wait ends when the
    // emulator shows it; the mark is left out of output(). True if it came
    // within the time-out.
    bool waitForWrittenOutput(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Changes the terminal size, as a window resize does.
    void resize(int rows, int columns);
    // Waits until the program has stopped itself (after a stop signal);
    // true if it did within the time-out.
    bool waitStopped(std::chrono::milliseconds timeout = std::chrono::seconds(5)) { return pty_.waitStopped(timeout); }
    // Waits for the program to end; its exit status, or -1 on a time-out
    // (the program is then killed) and 128 + n for a signal.
    int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) { return pty_.waitExit(timeout); }
    // The signal that ended the program, 0 when it exited; after waitExit.
    int endingSignal() const { return pty_.endingSignal(); }

    // The row as UTF-8 text, trailing blanks kept, columns 1..width.
    std::string rowText(int row) const { return emulator_.rowText(row); }
    // The Unicode character in a cell (0 for an empty cell).
    char32_t cellChar(int row, int column) const { return emulator_.cellChar(row, column); }
    bool cellReverse(int row, int column) const { return emulator_.cellReverse(row, column); }
    bool cellDefaultColours(int row, int column) const { return emulator_.cellDefaultColours(row, column); }
    const std::string& title() const { return emulator_.title(); }
    int cursorRow() const { return emulator_.cursorRow(); }
    int cursorColumn() const { return emulator_.cursorColumn(); }
    bool cursorVisible() const { return emulator_.cursorVisible(); }
    bool altScreen() const { return emulator_.altScreen(); }

    // The terminal modes as the program left them, and as they were set
    // before it started.
    termios currentModes() const { return pty_.slaveModes(); }
    // Puts the modes of before the start back, as a shell does when a job
    // stops.
    void restoreInitialModes() { pty_.setSlaveModes(initialModes_); }
    // True when the modes are those of before the start.
    bool modesAsBefore() const {
        const termios now = currentModes();
        return now.c_lflag == initialModes_.c_lflag && now.c_iflag == initialModes_.c_iflag &&
               now.c_oflag == initialModes_.c_oflag && now.c_cflag == initialModes_.c_cflag;
    }
    const termios& initialModes() const { return initialModes_; }
    // Every byte the program wrote, for checks on escape sequences.
    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }

private:
    Pty pty_;
    Emulator emulator_;
    termios initialModes_{};
    std::string output_;
    int marks_ = 0;  // the marks sent by waitForWrittenOutput
};
