// The steps the drawing tools share: checking that a drawing character
// exists, and putting form characters onto the screen and into the form.
#pragma once

#include <string_view>

// True when a drawing character has been chosen; otherwise says so and
// waits for a key.
bool drawCharChosen();
// The code of the drawing character (there must be one).
unsigned char drawCharCode();

// Writes one character into a screen cell as its glyph, keeping the cell's
// colour: a form may hold control codes, and they must never act on the
// screen.
void showCharacter(unsigned char code, int row, int column);

// Replaces the characters of a form line from a column on with the text;
// what would fall beyond column 80 is not stored, so the line keeps its 80
// characters.
void writeIntoForm(int line, int column, std::string_view text);
