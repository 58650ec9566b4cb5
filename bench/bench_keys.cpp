// What each key costs the real program, as a user's terminal sees it: the
// editor runs in a pseudo-terminal of 80 x 25 (TERM=xterm-256color) on a
// loaded form, and so does vim on the same lines when it is installed. For
// each screen change the table gives the bytes written, the least a terminal
// needs for the same change, and the ratio; then CPU time and system calls
// per key, the time to the first full screen and the peak memory. Last, the
// fill-in mode on a form with fields against the editor's TEXT on it: the
// bytes and CPU of a typed character, and of a Tab to the next field.
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "tests/harness/emulator.h"
#include "tests/harness/pty.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;
constexpr int VIEW = 24;
constexpr int LINES = 55;
constexpr const char* TERM = "xterm-256color";

// Keys the timing runs press, and runs of each kind whose median is taken.
constexpr int TIMED_KEYS = 1000;
constexpr int TRACED_KEYS = 200;
constexpr int TIMING_RUNS = 7;
constexpr int START_RUNS = 5;

// ---------------------------------------------------------------- the form

constexpr unsigned char H2 = 205, V2 = 186, TL2 = 201, TR2 = 187, BL2 = 200, BR2 = 188;
constexpr unsigned char H1 = 196, V1 = 179, CROSS = 197, LT1 = 195, RT1 = 180, LTD = 199, RTD = 182;
constexpr unsigned char TEE_DOWN = 194, TEE_UP = 193;

std::string padded(std::string text) {
    text.resize(COLUMNS, ' ');
    return text;
}

// A ruled row of the order table: double sides, single rules, junctions at
// the columns.
std::string tableRule(unsigned char left, unsigned char fill, unsigned char joint, unsigned char right) {
    std::string line(COLUMNS, static_cast<char>(fill));
    line.front() = static_cast<char>(left);
    line.back() = static_cast<char>(right);
    for (int column : {8, 46, 56, 68}) line[static_cast<std::size_t>(column - 1)] = static_cast<char>(joint);
    return line;
}

std::string tableRow(const std::string& item, const std::string& text, const std::string& quantity,
                     const std::string& price, const std::string& total) {
    std::string line(COLUMNS, ' ');
    line.front() = static_cast<char>(V2);
    line.back() = static_cast<char>(V2);
    const int columns[] = {8, 46, 56, 68};
    for (int column : columns) line[static_cast<std::size_t>(column - 1)] = static_cast<char>(V1);
    auto put = [&](int column, const std::string& field) { line.replace(static_cast<std::size_t>(column - 1), field.size(), field); };
    put(3, item);
    put(10, text);
    put(48, quantity);
    put(58, price);
    put(70, total);
    return line;
}

std::string framed(const std::string& text) {
    std::string line = padded(std::string(1, static_cast<char>(V2)) + text);
    line.back() = static_cast<char>(V2);
    return line;
}

// 55 lines of a purchase order: double frame, single rules with junctions,
// letters, fill-in lines, blank lines and lines that end early.
std::vector<std::string> formLines() {
    std::vector<std::string> lines;
    lines.push_back(tableRule(TL2, H2, H2, TR2));
    lines.push_back(framed("  NORTHERN TOOL SUPPLY                      PURCHASE ORDER       No. ______"));
    lines.push_back(framed("  14 Harbour Road, Leith                    Date: ____________"));
    lines.push_back(tableRule(LTD, H1, H1, RTD));
    lines.push_back(framed("  Supplier: ________________________________  Account: __________________"));
    lines.push_back(framed("  Address:  ________________________________  Terms:   Net 30 days"));
    lines.push_back(framed("            ________________________________  Ship by: ________________"));
    lines.push_back(framed(""));
    lines.push_back(tableRule(LTD, H1, TEE_DOWN, RTD));
    lines.push_back(tableRow("Item", "Description", "Qty", "Unit price", "Amount"));
    lines.push_back(tableRule(LTD, H1, CROSS, RTD));
    const char* const goods[] = {"Bench vice, 150 mm", "Cold chisel set", "Hacksaw frame", "Files, second cut",
                                 "Drill bits, HSS", "Rivets, 4 mm", "Spanner set", "Soldering iron",
                                 "Brass wire brush", "Scriber and punch", "Oil stone", "Tin snips",
                                 "Rule, 600 mm", "Feeler gauges", "Taps and dies", "Centre punch",
                                 "Hand drill", "Wood rasp"};
    int item = 1;
    for (const char* name : goods) {
        lines.push_back(tableRow(std::to_string(item), name, std::to_string(item % 7 + 1), "____.__", "_____.__"));
        lines.push_back(item % 3 == 0 ? tableRule(LTD, H1, CROSS, RTD) : tableRow("", "", "", "", ""));
        ++item;
    }
    lines.push_back(tableRule(LTD, H1, TEE_UP, RTD));
    lines.push_back(framed("                                                  Total:   ______________"));
    lines.push_back(framed("  Authorised by: ______________________   Signature: ____________________"));
    lines.push_back(tableRule(BL2, H2, H2, BR2));
    lines.push_back(padded(""));
    lines.push_back(padded("  Keep copy 1; send copies 2 and 3 with the goods."));
    lines.push_back(padded(""));
    lines.push_back(padded("  " + std::string(1, static_cast<char>(LT1)) + std::string(20, static_cast<char>(H1)) +
                           std::string(1, static_cast<char>(RT1)) + "  office use"));
    while (lines.size() < LINES) lines.push_back(padded(""));
    lines.resize(LINES);
    return lines;
}

