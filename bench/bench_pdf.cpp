// What formedit-pdf costs for a full page: the time and the PDF bytes of a
// page of 55 lines of 80 columns (a table of cells and rules, single or
// double, with text in every cell, the densest drawing, or text alone)
// drawn by the renderer in this process, alone or as the pages of a merge,
// and the peak memory of the program over streams of more and more pages.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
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

// The codes of a table's corners, junctions and rules, single or double.
struct Rules {
    char across, down, topLeft, top, topRight, left, cross, right, bottomLeft, bottom, bottomRight;
};
constexpr Rules SINGLE{'\xc4', '\xb3', '\xda', '\xc2', '\xbf', '\xc3', '\xc5', '\xb4', '\xc0', '\xc1', '\xd9'};
constexpr Rules DOUBLE{'\xcd', '\xba', '\xc9', '\xcb', '\xbb', '\xcc', '\xce', '\xb9', '\xc8', '\xca', '\xbc'};

// One line of the table: the top, a rule between rows, the bottom, or a row
// of text in every cell ("Item 0001" and so on, a number for each cell and
// each variant of the page).
std::string tableLine(int line, const Rules& rules, int variant) {
    std::string text(COLUMNS, ' ');
    const bool top = line == 0;
    const bool bottom = line == LINES - 1;
    const bool rule = line % 2 == 0;
    for (int column = 0; column < COLUMNS; ++column) {
        const bool first = column == 0;
        const bool last = column == COLUMNS - 1;
        char c = ' ';
        if (!rule) {
            c = isRuleColumn(column) ? rules.down : ' ';
        } else if (!isRuleColumn(column)) {
            c = rules.across;
        } else if (top) {
            c = first ? rules.topLeft : last ? rules.topRight : rules.top;
        } else if (bottom) {
            c = first ? rules.bottomLeft : last ? rules.bottomRight : rules.bottom;
        } else {
            c = first ? rules.left : last ? rules.right : rules.cross;
        }
        text[column] = c;
    }
    if (!rule) {
        for (int cell = 0; cell * 10 + 9 < COLUMNS; ++cell) {
            char word[16];
            std::snprintf(word, sizeof word, "Item %04d", (variant * 400 + line * 8 + cell) % 10000);
            text.replace(cell * 10 + 1, std::min(9, COLUMNS - 2 - cell * 10), word, 0, 9);
        }
    }
    return text;
}

// Every column a letter or a digit, as a page of dense text.
std::string textLine(int line, int variant) {
    std::string text;
    for (int column = 0; column < COLUMNS; ++column) {
        text += static_cast<char>((line + column) % 7 == 6 ? ' ' : 'a' + (line * 3 + column + variant) % 26);
    }
    return text;
}

// The densest drawing a form has: a junction in every cell of every other
// line, a line down every third column between them, and the four shades in
// turn on every fifth line. Each variant puts its junctions, columns and
// shades elsewhere, so that no two share their drawing.
std::string denseLine(int line, int variant) {
    constexpr char JUNCTIONS[] = {'\xc5', '\xce', '\xd8', '\xd7', '\xc2', '\xc1', '\xcb', '\xca', '\xc3', '\xb4', '\xcc'};
    constexpr char SHADES[] = {'\xb0', '\xb1', '\xb2', '\xdb'};
    std::string text(COLUMNS, ' ');
    for (int column = 0; column < COLUMNS; ++column) {
        if (line % 5 == 4) {
            text[column] = SHADES[(column + variant) % 4];
        } else if (line % 2 == 0) {
            text[column] = JUNCTIONS[(variant + line / 10) % std::size(JUNCTIONS)];
        } else if ((column + variant) % 3 == 0) {
            text[column] = '\xb3';
        }
    }
    return text;
}

enum class Page { Table, Boxed, Dense, Text };

