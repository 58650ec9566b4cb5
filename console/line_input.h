// Line input: writes a prompt and reads one edited line of typed text at the
// console cursor, with echo, insert mode and the control keys of the editor.
// Its editing step works on a line of its own, so that the fill-in mode
// edits a field's value with the same keys.
#pragma once

#include <functional>
#include <string>
#include <string_view>

constexpr int LINE_INPUT_LIMIT = 255;

// A line being edited: its characters, the edit position (0 to the
// line's length) and insert mode. It holds at most `limit` characters, and
// only texts that `accepts` takes, when it is given. Right at the end of
// the line types a blank unless `rightTypesBlank` is false; it then does
// nothing there.
struct LineEdit {
    std::string text;
    int position = 0;
    bool insert = false;
    int limit = LINE_INPUT_LIMIT;
    bool rightTypesBlank = true;
    std::function<bool(std::string_view text)> accepts;
};

// What one key did to the line.
enum class EditOutcome {
    Ended,    // Enter: the line is done
    Moved,    // the text stayed as it was: the position or insert mode may have changed
    Changed,  // the text changed, from index `from` on
    Refused,  // the bell rang, and nothing changed
};
struct EditStep {
    EditOutcome outcome = EditOutcome::Moved;
    // For a change: the first index whose character changed, and the
    // length of the line before the key.
    int from = 0;
    int previousLength = 0;
};

// The editing of one key, as line input does it (a key is one character,
// or code 0 and an extended code): a character is typed at the edit
// position, over the one there or inserted in insert mode; Backspace and
// Ctrl+H, Del, Left and Ctrl+], Right and Ctrl+\, Home and Ctrl+K, End and
// Ctrl+N, Ctrl+Left and Ctrl+B, Ctrl+Right and Ctrl+F (words of letters and
// digits), Ctrl+End and Ctrl+E (erase to the end), Esc and Ctrl+U (erase
// the line), Ins and Ctrl+R (insert mode), Tab (blanks to the next multiple
// of 8) edit; F1 to F12 do nothing; Enter ends. Moves and erases switch
// insert mode off. A key that would make the line longer than its limit,
// or a text it does not accept, Ctrl+C, Ctrl+Z, the other control keys and
// extended keys ring the bell and change nothing.
EditStep editLine(LineEdit& edit, std::string_view key);

// Returns the line as typed. A line holds at most limit characters (255
// unless the caller holds it to less, such as the room left on a row).
std::string lineInput(std::string_view prompt, int limit = LINE_INPUT_LIMIT);
