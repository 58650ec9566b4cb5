// The message line: clearing the prompt area of row 25 and the messages
// that beep and wait for a key.
#pragma once

#include <string_view>

void clearMessageLine();
// Clears the prompt area, beeps, shows the message from column 1 and waits
// for an ordinary key, which it stores in lastKey.
void showMessageAndWait(std::string_view message);
void reportNoDrawChar();
void reportCursorError();