std::string utf8Line(const std::string& codes) {
    std::string text;
    for (char c : codes) text += utf8Bytes(cp437Glyph(static_cast<unsigned char>(c)));
    return text;
}

// ---------------------------------------------------------- the minimum

// A screen as the emulator shows it.
struct Picture {
    std::vector<char32_t> cells;  // row-major, 0 for an empty cell
    std::vector<bool> reverse;
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;

    char32_t at(int row, int column) const { return cells[static_cast<std::size_t>((row - 1) * COLUMNS + column - 1)]; }
    bool reversed(int row, int column) const { return reverse[static_cast<std::size_t>((row - 1) * COLUMNS + column - 1)]; }
    bool blank(int row, int column) const {
        const char32_t c = at(row, column);
        return (c == 0 || c == U' ') && !reversed(row, column);
    }
    bool same(int row, int column, const Picture& other, int otherRow) const {
        const char32_t a = at(row, column) == 0 ? U' ' : at(row, column);
        const char32_t b = other.at(otherRow, column) == 0 ? U' ' : other.at(otherRow, column);
        return a == b && reversed(row, column) == other.reversed(otherRow, column);
    }
    bool sameRow(int row, const Picture& other, int otherRow) const {
        for (int column = 1; column <= COLUMNS; ++column) {
            if (!same(row, column, other, otherRow)) return false;
        }
        return true;
    }
};

Picture blankPicture() {
    Picture picture;
    picture.cursorVisible = true;
    picture.cells.assign(ROWS * COLUMNS, 0);
    picture.reverse.assign(ROWS * COLUMNS, false);
    return picture;
}

Picture pictureOf(const Emulator& emulator) {
    Picture picture = blankPicture();
    for (int row = 1; row <= ROWS; ++row) {
        for (int column = 1; column <= COLUMNS; ++column) {
            const auto i = static_cast<std::size_t>((row - 1) * COLUMNS + column - 1);
            picture.cells[i] = emulator.cellChar(row, column);
            picture.reverse[i] = emulator.cellReverse(row, column);
        }
    }
    picture.cursorRow = emulator.cursorRow();
    picture.cursorColumn = emulator.cursorColumn();
    picture.cursorVisible = emulator.cursorVisible();
    return picture;
}

std::size_t digits(int n) { return std::to_string(n).size(); }

// The least a terminal needs for the change from one picture to the next,
// in the shortest ANSI forms: cursor addresses with their defaults left out
// (or on the same row a column address, a move right, a carriage return or
// a backspace), a scroll of rows
// 1-24 inside a scroll region kept set (a line feed on row 24, a reverse
// index on row 1, SU/SD for more rows), the changed cells' UTF-8 glyphs,
// blanks at the end of a row as one erase, reverse video on and off, and the
// cursor's last place and visibility. Writing the cells between two runs
// counts when it is shorter than a move. The cursor starts where the
// terminal's stood, and the first style is taken as already in effect. The
// first screen also enters the alternate screen and clears it.
class Minimum {
public:
    std::size_t between(const Picture& before, const Picture& after, bool firstScreen = false) {
        bytes_ = firstScreen ? 8 + 4 : 0;  // CSI ?1049h, CSI 2J
        row_ = before.cursorRow;
        column_ = before.cursorColumn;
        reverse_ = -1;
        Picture base = before;
        scroll(base, after);
        for (int row = 1; row <= ROWS; ++row) drawRow(base, after, row);
        if (after.cursorVisible) moveTo(after.cursorRow, after.cursorColumn);
        if (after.cursorVisible != before.cursorVisible) bytes_ += 6;  // CSI ?25h or CSI ?25l
        return bytes_;
    }

private:
    static std::size_t addressCost(int row, int column) {
        // CSI row ; column H, "1" and ";1" left out.
        std::size_t cost = 3;
        if (row != 1) cost += digits(row);
        if (column != 1) cost += 1 + digits(column);
        return cost;
    }

    std::size_t moveCost(int row, int column) const {
        if (row == row_ && column == column_) return 0;
        std::size_t cost = addressCost(row, column);
        if (row == row_ && column_ > 0) {
            cost = std::min(cost, 3 + (column == 1 ? 0 : digits(column)));  // CSI n G
            if (column > column_) cost = std::min(cost, 3 + (column - column_ == 1 ? 0 : digits(column - column_)));  // CSI n C
            if (column == 1 || column == column_ - 1) cost = 1;  // CR, BS
        }
        return cost;
    }

    void moveTo(int row, int column) {
        bytes_ += moveCost(row, column);
        row_ = row;
        column_ = column;
    }

    // Takes the shift of rows 1-24 that leaves the most rows in place, if it
    // saves at least two rows, and counts the scroll.
    void scroll(Picture& base, const Picture& after) {
        auto matches = [&](int shift) {
            int count = 0;
            for (int row = 1; row <= VIEW; ++row) {
                const int from = row + shift;
                if (from >= 1 && from <= VIEW && after.sameRow(row, base, from)) ++count;
            }
            return count;
        };
        int best = 0;
        int bestMatches = matches(0) + 1;
        for (int distance = 1; distance < VIEW; ++distance) {
            for (int shift : {distance, -distance}) {
                const int m = matches(shift);
                if (m > bestMatches) {
                    bestMatches = m;
                    best = shift;
                }
            }
        }
        if (best == 0) return;
        const int count = std::abs(best);
        if (count == 1) {
            moveTo(best > 0 ? VIEW : 1, 1);
            bytes_ += best > 0 ? 1 : 2;  // LF, or ESC M
        } else {
            bytes_ += 3 + digits(count);  // CSI n S, CSI n T
        }
        Picture moved = base;
        for (int row = 1; row <= VIEW; ++row) {
            const int from = row + best;
            for (int column = 1; column <= COLUMNS; ++column) {
                const auto i = static_cast<std::size_t>((row - 1) * COLUMNS + column - 1);
                const bool inside = from >= 1 && from <= VIEW;
                moved.cells[i] = inside ? base.at(from, column) : 0;
                moved.reverse[i] = inside && base.reversed(from, column);
            }
        }
        base = moved;
    }

