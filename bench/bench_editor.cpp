// How long the editor takes to answer one key on the screen model, without a
// terminal: cursor moves that scroll the view, and menu highlight moves; and
// what the fill-in mode's keeping of a record costs beyond its fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "app/start_up.h"
#include "editor/menu_bar.h"
#include "console/service_error.h"
#include "editor/form_fields.h"
#include "fill/fill_table.h"
#include "tests/form_lines.h"
#include "tests/scratch_directory.h"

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

// The table of a delivery note of five fields, 10,000 records long.
constexpr int TABLE_RECORDS = 10000;
std::vector<FillName> tableOf(const std::filesystem::path& table) {
    const FormLines form =
        formOf({{2, "  {customer..........} {order>_} {date...}"}, {3, "  {street............} {town.........}"}});
    std::ofstream out(table, std::ios::binary);
    out << "customer,order,date,street,town\r\n";
    for (int k = 0; k < TABLE_RECORDS; ++k) out << "\"Smith, Ann\"," << k << ",5 May,1 High St,Leith\r\n";
    return fillNames(findFields(form));
}

const std::vector<std::string> RECORD = {"Smith, Ann", "1041", "5 May", "1 High St", "Leith"};

// F10 on a new record: the table locked and checked to be the file at its
// path, its header read and matched, one write of the row and an fsync.
void BM_KeepRecord(benchmark::State& state) {
    const ScratchDirectory folder(CurrentDirectory::Keep);
    const std::string table = folder.file("t.csv");
    const std::vector<FillName> names = tableOf(table);
    const ErrorHandlerScope handler;
    for (auto _ : state) {
        if (!appendRecord(table, names, RECORD, "note.frm").empty()) state.SkipWithError("not kept");
    }
}
BENCHMARK(BM_KeepRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same row written and synced alone on a file as long: the part of a
// keep that is the disk's.
void BM_WriteAndFsyncAlone(benchmark::State& state) {
    const ScratchDirectory folder(CurrentDirectory::Keep);
    const std::string table = folder.file("t.csv");
    tableOf(table);
    const int fd = open(table.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string row = "\"Smith, Ann\",1041,5 May,1 High St,Leith\r\n";
    for (auto _ : state) {
        if (write(fd, row.data(), row.size()) != static_cast<ssize_t>(row.size()) || fsync(fd) != 0) {
            state.SkipWithError("write failed");
        }
    }
    close(fd);
}
BENCHMARK(BM_WriteAndFsyncAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// F10 on a record brought back: the table rewritten through a new file
// beside it, synced and renamed over it.
void BM_ReplaceRecord(benchmark::State& state) {
    const ScratchDirectory folder(CurrentDirectory::Keep);
    const std::string table = folder.file("t.csv");
    const std::vector<FillName> names = tableOf(table);
    const ErrorHandlerScope handler;
    std::string row = "\"Smith, Ann\",5000,5 May,1 High St,Leith";
    for (auto _ : state) {
        if (!replaceRecord(table, names, 5001, row, RECORD, "note.frm").empty()) state.SkipWithError("not replaced");
    }
}
BENCHMARK(BM_ReplaceRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
