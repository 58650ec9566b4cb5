#include "console/scripted_backend.h"

#include "console/keys.h"

void ScriptedBackend::type(std::string_view text) {
    for (char c : text) keys.emplace_back(1, c);
}

void ScriptedBackend::press(int extendedCode) { keys.push_back(extendedKeyText(extendedCode)); }

void ScriptedBackend::key(int code) { keys.emplace_back(1, static_cast<char>(code)); }

void ScriptedBackend::present(const ScreenModel& screen) {
    ++presents;
    shown = screen;
}

// Without wait an empty script means no key is waiting; with wait it means
// the test did not queue enough keys, which must not hang the test.
std::string ScriptedBackend::readKey(bool wait) {
    if (keys.empty()) {
        if (wait) throw ScriptExhausted();
        return {};
    }
    std::string k = keys.front();
    keys.pop_front();
    return k;
}

void ScriptedBackend::bell() { ++bells; }
