// Reads terminfo entries into plain records. The entry is loaded, read and
// unloaded again, so no curses state outlives a call and the record alone
// describes the terminal. Parameterised capabilities are kept as formats:
// expandCapability fills them in without curses, cheaply enough to do it on
// every cursor move, so the renderer needs nothing but the record.
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminfo_strings.h"

namespace {

// Curses colour numbers of the PC colours 0-7 (blue, green, cyan, red, ...).
constexpr int CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The DECSCUSR numbers of the cursor shapes.
constexpr int SHAPE_CODE[CURSOR_SHAPES] = {0, 2, 4};

// Features that some terminals have whether or not their entries list them.
enum AddedFeature : unsigned {
    CURSOR_SHAPE_FEATURE = 1u << 0,  // the cursor shapes of DECSCUSR (terminfo's Ss)
};

// The terminals known by name, by the start of their type's name (xterm
// covers xterm-256color), and the features each adds to its entry.
struct NamedTerminal {
    std::string_view prefix;
    unsigned features;
};
constexpr NamedTerminal NAMED_TERMINALS[] = {
    {"xterm", CURSOR_SHAPE_FEATURE},
    {"tmux", CURSOR_SHAPE_FEATURE},
};

// The terminfo names of the extended keys.
struct TerminfoKey {
    const char* name;
    int code;
};
constexpr TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", EXT_UP},     {"kcud1", EXT_DOWN},     {"kcub1", EXT_LEFT},      {"kcuf1", EXT_RIGHT},
    {"khome", EXT_HOME},   {"kend", EXT_END},       {"kpp", EXT_PGUP},        {"knp", EXT_PGDN},
    {"kich1", EXT_INS},    {"kdch1", EXT_DEL},      {"kf1", EXT_F1},          {"kf2", EXT_F1 + 1},
    {"kf3", EXT_F1 + 2},   {"kf4", EXT_F1 + 3},     {"kf5", EXT_F1 + 4},      {"kf6", EXT_F1 + 5},
    {"kf7", EXT_F1 + 6},   {"kf8", EXT_F1 + 7},     {"kf9", EXT_F1 + 8},      {"kf10", EXT_F10},
    {"kf11", EXT_F11},     {"kf12", EXT_F12},       {"kLFT5", EXT_CTRL_LEFT}, {"kRIT5", EXT_CTRL_RIGHT},
    {"kEND5", EXT_CTRL_END}, {"kHOM5", EXT_CTRL_HOME}, {"kNXT5", EXT_CTRL_PGDN},
    {"kcbt", EXT_SHIFT_TAB},
};

// The single-line box characters and the letters that stand for them in the
// VT100 line-drawing set.
struct LineDrawingCharacter {
    char32_t glyph;
    char letter;
};
constexpr LineDrawingCharacter LINE_DRAWING[] = {
    {U'\u2500', 'q'}, {U'\u2502', 'x'}, {U'\u250C', 'l'}, {U'\u2510', 'k'}, {U'\u2514', 'm'}, {U'\u2518', 'j'},
    {U'\u251C', 't'}, {U'\u2524', 'u'}, {U'\u252C', 'w'}, {U'\u2534', 'v'}, {U'\u253C', 'n'},
};

// ASCII stand-ins for glyphs that a character set lacks, other than the
// box and shade characters, which stand in by their shape.
struct StandIn {
    char32_t glyph;
    char ascii;
};
constexpr StandIn STAND_INS[] = {
    {U'\u2190', '<'}, {U'\u2192', '>'}, {U'\u2191', '^'}, {U'\u2193', 'v'}, {U'\u2194', '-'},
    {U'\u2195', '|'}, {U'\u25C4', '<'}, {U'\u25BA', '>'}, {U'\u25B2', '^'}, {U'\u25BC', 'v'},
    {U'\u2022', 'o'}, {U'\u25CB', 'o'}, {U'\u2219', '.'}, {U'\u00B7', '.'}, {U'\u2264', '<'},
    {U'\u2265', '>'}, {U'\u00A0', ' '},
};

// A byte that no terminal takes as a control: not C0, DEL or C1.
bool printableByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte >= 0xa0); }

bool isBoxCharacter(char32_t glyph) { return glyph >= U'\u2500' && glyph <= U'\u257F'; }
// Blocks and shades, and the small square.
bool isShadeCharacter(char32_t glyph) { return glyph >= U'\u2580' && glyph <= U'\u25A0'; }