    void useReverse(bool on) {
        if (reverse_ >= 0 && on != (reverse_ == 1)) bytes_ += on ? 4 : 3;  // CSI 7 m, CSI m
        reverse_ = on ? 1 : 0;
    }

    void drawRow(const Picture& base, const Picture& after, int row) {
        int last = COLUMNS;
        while (last > 0 && after.blank(row, last)) --last;
        int eraseFrom = 0;
        int erased = 0;
        for (int column = last + 1; column <= COLUMNS; ++column) {
            if (after.same(row, column, base, row)) continue;
            if (eraseFrom == 0) eraseFrom = column;
            ++erased;
        }
        const bool erase = erased > 3;
        const int end = erase ? last : COLUMNS;
        for (int column = 1; column <= end; ++column) {
            if (after.same(row, column, base, row)) continue;
            // Rewriting the unchanged cells up to here may be shorter than a move.
            if (row == row_ && column_ > 0 && column_ < column) {
                std::size_t rewrite = 0;
                bool possible = true;
                for (int c = column_; c < column; ++c) {
                    possible = possible && reverse_ >= 0 && after.reversed(row, c) == (reverse_ == 1);
                    rewrite += glyphBytes(after.at(row, c));
                }
                if (possible && rewrite < moveCost(row, column)) {
                    bytes_ += rewrite;
                    column_ = column;
                }
            }
            moveTo(row, column);
            useReverse(after.reversed(row, column));
            bytes_ += glyphBytes(after.at(row, column));
            column_ = column < COLUMNS ? column + 1 : 0;  // after column 80: only an address is safe
            if (column_ == 0) row_ = 0;
        }
        if (erase) {
            moveTo(row, eraseFrom);
            useReverse(false);
            bytes_ += 3;  // CSI K
        }
    }

    static std::size_t glyphBytes(char32_t c) { return c == 0 ? 1 : utf8Bytes(c).size(); }

    std::size_t bytes_ = 0;
    int row_ = 0;     // the cursor; 0 unknown
    int column_ = 0;
    int reverse_ = -1;  // reverse video in effect: 1, 0, or -1 not yet chosen
};

// ---------------------------------------------------------- a session

// A program in the pseudo-terminal with the emulator reading its screen.
class Session {
public:
    Session(const std::vector<std::string>& argv, int rows = ROWS) : pty_(rows, COLUMNS), emulator_(rows, COLUMNS) {
        pty_.onOutput([this](std::string_view bytes) {
            written_ += bytes.size();
            emulator_.feed(bytes);
        });
        emulator_.onAnswer([this](std::string_view bytes) { pty_.send(bytes); });
        started_ = Clock::now();
        pty_.start(argv, TERM);
    }

