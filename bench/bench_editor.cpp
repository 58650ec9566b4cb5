// How long the editor takes to answer one key on the screen model, without a
// terminal: cursor moves that scroll the view, and menu highlight moves.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "app/start_up.h"
#include "editor/menu_bar.h"

namespace {

void startAfresh(ScriptedBackend& backend) {
    resetConsole();
    resetEditor();
    setBackend(&backend);
    buildStartUpState();
    for (int n = 1; n <= FORM_LINES; ++n) {
        FormBuffer[n] = std::string(FORM_COLUMNS, static_cast<char>(196));
    }
}

// Down and Up across the whole form: every key past row 24 or row 1 scrolls.
void BM_CursorScrollKeys(benchmark::State& state) {
    ScriptedBackend backend;
    startAfresh(backend);
    std::int64_t keys = 0;
    for (auto _ : state) {
        for (int i = 0; i < 54; ++i) backend.press(EXT_DOWN);
        for (int i = 0; i < 54; ++i) backend.press(EXT_UP);
        backend.key(CODE_ENTER);
        moveCursor();
        keys += 109;
    }
    state.counters["keys/s"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CursorScrollKeys);

// Right across the main menu and back: every key redraws two items.
void BM_MenuHighlightKeys(benchmark::State& state) {
    ScriptedBackend backend;
    startAfresh(backend);
    std::int64_t keys = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) backend.press(EXT_RIGHT);
        backend.key(CODE_ESC);
        EditorState.currentMenu = MENU_MAIN;
        locate(25, 1);
        selectFromMenu();
        keys += 21;
    }
    state.counters["keys/s"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuHighlightKeys);

}  // namespace

BENCHMARK_MAIN();
