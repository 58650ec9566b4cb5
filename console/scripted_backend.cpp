#include "console/scripted_backend.h"

#include <algorithm>

#include "console/keys.h"

void ScriptedBackend::type(std::string_view text) {
    for (char c : text) keys.emplace_back(1, c);
}

void ScriptedBackend::press(int extendedCode) { keys.push_back(extendedKeyText(extendedCode)); }

void ScriptedBackend::key(int code) { keys.emplace_back(1, static_cast<char>(code)); }

// A resize leaves the picture unknown, as the terminal backend takes it.
void ScriptedBackend::setTerminalRows(int rows) {
    terminalRows_ = std::clamp(rows, LEAST_ROWS, SHOWN_ROWS);
    terminal_.rows = terminalRows_;
    terminal_.columns = SCREEN_COLUMNS;
    terminal_.valid = false;
    if (terminalRows_ < SCREEN_ROWS) renderScreen(shown, terminal_, caps_);
}

std::string ScriptedBackend::terminalRowText(int row) const {
    if (terminalRows_ >= SCREEN_ROWS) return rowText(shown, row);
    std::string text;
    if (row < 1 || row > terminalRows_) return text;
    for (const Cell& cell : terminal_.cells[static_cast<std::size_t>(row - 1)]) text.push_back(static_cast<char>(cell.code));
    return text;
}

// Only a short terminal is drawn: on a taller one the picture is the model.
void ScriptedBackend::present(const ScreenModel& screen) {
    ++presents;
    shown = screen;
    if (terminalRows_ < SCREEN_ROWS) renderScreen(shown, terminal_, caps_);
}

// Without wait an empty script means no key is waiting; with wait it means
// the test did not queue enough keys, which must not hang the test.
std::string ScriptedBackend::readKey(bool wait) {
    if (keys.empty()) {
        if (wait) throw ScriptExhausted();
        return {};
    }
    if (terminalRows_ < SCREEN_ROWS) picturesAtKeys.push_back(terminal_.cells);
    std::string k = keys.front();
    keys.pop_front();
    return k;
}

void ScriptedBackend::bell() { ++bells; }

int ScriptedBackend::windowRows() const { return viewRowsFor(terminalRows_); }
