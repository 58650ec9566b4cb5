// The program's entry point: reads the command line before the terminal is
// touched, runs what it asks for, and on every way out of the editor puts
// the terminal back as it was before it exits. A way out other than QUIT
// first rescues an edited form.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_runs.h"
#include "app/rescue.h"
#include "app/start_up.h"
#include "console/console.h"
#include "console/program_exit.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "editor/form_model.h"
#include "fill/fill_mode.h"
#include "print/printer_codes.h"

namespace {

TerminalBackend terminal;

// One line on standard error, unless there is nothing to say.
void report(const std::string& line) {
    if (!line.empty()) writeErrorLine("formedit: " + line);
}

// The end of a run on the screen, once anything unsaved is rescued (before
// the terminal is restored, which a stalled terminal can block): the
// terminal put back, then the lines on standard error, where the shell's
// screen shows them; the status.
int endRun(int status, const std::string& message, const std::string& rescued) {
    markFormSafe();
    terminal.stop();
    report(message);
    report(rescued);
    return status;
}

// Ends after an unrecoverable failure, with the form rescued.
int failWith(const char* what) { return endRun(1, what, rescueForm()); }

// The interactive editor; with no FILE exactly as it has always been. From
// the start of the terminal on, a crash rescues the form too.
int runEditor(const std::vector<std::string>& files) {
    try {
        terminal.start();
        prepareCrashRescue();
        startCrashRescue(rescueAfterCrash);
        setBackend(&terminal);
        startUp(files.empty() ? std::string() : files.front());
    } catch (const ProgramExit& end) {
        std::string rescued;
        if (end.status != 0) {
            // A hangup, a signal, a lost terminal or a failure with no
            // handler: the one place where an unsaved form is rescued,
            // before the terminal is restored, which a stalled terminal
            // can block.
            rescued = rescueForm();
        } else {
            // The screen as the program left it (cleared by QUIT) is shown
            // before the terminal leaves its alternate screen.
            terminal.present(Screen);
        }
        return endRun(end.status, end.message, rescued);
    } catch (const std::exception& failure) {
        return failWith(failure.what());
    } catch (...) {
        return failWith("unexpected failure");
    }
}

// The rescue after a crash of the fill-in mode: only the terminal is put
// back, since a record cannot be written safely from a signal handler.
std::size_t nothingToRescue(char*, std::size_t) { return 0; }

// The fill-in mode: the form and the table are checked before the terminal
// is touched, so that a refusal needs only its line on standard error. A
// way out other than Esc rescues the values not kept.
int runFill(const CommandLine& line) {
    FillState state;
    // The check of --right measures the attribute marks by their printer
    // codes, as --print and --merge do.
    buildPrinterCodes();
    if (const int refused = prepareFillIn(line, state); refused != 0) return refused;
    try {
        terminal.start();
        startCrashRescue(nothingToRescue);
        setBackend(&terminal);
        buildStartUpState();
        fillIn(state);
        setColor(7, 0, 0);
        clearScreen();
        terminal.present(Screen);
        return endRun(0, {}, {});
    } catch (const ProgramExit& end) {
        const std::string rescued = end.status != 0 ? rescueRecord(state) : std::string();
        if (end.status == 0) terminal.present(Screen);
        return endRun(end.status, end.message, rescued);
    } catch (const std::exception& failure) {
        return endRun(1, failure.what(), rescueRecord(state));
    } catch (...) {
        return endRun(1, "unexpected failure", rescueRecord(state));
    }
}

// A run without the screen: no terminal is touched, so a failure that ends
// it only needs its line on standard error. An ending signal stops the run
// where it waits (a printer command is stopped with its job); with no form
// to rescue, a second one ends it at once.
int runBatch(const CommandLine& line) {
    int status = 1;
    try {
        startSignalHandlingWithoutTerminal();
        markFormSafe();
        status = runWithoutScreen(line);
    } catch (const ProgramExit& end) {
        report(end.message);
        status = end.status;
    } catch (const std::exception& failure) {
        report(failure.what());
    }
    stopSignalHandling();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ignoreFileSizeSignal();
    const CommandLine line = readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.mode) {
    case CommandMode::Help:
        return writeStandardOutput(usageText());
    case CommandMode::Version:
        return writeStandardOutput(versionText());
    case CommandMode::UsageError:
        std::fputs(usageErrorText(line.problem).c_str(), stderr);
        return USAGE_ERROR_STATUS;
    case CommandMode::Print:
    case CommandMode::Export:
    case CommandMode::Import:
    case CommandMode::Fields:
    case CommandMode::Merge:
        return runBatch(line);
    case CommandMode::Fill:
        return runFill(line);
    case CommandMode::Edit:
        break;
    }
    return runEditor(line.operands);
}
