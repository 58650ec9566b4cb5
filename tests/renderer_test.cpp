// The renderer on the terminfo records of five terminal types: a change of
// the screen model in, the exact bytes out. Every change starts from a
// picture the renderer drew itself, so the table shows only the difference.
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/renderer.h"
#include "console/screen.h"
#include "console/terminfo.h"
#include "console/terminfo_strings.h"

namespace {

// The record of a terminal type, read once.
const TerminalCapabilities& capabilitiesOf(const std::string& type) {
    static std::map<std::string, std::unique_ptr<TerminalCapabilities>> loaded;
    std::unique_ptr<TerminalCapabilities>& caps = loaded[type];
    if (!caps) {
        caps = std::make_unique<TerminalCapabilities>();
        if (!loadTerminalCapabilities(type.c_str(), *caps)) ADD_FAILURE() << "no terminfo entry for " << type;
    }
    return *caps;
}

void put(ScreenModel& screen, int row, int column, std::string_view codes, std::uint8_t attribute = 0x07) {
    for (char c : codes) screen.at(row, column++) = Cell{static_cast<std::uint8_t>(c), attribute};
}

// Rows 1-24 read "row N", N counting from first; no two are alike.
void numberRows(ScreenModel& screen, int first) {
    for (int row = 1; row <= 24; ++row) put(screen, row, 1, "row " + std::to_string(first + row - 1));
}

void blockCursorAt(ScreenModel& screen, int row, int column) {
    screen.cursorVisible = true;
    screen.cursorRow = row;
    screen.cursorColumn = column;
    screen.cursorFirstLine = 0;
    screen.cursorLastLine = 7;
}

// A change: the model the terminal shows first (drawn by the renderer on an
// unknown picture), or none when the picture is still unknown, and the model
// that follows.
struct Change {
    const char* name;
    bool pictureKnown;
    void (*before)(ScreenModel&);
    void (*after)(ScreenModel&);
};

void nothing(ScreenModel&) {}

const Change REPAINT{"a repaint", false, nothing, [](ScreenModel& s) { put(s, 1, 1, "AB"); }};
const Change UNCHANGED{"nothing changed", true, [](ScreenModel& s) { put(s, 3, 5, "same"); blockCursorAt(s, 3, 9); },
                       [](ScreenModel& s) { put(s, 3, 5, "same"); blockCursorAt(s, 3, 9); }};
const Change CELL{"a changed cell", true, nothing, [](ScreenModel& s) { put(s, 5, 10, "X"); }};
// Two runs a blank apart (rewritten, shorter than a move) and a third far
// along the row (a move along it).
const Change RUNS{"runs of cells", true, nothing, [](ScreenModel& s) {
                      put(s, 3, 20, "AB");
                      put(s, 3, 23, "CD");
                      put(s, 3, 40, "EF");
                  }};
const Change TRAILING_BLANKS{"trailing blanks", true, [](ScreenModel& s) { put(s, 2, 1, std::string(80, 'x')); },
                             [](ScreenModel& s) { put(s, 2, 1, std::string(10, 'x')); }};
const Change SCROLL_FORWARD{"a scroll forward", true, [](ScreenModel& s) { numberRows(s, 1); }, [](ScreenModel& s) { numberRows(s, 2); }};
const Change SCROLL_BACK{"a scroll back", true, [](ScreenModel& s) { numberRows(s, 1); }, [](ScreenModel& s) { numberRows(s, 0); }};
// Reverse (0 on 7), bold (15 on 0) and yellow on blue, side by side.
const Change STYLES{"reverse, bold and colours", true, nothing, [](ScreenModel& s) {
                        put(s, 7, 1, "R", 0x70);
                        put(s, 7, 2, "B", 0x0f);
                        put(s, 7, 3, "C", 0x1e);
                    }};
const Change CURSOR_SHOWN{"a shown cursor", true, nothing, [](ScreenModel& s) { blockCursorAt(s, 10, 20); }};
const Change CURSOR_INSERT{"the insert cursor", true, [](ScreenModel& s) { blockCursorAt(s, 10, 20); },
                           [](ScreenModel& s) {
                               blockCursorAt(s, 10, 20);
                               s.insertCursor = true;
                           }};
const Change CURSOR_HIDDEN{"a hidden cursor", true, [](ScreenModel& s) { blockCursorAt(s, 10, 20); }, nothing};
const Change LAST_CELL{"the last cell", true, nothing, [](ScreenModel& s) { put(s, 25, 80, "Z"); }};

// The bytes of the change on a terminal of 80 x 25.
std::string render(const Change& change, const TerminalCapabilities& caps) {
    ShownScreen shown;
    shown.rows = SCREEN_ROWS;
    shown.columns = SCREEN_COLUMNS;
    if (change.pictureKnown) {
        ScreenModel first;
        change.before(first);
        renderScreen(first, shown, caps);
    }
    ScreenModel next;
    change.after(next);
    return renderScreen(next, shown, caps);
}

struct RenderCase {
    const char* terminalType;
    const Change* change;
    std::string bytes;
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.change->name << " on " << c.terminalType; }

const RenderCase RENDER_CASES[] = {
    // An unknown picture: the cursor hidden, the style reset, the screen
    // cleared and the cells drawn; no padding mark of vt100's sgr0 and clear.
    {"xterm-256color", &REPAINT, "\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2JAB"},
    {"tmux-256color", &REPAINT, "\x1b[?25l\x1b[m\x0f\x1b[H\x1b[JAB"},
    {"screen", &REPAINT, "\x1b[?25l\x1b[m\x0f\x1b[H\x1b[JAB"},
    {"linux", &REPAINT, "\x1b[?25l\x1b[?1c\x1b[m\x0f\x1b[H\x1b[JAB"},
    {"vt100", &REPAINT, "\x1b[m\x0f\x1b[H\x1b[JAB"},
    // Nothing changed, not even the cursor: nothing to send.
    {"xterm-256color", &UNCHANGED, ""},
    {"tmux-256color", &UNCHANGED, ""},
    {"screen", &UNCHANGED, ""},
    {"linux", &UNCHANGED, ""},
    {"vt100", &UNCHANGED, ""},
    // One cell: an address and the glyph.
    {"xterm-256color", &CELL, "\x1b[5;10HX"},
    {"tmux-256color", &CELL, "\x1b[5;10HX"},
    {"screen", &CELL, "\x1b[5;10HX"},
    {"linux", &CELL, "\x1b[5;10HX"},
    {"vt100", &CELL, "\x1b[5;10HX"},
    // A blank between two runs is rewritten, shorter than a move; further
    // along the row the cursor moves by column (vt100 has no hpa).
    {"xterm-256color", &RUNS, "\x1b[3;20HAB CD\x1b[40GEF"},
    {"tmux-256color", &RUNS, "\x1b[3;20HAB CD\x1b[40GEF"},
    {"screen", &RUNS, "\x1b[3;20HAB CD\x1b[40GEF"},
    {"linux", &RUNS, "\x1b[3;20HAB CD\x1b[40GEF"},
    {"vt100", &RUNS, "\x1b[3;20HAB CD\x1b[15CEF"},
    // Blanks at the end of a row that showed text: one erase to the end of
    // the line.
    {"xterm-256color", &TRAILING_BLANKS, "\x1b[2;11H\x1b[K"},
    {"tmux-256color", &TRAILING_BLANKS, "\x1b[2;11H\x1b[K"},
    {"screen", &TRAILING_BLANKS, "\x1b[2;11H\x1b[K"},
    {"linux", &TRAILING_BLANKS, "\x1b[2;11H\x1b[K"},
    {"vt100", &TRAILING_BLANKS, "\x1b[2;11H\x1b[K"},
    // The view one row forward: the region of rows 1-24 set once, a scroll
    // at its bottom, and only the row that came in drawn.
    {"xterm-256color", &SCROLL_FORWARD, "\x1b[1;24r\x1b[24;1H\nrow 25"},
    {"tmux-256color", &SCROLL_FORWARD, "\x1b[1;24r\x1b[24;1H\nrow 25"},
    {"screen", &SCROLL_FORWARD, "\x1b[1;24r\x1b[24;1H\nrow 25"},
    {"linux", &SCROLL_FORWARD, "\x1b[1;24r\x1b[24;1H\nrow 25"},
    {"vt100", &SCROLL_FORWARD, "\x1b[1;24r\x1b[24;1H\nrow 25"},
    // The view one row back: a reverse scroll at the top.
    {"xterm-256color", &SCROLL_BACK, "\x1b[1;24r\x1b[H\x1bMrow 0"},
    {"tmux-256color", &SCROLL_BACK, "\x1b[1;24r\x1b[H\x1bMrow 0"},
    {"screen", &SCROLL_BACK, "\x1b[1;24r\x1b[H\x1bMrow 0"},
    {"linux", &SCROLL_BACK, "\x1b[1;24r\x1b[H\x1bMrow 0"},
    {"vt100", &SCROLL_BACK, "\x1b[1;24r\x1b[H\x1bMrow 0"},
    // Reverse, then bold (reverse must go off: a reset), then yellow on blue:
    // bright colours from 16 colours up, bold and colours with 8, bold and
    // reverse with none.
    {"xterm-256color", &STYLES, "\x1b[7;1H\x1b[7mR\x1b(B\x1b[m\x1b[1mB\x1b(B\x1b[m\x1b[93m\x1b[44mC"},
    {"tmux-256color", &STYLES, "\x1b[7;1H\x1b[7mR\x1b[m\x0f\x1b[1mB\x1b[m\x0f\x1b[93m\x1b[44mC"},
    {"screen", &STYLES, "\x1b[7;1H\x1b[7mR\x1b[m\x0f\x1b[1mB\x1b[33m\x1b[44mC"},
    {"linux", &STYLES, "\x1b[7;1H\x1b[7mR\x1b[m\x0f\x1b[1mB\x1b[33m\x1b[44mC"},
    {"vt100", &STYLES, "\x1b[7;1H\x1b[7mR\x1b[m\x0f\x1b[1mB\x1b[7mC"},
    // The cursor shown as a block, where the terminal can shape it.
    {"xterm-256color", &CURSOR_SHOWN, "\x1b[10;20H\x1b[?12l\x1b[?25h\x1b[2 q"},
    {"tmux-256color", &CURSOR_SHOWN, "\x1b[10;20H\x1b[34h\x1b[?25h\x1b[2 q"},
    {"screen", &CURSOR_SHOWN, "\x1b[10;20H\x1b[34h\x1b[?25h"},
    {"linux", &CURSOR_SHOWN, "\x1b[10;20H\x1b[?25h\x1b[?0c"},
    {"vt100", &CURSOR_SHOWN, "\x1b[10;20H"},
    // The same cursor in insert mode: only its shape changes.
    {"xterm-256color", &CURSOR_INSERT, "\x1b[4 q"},
    {"tmux-256color", &CURSOR_INSERT, "\x1b[4 q"},
    {"screen", &CURSOR_INSERT, ""},
    {"linux", &CURSOR_INSERT, ""},
    {"vt100", &CURSOR_INSERT, ""},
    // The cursor hidden again (vt100 cannot hide it).
    {"xterm-256color", &CURSOR_HIDDEN, "\x1b[?25l"},
    {"tmux-256color", &CURSOR_HIDDEN, "\x1b[?25l"},
    {"screen", &CURSOR_HIDDEN, "\x1b[?25l"},
    {"linux", &CURSOR_HIDDEN, "\x1b[?25l\x1b[?1c"},
    {"vt100", &CURSOR_HIDDEN, ""},
    // The last cell of the screen: every one of them keeps a pending wrap
    // there, so it is written as any other.
    {"xterm-256color", &LAST_CELL, "\x1b[25;80HZ"},
    {"tmux-256color", &LAST_CELL, "\x1b[25;80HZ"},
    {"screen", &LAST_CELL, "\x1b[25;80HZ"},
    {"linux", &LAST_CELL, "\x1b[25;80HZ"},
    {"vt100", &LAST_CELL, "\x1b[25;80HZ"},
};

class Renderer : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Renderer, SendsExactlyTheDifference) {
    const RenderCase& c = GetParam();
    const std::string bytes = render(*c.change, capabilitiesOf(c.terminalType));
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(bytes.find("$<"), std::string::npos) << "a padding mark was sent";
}