    // Reads output until the condition holds; false after the time-out.
    bool waitUntil(const std::function<bool(const Emulator&)>& condition, std::chrono::milliseconds timeout = 5s) {
        const auto end = Clock::now() + timeout;
        while (!condition(emulator_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pty_.readOnce(static_cast<int>(std::min<long>(left, 20)));
        }
        return true;
    }
    // Reads until the program has written nothing for the given time.
    void settle(int quietMs = 40) { pty_.drain(quietMs); }

    void send(std::string_view keys) { pty_.send(keys); }
    std::size_t written() const { return written_; }
    Picture picture() const { return pictureOf(emulator_); }
    const Emulator& screen() const { return emulator_; }
    double sinceStart() const { return std::chrono::duration<double, std::milli>(Clock::now() - started_).count(); }
    pid_t pid() const { return pty_.pid(); }
    // Waits for the end; the program's rusage, or nothing if it did not end.
    std::optional<rusage> finish() {
        rusage usage{};
        if (pty_.waitExit(10s, &usage) < 0) return std::nullopt;
        return usage;
    }

private:
    Pty pty_;
    Emulator emulator_;
    std::size_t written_ = 0;
    Clock::time_point started_;
};

// Bytes a program wrote for one change and the least needed for it.
struct Cost {
    double bytes = -1;  // -1: not measured
    double minimum = 0;
    std::string note;
};

// Sends the keys, waits until the condition shows the change is on the
// screen and the program has gone quiet, and counts what it wrote. The
// condition failing means the change did not happen: nothing is counted.
Cost measureStep(Session& session, std::string_view keys, const std::function<bool(const Emulator&)>& done) {
    const Picture before = session.picture();
    const std::size_t start = session.written();
    session.send(keys);
    if (!session.waitUntil(done, 3s)) return {-1, 0, "did not happen"};
    session.settle();
    Minimum minimum;
    return {static_cast<double>(session.written() - start),
            static_cast<double>(minimum.between(before, session.picture())), ""};
}

// The mean of several costs of one kind.
Cost meanOf(const std::vector<Cost>& costs) {
    Cost mean{0, 0, ""};
    for (const Cost& cost : costs) {
        if (cost.bytes < 0) return cost;
        mean.bytes += cost.bytes;
        mean.minimum += cost.minimum;
    }
    mean.bytes /= static_cast<double>(costs.size());
    mean.minimum /= static_cast<double>(costs.size());
    return mean;
}

bool rowStartsWith(const Emulator& screen, int row, const std::string& text) {
    return screen.rowText(row).compare(0, text.size(), text) == 0;
}

bool rowHas(const Emulator& screen, int row, const std::string& text) {
    return screen.rowText(row).find(text) != std::string::npos;
}

bool cursorAt(const Emulator& screen, int row, int column) {
    return screen.cursorRow() == row && screen.cursorColumn() == column;
}

long microseconds(const timeval& t) { return static_cast<long>(t.tv_sec) * 1000000L + t.tv_usec; }
long cpuMicroseconds(const rusage& usage) { return microseconds(usage.ru_utime) + microseconds(usage.ru_stime); }

long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// System calls by name from a summary of strace -c.
std::map<std::string, long> tracedCalls(const std::string& path) {
    std::map<std::string, long> calls;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // % time, seconds, usecs/call, calls, [errors,] name
        if (words.size() < 5 || words.back() == "total" || words.back() == "syscall") continue;
        if (words[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        calls[words.back()] = std::atol(words[3].c_str());
    }
    return calls;
}

// ---------------------------------------------------------- the editors

// One editor under measurement: how to start it, how to bring it to the
// form, the keys for each change, and how to leave it.
struct Editor {
    std::string name;
    std::vector<std::string> argv;
    std::function<bool(const Emulator&)> firstScreen;
    // Brings a fresh session to the cursor on form line 1, column 1; false
    // (with a reason) when it cannot.
    std::function<bool(Session&, std::string&)> toForm;
    std::string right, left, down, home, end;
    std::function<void(Session&)> quit;
    // Whether the screen shows the answer to `right` (forward) or `left`;
    // empty for the cursor on line 1 at column 2 or 1.
    std::function<bool(const Emulator&, bool forward)> answered;
};

struct Results {
    Cost startScreen, move, scroll, repaint, undoView, oops, oopsBox, menuMove, menuScroll;
    bool onForm = true;  // the keys move a cursor on the form, not the menu highlight
    double cpuPerKey = -1;
    std::string cpuNote;
    std::map<std::string, double> callsPerKey;
    double startMs = -1;
    long peakKb = -1;
};

// Whether the screen shows the answer to the editor's `right` (forward) or
// `left` on the form.
bool showsAnswer(const Editor& editor, const Emulator& s, bool forward) {
    return editor.answered ? editor.answered(s, forward) : cursorAt(s, 1, forward ? 2 : 1);
}

// The mean cost of ten keys on the form, `right` and `left` in turn.
Cost alternatingCost(Session& session, const Editor& editor) {
    std::vector<Cost> costs;
    for (int i = 0; i < 10; ++i) {
        const bool forward = i % 2 == 0;
        costs.push_back(measureStep(session, forward ? editor.right : editor.left,
                                    [&](const Emulator& s) { return showsAnswer(editor, s, forward); }));
    }
    return meanOf(costs);
}

// Presses the two keys in turn (Right and Left on the form, or in the main
// menu where there is no cursor on the form), waiting for each to show.
bool pressAlternately(Session& session, const Editor& editor, int count, bool onForm) {
    for (int i = 0; i < count; ++i) {
        const bool forward = i % 2 == 0;
        session.send(onForm ? (forward ? editor.right : editor.left) : (forward ? "\x1b[C" : "\x1b[D"));
        const bool answered = session.waitUntil([&](const Emulator& s) {
            return onForm ? showsAnswer(editor, s, forward) : s.cellReverse(25, forward ? 7 : 2);
        }, 3s);
        if (!answered) return false;
    }
    return true;
}

// One run for the timing: start, reach the form, press the keys, leave;
// the program's CPU time in microseconds, or -1.
long timedRun(const Editor& editor, const std::vector<std::string>& argv, int keys, bool onForm, long* peakKb = nullptr) {
    Session session(argv);
    if (!session.waitUntil(editor.firstScreen)) return -1;
    std::string why;
    if (onForm && !editor.toForm(session, why)) return -1;
    session.settle(20);
    if (!pressAlternately(session, editor, keys, onForm)) return -1;
    if (peakKb != nullptr) *peakKb = peakMemoryKb(session.pid());
    editor.quit(session);
    const std::optional<rusage> usage = session.finish();
    return usage ? cpuMicroseconds(*usage) : -1;
}

// CPU per key and start-up time of every editor, their runs taken in turn
// so that the load of a shared machine falls on all of them alike.
void measureTimes(const std::vector<std::pair<const Editor*, Results*>>& editors) {
    std::vector<std::vector<double>> perKey(editors.size());
    for (int run = 0; run < TIMING_RUNS; ++run) {
        for (std::size_t i = 0; i < editors.size(); ++i) {
            const auto& [editor, results] = editors[i];
            if (!results->cpuNote.empty() && results->cpuNote != "Right/Left in the main menu") continue;
            const long with = timedRun(*editor, editor->argv, TIMED_KEYS, results->onForm, run == 0 ? &results->peakKb : nullptr);
            const long without = timedRun(*editor, editor->argv, 0, results->onForm);
            if (with < 0 || without < 0) {
                results->cpuNote = "a timing run failed";
                continue;
            }
            perKey[i].push_back(static_cast<double>(with - without) / TIMED_KEYS);
        }
    }
    std::vector<std::vector<double>> starts(editors.size());
    for (int run = 0; run < START_RUNS; ++run) {
        for (std::size_t i = 0; i < editors.size(); ++i) {
            const Editor& editor = *editors[i].first;
            Session session(editor.argv);
            if (!session.waitUntil(editor.firstScreen)) continue;
            starts[i].push_back(session.sinceStart());
            session.settle(20);
            editor.quit(session);
            session.finish();
        }
    }
    for (std::size_t i = 0; i < editors.size(); ++i) {
        Results& results = *editors[i].second;
        if (results.cpuNote != "a timing run failed") results.cpuPerKey = median(perKey[i]);
        results.startMs = median(starts[i]);
    }
}

void measureCalls(const Editor& editor, Results& results, const std::filesystem::path& folder, bool onForm) {
    if (access("/usr/bin/strace", X_OK) != 0) return;
    std::map<std::string, long> counted[2];
    for (int withKeys = 0; withKeys < 2; ++withKeys) {
        const std::string summary = (folder / (editor.name + "-calls.txt")).string();
        std::vector<std::string> argv = {"/usr/bin/strace", "-c", "-o", summary, "--"};
        argv.insert(argv.end(), editor.argv.begin(), editor.argv.end());
        if (timedRun(editor, argv, withKeys ? TRACED_KEYS : 0, onForm) < 0) return;
        counted[withKeys] = tracedCalls(summary);
    }
    double total = 0;
    for (const auto& [name, calls] : counted[1]) {
        const auto base = counted[0].find(name);
        const double perKey = static_cast<double>(calls - (base != counted[0].end() ? base->second : 0)) / TRACED_KEYS;
        if (perKey >= 0.05) results.callsPerKey[name] = perKey;
        total += perKey;
    }
    results.callsPerKey["total"] = total;
}

// Draws a single box from line 5, column 10 to line 8, column 30 with BOX,
// then counts what OOPS sends to take it away again.
Cost undoBox(Session& session, const std::vector<std::string>& form) {
    auto keys = [](const std::string& key, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += key;
        return text;
    };
    session.send("\r");
    if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Mark upper left corner"); }, 1s)) {
        return {-1, 0, "no BOX prompt"};
    }
    session.send(keys("\x1b[B", 4) + keys("\x1b[C", 9) + "\r");
    if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Mark lower right corner"); }, 1s)) {
        return {-1, 0, "no second corner"};
    }
    session.send(keys("\x1b[B", 3) + keys("\x1b[C", 20) + "\r");
    if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Line Type: "); }, 1s)) {
        return {-1, 0, "no style menu"};
    }
    session.send("\r");
    if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, " BOX  LINE") && s.cellChar(8, 30) == U'\u2518'; }, 1s)) {
        return {-1, 0, "no box"};
    }
    session.settle();
    const std::string line5 = utf8Line(form[4]);
    const std::string line8 = utf8Line(form[7]);
    return measureStep(session, "o\r", [&](const Emulator& s) {
        return s.rowText(5) == line5 && s.rowText(8) == line8 && s.cellReverse(25, 2);
    });
}

