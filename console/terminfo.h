// The terminal's description from ncursesw's terminfo, read into plain
// records: the strings, flags, styles and glyph bytes the renderer draws
// with, and the sequences the terminal sends for the extended keys. It is
// the only module that includes curses.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/key_decoder.h"

// How a cell attribute is drawn on a terminal with the given number of
// colours (0 for none): curses colour numbers, -1 for the terminal's own
// default colour, which 7 on 0, 0 on 7 and 15 on 0 keep.
struct TerminalStyle {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const TerminalStyle&) const = default;
};
TerminalStyle terminalStyle(int attribute, int colours);

// The cursor shapes the screen model asks for.
enum CursorShape { SHAPE_DEFAULT, SHAPE_BLOCK, SHAPE_UNDERLINE, CURSOR_SHAPES };

// What the renderer and the backend draw with. Every string is free of
// padding marks; an empty one is a capability the terminal lacks. The
// parameterised ones are formats for expandCapability.
struct TerminalCapabilities {
    std::string clear, eraseLine, scrollForward, scrollBack, resetStyle, bold, reverse, blink;
    std::string hideCursor, showCursor, enterScreen, leaveScreen, ringBell, marginsOff, marginsOn;
    std::string home, carriageReturn, cursorLeft;
    std::string cursorAddress, columnAddress, cursorRight, scrollRegion, setForeground, setBackground;
    // Writing the last cell of the screen scrolls it (auto margins without
    // the pending wrap).
    bool lastCellScrolls = false;
    int colours = 0;
    // The entry's own size, for a terminal that does not report one.
    int entryRows = 0;
    int entryColumns = 0;

    std::array<TerminalStyle, 256> styles{};
    // An attribute whose blank looks like what erasing leaves: the
    // terminal's own background, not reversed.
    std::array<bool, 256> erasesLikeBlank{};
    // What each code is written as: its glyph in UTF-8, or in the locale's
    // own character set (see useLocaleGlyphs).
    std::array<std::string, 256> glyphs;
    // The codes whose glyph is a character of the terminal's line-drawing
    // set, written between alternateOn and alternateOff.
    std::array<bool, 256> alternateGlyph{};
    std::string alternateOn, alternateOff;
    // Enables the line-drawing set (enacs), for the terminals that need it
    // said before the first alternateOn; empty for the others.
    std::string enableAlternate;
    // The line-drawing set: pairs of a VT100 line-drawing character and
    // the character the terminal takes for it (terminfo's acsc).
    std::string alternateCharacters;
    // The cursor shape sequences; all empty when the terminal cannot shape
    // its cursor.
    std::array<std::string, CURSOR_SHAPES> cursorShapes;
    // The sequences the terminal sends for the extended keys.
    std::vector<KeySequence> keySequences;
};

// Fills the record from the terminfo entry of the terminal type (TERM's
// value; null means TERM itself). False, with the record untouched, when
// the type is unknown.
bool loadTerminalCapabilities(const char* terminalType, TerminalCapabilities& caps);

// Rebuilds the glyph table for a terminal that shows the character set of
// the current locale (LC_CTYPE), which is not UTF-8: the single-line box
// characters in the terminal's line-drawing set, the other box and shade
// characters as ASCII stand-ins (+ - | = #), every other glyph in the
// locale's set where it has it and as a stand-in where not. No code ever
// becomes a control code, and nothing is written as a wide character.
void useLocaleGlyphs(TerminalCapabilities& caps);