// The case's name for the test list: the change and the terminal type.
std::string caseName(const ::testing::TestParamInfo<RenderCase>& info) {
    std::string name = std::string(info.param.change->name) + " on " + info.param.terminalType;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, Renderer, ::testing::ValuesIn(RENDER_CASES), caseName);

// Where writing the last cell would scroll the screen (auto margins without
// the pending wrap), it goes with the margins off; where they cannot be
// turned off, it is left alone. Only on a terminal of exactly 80 x 25 is
// that cell the terminal's last.
TEST(RendererLastCell, IsWrittenWithTheMarginsOffOrNotAtAll) {
    TerminalCapabilities caps = capabilitiesOf("vt100");
    caps.lastCellScrolls = true;
    EXPECT_EQ(render(LAST_CELL, caps), "\x1b[25;80H\x1b[?7lZ\x1b[?7h");

    ShownScreen taller;
    taller.rows = 30;
    taller.columns = SCREEN_COLUMNS;
    renderScreen(ScreenModel{}, taller, caps);
    ScreenModel last;
    LAST_CELL.after(last);
    EXPECT_EQ(renderScreen(last, taller, caps), "\x1b[25;80HZ");

    caps.marginsOff.clear();
    EXPECT_EQ(render(LAST_CELL, caps), "\x1b[25;80H");
}