// The ASCII stand-in of a glyph: a box character by its shape (lines along
// the row as - or =, lines down the column as |, anything that joins as +),
// a shade or block as #, a few signs by their look, anything else as ?.
char standInFor(char32_t glyph) {
    if (isBoxCharacter(glyph)) {
        switch (glyph) {
        case U'\u2500': return '-';
        case U'\u2550': return '=';
        case U'\u2502':
        case U'\u2551': return '|';
        default: return '+';
        }
    }
    if (isShadeCharacter(glyph)) return '#';
    for (const StandIn& standIn : STAND_INS) {
        if (standIn.glyph == glyph) return standIn.ascii;
    }
    return '?';
}

// The glyph as the terminal's line-drawing set writes it; empty when it is
// no single-line box character or the terminal has no such character.
std::string lineDrawingBytes(char32_t glyph, const std::string& pairs) {
    for (const LineDrawingCharacter& line : LINE_DRAWING) {
        if (line.glyph != glyph) continue;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            const auto shown = static_cast<unsigned char>(pairs[i + 1]);
            if (pairs[i] == line.letter && printableByte(shown)) return std::string(1, pairs[i + 1]);
        }
    }
    return {};
}

// The glyph in the locale's character set; empty when the set lacks it or
// would write it with a control byte or as a wide character.
std::string localeBytes(char32_t glyph) {
    if (glyph < 0x80) return glyph >= 0x20 && glyph < 0x7f ? std::string(1, static_cast<char>(glyph)) : "";
    const auto wide = static_cast<wchar_t>(glyph);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, wide, &state);
    if (length == static_cast<std::size_t>(-1) || length == 0 || wcwidth(wide) != 1) return {};
    for (std::size_t i = 0; i < length; ++i) {
        if (!printableByte(static_cast<unsigned char>(bytes[i]))) return {};
    }
    return std::string(bytes, length);
}

// The string capability of the loaded entry, or null when it has none.
const char* capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

// The string capability ready to send; empty when the entry has none.
std::string capabilityText(const char* name) {
    const char* value = capability(name);
    return value != nullptr ? withoutPadding(value) : "";
}

bool hasFlag(const char* name) { return tigetflag(name) > 0; }

// Runs the reading with the entry of the terminal type loaded, and puts back
// whatever entry was loaded before. False when the type is unknown.
template <typename Read>
bool withEntry(const char* terminalType, Read read) {
    TERMINAL* previous = cur_term;
    int status = 0;
    if (setupterm(terminalType, STDOUT_FILENO, &status) != OK) {
        set_curterm(previous);
        return false;
    }
    read();
    TERMINAL* loaded = set_curterm(previous);
    if (loaded != previous) del_curterm(loaded);
    return true;
}

void readStrings(TerminalCapabilities& caps) {
    caps.clear = capabilityText("clear");
    caps.eraseLine = capabilityText("el");
    caps.scrollForward = capabilityText("ind");
    caps.scrollBack = capabilityText("ri");
    caps.resetStyle = capabilityText("sgr0");
    caps.bold = capabilityText("bold");
    caps.reverse = capabilityText("rev");
    caps.blink = capabilityText("blink");
    caps.hideCursor = capabilityText("civis");
    caps.showCursor = capabilityText("cnorm");
    caps.enterScreen = capabilityText("smcup");
    caps.leaveScreen = capabilityText("rmcup");
    caps.ringBell = capabilityText("bel");
    if (caps.ringBell.empty()) caps.ringBell = capabilityText("flash");
    caps.marginsOff = capabilityText("rmam");
    caps.marginsOn = capabilityText("smam");
    caps.home = capabilityText("home");
    caps.carriageReturn = capabilityText("cr");
    caps.cursorLeft = capabilityText("cub1");
    caps.cursorAddress = capabilityText("cup");
    caps.columnAddress = capabilityText("hpa");
    caps.cursorRight = capabilityText("cuf");
    caps.scrollRegion = capabilityText("csr");
    caps.setForeground = capabilityText("setaf");
    caps.setBackground = capabilityText("setab");
    caps.alternateOn = capabilityText("smacs");
    caps.alternateOff = capabilityText("rmacs");
    caps.enableAlternate = capabilityText("enacs");
    caps.alternateCharacters = capabilityText("acsc");
    caps.lastCellScrolls = hasFlag("am") && !hasFlag("xenl");
    caps.entryRows = tigetnum("lines");
    caps.entryColumns = tigetnum("cols");
}

