// The scripted backend: keys come from a script and the screen is only kept,
// so tests can drive the editor with keys in and look at cells out. It can
// stand for a short terminal, whose picture it keeps as the renderer
// draws it.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/renderer.h"
#include "console/terminfo.h"

// Thrown when the editor waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("script exhausted") {}
};

// What a terminal's rows show, row by row from its first.
using TerminalPicture = decltype(ShownScreen::cells);

class ScriptedBackend : public Backend {
public:
    // Queues ordinary keys, one per character of the text.
    void type(std::string_view text);
    // Queues one extended key (code 0, then the extended code).
    void press(int extendedCode);
    // Queues one ordinary key by its code (13 Enter, 27 Esc, ...).
    void key(int code);

    // Stands for a terminal of 80 columns and the given rows from now on
    // (25 unless set): below 25 the last model presented is drawn on it
    // again, as a resize draws it.
    void setTerminalRows(int rows);
    // A row of the terminal's picture as a byte string of codes; below 25
    // rows the window over rows 1-24, then row 25.
    std::string terminalRowText(int row) const;
    // The whole picture of a terminal of fewer than 25 rows.
    const TerminalPicture& terminalPicture() const { return terminal_.cells; }

    void present(const ScreenModel& screen) override;
    std::string readKey(bool wait) override;
    void bell() override;
    int windowRows() const override;

    int bells = 0;
    int presents = 0;
    ScreenModel shown{};
    std::deque<std::string> keys;
    // On a terminal of fewer than 25 rows: what it showed when each key of
    // the script was taken, in order.
    std::vector<TerminalPicture> picturesAtKeys;

private:
    int terminalRows_ = SCREEN_ROWS;
    ShownScreen terminal_{};
    TerminalCapabilities caps_{};
};