// vt100 and vt102 pad their cursor moves, clears, erases and styles; no
// string of their records keeps a mark, nor any address on the screen.
TEST(Padding, NoStringOfAPaddedTerminalKeepsAMark) {
    for (const char* type : {"vt100", "vt102"}) {
        const TerminalCapabilities& caps = capabilitiesOf(type);
        const std::string strings[] = {caps.clear, caps.eraseLine, caps.scrollForward, caps.scrollBack,
                                       caps.resetStyle, caps.bold, caps.reverse, caps.blink, caps.ringBell,
                                       caps.cursorAddress, caps.cursorRight, caps.scrollRegion};
        for (const std::string& text : strings) EXPECT_EQ(text.find("$<"), std::string::npos) << type << ": " << text;
        for (int row = 0; row < 60; ++row) {
            for (int column = 0; column < 132; ++column) {
                const std::string address = expandCapability(caps.cursorAddress, row, column);
                ASSERT_EQ(address, "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H") << type;
            }
        }
    }
}

TEST(TerminalRecord, AnUnknownTypeLeavesTheRecordAsItWas) {
    TerminalCapabilities caps;
    caps.clear = "kept";
    EXPECT_FALSE(loadTerminalCapabilities("no-such-terminal", caps));
    EXPECT_EQ(caps.clear, "kept");
}

}  // namespace
