// The main loop with its dispatch of commands, the one-level undo, the way
// out of a cancelled command, and the ERASE and QUIT commands.
#pragma once

[[noreturn]] void mainLoop();
void takeSnapshot();
void undoLastChange();
void cancelCommand();
void eraseForm();
void quitProgram();
