// How long keys that beep keep the user waiting, in the real program in a
// pseudo-terminal of 80 x 25 (TERM=xterm-256color) read back through a
// terminal emulator: a pasted burst of characters that line input refuses,
// Up held on the form's first line and Down pressed on its last. Each time
// runs from the keys sent to the screen that answers them; the bells are
// those the terminal received meanwhile.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string UP = "\x1b[A";
const std::string DOWN = "\x1b[B";
const std::string RIGHT = "\x1b[C";
const std::string HOME = "\x1b[H";
const std::string MAIN_MENU = " BOX  LINE";

bool rowHas(const PtyTerminal& term, int row, const std::string& text) {
    return term.rowText(row).find(text) != std::string::npos;
}

std::size_t bellsIn(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

// The editor started in a directory of its own, so that nothing it might
// write lands elsewhere; it is quit at the end.
class EditorSession {
public:
    EditorSession() : term(25, 80) {
        term.start(FORMEDIT_BINARY, "xterm-256color", "C.UTF-8", {scratch_.path().string(), scratch_.path().string()});
        started = term.waitForText(25, MAIN_MENU);
    }
    ~EditorSession() {
        term.send("\x1b");
        term.waitForText(25, MAIN_MENU, 1s);
        term.send("q\r");
        term.waitForText(25, "Are sure you want to quit", 1s);
        term.send("y\r");
        if (term.waitForText(25, "Your form has been edited", 1s)) term.send("y\r");
        term.waitExit();
    }
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // BOX, with the cursor on form line 1; false when its prompt did not come.
    bool enterBox() {
        term.send("\r");
        return term.waitForText(25, "Mark upper left corner");
    }

    // Sends the keys and waits until the condition shows the answer; the
    // time that took in seconds, or a negative time when it never came.
    double answerTime(const std::string& keys, const std::function<bool()>& answered) {
        term.clearOutput();
        const auto start = Clock::now();
        term.send(keys);
        if (!term.waitUntil(answered, 60s)) return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    PtyTerminal term;
    bool started = false;

private:
    ScratchDirectory scratch_{CurrentDirectory::Keep};
};

void report(benchmark::State& state, double seconds, std::size_t bells, std::int64_t& totalBells) {
    if (seconds < 0) {
        state.SkipWithError("the screen never answered");
        return;
    }
    state.SetIterationTime(seconds);
    totalBells += static_cast<std::int64_t>(bells);
}

// TEXT at line 1: 300 euro signs, which the character set lacks, pasted in
// one piece, then Enter. Each is refused with a beep; the answer is the
// "Reposition ?" question after Enter.
void BM_RefusedCharacterBurst(benchmark::State& state) {
    EditorSession session;
    if (!session.started) return state.SkipWithError("no main menu");
    std::string burst;
    for (int i = 0; i < 300; ++i) burst += "\xe2\x82\xac";
    burst += "\r";
    std::int64_t bells = 0;
    for (auto _ : state) {
        session.term.send("t\r" + HOME + "\r");
        if (!session.term.waitForText(25, "Enter text at cursor.")) return state.SkipWithError("no text prompt");
        const double seconds = session.answerTime(burst, [&] { return rowHas(session.term, 25, "Reposition ?"); });
        report(state, seconds, bellsIn(session.term.output()), bells);
        session.term.send("\x1b");
        session.term.waitForText(25, MAIN_MENU);
    }
    state.counters["bells_per_burst"] = benchmark::Counter(static_cast<double>(bells), benchmark::Counter::kAvgIterations);
}

// BOX with the cursor on form line 1: Up 20 times in one go, each beeping at
// the top of the form, then Down; the answer is line 2 on the status line.
void BM_UpOnTheFirstLineThenDown(benchmark::State& state) {
    EditorSession session;
    if (!session.started || !session.enterBox()) return state.SkipWithError("no BOX prompt");
    std::string ups;
    for (int i = 0; i < 20; ++i) ups += UP;
    std::int64_t bells = 0;
    for (auto _ : state) {
        const double seconds = session.answerTime(ups + DOWN, [&] { return rowHas(session.term, 25, "Y= 2 "); });
        report(state, seconds, bellsIn(session.term.output()), bells);
        session.term.send(UP);
        session.term.waitUntil([&] { return rowHas(session.term, 25, "Y= 1 "); });
    }
    state.counters["bells_per_op"] = benchmark::Counter(static_cast<double>(bells), benchmark::Counter::kAvgIterations);
}

// BOX from form line 1: Down 90 times at 30 a second, the last 36 beeping
// at the bottom of the form, then Right; the time runs from the Right to
// column 2 on the status line.
void BM_DownPastTheLastLineThenRight(benchmark::State& state) {
    EditorSession session;
    if (!session.started || !session.enterBox()) return state.SkipWithError("no BOX prompt");
    std::int64_t bells = 0;
    for (auto _ : state) {
        session.term.send(HOME);
        session.term.waitUntil([&] { return rowHas(session.term, 25, "Y= 1 X= 1"); });
        session.term.clearOutput();
        for (int i = 0; i < 90; ++i) {
            session.term.send(DOWN);
            session.term.pump(33ms);
        }
        const std::size_t bellsWhileTyping = bellsIn(session.term.output());
        const double seconds = session.answerTime(RIGHT, [&] { return rowHas(session.term, 25, "Y=55 X= 2"); });
        report(state, seconds, bellsWhileTyping + bellsIn(session.term.output()), bells);
    }
    state.counters["bells_per_op"] = benchmark::Counter(static_cast<double>(bells), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_RefusedCharacterBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UpOnTheFirstLineThenDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DownPastTheLastLineThenRight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
