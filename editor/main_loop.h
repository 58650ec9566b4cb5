// The main loop with its dispatch of commands, and the ERASE and QUIT
// commands.
#pragma once

[[noreturn]] void mainLoop();
void eraseForm();
void quitProgram();
