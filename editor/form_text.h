// The form as UTF-8 text for other programs: every character as the glyph
// that the screen shows for it, and the way back from such a text to the
// lines of a form.
#pragma once

#include <string>
#include <string_view>

#include "editor/form_model.h"

// The 55 lines of the form as UTF-8, each character through the code page
// 437 table (codes 1-31 and 127 as their symbols), trailing blanks removed,
// each line ended by a line feed.
std::string formAsText(const FormLines& form);

// Where a text cannot become a form, and why; line 0 when it can.
struct TextProblem {
    int line = 0;
    int column = 0;
    std::string reason;
};

// Reads UTF-8 text of at most 55 lines of at most 80 characters into the
// form lines: a byte order mark at the start is skipped, a carriage return
// before a line feed is dropped, a short line is filled with blanks, and
// missing lines are blank. The glyphs of the codes a form file cannot hold
// (10, 13, 26) are refused like characters that code page 437 lacks. Lines
// and columns of a problem count characters from 1; the form lines are then
// unspecified.
TextProblem formFromText(std::string_view text, FormLines& form);

// Converts UTF-8 text into the codes of a value to fill a field with,
// character by character as formFromText reads a line but with no limit on
// its length. A value prints as it reads, so a character whose code is 0-31
// or 127 is refused too: in a form those are the attribute marks and other
// control codes, which act on the printer instead of printing their glyph.
// The empty text when it converts; otherwise why not, for the first
// character that cannot stand in a value (a line end is such a character),
// and `codes` is unspecified.
std::string codesFromText(std::string_view text, std::string& codes);
