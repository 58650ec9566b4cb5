// Start-up: builds the single records and sets up the console once, from
// launch to the first showing of the main menu.
#pragma once

#include <string>

// The start-up sequence up to the first showing of the main menu, with the
// form file of the command line opened when one is named; then enters
// mainLoop and never returns.
[[noreturn]] void startUp(const std::string& startFile = {});
// The start-up steps without entering mainLoop (tests and startUp share it).
void buildStartUpState();
