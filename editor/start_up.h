// Start-up: builds the single records and sets up the console once, from
// launch to the first showing of the main menu.
#pragma once

// The start-up sequence up to the first showing of the main menu; then
// enters mainLoop and never returns.
[[noreturn]] void startUp();
// The start-up steps without entering mainLoop (tests and startUp share it).
void buildStartUpState();
