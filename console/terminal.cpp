// The terminal backend. Output: the renderer compares the model with what the
// terminal shows and collects the difference; the whole update then goes out
// in one write. Input: bytes read from standard input go through the key
// decoder; the wait is one poll on the input and the signals' self-pipe, and
// the pipe is read only when the poll says it holds something.
#include "console/terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/program_exit.h"
#include "console/signals.h"
#include "console/terminfo_strings.h"
#include "console/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;

// A lone Esc is the Esc key when no byte follows it within this time,
// unless ESCDELAY says otherwise; no more than the longest it may say.
constexpr auto DEFAULT_ESCAPE_DELAY = std::chrono::milliseconds(100);
constexpr long LONGEST_ESCAPE_DELAY_MS = 10000;
// Bytes taken in one read: a pasted burst of keys is decoded at once, so
// that its keys are handled with one screen update and one bell.
constexpr std::size_t READ_SIZE = 4096;

// Writes the bytes to the terminal. A write that an ending signal cut short
// gives up, so that a stalled terminal cannot hold up the way out that
// rescues the form.
void writeToTerminal(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes, OnInterrupt::StopWhenEnding); }

// Sets the character type from the environment. A locale that names a
// character set other than UTF-8 is kept, and true says that the terminal
// shows that set. Otherwise (UTF-8, or C, POSIX or no locale at all, as in
// containers and cron) the character type becomes UTF-8, for the terminfo
// library's sake and for the typed characters the decoder takes back to
// code page 437.
bool useLocaleCharacterSet() {
    const char* name = std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return false;
    const bool plain = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    if (!plain && codeset != nullptr && codeset[0] != '\0') return true;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        throw std::runtime_error("the C.UTF-8 locale is not available");
    }
    return false;
}

// The lines of the too-small notice, broken at blanks to fit the width and
// cut at the height.
std::vector<std::string> noticeLines(int width, int height) {
    const std::string PARAGRAPHS[] = {
        "Terminal too small.",
        "It is " + std::to_string(width) + " x " + std::to_string(height) + "; formedit needs at least " +
            std::to_string(SCREEN_COLUMNS) + " x " + std::to_string(LEAST_ROWS) + " (columns x rows).",
        "Make it bigger, or press q to quit.",
    };
    std::vector<std::string> shown;
    for (std::string_view text : PARAGRAPHS) {
        while (!text.empty()) {
            std::size_t cut = text.size();
            if (static_cast<int>(cut) > width) {
                cut = text.rfind(' ', static_cast<std::size_t>(width));
                if (cut == std::string_view::npos || cut == 0) cut = static_cast<std::size_t>(width);
            }
            shown.emplace_back(text.substr(0, cut));
            text.remove_prefix(cut);
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        }
    }
    if (static_cast<int>(shown.size()) > height) shown.resize(static_cast<std::size_t>(height));
    return shown;
}

}  // namespace

std::chrono::milliseconds escapeDelay(const char* value) {
    if (value == nullptr || value[0] == '\0') return DEFAULT_ESCAPE_DELAY;
    long milliseconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return DEFAULT_ESCAPE_DELAY;
        milliseconds = milliseconds * 10 + (*c - '0');
        if (milliseconds > LONGEST_ESCAPE_DELAY_MS) return DEFAULT_ESCAPE_DELAY;
    }
    return std::chrono::milliseconds(milliseconds);
}

TerminalBackend::~TerminalBackend() {
    stop();
}

void TerminalBackend::start() {
    if (started_) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    const bool localeCharacters = useLocaleCharacterSet();
    const char* type = std::getenv("TERM");
    const std::string typeName = type ? type : "(unset)";
    if (type == nullptr || !loadTerminalCapabilities(type, caps_)) {
        throw std::runtime_error("cannot use the terminal type " + typeName);
    }
    if (caps_.cursorAddress.empty()) {
        // A terminal that cannot place its cursor cannot show a full screen.
        throw std::runtime_error("the terminal type " + typeName + " cannot place the cursor");
    }
    if (localeCharacters) useLocaleGlyphs(caps_);
    decoder_ = KeyDecoder();
    if (localeCharacters) decoder_.decodeLocaleCharacters();
    for (const KeySequence& sequence : caps_.keySequences) {
        decoder_.addSequence(sequence.bytes, sequence.extendedCode);
    }
    escapeDelay_ = escapeDelay(std::getenv("ESCDELAY"));
    waitingForMore_ = false;

    if (tcgetattr(STDIN_FILENO, &savedModes_) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal modes: ") + std::strerror(errno));
    }
    startSignalHandling(savedModes_);
    started_ = true;
    enterRawMode();

    shown_ = ShownScreen{};
    updateHeld_ = false;
    bellsWaiting_ = 0;
    // The alternate screen and the hidden cursor go out with the first
    // screen, in the same write.
    out_ = caps_.enterScreen + caps_.hideCursor;
    shown_.cursorVisible = 0;
    readSize(false);
}