Results measureEditor(const Editor& editor, const std::vector<std::string>& form, const std::filesystem::path& folder,
                      bool menuKeys) {
    Results results;
    Session session(editor.argv);
    if (!session.waitUntil(editor.firstScreen)) {
        results.startScreen.note = "no first screen";
        return results;
    }
    session.settle();
    Minimum minimum;
    results.startScreen = {static_cast<double>(session.written()),
                           static_cast<double>(minimum.between(blankPicture(), session.picture(), true)), ""};

    if (menuKeys) {
        // The main menu: Right moves the highlight, Down scrolls the view.
        results.menuMove = measureStep(session, "\x1b[C", [](const Emulator& s) { return s.cellReverse(25, 7); });
        session.send("\x1b[D");
        session.waitUntil([](const Emulator& s) { return s.cellReverse(25, 2); });
        session.settle();
        results.menuScroll = measureStep(session, "\x1b[B", [](const Emulator& s) { return rowHas(s, 25, "Y= 2"); });
        session.send("\x1b[A");
        session.waitUntil([](const Emulator& s) { return rowHas(s, 25, "Y= 1"); });
        session.settle();
    }

    std::string why;
    if (!editor.toForm(session, why)) {
        for (Cost* cost : {&results.move, &results.scroll, &results.repaint, &results.undoView, &results.oops}) {
            cost->note = why;
        }
        editor.quit(session);
        session.finish();
        results.onForm = false;
        results.cpuNote = "Right/Left in the main menu";
        measureCalls(editor, results, folder, false);
        return results;
    }
    session.settle();
    auto showsLine = [&](int row, int line) {
        const std::string text = utf8Line(form[static_cast<std::size_t>(line - 1)]);
        return [row, text](const Emulator& s) { return s.rowText(row) == text; };
    };

    results.move = alternatingCost(session, editor);

    for (int row = 2; row <= VIEW; ++row) {
        session.send(editor.down);
        session.waitUntil([&](const Emulator& s) { return cursorAt(s, row, 1); });
    }
    session.settle();
    std::vector<Cost> scrolls;
    for (int line = VIEW + 1; line <= VIEW + 5; ++line) {
        auto scrolled = showsLine(VIEW, line);
        scrolls.push_back(measureStep(session, editor.down, [&](const Emulator& s) {
            return scrolled(s) && cursorAt(s, VIEW, 1) && s.rowText(1) == utf8Line(form[static_cast<std::size_t>(line - VIEW)]);
        }));
    }
    results.scroll = meanOf(scrolls);

    session.send(editor.end);
    session.waitUntil(showsLine(VIEW, LINES));
    session.settle();
    results.repaint = measureStep(session, editor.home, [&](const Emulator& s) {
        return showsLine(1, 1)(s) && showsLine(VIEW, VIEW)(s) && cursorAt(s, 1, 1);
    });

    if (editor.name == "formedit") {
        // Esc leaves BOX through the undo, which rewrites the view; then OOPS.
        results.undoView = measureStep(session, "\x1b", [](const Emulator& s) { return s.cellReverse(25, 2); });
        results.oops = measureStep(session, "o\r", [](const Emulator& s) { return s.cellReverse(25, 2) && !s.cellReverse(25, 32); });
        results.oopsBox = undoBox(session, form);
    }
    editor.quit(session);
    session.finish();

    measureCalls(editor, results, folder, true);
    return results;
}

