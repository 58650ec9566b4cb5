// Code page 437 as a Unicode terminal shows it: the glyph of every cell code
// 0-255, the way back from a typed character to a code, and the UTF-8 that
// carries both. Cells are always drawn as glyphs, so no code of a form ever
// acts on the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode code point drawn for a cell code 0-255: 0 as a blank, 1-31 and
// 127 as their symbol glyphs, 255 as a no-break space.
char32_t cp437Glyph(int code);

// The glyph of a cell code 0-255 as UTF-8 text.
std::string cp437Utf8(int code);

// The code 128-254 whose glyph is the typed character, or -1 when there is
// none. The glyphs of 1-31 and 127 never map back, so a pasted arrow cannot
// act as a control key; ASCII is left to the caller.
int cp437Code(char32_t character);

// The UTF-8 bytes of a Unicode code point, as a terminal takes them.
std::string utf8Bytes(char32_t character);

// What the bytes at the start of a text hold as UTF-8.
enum class Utf8Status {
    Character,   // a well-formed character
    Unfinished,  // the start of one that more bytes could still finish
    Malformed,   // bytes no well-formed text holds there
};

struct Utf8Piece {
    Utf8Status status = Utf8Status::Unfinished;
    char32_t character = 0;  // the character; 0 unless there is one
    // The bytes the piece takes: the character's, the unfinished start's
    // (all there is), or the malformed ones to skip (at least one).
    std::size_t length = 0;
};

// Decodes the UTF-8 character at the start of the bytes, whose end may come
// in the middle of a character when bytes arrive in pieces. A byte that no
// well-formed character can have there ends the piece as malformed: a stray
// or missing continuation byte, an overlong form, a surrogate or a value
// past U+10FFFF. The malformed piece is the lead and the continuation bytes
// that still fitted, so the byte that broke it starts the next piece.
Utf8Piece decodeUtf8(std::string_view bytes);

// The same over a whole text: decodes the character that starts at index i
// into c and moves i past it. False, with i and c unchanged, when the bytes
// there are not a well-formed character, the text's end included.
bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& c);

// A name (or any text) in UTF-8, safe to write on a terminal in a message:
// control characters (C0, DEL and C1), the invisible characters that
// reorder or hide text (bidirectional controls, zero-width characters, the
// byte order mark) and bytes that are not UTF-8 each show as "?", so that no
// name can act on the terminal or pass for another.
std::string shownPath(std::string_view name);
