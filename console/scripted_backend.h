// The scripted backend: keys come from a script and the screen is only kept,
// so tests can drive the editor with keys in and look at cells out.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/backend.h"

// Thrown when the editor waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("script exhausted") {}
};

class ScriptedBackend : public Backend {
public:
    // Queues ordinary keys, one per character of the text.
    void type(std::string_view text);
    // Queues one extended key (code 0, then the extended code).
    void press(int extendedCode);
    // Queues one ordinary key by its code (13 Enter, 27 Esc, ...).
    void key(int code);

    void present(const ScreenModel& screen) override;
    std::string readKey(bool wait) override;
    void bell() override;

    int bells = 0;
    int presents = 0;
    ScreenModel shown{};
    std::deque<std::string> keys;
};