Editor formeditEditor(const std::filesystem::path& formFile) {
    Editor editor;
    editor.name = "formedit";
    editor.argv = {FORMEDIT_BINARY};
    editor.firstScreen = [](const Emulator& s) {
        return rowStartsWith(s, 25, " BOX  LINE") && rowHas(s, 25, "Y= 1 X= 1");
    };
    editor.toForm = [formFile](Session& session, std::string& why) {
        // DISK, LOAD, the file name; then BOX for a cursor on the form.
        session.send("dd\r");
        if (!session.waitUntil([](const Emulator& s) { return rowHas(s, 25, "LOAD"); }, 1s)) {
            why = "no DISK command";
            return false;
        }
        session.send("l\r");
        if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Load filename: "); }, 1s)) {
            why = "no LOAD";
            return false;
        }
        session.send(formFile.string() + "\r");
        if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, " BOX  LINE") && s.cellReverse(25, 2); })) {
            why = "the form did not load";
            return false;
        }
        session.settle(20);
        session.send("\r");
        if (!session.waitUntil([](const Emulator& s) {
                return rowStartsWith(s, 25, "Mark upper left corner") && cursorAt(s, 1, 1) && s.cursorVisible();
            }, 1s)) {
            why = "no BOX command";
            return false;
        }
        return true;
    };
    editor.right = "\x1b[C";
    editor.left = "\x1b[D";
    editor.down = "\x1b[B";
    editor.home = "\x1b[H";
    editor.end = "\x1b[F";
    editor.quit = [](Session& session) {
        session.send("\x1b");
        session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, " BOX  LINE"); }, 1s);
        session.settle(30);
        session.send("q\r");
        session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Are sure you want to quit"); });
        session.send("y\r");
        session.waitUntil([](const Emulator& s) {
            return rowStartsWith(s, 25, "Your form has been edited") || !s.altScreen();
        });
        if (rowStartsWith(session.screen(), 25, "Your form has been edited")) session.send("y\r");
    };
    return editor;
}

Editor vimEditor(const std::filesystem::path& textFile, const std::vector<std::string>& form) {
    Editor editor;
    editor.name = "vim";
    editor.argv = {"/usr/bin/vim", "-u", "NONE", "-N", "-i", "NONE", "-n", "-c", "set ruler", textFile.string()};
    const std::string first = utf8Line(form[0]);
    const std::string last = utf8Line(form[VIEW - 1]);
    editor.firstScreen = [first, last](const Emulator& s) {
        return s.rowText(1) == first && s.rowText(VIEW) == last && rowHas(s, 25, "1,1");
    };
    editor.toForm = [](Session&, std::string&) { return true; };
    editor.right = "l";
    editor.left = "h";
    editor.down = "j";
    editor.home = "gg";
    editor.end = "G";
    editor.quit = [](Session& session) { session.send("\x1b:qa!\r"); };
    return editor;
}

// The floor: a program that only takes each key from the terminal and
// writes an answer of the same shape as the editor's (a status digit and
// the cursor's address), so what it costs is the terminal's and the
// kernel's share of every key.
int answerKeysOnly() {
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    auto put = [](std::string_view bytes) { return write(STDOUT_FILENO, bytes.data(), bytes.size()) >= 0; };
    put("\x1b[?1049h\x1b[H\x1b[2J\x1b[25;2H\x1b[7mBOX\x1b[m  LINE\x1b[25;70HY= 1 X= 1\x1b[H");
    char bytes[256];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) break;
        const std::string_view key(bytes, static_cast<std::size_t>(count));
        if (key == "q") break;
        if (key == "\x1b[C") put("\x1b[78G2\x1b[;2H");
        if (key == "\x1b[D") put("\x1b[78G1\x1b[H");
    }
    put("\x1b[?1049l");
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}

Editor floorEditor() {
    Editor editor;
    editor.name = "floor";
    editor.argv = {std::filesystem::canonical("/proc/self/exe").string(), "--answer-keys-only"};
    editor.firstScreen = [](const Emulator& s) {
        return rowStartsWith(s, 25, " BOX  LINE") && rowHas(s, 25, "Y= 1 X= 1");
    };
    editor.toForm = [](Session&, std::string&) { return true; };
    editor.right = "\x1b[C";
    editor.left = "\x1b[D";
    editor.quit = [](Session& session) { session.send("q"); };
    return editor;
}

// ---------------------------------------------------------- the fill-in mode

// The form with fields: two on line 1 (the first at column 1, so that a
// typed character moves the cursor from column 1 to 2, as in the other
// rows), and one in place of every run of six or more underscores.
std::vector<std::string> fillFormLines() {
    std::vector<std::string> lines = formLines();
    lines[0] = padded("{first.......} {second......}");
    int field = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::string& line = lines[n];
        for (std::size_t at = line.find("______"); at != std::string::npos; at = line.find("______", at)) {
            std::size_t end = line.find_first_not_of('_', at);
            if (end == std::string::npos) end = line.size();
            const std::string name = "f" + std::to_string(++field);
            std::string span = "{" + name + std::string(end - at - name.size() - 2, '.') + "}";
            line.replace(at, span.size(), span);
            at = end;
        }
    }
    return lines;
}

