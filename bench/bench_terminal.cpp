// Bytes the terminal backend sends for the screen changes the editor makes
// most often: a status-line rewrite with a cursor move, and a one-line scroll
// of the view. The backend runs in this process on the slave side of a
// pseudo-terminal; what arrives at the master side is counted.
#include <cstdio>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "console/screen.h"
#include "console/terminal.h"
#include "tests/harness/pty.h"

namespace {

// A terminal of 80 x 25 with the backend started on it; standard input and
// output are the terminal while it lives.
class PtySession {
public:
    explicit PtySession(const char* terminalType) : pty_(SCREEN_ROWS, SCREEN_COLUMNS) {
        pty_.attach(terminalType);
        backend.start();
        drain();
    }
    ~PtySession() {
        backend.stop();
        drain();
        pty_.detach();
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads what the backend wrote until the terminal has been quiet for a
    // while; the number of bytes.
    std::size_t drain() { return pty_.drain(15); }

    TerminalBackend backend;

private:
    Pty pty_;
};

void put(ScreenModel& screen, int row, int column, std::string_view codes) {
    for (char c : codes) screen.at(row, column++).code = static_cast<std::uint8_t>(c);
}

// A row of box characters: a horizontal line with a junction that moves
// with n, so no two neighbouring rows are alike.
void boxRow(ScreenModel& screen, int row, int n) {
    std::string line(SCREEN_COLUMNS, '\xc4');
    line.front() = '\xc3';
    line.back() = '\xb4';
    line[static_cast<std::size_t>(2 + n % 76)] = '\xc5';
    put(screen, row, 1, line);
}

void status(ScreenModel& screen, int y, int x) {
    char text[16];
    std::snprintf(text, sizeof text, "Y=%2d X=%2d  ", y, x);
    put(screen, SCREEN_ROWS, 70, text);
}

// The editor's screen: a form in view, the main menu and the status line.
ScreenModel editorScreen() {
    ScreenModel screen;
    for (int row = 1; row <= 24; ++row) boxRow(screen, row, row * 7);
    put(screen, SCREEN_ROWS, 1, " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT");
    for (int column = 1; column <= 5; ++column) screen.at(SCREEN_ROWS, column).attribute = 0x70;
    status(screen, 5, 12);
    screen.cursorRow = 5;
    screen.cursorColumn = 12;
    screen.cursorVisible = true;
    screen.cursorFirstLine = 0;
    screen.cursorLastLine = 7;
    return screen;
}

constexpr int OPERATIONS = 40;

// The cursor moves one row (Y= 5 to Y= 6 and back) and the 11 cells of the
// status line at columns 70-80 change with it.
void BM_StatusLineRewrite(benchmark::State& state, const char* terminalType) {
    PtySession pty(terminalType);
    ScreenModel screen = editorScreen();
    pty.backend.present(screen);
    pty.drain();
    std::size_t bytes = 0;
    bool down = true;
    for (auto _ : state) {
        const int y = down ? 6 : 5;
        status(screen, y, 12);
        screen.cursorRow = y;
        pty.backend.present(screen);
        state.PauseTiming();
        bytes += pty.drain();
        state.ResumeTiming();
        down = !down;
    }
    state.counters["bytes_per_op"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Rows 1-24 move up one row and a new row of box characters comes in at
// row 24, as when the cursor leaves the bottom of the view.
void BM_ViewScrollOneLine(benchmark::State& state, const char* terminalType) {
    PtySession pty(terminalType);
    ScreenModel screen = editorScreen();
    screen.cursorRow = 24;
    pty.backend.present(screen);
    pty.drain();
    std::size_t bytes = 0;
    int next = 25;
    for (auto _ : state) {
        for (int row = 1; row < 24; ++row) screen.cells[row - 1] = screen.cells[row];
        boxRow(screen, 24, next++ * 7);
        pty.backend.present(screen);
        state.PauseTiming();
        bytes += pty.drain();
        state.ResumeTiming();
    }
    state.counters["bytes_per_op"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Rows 1-24 move down one row and a new row of box characters comes in at
// row 1, as when the cursor leaves the top of the view.
void BM_ViewScrollOneLineBack(benchmark::State& state, const char* terminalType) {
    PtySession pty(terminalType);
    ScreenModel screen = editorScreen();
    screen.cursorRow = 1;
    pty.backend.present(screen);
    pty.drain();
    std::size_t bytes = 0;
    int next = 0;
    for (auto _ : state) {
        for (int row = 24; row > 1; --row) screen.cells[row - 1] = screen.cells[row - 2];
        boxRow(screen, 1, next-- * 7 + 760);
        pty.backend.present(screen);
        state.PauseTiming();
        bytes += pty.drain();
        state.ResumeTiming();
    }
    state.counters["bytes_per_op"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// A present with nothing changed, as before a wait that follows another.
void BM_PresentUnchanged(benchmark::State& state, const char* terminalType) {
    PtySession pty(terminalType);
    const ScreenModel screen = editorScreen();
    pty.backend.present(screen);
    pty.drain();
    std::size_t bytes = 0;
    for (auto _ : state) {
        pty.backend.present(screen);
        state.PauseTiming();
        bytes += pty.drain();
        state.ResumeTiming();
    }
    state.counters["bytes_per_op"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(BM_StatusLineRewrite, xterm_256color, "xterm-256color")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_StatusLineRewrite, tmux_256color, "tmux-256color")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_StatusLineRewrite, screen, "screen")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_StatusLineRewrite, linux, "linux")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLine, xterm_256color, "xterm-256color")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLine, tmux_256color, "tmux-256color")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLine, screen, "screen")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLine, linux, "linux")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLineBack, xterm_256color, "xterm-256color")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_ViewScrollOneLineBack, linux, "linux")->Iterations(OPERATIONS);
BENCHMARK_CAPTURE(BM_PresentUnchanged, xterm_256color, "xterm-256color")->Iterations(OPERATIONS);

BENCHMARK_MAIN();