// Raw mode: every key arrives as bytes, with no signals, flow control or
// CR-to-LF translation, and nothing is echoed; output goes out as it is.
void TerminalBackend::enterRawMode() {
    termios modes = savedModes_;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | INPCK | PARMRK);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    rawModes_ = modes;
}

// Puts the terminal's own state back: style, scroll region, cursor shape and
// visibility, the cursor on the bottom row, the alternate screen left and
// the cursor shown again after it (some terminals bring back the visibility
// saved when it was entered, and the cursor was hidden then).
void TerminalBackend::leaveScreen() {
    const TerminalCapabilities& caps = caps_;
    out_ += caps.resetStyle;
    if (shown_.regionSet) out_ += expandCapability(caps.scrollRegion, 0, shown_.rows - 1);
    if (shown_.shape != SHAPE_DEFAULT) out_ += caps.cursorShapes[SHAPE_DEFAULT];
    out_ += expandCapability(caps.cursorAddress, shown_.rows - 1, 0);
    out_ += caps.showCursor + caps.leaveScreen + caps.showCursor;
    flushOutput();
    shown_.regionSet = false;
    shown_.style = -1;
    shown_.shape = SHAPE_DEFAULT;
    shown_.cursorVisible = -1;
    shown_.valid = false;
    shown_.cursorRow = shown_.cursorColumn = 0;
}

// What the handler of a repeated ending signal writes: the terminal's state
// put back as leaveScreen does. Rebuilt when the size changes.
void TerminalBackend::buildHandlerRestore() {
    const TerminalCapabilities& caps = caps_;
    std::string restore = caps.cursorShapes[SHAPE_DEFAULT] + caps.resetStyle;
    restore += expandCapability(caps.scrollRegion, 0, shown_.rows - 1);
    restore += expandCapability(caps.cursorAddress, shown_.rows - 1, 0);
    restore += caps.showCursor + caps.leaveScreen + caps.showCursor;
    setSignalRestore(restore);
}

void TerminalBackend::stop() {
    if (started_) {
        if ((updateHeld_ || bellsWaiting_ > 0) && !tooSmall_) update();
        leaveScreen();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
        started_ = false;
    }
    stopSignalHandling();
}

void TerminalBackend::flushOutput() {
    if (out_.empty()) return;
    writeToTerminal(out_);
    out_.clear();
}

// Takes the terminal's size after a resize (or at start) and shows either
// the whole model (at start, with the first present) or, when the terminal
// is too small for it, the notice.
void TerminalBackend::readSize(bool paint) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        shown_.rows = size.ws_row;
        shown_.columns = size.ws_col;
    } else {
        shown_.rows = std::max(caps_.entryRows, 1);
        shown_.columns = std::max(caps_.entryColumns, 1);
    }
    buildHandlerRestore();
    // A resize may or may not reset the scroll region, and the picture is
    // unknown: the region becomes the whole screen until a scroll needs it.
    if (shown_.regionSet) out_ += expandCapability(caps_.scrollRegion, 0, shown_.rows - 1);
    shown_.regionSet = false;
    shown_.valid = false;
    shown_.cursorRow = shown_.cursorColumn = 0;
    tooSmall_ = shown_.rows < LEAST_ROWS || shown_.columns < SCREEN_COLUMNS;
    if (tooSmall_) {
        showNotice();
    } else if (paint) {
        update();
    }
}

void TerminalBackend::showNotice() {
    const TerminalCapabilities& caps = caps_;
    out_ += caps.resetStyle + caps.clear;
    int row = 0;
    for (const std::string& line : noticeLines(shown_.columns, shown_.rows)) {
        out_ += expandCapability(caps.cursorAddress, row++, 0) + line;
    }
    out_ += expandCapability(caps.cursorAddress, 0, 0) + caps.hideCursor;
    flushOutput();
    shown_.style = 0x07;
    shown_.cursorVisible = 0;
    shown_.valid = false;
    shown_.cursorRow = shown_.cursorColumn = 0;
}