// The answer to x and Backspace at line 1, column 1: the x typed and the
// cursor after it, then the x taken back.
bool typedAndTakenBack(const Emulator& s, bool forward) {
    return cursorAt(s, 1, forward ? 2 : 1) && s.cellChar(1, 1) == (forward ? U'x' : U' ');
}

// The fill-in mode on that form: typing a character and Backspace in the
// first field, or Tab and Shift+Tab between the first two.
Editor fillInEditor(const std::filesystem::path& formFile, bool tabs) {
    Editor editor;
    editor.name = tabs ? "fill-in Tab" : "fill-in typing";
    editor.argv = {FORMEDIT_BINARY, "--fill", formFile.string()};
    editor.firstScreen = [](const Emulator& s) { return rowStartsWith(s, 25, " first (14)  new") && cursorAt(s, 1, 1); };
    editor.toForm = [](Session&, std::string&) { return true; };
    editor.right = tabs ? "\t" : "x";
    editor.left = tabs ? "\x1b[Z" : "\x7f";
    if (tabs) {
        editor.answered = [](const Emulator& s, bool forward) {
            return cursorAt(s, 1, forward ? 16 : 1) && rowStartsWith(s, 25, forward ? " second" : " first");
        };
    } else {
        editor.answered = typedAndTakenBack;
    }
    editor.quit = [](Session& session) { session.send("\x1b"); };
    return editor;
}

// The editor's TEXT on the same form: the text typed at line 1, column 1.
Editor textEditor(const std::filesystem::path& formFile) {
    Editor editor = formeditEditor(formFile);
    editor.name = "TEXT typing";
    const auto load = editor.toForm;
    editor.toForm = [load](Session& session, std::string& why) {
        if (!load(session, why)) return false;
        // Out of BOX, into TEXT at line 1, column 1.
        session.send("\x1b");
        if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, " BOX  LINE"); }, 1s)) return false;
        session.settle(20);
        session.send("t\r");
        if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Position cursor"); }, 1s)) {
            why = "no TEXT";
            return false;
        }
        session.send("\r");
        if (!session.waitUntil([](const Emulator& s) { return rowStartsWith(s, 25, "Enter text at cursor."); }, 1s)) {
            why = "no text prompt";
            return false;
        }
        return true;
    };
    editor.right = "x";
    editor.left = "\x7f";
    editor.answered = typedAndTakenBack;
    const auto quit = editor.quit;
    editor.quit = [quit](Session& session) {
        // An empty text is accepted and nothing is placed.
        session.send("\r");
        quit(session);
    };
    return editor;
}

// What the fill-in mode costs against the editor's TEXT: the bytes of a
// typed character and of a Tab.
struct FillInCosts {
    Cost fillCharacter, textCharacter, fillTab;
};

FillInCosts measureFillIn(const Editor& typing, const Editor& tabs, const Editor& text) {
    FillInCosts costs;
    {
        // Both fill-in editors run the same command: one session for both.
        Session session(typing.argv);
        if (session.waitUntil(typing.firstScreen)) {
            session.settle();
            costs.fillCharacter = alternatingCost(session, typing);
            costs.fillTab = alternatingCost(session, tabs);
        }
        typing.quit(session);
        session.finish();
    }
    Session session(text.argv);
    std::string why;
    if (session.waitUntil(text.firstScreen) && text.toForm(session, why)) {
        session.settle();
        costs.textCharacter = alternatingCost(session, text);
    } else {
        costs.textCharacter.note = why;
    }
    text.quit(session);
    session.finish();
    return costs;
}

// ---------------------------------------------------------- the table

std::string number(double value, int decimals = 0) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double a, double b) {
    if (a < 0 || b < 0) return "-";
    if (b == 0) return a == 0 ? "=" : "inf";
    return number(a / b, 2) + "x";
}

void costRow(const char* what, const Cost& ours, const Cost* theirs) {
    std::printf("| %-46s | %8s | %7s | %6s |", what, number(ours.bytes).c_str(), number(ours.bytes < 0 ? -1 : ours.minimum).c_str(),
                ratio(ours.bytes, ours.minimum).c_str());
    if (theirs != nullptr) {
        std::printf(" %8s | %7s | %6s | %8s |", number(theirs->bytes).c_str(),
                    number(theirs->bytes < 0 ? -1 : theirs->minimum).c_str(), ratio(theirs->bytes, theirs->minimum).c_str(),
                    ratio(ours.bytes, theirs->bytes).c_str());
    }
    std::printf("%s\n", ours.note.empty() ? "" : ("  (" + ours.note + ")").c_str());
}

void valueRow(const char* what, double ours, double theirs, bool withVim, int decimals, const std::string& note = "") {
    std::printf("| %-46s | %8s | %7s | %6s |", what, number(ours, decimals).c_str(), "", "");
    if (withVim) std::printf(" %8s | %7s | %6s | %8s |", number(theirs, decimals).c_str(), "", "", ratio(ours, theirs).c_str());
    std::printf("%s\n", note.empty() ? "" : ("  (" + note + ")").c_str());
}

