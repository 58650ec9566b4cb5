// The message line: clearing the prompt area of row 25 and the messages
// that beep and wait for a key.
#pragma once

#include <string_view>

#include "editor/cursor.h"

// Columns 1-63 of the message row take prompts, menus and typed entries;
// the status line stands in columns 70-80.
constexpr int PROMPT_COLUMNS = 63;
// The columns every clear of the message row blanks, whatever was written
// there: all of them before the status line.
constexpr int MESSAGE_COLUMNS = 69;

// Blanks columns 1-69 of the message row and leaves the cursor at column 1,
// hidden, in 7 on 0. A status line that a text running past column 69 has
// overwritten is written again; a status line a screen clear has blanked
// stays blank.
void clearMessageLine();
// Clears the prompt area, beeps, shows the message from column 1 (a message
// longer than the prompt area blanks the rest of the row) and waits for an
// ordinary key, which it stores in lastKey.
void showMessageAndWait(std::string_view message);
void reportNoDrawChar();
void reportCursorError();

// A prompt that waits for a position: clears the prompt area, shows the
// prompt and lets the user move the cursor over the form (or along its row,
// with moveCursorInRow); false when the user pressed Esc.
bool askForPosition(std::string_view prompt, void (*move)() = moveCursor);

// A prompt that waits for a choice: clears the prompt area, shows the
// question and the menu after it; the item chosen, or 0 for Esc. With
// scrolling off, Up and Down do not move the view while the menu waits.
// The question may name a file: its codes show as glyphs, and a menu that
// reaches past the prompt area has the rest of the row blank behind it.
int askForChoice(std::string_view question, int menuId, bool scrolling = true);

// Blanks the message row from the cursor to column 80 when the text on it
// (or the menu after it) reaches past column 69 to the given column, so that
// no remains of the status line stand beside it. The cursor stays where it
// was. After a text, the reach is the column before currentColumn(): a text
// that fills the row to column 80 leaves the cursor past it, which
// currentColumn() gives as 1, and nothing is blanked.
void blankRowBehind(int reach);
