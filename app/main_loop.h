// The main loop with its dispatch of commands, and the ERASE and QUIT
// commands.
#pragma once

// Shows the status line and the main menu, runs the chosen command through
// its row of the dispatch table (a preparation such as the snapshot of the
// drawing tools, then the command) and comes back; ends only through QUIT.
[[noreturn]] void mainLoop();

// ERASE: after two questions (NO first, Esc is NO) blanks the form, puts the
// cursor on line 1 column 1, forgets the file name and the edited mark, and
// clears the screen; the undo copy and the copy buffer stay.
void eraseForm();

// QUIT: asks once, and a second time after a beep when the form has been
// edited; YES to both clears the screen and ends the program with status 0.
void quitProgram();
