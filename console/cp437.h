// Code page 437 as a Unicode terminal shows it: the glyph of every cell code
// 0-255, and the way back from a typed character to a code. Cells are always
// drawn as glyphs, so no code of a form ever acts on the terminal.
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

// The way back: decodes the UTF-8 character that starts at index i into c
// and moves i past it. False, with i and c unchanged, when the bytes there
// are not well-formed UTF-8: a stray or missing continuation byte, an
// overlong form, a surrogate or a value past U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& c);
