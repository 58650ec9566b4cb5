// What formedit-pdf costs for a full page: the time and the PDF bytes of a
// page of 55 lines of 80 columns (a table of cells and rules with text in
// every cell, or text alone) drawn by the renderer in this process, and the
// peak memory of the program over streams of more and more pages.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "pdf/escp_interpreter.h"
#include "pdf/pdf_renderer.h"

namespace {

constexpr int LINES = 55;
constexpr int COLUMNS = 80;

// The vertical rules of the table, by column from 0: a cell of nine
// columns between each two.
bool isRuleColumn(int column) { return column % 10 == 0 || column == COLUMNS - 1; }

// One line of the table: the top, a rule between rows, the bottom, or a row
// of text in every cell ("Item 0001" and so on, a number for each cell).
std::string tableLine(int line) {
    std::string text(COLUMNS, ' ');
    const bool top = line == 0;
    const bool bottom = line == LINES - 1;
    const bool rule = line % 2 == 0;
    for (int column = 0; column < COLUMNS; ++column) {
        const bool first = column == 0;
        const bool last = column == COLUMNS - 1;
        char c = ' ';
        if (!rule) {
            c = isRuleColumn(column) ? '\xb3' : ' ';
        } else if (!isRuleColumn(column)) {
            c = '\xc4';
        } else if (top) {
            c = first ? '\xda' : last ? '\xbf' : '\xc2';
        } else if (bottom) {
            c = first ? '\xc0' : last ? '\xd9' : '\xc1';
        } else {
            c = first ? '\xc3' : last ? '\xb4' : '\xc5';
        }
        text[column] = c;
    }
    if (!rule) {
        for (int cell = 0; cell * 10 + 9 < COLUMNS; ++cell) {
            char word[16];
            std::snprintf(word, sizeof word, "Item %04d", (line * 8 + cell) % 10000);
            text.replace(cell * 10 + 1, std::min(9, COLUMNS - 2 - cell * 10), word, 0, 9);
        }
    }
    return text;
}

// Every column a letter or a digit, as a page of dense text.
std::string textLine(int line) {
    std::string text;
    for (int column = 0; column < COLUMNS; ++column) {
        text += static_cast<char>((line + column) % 7 == 6 ? ' ' : 'a' + (line * 3 + column) % 26);
    }
    return text;
}

enum class Page { Table, Text };

// A print job of the page at the pitch (18 27 80 for 10 cpi, 18 27 77 for
// 12 cpi, 27 80 15 for condensed), in draft.
std::string pageJob(Page page, const std::string& pitch) {
    std::string job = std::string("\x1bt\x01\x1b" "6\x1bR\x00\x1bx\x00", 11) + pitch + "\r\n";
    for (int line = 0; line < LINES; ++line) job += (page == Page::Table ? tableLine(line) : textLine(line)) + "\r\n";
    return job + std::string("\x1b" "F\x1b-\x00\x1bT\x1bx\x00\r\n\f", 13);
}

const std::string TEN_CPI = "\x12\x1bP";
const std::string TWELVE_CPI = "\x12\x1bM";
const std::string CONDENSED = "\x1bP\x0f";

std::string pitchOf(int index) { return index == 10 ? TEN_CPI : index == 12 ? TWELVE_CPI : CONDENSED; }

// Draws the page of the job again and again into one PDF in a scratch
// file; the bytes of the PDF per page are counted when it is finished.
void drawPages(benchmark::State& state, Page kind) {
    const std::vector<PrintedPage> pages = interpretStream(pageJob(kind, pitchOf(static_cast<int>(state.range(0)))),
                                                           LETTER_PAPER);
    char name[] = "/tmp/formedit-bench-XXXXXX";
    const int descriptor = mkstemp(name);
    PdfDocument document;
    openPdf(document, LETTER_PAPER, false, "bench");
    document.descriptor = descriptor;
    document.outputName = name;
    for (auto _ : state) drawPage(document, pages.at(0));
    closePdf(document);
    struct stat status {};
    fstat(descriptor, &status);
    close(descriptor);
    unlink(name);
    state.counters["bytes/page"] = static_cast<double>(status.st_size) / static_cast<double>(state.iterations());
}

void BM_TablePage(benchmark::State& state) { drawPages(state, Page::Table); }
BENCHMARK(BM_TablePage)->Arg(10)->Arg(12)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_TextPage(benchmark::State& state) { drawPages(state, Page::Text); }
BENCHMARK(BM_TextPage)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// Runs formedit-pdf on a stream of that many table pages at 12 cpi, read
// from a file and written to another; its peak memory and the PDF's size.
void BM_ProgramPages(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string job = pageJob(Page::Table, TWELVE_CPI);
    const std::string input = "/tmp/formedit-bench-pages.prn";
    const std::string output = "/tmp/formedit-bench-pages.pdf";
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        for (int n = 0; n < count; ++n) std::fwrite(job.data(), 1, job.size(), file);
        std::fclose(file);
    }
    long peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execl(FORMEDIT_PDF_BINARY, FORMEDIT_PDF_BINARY, "--paper=letter", "-o", output.c_str(), input.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("formedit-pdf failed");
        peak = usage.ru_maxrss;
    }
    struct stat written {};
    stat(output.c_str(), &written);
    unlink(input.c_str());
    unlink(output.c_str());
    state.counters["peak kB"] = static_cast<double>(peak);
    state.counters["PDF kB"] = static_cast<double>(written.st_size) / 1000.0;
    state.counters["ms/page"] = seconds * 1000.0 / static_cast<double>(state.iterations() * count);
}
BENCHMARK(BM_ProgramPages)->Arg(10)->Arg(1000)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
