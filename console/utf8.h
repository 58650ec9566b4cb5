// UTF-8, the encoding of the terminal, of names on the disk and of form
// text for other programs: one code point at a time, both ways.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void appendUtf8(std::string& text, char32_t c);

// Decodes the character that starts at index i into c and moves i past it.
// False, with i and c unchanged, when the bytes there are not well-formed
// UTF-8: a stray or missing continuation byte, an overlong form, a
// surrogate or a value past U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& c);
