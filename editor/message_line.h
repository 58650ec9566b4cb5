// The message line: clearing the prompt area of row 25 and the messages
// that beep and wait for a key.
#pragma once

#include <string_view>

#include "editor/cursor.h"

void clearMessageLine();
// Clears the prompt area, beeps, shows the message from column 1 and waits
// for an ordinary key, which it stores in lastKey.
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
int askForChoice(std::string_view question, int menuId, bool scrolling = true);
