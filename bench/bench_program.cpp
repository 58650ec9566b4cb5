// Bytes the real program writes to its terminal for one key, measured in a
// pseudo-terminal: Down in the main menu (a one-line scroll of the view with
// the status-line rewrite) and Right (the highlight moves to the next item).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include <benchmark/benchmark.h>

namespace {

class RunningProgram {
public:
    explicit RunningProgram(const char* terminalType) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0) {
            setenv("TERM", terminalType, 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(FORMEDIT_BINARY, FORMEDIT_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        drain(500);
    }
    ~RunningProgram() {
        if (child_ > 0) {
            kill(child_, SIGTERM);
            drain(100);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool ok() const { return child_ > 0 && master_ >= 0; }

    void send(std::string_view bytes) {
        [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
    }

    // Bytes read until the terminal has been quiet for quietMs.
    std::size_t drain(int quietMs) {
        std::size_t total = 0;
        char buffer[4096];
        for (;;) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, quietMs) <= 0) break;
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) break;
            total += static_cast<std::size_t>(count);
        }
        return total;
    }

private:
    pid_t child_ = -1;
    int master_ = -1;
};

// Presses the key and counts what comes back; keys alternate with their
// opposite so the view and the highlight stay in range.
void measureKey(benchmark::State& state, const char* terminalType, std::string_view key, std::string_view back) {
    RunningProgram program(terminalType);
    if (!program.ok()) {
        state.SkipWithError("cannot start the program in a pseudo-terminal");
        return;
    }
    std::size_t bytes = 0;
    std::int64_t presses = 0;
    for (auto _ : state) {
        program.send(key);
        bytes += program.drain(30);
        ++presses;
        state.PauseTiming();
        program.send(back);
        program.drain(30);
        state.ResumeTiming();
    }
    state.counters["bytes_per_key"] = presses > 0 ? static_cast<double>(bytes) / static_cast<double>(presses) : 0;
}

void BM_ProgramMenuDownScrollsView(benchmark::State& state) {
    measureKey(state, "xterm-256color", "\x1bOB", "\x1bOA");
}
BENCHMARK(BM_ProgramMenuDownScrollsView)->Iterations(20);

void BM_ProgramMenuRightMovesHighlight(benchmark::State& state) {
    measureKey(state, "xterm-256color", "\x1bOC", "\x1bOD");
}
BENCHMARK(BM_ProgramMenuRightMovesHighlight)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
