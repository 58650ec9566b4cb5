// The program's entry point: starts the terminal, runs the editor, and on
// every way out puts the terminal back as it was before it exits. A way out
// other than QUIT first rescues an edited form.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/program_exit.h"
#include "console/terminal.h"
#include "editor/form_model.h"
#include "editor/rescue.h"
#include "editor/start_up.h"

namespace {

TerminalBackend terminal;

// Rescues the form before the terminal is restored, since restoring a
// stalled terminal can block. A hangup arrives twice (from the shell and
// from the kernel), so it is held back from here on: only another ending
// signal cuts the rescue short, and ends the program at once.
std::string rescueBeforeStopping() {
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
    return rescueForm();
}

void report(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "formedit: %s\n", line.c_str());
}

// Ends after an unrecoverable failure: the rescue, the terminal, then the
// lines on standard error, where the shell screen shows them.
int failWith(const char* what) {
    const std::string rescued = rescueBeforeStopping();
    terminal.stop();
    report(what);
    report(rescued);
    return 1;
}

}  // namespace

int main() {
    try {
        terminal.start();
        setBackend(&terminal);
        startUp();
    } catch (const ProgramExit& end) {
        std::string rescued;
        if (end.status != 0) {
            // A hangup, a signal, a lost terminal or a failure with no
            // handler: the one place where an unsaved form is rescued.
            rescued = rescueBeforeStopping();
        } else {
            // The screen as the program left it (cleared by QUIT) is shown
            // before the terminal leaves its alternate screen.
            terminal.present(Screen);
        }
        terminal.stop();
        report(end.message);
        report(rescued);
        return end.status;
    } catch (const std::exception& failure) {
        return failWith(failure.what());
    } catch (...) {
        return failWith("unexpected failure");
    }
}
