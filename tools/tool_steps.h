// The steps the drawing tools share: asking for a position or a choice on the
// message row, checking that a drawing character exists, and putting form
// characters onto the screen and into the form.
#pragma once

#include <string_view>

#include "editor/cursor.h"

// Clears the message row, shows the prompt and lets the user move the cursor
// (over the form, or along its row with moveCursorInRow); false when the
// user pressed Esc.
bool markPosition(std::string_view prompt, void (*move)() = moveCursor);

// Shows the question and the menu with Up and Down not scrolling the view;
// the chosen item, or 0 for Esc.
int chooseWithoutScrolling(std::string_view question, int menuId);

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
