// The help screen that F1 brings up at any menu or position prompt: the
// menus, the keys of menus, positions and typing, what Esc does, where forms
// go, how to choose a printer, and the manual. Any key puts the screen back
// exactly as it was.
#pragma once

#include <span>
#include <string_view>

// Shows the help over the whole screen, waits for any key and restores the
// screen cell for cell, cursor and colours included. On a short terminal
// PgUp, PgDn, Up and Down move the window over the help instead, as row 25
// says.
void showHelp();

// The same machinery for a help page of another mode: its rows from row 1
// (the first as its title), the form's name on row 24 when there is one,
// and on row 25 how to go back, or on a short terminal how to see more.
void showHelpPage(std::span<const std::string_view> rows, std::string_view formName);
