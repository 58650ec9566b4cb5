// The help screen that F1 brings up at any menu or position prompt: the
// menus, the keys of menus, positions and typing, what Esc does, where forms
// go, how to choose a printer, and the manual. Any key puts the screen back
// exactly as it was.
#pragma once

// Shows the help over the whole screen, waits for any key and restores the
// screen cell for cell, cursor and colours included. On a short terminal
// PgUp, PgDn, Up and Down move the window over the help instead, as row 25
// says.
void showHelp();