// The features that the type's name adds to its entry: those of every named
// terminal whose prefix the name begins with.
unsigned addedFeatures(std::string_view typeName) {
    unsigned features = 0;
    for (const NamedTerminal& named : NAMED_TERMINALS) {
        if (typeName.starts_with(named.prefix)) features |= named.features;
    }
    return features;
}

// The cursor shapes go by DECSCUSR, where the entry lists it (as Ss) or the
// terminal's name says it takes it.
void readCursorShapes(std::string_view typeName, TerminalCapabilities& caps) {
    const bool shapes = capability("Ss") != nullptr || (addedFeatures(typeName) & CURSOR_SHAPE_FEATURE) != 0;
    for (int shape = 0; shape < CURSOR_SHAPES; ++shape) {
        caps.cursorShapes[shape] = shapes ? "\x1b[" + std::to_string(SHAPE_CODE[shape]) + " q" : "";
    }
}

// The colours, and the style and glyph of every attribute and code.
void readStyles(TerminalCapabilities& caps) {
    const int colours = tigetnum("colors");
    caps.colours = colours > 0 && !caps.setForeground.empty() && !caps.setBackground.empty() ? colours : 0;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const TerminalStyle style = terminalStyle(attribute, caps.colours);
        caps.styles[static_cast<std::size_t>(attribute)] = style;
        caps.erasesLikeBlank[static_cast<std::size_t>(attribute)] = style.background < 0 && !style.reverse;
    }
    for (int code = 0; code < 256; ++code) caps.glyphs[static_cast<std::size_t>(code)] = utf8Bytes(cp437Glyph(code));
}

std::vector<KeySequence> loadedKeySequences() {
    std::vector<KeySequence> sequences;
    for (const TerminfoKey& key : TERMINFO_KEYS) {
        if (const char* bytes = capability(key.name)) sequences.push_back({bytes, key.code});
    }
    return sequences;
}

}  // namespace

TerminalStyle terminalStyle(int attribute, int colours) {
    TerminalStyle style;
    style.blink = (attribute & 0x80) != 0;
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    if (colours <= 0) {
        style.reverse = background != 0;
        style.bold = foreground >= 8;
        return style;
    }
    switch (attribute & 0x7f) {
    case 0x07: return style;
    case 0x70: style.reverse = true; return style;
    case 0x0f: style.bold = true; return style;
    default: break;
    }
    style.foreground = CURSES_COLOUR[foreground & 7];
    style.background = CURSES_COLOUR[background];
    if (foreground >= 8) {
        if (colours >= 16) {
            style.foreground += 8;
        } else {
            style.bold = true;
        }
    }
    return style;
}

bool loadTerminalCapabilities(const char* terminalType, TerminalCapabilities& caps) {
    return withEntry(terminalType, [&] {
        caps = TerminalCapabilities{};
        readStrings(caps);
        const char* type = terminalType != nullptr ? terminalType : std::getenv("TERM");
        readCursorShapes(type != nullptr ? type : "", caps);
        readStyles(caps);
        caps.keySequences = loadedKeySequences();
    });
}

void useLocaleGlyphs(TerminalCapabilities& caps) {
    const bool lineDrawing = !caps.alternateOn.empty() && !caps.alternateOff.empty();
    for (int code = 0; code < 256; ++code) {
        const auto index = static_cast<std::size_t>(code);
        const char32_t glyph = cp437Glyph(code);
        const std::string line = lineDrawing ? lineDrawingBytes(glyph, caps.alternateCharacters) : "";
        caps.alternateGlyph[index] = !line.empty();
        if (!line.empty()) {
            caps.glyphs[index] = line;
        } else if (isBoxCharacter(glyph) || isShadeCharacter(glyph)) {
            caps.glyphs[index] = std::string(1, standInFor(glyph));
        } else {
            const std::string bytes = localeBytes(glyph);
            caps.glyphs[index] = bytes.empty() ? std::string(1, standInFor(glyph)) : bytes;
        }
    }
}
