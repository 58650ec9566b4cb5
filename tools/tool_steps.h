// The steps the drawing tools share: checking that a drawing character
// exists, and putting characters into a form line.
#pragma once

#include <string_view>

// True when a drawing character has been chosen; otherwise says so and
// waits for a key.
bool drawCharChosen();
// The code of the drawing character (there must be one).
unsigned char drawCharCode();

// Replaces the characters of a form line from a column on with the text;
// what would fall beyond column 80 is not stored, so the line keeps its 80
// characters.
void writeIntoForm(int line, int column, std::string_view text);
