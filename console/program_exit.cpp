#include "console/program_exit.h"

void exitProgram() { throw ProgramExit{0, 0, {}}; }
