// The renderer on the terminfo records of five terminal types: a change of
// the screen model in, the exact bytes out. Every change starts from a
// picture the renderer drew itself, so the table shows only the difference.
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "console/terminfo.h"
#include "console/terminfo_strings.h"
#include "tests/latin1_locale.h"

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

// The bytes of the change on a terminal of 80 columns and the given rows.
std::string render(const Change& change, const TerminalCapabilities& caps, int rows = SCREEN_ROWS) {
    ShownScreen shown;
    shown.rows = rows;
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

// Rows 1-24 read "row N" and row 25 the menu; the cursor as given.
void numberedWithCursorAt(ScreenModel& s, int first, int row, int column) {
    numberRows(s, first);
    put(s, 25, 1, "MENU");
    blockCursorAt(s, row, column);
}

// On a terminal of fewer than 25 rows: row 25 on its last row, and above it
// a window over rows 1-24 that follows the cursor, moved by the terminal's
// own scroll where that is shorter.
struct WindowCase {
    int rows;
    Change change;
    std::string bytes;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.change.name << " on " << c.rows << " rows"; }

const WindowCase WINDOW_CASES[] = {
    // Rows 1-23, then row 25 at the bottom.
    {24, {"a repaint", false, nothing, [](ScreenModel& s) { put(s, 1, 1, "AB"); put(s, 25, 1, "MENU"); }},
     "\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2JAB\x1b[24;1HMENU"},
    // The cursor onto row 24: the window one row down, as a scroll of the
    // region of its 23 rows.
    {24, {"the cursor below the window", true, [](ScreenModel& s) { numberedWithCursorAt(s, 1, 23, 1); },
          [](ScreenModel& s) { numberedWithCursorAt(s, 1, 24, 1); }},
     "\x1b[1;23r\x1b[23;1H\nrow 24\r"},
    // The view one row forward with the cursor on the window's last row: a
    // scroll of the 11 rows of a 12-row terminal.
    {12, {"the view one row forward", true, [](ScreenModel& s) { numberedWithCursorAt(s, 1, 11, 1); },
          [](ScreenModel& s) { numberedWithCursorAt(s, 2, 11, 1); }},
     "\x1b[1;11r\x1b[11;1H\nrow 12\r"},
    // Moves that stay inside the window move only the cursor.
    {12, {"the cursor inside the window", true, [](ScreenModel& s) { numberedWithCursorAt(s, 1, 3, 1); },
          [](ScreenModel& s) { numberedWithCursorAt(s, 1, 9, 4); }},
     "\x1b[9;4H"},
    // The cursor on row 25 leaves the window where it is.
    {12, {"the cursor on row 25", true, [](ScreenModel& s) { numberedWithCursorAt(s, 1, 3, 1); },
          [](ScreenModel& s) { numberedWithCursorAt(s, 1, 25, 6); }},
     "\x1b[12;6H"},
};

class RendererWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RendererWindow, ShowsRow25BelowAWindowThatFollowsTheCursor) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(render(c.change, capabilitiesOf("xterm-256color"), c.rows), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(ShortTerminals, RendererWindow, ::testing::ValuesIn(WINDOW_CASES));

// The text of a terminal row as the renderer believes it shows it.
std::string shownRow(const ShownScreen& shown, int row) {
    std::string text;
    for (const Cell& cell : shown.cells[static_cast<std::size_t>(row - 1)]) text.push_back(static_cast<char>(cell.code));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A page shown in place of the form, with the cursor off it, is shown from
// the model's pageTop, no further than its last rows; once the screen holds
// the form again, the window stands where it stood over it.
TEST(RendererWindowPage, ShowsAPageFromItsTopRowAndTheFormWhereItWas) {
    const TerminalCapabilities& caps = capabilitiesOf("xterm-256color");
    ShownScreen shown;
    shown.rows = 12;
    shown.columns = SCREEN_COLUMNS;
    ScreenModel form;
    numberedWithCursorAt(form, 1, 20, 1);
    renderScreen(form, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 10");
    EXPECT_EQ(shownRow(shown, 12), "MENU");

    ScreenModel page = form;
    page.cursorVisible = false;
    page.pageTop = 1;
    renderScreen(page, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 1");
    EXPECT_EQ(shownRow(shown, 11), "row 11");
    // A prompt over the page: the cursor on row 25 leaves the page as it is.
    page.pageTop = 11;
    blockCursorAt(page, 25, 16);
    renderScreen(page, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 11");
    EXPECT_EQ(shownRow(shown, 12), "MENU");
    page.pageTop = 20;
    renderScreen(page, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 14");
    EXPECT_EQ(shownRow(shown, 11), "row 24");

    ScreenModel back = page;
    back.pageTop = 0;
    back.cursorVisible = false;
    renderScreen(back, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 10");
    EXPECT_EQ(shownRow(shown, 11), "row 20");
}

// After a resize, a window that showed row 24 still shows it and any other
// keeps its top row, also across a terminal tall enough for all 24 rows: a
// round trip returns the same window.
struct ResizeCase {
    const char* story;
    int cursorRow;                  // where the cursor was last seen over the form
    std::vector<int> heights;       // the first, then each resize
    std::vector<std::string> tops;  // what the terminal's first row shows at each
};

TEST(RendererWindowResize, AWindowAtRow24StaysThereAndAnyOtherKeepsItsTop) {
    const TerminalCapabilities& caps = capabilitiesOf("xterm-256color");
    const ResizeCase cases[] = {
        {"the last rows, taller and back", 24, {24, 29, 24}, {"row 2", "row 1", "row 2"}},
        {"the last rows, a little taller and back", 24, {12, 20, 12}, {"row 14", "row 6", "row 14"}},
        {"the middle, taller and back", 20, {12, 29, 12}, {"row 10", "row 1", "row 10"}},
        {"the middle, a little taller", 20, {12, 14, 12}, {"row 10", "row 10", "row 10"}},
        {"the first rows, taller and back", 3, {12, 25, 12}, {"row 1", "row 1", "row 1"}},
    };
    for (const ResizeCase& c : cases) {
        ShownScreen shown;
        shown.rows = c.heights[0];
        shown.columns = SCREEN_COLUMNS;
        ScreenModel screen;
        numberedWithCursorAt(screen, 1, c.cursorRow, 1);
        renderScreen(screen, shown, caps);
        screen.cursorVisible = false;  // a menu waits
        for (std::size_t step = 0; step < c.heights.size(); ++step) {
            shown.rows = c.heights[step];
            shown.valid = false;
            renderScreen(screen, shown, caps);
            EXPECT_EQ(shownRow(shown, 1), c.tops[step]) << c.story << ", at " << c.heights[step] << " rows";
        }
    }
}

// A terminal made smaller while the cursor is hidden (a menu waits) still
// shows the row the cursor was last on.
TEST(RendererWindowShrinking, KeepsTheRowTheCursorWasLastOn) {
    const TerminalCapabilities& caps = capabilitiesOf("xterm-256color");
    ShownScreen shown;
    shown.rows = 24;
    shown.columns = SCREEN_COLUMNS;
    ScreenModel screen;
    numberedWithCursorAt(screen, 1, 24, 1);
    renderScreen(screen, shown, caps);
    screen.cursorVisible = false;
    renderScreen(screen, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 2");

    shown.rows = 12;
    shown.valid = false;
    renderScreen(screen, shown, caps);
    EXPECT_EQ(shownRow(shown, 1), "row 14");
    EXPECT_EQ(shownRow(shown, 11), "row 24");
    EXPECT_EQ(shownRow(shown, 12), "MENU");
}

// From 27 rows on, the model's key guide stands on rows 26 and 27, its
// codes as their glyphs; on 25 or 26 rows a change of guide sends nothing.
TEST(RendererKeyGuide, StandsBelowRow25OnlyWhereTheTerminalHasTheRows) {
    const TerminalCapabilities& caps = capabilitiesOf("xterm-256color");
    const Change menuGuide{"a guide", true, nothing, [](ScreenModel& s) {
                               s.keyGuideLines = {"\x1b \x1a or letter, then Enter: choose", "A letter"};
                           }};
    const std::string bytes = render(menuGuide, caps, 27);
    const std::string firstLine = "\x1b[26;1H" + cp437Utf8(27) + " " + cp437Utf8(26) + " or letter, then Enter: choose";
    EXPECT_EQ(bytes.rfind(firstLine, 0), 0u) << bytes;
    EXPECT_NE(bytes.find("\x1b[27;1HA letter"), std::string::npos) << bytes;
    EXPECT_EQ(render(menuGuide, caps, 25), "");
    EXPECT_EQ(render(menuGuide, caps, 26), "");
}

// A terminal whose locale's character set is Latin-1: the single lines in
// the line-drawing set, double lines and shades as ASCII, letters in
// Latin-1, and whatever Latin-1 lacks as a stand-in.
struct LocaleGlyphCase {
    int code;
    std::string bytes;
    bool lineDrawing;
};

const LocaleGlyphCase LATIN1_GLYPHS[] = {
    {196, "q", true},  {179, "x", true},  {218, "l", true},  {191, "k", true},  {192, "m", true},
    {217, "j", true},  {195, "t", true},  {180, "u", true},  {194, "w", true},  {193, "v", true},
    {197, "n", true},  {205, "=", false}, {186, "|", false}, {201, "+", false}, {216, "+", false},
    {176, "#", false}, {219, "#", false}, {254, "#", false}, {130, "\xe9", false}, {225, "\xdf", false},
    {248, "\xb0", false}, {255, "\xa0", false}, {224, "?", false}, {1, "?", false}, {27, "<", false},
    {24, "^", false},  {127, "?", false}, {'A', "A", false}, {0, " ", false},
};

TEST(RendererLocaleGlyphs, Latin1TerminalGetsLineDrawingAsciiAndLatin1) {
    const Latin1CharacterType latin1;
    ASSERT_TRUE(latin1.active()) << "no Latin-1 locale: is the locales package installed?";
    TerminalCapabilities caps = capabilitiesOf("xterm-256color");
    useLocaleGlyphs(caps);
    for (const LocaleGlyphCase& c : LATIN1_GLYPHS) {
        EXPECT_EQ(caps.glyphs[static_cast<std::size_t>(c.code)], c.bytes) << "code " << c.code;
        EXPECT_EQ(caps.alternateGlyph[static_cast<std::size_t>(c.code)], c.lineDrawing) << "code " << c.code;
    }
    for (int code = 0; code < 256; ++code) {
        for (char byte : caps.glyphs[static_cast<std::size_t>(code)]) {
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_TRUE(b >= 0x20 && b != 0x7f && !(b >= 0x80 && b < 0xa0)) << "code " << code << " as a control";
        }
    }

    // A single box and a double one: the line-drawing set switched on and
    // off around the single lines, and no byte above 127.
    const Change boxes{"two boxes", false, nothing, [](ScreenModel& s) {
                           put(s, 1, 1, "\xda\xc4\xc4\xbf \xc9\xcd\xbb");
                           put(s, 2, 1, "\xb3  \xb3 \xba \xba");
                           put(s, 3, 1, "\xc0\xc4\xc4\xd9 \xc8\xcd\xbc");
                       }};
    const std::string bytes = render(boxes, caps);
    EXPECT_EQ(bytes, "\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2J"
                     "\x1b(0lqqk\x1b[6G\x1b(B+=+"
                     "\x1b[2;1H\x1b(0x\x1b[4Gx\x1b[6G\x1b(B| |"
                     "\x1b[3;1H\x1b(0mqqj\x1b[6G\x1b(B+=+");
    for (char byte : bytes) EXPECT_LT(static_cast<unsigned char>(byte), 0x80u);
}

// On a Latin-1 terminal the single lines go in the line-drawing set. Where
// the entry has enacs (tmux, screen, the Linux console, vt100), it goes
// before the first switch to the set, once for each picture drawn afresh.
struct LineDrawingCase {
    const char* terminalType;
    std::string first;   // a corner and a line on an unknown picture
    std::string second;  // a second line after them
};

const LineDrawingCase LINE_DRAWING_CASES[] = {
    {"xterm-256color", "\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2J\x1b(0lq\x1b(B", "\x1b(0q\x1b(B"},
    {"tmux-256color", "\x1b[?25l\x1b[m\x0f\x1b[H\x1b[J\x1b(B\x1b)0\x0elq\x0f", "\x0eq\x0f"},
    {"screen", "\x1b[?25l\x1b[m\x0f\x1b[H\x1b[J\x1b(B\x1b)0\x0elq\x0f", "\x0eq\x0f"},
    {"linux", "\x1b[?25l\x1b[?1c\x1b[m\x0f\x1b[H\x1b[J\x1b)0\x0elq\x0f", "\x0eq\x0f"},
    {"vt100", "\x1b[m\x0f\x1b[H\x1b[J\x1b(B\x1b)0\x0elq\x0f", "\x0eq\x0f"},
};

TEST(RendererLineDrawing, EnablesTheSetBeforeItsFirstUseWhereTheEntrySaysHow) {
    const Latin1CharacterType latin1;
    ASSERT_TRUE(latin1.active()) << "no Latin-1 locale: is the locales package installed?";
    for (const LineDrawingCase& c : LINE_DRAWING_CASES) {
        TerminalCapabilities caps = capabilitiesOf(c.terminalType);
        useLocaleGlyphs(caps);
        ShownScreen shown;
        shown.rows = SCREEN_ROWS;
        shown.columns = SCREEN_COLUMNS;
        ScreenModel screen;
        put(screen, 1, 1, "\xda\xc4");
        EXPECT_EQ(renderScreen(screen, shown, caps), c.first) << c.terminalType;
        put(screen, 1, 3, "\xc4");
        EXPECT_EQ(renderScreen(screen, shown, caps), c.second) << c.terminalType;
        shown.valid = false;  // a resize, or the terminal back after a stop
        const std::string repaint = renderScreen(screen, shown, caps);
        EXPECT_NE(repaint.find(caps.enableAlternate + caps.alternateOn + "lqq"), std::string::npos)
            << c.terminalType << ": " << repaint;
    }
}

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