void TerminalBackend::present(const ScreenModel& screen) {
    model_ = screen;
    if (!started_ || tooSmall_) return;
    if (decoder_.hasKey()) {
        updateHeld_ = true;
        return;
    }
    update();
}

// Sends the difference between the model and the terminal's picture in one
// write, with one bell for every beep since the last update.
void TerminalBackend::update() {
    updateHeld_ = false;
    out_ += renderScreen(model_, shown_, caps_);
    addWaitingBell();
    flushOutput();
}

void TerminalBackend::addWaitingBell() {
    if (bellsWaiting_ == 0) return;
    out_ += caps_.ringBell;
    bellsWaiting_ = 0;
}

std::string TerminalBackend::readKey(bool wait) {
    if (!started_) {
        if (wait) throw std::runtime_error("the terminal is not started");
        return {};
    }
    for (;;) {
        if (tooSmall_) discardKeys();
        if (decoder_.hasKey()) return decoder_.takeKey();
        // A held update, or a bell, goes out before the process sleeps.
        if (wait && updateHeld_ && !tooSmall_) {
            update();
        } else if (wait && bellsWaiting_ > 0) {
            addWaitingBell();
            flushOutput();
        }

        int timeout = wait ? -1 : 0;
        if (decoder_.waiting()) {
            if (!waitingForMore_) {
                waitingForMore_ = true;
                waitingSince_ = Clock::now();
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(waitingSince_ + escapeDelay_ - Clock::now());
            const int leftMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            timeout = wait ? leftMs : 0;
            if (leftMs == 0) {
                decoder_.timeOut();
                waitingForMore_ = false;
                continue;
            }
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot wait for a key: ") + std::strerror(errno));
        }
        if (ready == 0) {
            if (!wait) return {};
            continue;  // only a pending sequence's time-out ends a blocking poll; taken above
        }
        if (fds[1].revents & POLLIN) handleSignals();
        if (fds[0].revents & POLLIN) {
            char bytes[READ_SIZE];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count > 0) {
                decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
                waitingForMore_ = false;
                continue;
            }
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            throw ProgramExit{128 + SIGHUP, SIGHUP, {}};  // the terminal is gone
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramExit{128 + SIGHUP, SIGHUP, {}};
    }
}

// While the notice is up the screen cannot be seen, so keys typed then are
// dropped: none runs unseen once the terminal is big enough again. q and
// Ctrl+C end the program, as a hangup does.
void TerminalBackend::discardKeys() {
    while (decoder_.hasKey()) {
        const std::string key = decoder_.takeKey();
        if (key == "q" || key == std::string(1, static_cast<char>(CTRL_C))) {
            throw ProgramExit{1, 0, "quit while the terminal was too small (" + std::to_string(shown_.columns) + " x " +
                                        std::to_string(shown_.rows) + ", at least " + std::to_string(SCREEN_COLUMNS) +
                                        " x " + std::to_string(LEAST_ROWS) + " is needed)"};
        }
    }
}

// Takes the signals noted by the handlers. An ending signal ends the wait at
// once; a stop suspends; a continue after a stop from outside (SIGSTOP, when
// the shell may have taken the terminal back) enters raw mode again; a
// resize takes the new size. Each repaints the whole screen, once.
void TerminalBackend::handleSignals() {
    SignalsNoted noted;
    takeSignals(noted);
    if (noted.stopped) {
        suspend();
        // The continue that woke the process is in the pipe by now: taken
        // here, it does not repaint a second time.
        SignalsNoted afterwards;
        takeSignals(afterwards);
        noted.resized = noted.resized || afterwards.resized;
    } else if (noted.continued) {
        resume();
    }
    // The size may have changed while the process was stopped.
    if (noted.stopped || noted.continued || noted.resized) readSize(true);
}

// Gives the terminal back to the shell, stops the process, and on resume
// enters raw mode and the alternate screen again; the caller repaints.
void TerminalBackend::suspend() {
    leaveScreen();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
    raise(SIGSTOP);
    resume();
}

// Raw mode and the alternate screen again, the cursor hidden until the
// repaint places it.
void TerminalBackend::resume() {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes_);
    out_ += caps_.enterScreen + caps_.hideCursor;
    shown_.cursorVisible = 0;
}

// A beep costs nothing here: it is counted, and the next update rings the
// bell once for all the beeps before it, so keys are handled at full speed.
void TerminalBackend::bell() {
    if (started_) ++bellsWaiting_;
}

int TerminalBackend::windowRows() const { return viewRowsFor(shown_.rows); }
