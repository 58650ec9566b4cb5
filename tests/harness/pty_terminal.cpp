/*
 * Joins the pseudo-terminal and the emulator into a loop: output read from the program is recorded
 * and fed to the emulator, and the emulator's replies are sent back as input. Nothing is read in
 * the background, so the screen changes only while one of the waiting or pumping calls runs. The
 * waits are built on waitUntil, which alternates between testing a condition and reading.
 */
#include "tests/harness/pty_terminal.h"

#include <algorithm>
#include <string>

PtyTerminal::PtyTerminal(int rows, int columns) : pty_(rows, columns), emulator_(rows, columns) {
    // The modes are taken before any program can change them, as the reference for modesAsBefore.
    initialModes_ = pty_.slaveModes();
    pty_.onOutput([this](std::string_view bytes) {
        output_.append(bytes);
        emulator_.feed(bytes);
    });
    emulator_.onAnswer([this](std::string_view bytes) { pty_.send(bytes); });
}

void PtyTerminal::pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // readOnce returns at the first output, so the time left is worked out again for each
        // round.
        pty_.readOnce(static_cast<int>(left.count()));
    }
}

bool PtyTerminal::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return rowText(row).compare(0, text.size(), text) == 0; }, timeout);
}

bool PtyTerminal::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Waiting at most 50 ms at a time lets a condition that does not depend on output be
        // tested again soon.
        pty_.readOnce(static_cast<int>(std::min<long>(left.count(), 50)));
    }
}

bool PtyTerminal::waitForWrittenOutput(std::chrono::milliseconds timeout) {
    // The number makes each title new, so the title of an earlier mark cannot end this wait.
    const std::string title = "formedit-harness-mark-" + std::to_string(++marks_);
    const std::string mark = "\x1b]2;" + title + "\x07";
    pty_.writeAsProgram(mark);
    if (!waitUntil([&] { return emulator_.title() == title; }, timeout)) return false;
    const std::size_t at = output_.rfind(mark);
    if (at != std::string::npos) output_.erase(at, mark.size());
    return true;
}

void PtyTerminal::resize(int rows, int columns) {
    // The emulator changes first, so that what the program draws in answer to the resize lands on
    // a screen of the new size.
    emulator_.resize(rows, columns);
    pty_.resize(rows, columns);
}
