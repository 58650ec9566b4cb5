/*
 * Ends the program normally, closing files first because the throw never returns.
 */
#include "console/program_exit.h"

#include "console/files.h"

void exitProgram() {
    closeAllFiles();
    throw ProgramExit{0, 0, {}};
}