std::string pageLine(Page page, int line, int variant) {
    switch (page) {
    case Page::Table: return tableLine(line, SINGLE, variant);
    case Page::Boxed: return tableLine(line, DOUBLE, variant);
    case Page::Dense: return denseLine(line, variant);
    case Page::Text: return textLine(line, variant);
    }
    return {};
}

// A print job of the page at the pitch (18 27 80 for 10 cpi, 18 27 77 for
// 12 cpi, 27 80 15 for condensed), in draft.
std::string pageJob(Page page, const std::string& pitch, int variant = 0) {
    std::string job = std::string("\x1bt\x01\x1b" "6\x1bR\x00\x1bx\x00", 11) + pitch + "\r\n";
    for (int line = 0; line < LINES; ++line) job += pageLine(page, line, variant) + "\r\n";
    return job + std::string("\x1b" "F\x1b-\x00\x1bT\x1bx\x00\r\n\f", 13);
}

const std::string TEN_CPI = "\x12\x1bP";
const std::string TWELVE_CPI = "\x12\x1bM";
const std::string CONDENSED = "\x1bP\x0f";

std::string pitchOf(int index) { return index == 10 ? TEN_CPI : index == 12 ? TWELVE_CPI : CONDENSED; }

// How the pages of a run are alike: each page the same one again (the cost
// of a page drawn whole), or variants with the same boxes and other text (a
// merge; the dense pages differ in their drawing too), with the shared
// shapes drawn once or by every page.
enum Run : int { SamePageDrawnWhole = 0, MergeShared = 1, MergeDrawnWhole = 2 };

constexpr int VARIANTS = 16;

// Draws pages of the job again and again into one PDF in a scratch file;
// the bytes of the PDF per page are counted when it is finished.
void drawPages(benchmark::State& state, Page kind) {
    const std::string pitch = pitchOf(static_cast<int>(state.range(0)));
    const Run run = static_cast<Run>(state.range(1));
    std::vector<PrintedPage> pages;
    for (int variant = 0; variant < (run == SamePageDrawnWhole ? 1 : VARIANTS); ++variant) {
        pages.push_back(interpretStream(pageJob(kind, pitch, variant), LETTER_PAPER).at(0));
    }
    char name[] = "/tmp/formedit-bench-XXXXXX";
    const int descriptor = mkstemp(name);
    PdfDocument document;
    openPdf(document, LETTER_PAPER, false, "bench");
    document.shareShapes = run == MergeShared;
    document.descriptor = descriptor;
    document.outputName = name;
    std::size_t next = 0;
    for (auto _ : state) drawPage(document, pages[next++ % pages.size()]);
    closePdf(document);
    struct stat status {};
    fstat(descriptor, &status);
    close(descriptor);
    unlink(name);
    state.counters["bytes/page"] = static_cast<double>(status.st_size) / static_cast<double>(state.iterations());
}

void BM_TablePage(benchmark::State& state) { drawPages(state, Page::Table); }
BENCHMARK(BM_TablePage)
    ->ArgsProduct({{10, 12, 17}, {SamePageDrawnWhole}})
    ->Args({12, MergeShared})
    ->Args({12, MergeDrawnWhole})
    ->Unit(benchmark::kMillisecond);

void BM_BoxedPage(benchmark::State& state) { drawPages(state, Page::Boxed); }
BENCHMARK(BM_BoxedPage)
    ->Args({10, SamePageDrawnWhole})
    ->Args({10, MergeShared})
    ->Args({10, MergeDrawnWhole})
    ->Unit(benchmark::kMillisecond);

void BM_DensePage(benchmark::State& state) { drawPages(state, Page::Dense); }
BENCHMARK(BM_DensePage)->Args({10, MergeShared})->Unit(benchmark::kMillisecond);

void BM_TextPage(benchmark::State& state) { drawPages(state, Page::Text); }
BENCHMARK(BM_TextPage)->ArgsProduct({{10, 12}, {SamePageDrawnWhole}})->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ProgramPages)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