std::string callsText(const std::map<std::string, double>& calls) {
    std::string text;
    for (const auto& [name, perKey] : calls) {
        if (name == "total") continue;
        if (!text.empty()) text += ", ";
        text += name + " " + number(perKey, 1);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--answer-keys-only") return answerKeysOnly();
    const std::vector<std::string> form = formLines();
    char folderTemplate[] = "/tmp/formedit-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const std::filesystem::path formFile = folder / "order.frm";
    const std::filesystem::path textFile = folder / "order.txt";
    const std::filesystem::path fillFile = folder / "fill.frm";
    {
        std::ofstream codes(formFile, std::ios::binary);
        for (const std::string& line : form) codes << line << "\r\n";
        std::ofstream fields(fillFile, std::ios::binary);
        for (const std::string& line : fillFormLines()) fields << line << "\r\n";
        std::ofstream text(textFile, std::ios::binary);
        for (const std::string& line : form) text << utf8Line(line) << "\n";
    }

    const Editor formedit = formeditEditor(formFile);
    const Editor vimEditing = vimEditor(textFile, form);
    const Editor floorAnswering = floorEditor();
    Results ours = measureEditor(formedit, form, folder, true);
    const bool withVim = access("/usr/bin/vim", X_OK) == 0;
    Results vim;
    if (withVim) vim = measureEditor(vimEditing, form, folder, false);
    Results floor;
    const Editor fillTyping = fillInEditor(fillFile, false);
    const Editor fillTabs = fillInEditor(fillFile, true);
    const Editor textTyping = textEditor(fillFile);
    const FillInCosts fillCosts = measureFillIn(fillTyping, fillTabs, textTyping);
    Results fillTyped, fillTabbed, textTyped;
    std::vector<std::pair<const Editor*, Results*>> timed = {{&formedit, &ours},       {&floorAnswering, &floor},
                                                             {&fillTyping, &fillTyped}, {&fillTabs, &fillTabbed},
                                                             {&textTyping, &textTyped}};
    if (withVim) timed.push_back({&vimEditing, &vim});
    measureTimes(timed);
    std::filesystem::remove_all(folder);

    std::printf("What each key costs, in a pseudo-terminal of 80 x 25 with TERM=%s, on a form of 55 lines.\n", TERM);
    std::printf("Bytes are what reached the terminal; the minimum is the least a terminal needs for the same change.\n\n");
    std::printf("| %-46s | %8s | %7s | %6s |", "", "formedit", "minimum", "ratio");
    if (withVim) std::printf(" %8s | %7s | %6s | %8s |", "vim", "minimum", "ratio", "fe / vim");
    std::printf("\n|%s|%s|%s|%s|", std::string(48, '-').c_str(), std::string(10, '-').c_str(), std::string(9, '-').c_str(),
                std::string(8, '-').c_str());
    if (withVim) std::printf("%s|%s|%s|%s|", std::string(10, '-').c_str(), std::string(9, '-').c_str(), std::string(8, '-').c_str(), std::string(10, '-').c_str());
    std::printf("\n");
    costRow("bytes: start-up screen", ours.startScreen, withVim ? &vim.startScreen : nullptr);
    costRow("bytes: cursor move with status (l)", ours.move, withVim ? &vim.move : nullptr);
    costRow("bytes: one-line scroll, Down on row 24 (j)", ours.scroll, withVim ? &vim.scroll : nullptr);
    costRow("bytes: view repaint, Home from the end (gg)", ours.repaint, withVim ? &vim.repaint : nullptr);
    costRow("bytes: Esc from BOX, the undo's rewrite", ours.undoView, nullptr);
    costRow("bytes: OOPS's view rewrite, nothing to undo", ours.oops, nullptr);
    costRow("bytes: OOPS's view rewrite, undoing a box", ours.oopsBox, nullptr);
    costRow("bytes: main menu, highlight move", ours.menuMove, nullptr);
    costRow("bytes: main menu, Down scrolls the view", ours.menuScroll, nullptr);
    valueRow("CPU per key, us (cursor Right/Left; l/h)", ours.cpuPerKey, vim.cpuPerKey, withVim, 1, ours.cpuNote);
    valueRow("CPU per key, us: a program that only answers", floor.cpuPerKey, -1, false, 1, "the kernel's share");
    const auto calls = [](const Results& r) {
        const auto total = r.callsPerKey.find("total");
        return total != r.callsPerKey.end() ? total->second : -1.0;
    };
    valueRow("system calls per key", calls(ours), calls(vim), withVim, 1);
    valueRow("start-up to the first full screen, ms", ours.startMs, vim.startMs, withVim, 2);
    valueRow("peak memory (VmHWM), kB", static_cast<double>(ours.peakKb), static_cast<double>(vim.peakKb), withVim, 0);
    std::printf("\nThe fill-in mode on the same form with fields, against the editor's TEXT on it:\n\n");
    std::printf("| %-46s | %8s | %7s | %6s |\n", "", "bytes", "minimum", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(10, '-').c_str(),
                std::string(9, '-').c_str(), std::string(8, '-').c_str());
    costRow("fill-in: a typed character (x, Backspace)", fillCosts.fillCharacter, nullptr);
    costRow("TEXT: a typed character (x, Backspace)", fillCosts.textCharacter, nullptr);
    costRow("fill-in: Tab to the next field, Shift+Tab back", fillCosts.fillTab, nullptr);
    valueRow("CPU per key, us: fill-in typing", fillTyped.cpuPerKey, -1, false, 1, fillTyped.cpuNote);
    valueRow("CPU per key, us: TEXT typing", textTyped.cpuPerKey, -1, false, 1, textTyped.cpuNote);
    valueRow("CPU per key, us: fill-in Tab/Shift+Tab", fillTabbed.cpuPerKey, -1, false, 1, fillTabbed.cpuNote);
    std::printf("\nSystem calls per key, formedit: %s\n", callsText(ours.callsPerKey).c_str());
    if (withVim) std::printf("System calls per key, vim: %s\n", callsText(vim.callsPerKey).c_str());
    std::printf("CPU per key: the process's rusage over %d keys less a run without them (median of %d); system calls\n"
                "from strace -c over %d keys less a run without them.\n",
                TIMED_KEYS, TIMING_RUNS, TRACED_KEYS);
    return 0;
}
