// The program's entry point: starts the terminal, runs the editor, and on
// every way out puts the terminal back as it was before it exits.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "console/program_exit.h"
#include "console/terminal.h"
#include "editor/form_model.h"
#include "editor/start_up.h"

namespace {

TerminalBackend terminal;

// Ends after an unrecoverable failure: the terminal first, then one line on
// standard error, where the shell screen shows it.
int failWith(const char* what) {
    terminal.stop();
    std::fprintf(stderr, "formedit: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    try {
        terminal.start();
        setBackend(&terminal);
        startUp();
    } catch (const ProgramExit& end) {
        if (end.signal != 0) {
            // A hangup, interrupt or termination signal ends the run here;
            // this is the one place where an unsaved form can be rescued.
        } else {
            // The screen as the program left it (cleared by QUIT) is shown
            // before the terminal leaves its alternate screen.
            terminal.present(Screen);
        }
        terminal.stop();
        if (!end.message.empty()) std::fprintf(stderr, "formedit: %s\n", end.message.c_str());
        return end.status;
    } catch (const std::exception& failure) {
        return failWith(failure.what());
    } catch (...) {
        return failWith("unexpected failure");
    }
}
