// A pseudo-terminal with a terminal emulator on its far side: starts the real
// editor binary in it, types keys, and reads the screen back as the user
// would see it. Used by the end-to-end tests only.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

class PtyTerminal {
public:
    PtyTerminal(int rows, int columns);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Writes text on the emulator's screen as a shell would have left it.
    void showShellText(std::string_view text);
    // Starts the binary with the given TERM (and LANG) in the terminal.
    void start(const std::string& binary, const std::string& term, const std::string& lang = "C.UTF-8");
    // Starts the binary with arguments, in the given working directory.
    void startWithArguments(const std::string& binary, const std::vector<std::string>& arguments,
                            const std::string& directory, const std::string& term);
    void send(std::string_view bytes);
    // Makes the terminal this process's standard input and output (for a
    // backend run in the test itself) until detach.
    void attach(const std::string& term);
    void detach();
    void sendSignal(int signal);
    // Reads output for about the given time, feeding the emulator.
    void pump(std::chrono::milliseconds duration);
    // Reads output until the row holds the text (from column 1) or the
    // time-out passes; true if it appeared.
    bool waitForText(int row, std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads output until the condition holds or the time-out passes; true
    // if it came to hold.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Changes the terminal size, as a window resize does.
    void resize(int rows, int columns);
    // Waits until the program has stopped itself (after a stop signal);
    // true if it did within the time-out.
    bool waitStopped(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits for the program to end; its exit status, or -1 on a time-out
    // (the program is then killed) and 128 + n for a signal.
    int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The row as UTF-8 text, trailing blanks kept, columns 1..width.
    std::string rowText(int row) const;
    // The Unicode character in a cell (0 for an empty cell).
    char32_t cellChar(int row, int column) const;
    bool cellReverse(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }

    // The terminal modes as the program left them, and as they were set
    // before it started.
    termios currentModes() const;
    const termios& initialModes() const { return initialModes_; }
    // Every byte the program wrote, for checks on escape sequences.
    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }

    // Called by the emulator when the program sets a terminal property.
    void noteProperty(int prop, bool value);

private:
    bool readOnce(int timeoutMs);
    void launch(const std::string& binary, const std::vector<std::string>& arguments, const std::string& directory,
                const std::string& term, const std::string& lang);

    int rows_;
    int columns_;
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    termios initialModes_{};
    int savedInput_ = -1;
    int savedOutput_ = -1;
    std::string output_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
};
