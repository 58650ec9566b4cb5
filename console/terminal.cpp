// The terminal backend over ncursesw. Output: changed cells go to the curses
// screen, which sends the difference (using the terminal's own scrolling
// where rows moved) once per present. Input: bytes read from standard input
// go through the key decoder; the wait is one poll on the input and a
// self-pipe that the signal handlers write to.
#include "console/terminal.h"

#include <curses.h>
#include <term.h>
#undef bell  // term.h names capabilities as macros; this one is our routine

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/program_exit.h"

namespace {

using Clock = std::chrono::steady_clock;

// A lone Esc is the Esc key when no byte follows it within this time.
constexpr auto ESC_TIME_OUT = std::chrono::milliseconds(25);
// Two bells closer than this would sound as one on many terminals.
constexpr auto BELL_GAP = std::chrono::milliseconds(150);

// Curses colour numbers of the PC colours 0-7 (blue, green, cyan, red, ...).
constexpr int CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int SHAPE_DEFAULT = 0;
constexpr int SHAPE_BLOCK = 2;
constexpr int SHAPE_UNDERLINE = 4;

// The terminfo names of the extended keys.
struct TerminfoKey {
    const char* name;
    int code;
};
constexpr TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", EXT_UP},     {"kcud1", EXT_DOWN},     {"kcub1", EXT_LEFT},      {"kcuf1", EXT_RIGHT},
    {"khome", EXT_HOME},   {"kend", EXT_END},       {"kpp", EXT_PGUP},        {"knp", EXT_PGDN},
    {"kich1", EXT_INS},    {"kdch1", EXT_DEL},      {"kf1", EXT_F1},          {"kf2", EXT_F1 + 1},
    {"kf3", EXT_F1 + 2},   {"kf4", EXT_F1 + 3},     {"kf5", EXT_F1 + 4},      {"kf6", EXT_F1 + 5},
    {"kf7", EXT_F1 + 6},   {"kf8", EXT_F1 + 7},     {"kf9", EXT_F1 + 8},      {"kf10", EXT_F10},
    {"kf11", EXT_F11},     {"kf12", EXT_F12},       {"kLFT5", EXT_CTRL_LEFT}, {"kRIT5", EXT_CTRL_RIGHT},
    {"kEND5", EXT_CTRL_END}, {"kHOM5", EXT_CTRL_HOME}, {"kNXT5", EXT_CTRL_PGDN},
};

// The string capability of the current terminal, or null when it has none.
const char* capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

std::vector<KeySequence> currentKeySequences() {
    std::vector<KeySequence> sequences;
    for (const TerminfoKey& key : TERMINFO_KEYS) {
        if (const char* bytes = capability(key.name)) sequences.push_back({bytes, key.code});
    }
    return sequences;
}

// State shared with the signal handlers, which may only write to the pipe,
// restore the saved modes and exit.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endingSignals = 0;
termios handlerModes{};
char handlerRestore[256];
std::size_t handlerRestoreLength = 0;

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH};
struct sigaction previousActions[std::size(HANDLED_SIGNALS)];
bool handlersInstalled = false;

bool isEndingSignal(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// Wakes the wait. A second ending signal means the program is not waiting
// and may not get there: the terminal is put back at once and the process
// ends.
extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    const bool repeated = isEndingSignal(signal) && endingSignals > 0;
    if (isEndingSignal(signal)) endingSignals = 1;
    if (repeated) {
        tcsetattr(STDIN_FILENO, TCSANOW, &handlerModes);
        if (handlerRestoreLength > 0) {
            [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, handlerRestore, handlerRestoreLength);
        }
        _exit(128 + signal);
    }
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void installHandlers() {
    if (handlersInstalled) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        sigaction(HANDLED_SIGNALS[i], &action, &previousActions[i]);
    }
    handlersInstalled = true;
}

void restoreHandlers() {
    if (!handlersInstalled) return;
    for (std::size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        sigaction(HANDLED_SIGNALS[i], &previousActions[i], nullptr);
    }
    handlersInstalled = false;
}

void closeWakePipe() {
    for (int& fd : wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string cursorShapeSequence(int shape) {
    return "\x1b[" + std::to_string(shape) + " q";
}

// Makes the character type UTF-8: a terminal library in another locale
// sends the cells' glyphs wrongly.
void ensureUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        throw std::runtime_error("the C.UTF-8 locale is not available");
    }
}

// Shows the cursor once more after the alternate screen is left: some
// terminals bring back the visibility saved when it was entered, and the
// cursor was hidden then.
void showCursorAfterLeaving() {
    if (const char* bytes = capability("cnorm")) writeAll(bytes);
}

// The lines of the too-small notice, broken at blanks to fit the width and
// cut at the height.
std::vector<std::string> noticeLines(int width, int height) {
    static const char* const PARAGRAPHS[] = {
        "Terminal too small.",
        "Please make it at least 80 columns and 25 rows.",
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

TerminalStyle terminalStyle(int attribute, int colours) {
    TerminalStyle style;
    style.blink = (attribute & 0x80) != 0;
    const int foreground = attribute & 0x0f;
    const int background = (attribute >> 4) & 0x07;
    if (colours <= 0) {
        style.reverse = background != 0;
        style.bold = foreground >= 8;
        return style;
    }
    switch (attribute & 0x7f) {
    case 0x07: return style;
    case 0x70: style.reverse = true; return style;
    case 0x0f: style.bold = true; return style;
    default: break;
    }
    style.foreground = CURSES_COLOUR[foreground & 7];
    style.background = CURSES_COLOUR[background];
    if (foreground >= 8) {
        if (colours >= 16) {
            style.foreground += 8;
        } else {
            style.bold = true;
        }
    }
    return style;
}

std::vector<KeySequence> terminfoKeySequences(const char* terminalType) {
    TERMINAL* previous = cur_term;
    int status = 0;
    if (setupterm(terminalType, STDOUT_FILENO, &status) != OK) {
        set_curterm(previous);
        return {};
    }
    std::vector<KeySequence> sequences = currentKeySequences();
    TERMINAL* loaded = set_curterm(previous);
    if (loaded != previous) del_curterm(loaded);
    return sequences;
}

TerminalBackend::~TerminalBackend() {
    stop();
}

void TerminalBackend::start() {
    if (started_) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    ensureUtf8Locale();
    if (tcgetattr(STDIN_FILENO, &savedModes_) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal modes: ") + std::strerror(errno));
    }
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    handlerModes = savedModes_;
    handlerRestoreLength = 0;
    endingSignals = 0;
    // Installed before curses starts, so that it leaves these signals to us.
    installHandlers();

    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        restoreHandlers();
        closeWakePipe();
        const char* type = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use the terminal type ") + (type ? type : "(unset)"));
    }
    screen_ = screen;
    set_term(screen);
    started_ = true;
    if (capability("cup") == nullptr) {
        // A terminal that cannot place its cursor cannot show a full screen.
        stop();
        const char* type = std::getenv("TERM");
        throw std::runtime_error(std::string("the terminal type ") + (type ? type : "(unset)") +
                                 " cannot place the cursor");
    }
    enterRawMode();

    colours_ = 0;
    colourPairs_ = 0;
    nextPair_ = 1;
    pairs_.fill(0);
    if (has_colors() && start_color() == OK) {
        use_default_colors();
        colours_ = COLORS;
        colourPairs_ = COLOR_PAIRS;
    }

    const char* type = std::getenv("TERM");
    const std::string_view typeName = type ? type : "";
    cursorShapes_ = capability("Ss") != nullptr || typeName.rfind("xterm", 0) == 0 || typeName.rfind("tmux", 0) == 0;
    shownShape_ = SHAPE_DEFAULT;

    decoder_ = KeyDecoder();
    for (const KeySequence& sequence : currentKeySequences()) {
        decoder_.addSequence(sequence.bytes, sequence.extendedCode);
    }
    waitingForMore_ = false;

    // What the handler of a repeated ending signal writes: default cursor
    // shape, cursor shown, attributes off, alternate screen left (and the
    // cursor shown again after it, as stop does).
    std::string restore = cursorShapes_ ? cursorShapeSequence(SHAPE_DEFAULT) : "";
    for (const char* name : {"sgr0", "cnorm", "rmcup", "cnorm"}) {
        if (const char* bytes = capability(name)) restore += bytes;
    }
    if (restore.size() <= sizeof handlerRestore) {
        std::memcpy(handlerRestore, restore.data(), restore.size());
        handlerRestoreLength = restore.size();
    }

    shownValid_ = false;
    shownRow_ = shownColumn_ = shownVisible_ = -1;
    rang_ = false;
    curs_set(0);
    shownVisible_ = 0;
    readSize();
}

// Raw mode: every key arrives as bytes, with no signals, flow control or
// CR-to-LF translation, and nothing is echoed.
void TerminalBackend::enterRawMode() {
    raw();
    noecho();
    nonl();
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | INPCK | PARMRK);
        modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
        modes.c_cflag |= CS8;
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        rawModes_ = modes;
    }
    // Curses puts these modes back whenever it resumes.
    def_prog_mode();
}

void TerminalBackend::stop() {
    if (started_) {
        if (cursorShapes_) writeAll(cursorShapeSequence(SHAPE_DEFAULT));
        shownShape_ = SHAPE_DEFAULT;
        curs_set(1);
        endwin();
        showCursorAfterLeaving();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
        delscreen(static_cast<SCREEN*>(screen_));
        screen_ = nullptr;
        started_ = false;
    }
    restoreHandlers();
    closeWakePipe();
}

// Takes the terminal's size after a resize (or at start) and shows either
// the whole model or, when the terminal is too small for it, the notice.
void TerminalBackend::readSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
    }
    tooSmall_ = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
    if (tooSmall_) {
        showNotice();
    } else {
        repaint();
    }
}

void TerminalBackend::showNotice() {
    werase(stdscr);
    int row = 0;
    for (const std::string& line : noticeLines(COLS, LINES)) {
        mvwaddnstr(stdscr, row++, 0, line.c_str(), static_cast<int>(line.size()));
    }
    wmove(stdscr, 0, 0);
    curs_set(0);
    shownVisible_ = 0;
    shownValid_ = false;
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

// Draws the whole model again, the terminal cleared first: after a resize or
// a stop the terminal's picture is unknown.
void TerminalBackend::repaint() {
    werase(stdscr);
    clearok(curscr, TRUE);
    drawCells(true);
    showCursor(true);
}

void TerminalBackend::present(const ScreenModel& screen) {
    model_ = screen;
    if (!started_ || tooSmall_) return;
    const bool cellsChanged = drawCells(!shownValid_);
    if (cellsChanged || model_.cursorRow != shownRow_ || model_.cursorColumn != shownColumn_ ||
        static_cast<int>(model_.cursorVisible) != shownVisible_ ||
        (cursorShapes_ && model_.cursorVisible)) {
        showCursor(cellsChanged);
    }
}

// Writes the cells that differ from what the terminal shows (all of them
// when all is set) into the curses screen; true if there were any.
bool TerminalBackend::drawCells(bool all) {
    bool any = false;
    cchar_t run[SCREEN_COLUMNS];
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        if (!all && model_.cells[row - 1] == shown_.cells[row - 1]) continue;
        int column = 1;
        while (column <= SCREEN_COLUMNS) {
            if (!all && model_.at(row, column) == shown_.at(row, column)) {
                ++column;
                continue;
            }
            const int first = column;
            int count = 0;
            while (column <= SCREEN_COLUMNS && (all || !(model_.at(row, column) == shown_.at(row, column)))) {
                const Cell& cell = model_.at(row, column);
                const TerminalStyle style = terminalStyle(cell.attribute, colours_);
                attr_t attributes = A_NORMAL;
                if (style.bold) attributes |= A_BOLD;
                if (style.reverse) attributes |= A_REVERSE;
                if (style.blink) attributes |= A_BLINK;
                const int pair = style.foreground < 0 && style.background < 0
                                     ? 0
                                     : colourPair(style.foreground, style.background);
                if (pair == 0 && style.background > COLOR_BLACK) {
                    attributes |= A_REVERSE;  // no pair left: a coloured background shows as reverse
                }
                const wchar_t glyph[2] = {static_cast<wchar_t>(cp437Glyph(cell.code)), L'\0'};
                setcchar(&run[count], glyph, attributes, static_cast<short>(pair), nullptr);
                ++count;
                ++column;
            }
            mvwadd_wchnstr(stdscr, row - 1, first - 1, run, count);
            any = true;
        }
    }
    shown_.cells = model_.cells;
    shownValid_ = true;
    return any;
}

// The colour pair of a foreground and background, made when first needed.
// When the terminal has no pair left, the default colours stand in.
int TerminalBackend::colourPair(int foreground, int background) {
    if (foreground < 0 || background < 0 || foreground >= 16 || background >= 8) return 0;
    short& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
    if (pair != 0) return pair;
    if (nextPair_ >= colourPairs_ || nextPair_ > 0x7fff || foreground >= colours_ || background >= colours_) return 0;
    if (init_pair(static_cast<short>(nextPair_), static_cast<short>(foreground), static_cast<short>(background)) != OK) {
        return 0;
    }
    pair = static_cast<short>(nextPair_++);
    return pair;
}

// Places the cursor as the model says (a pending wrap stands on column 80),
// shows or hides it, sends the curses screen to the terminal, and then the
// cursor shape if it changed.
void TerminalBackend::showCursor(bool force) {
    const int row = model_.cursorRow;
    const int column = model_.cursorColumn > SCREEN_COLUMNS ? SCREEN_COLUMNS : model_.cursorColumn;
    const int visible = model_.cursorVisible ? 1 : 0;
    const bool moved = row != shownRow_ || model_.cursorColumn != shownColumn_;
    if (visible == 0 && shownVisible_ != 0) {
        curs_set(0);
        shownVisible_ = 0;
    }
    if (force || moved) {
        if (row >= 1 && row <= SCREEN_ROWS && column >= 1) wmove(stdscr, row - 1, column - 1);
        wrefresh(stdscr);
        shownRow_ = row;
        shownColumn_ = model_.cursorColumn;
    }
    if (visible == 1 && shownVisible_ != 1) {
        curs_set(1);
        shownVisible_ = 1;
    }
    if (visible == 1 && cursorShapes_) {
        const bool block = model_.cursorLastLine - model_.cursorFirstLine >= 3;
        sendCursorShape(model_.insertCursor || !block ? SHAPE_UNDERLINE : SHAPE_BLOCK);
    }
}

void TerminalBackend::sendCursorShape(int shape) {
    if (shape == shownShape_) return;
    writeAll(cursorShapeSequence(shape));
    shownShape_ = shape;
}

std::string TerminalBackend::readKey(bool wait) {
    if (!started_) {
        if (wait) throw std::runtime_error("the terminal is not started");
        return {};
    }
    for (;;) {
        handleSignals();
        if (!tooSmall_ && decoder_.hasKey()) return decoder_.takeKey();

        int timeout = wait ? -1 : 0;
        if (decoder_.waiting()) {
            if (!waitingForMore_) {
                waitingForMore_ = true;
                waitingSince_ = Clock::now();
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(waitingSince_ + ESC_TIME_OUT - Clock::now());
            const int leftMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            timeout = wait ? leftMs : 0;
            if (leftMs == 0) {
                decoder_.timeOut();
                waitingForMore_ = false;
                continue;
            }
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot wait for a key: ") + std::strerror(errno));
        }
        if (ready == 0) {
            if (!wait) return {};
            continue;  // only a pending sequence's time-out ends a blocking poll; taken above
        }
        if (fds[0].revents & POLLIN) {
            char bytes[256];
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

// Takes the signals noted by the handlers. An ending signal ends the wait at
// once; a stop suspends; a resize takes the new size.
void TerminalBackend::handleSignals() {
    unsigned char signals[64];
    bool resized = false;
    bool stopped = false;
    for (;;) {
        const ssize_t count = read(wakePipe[0], signals, sizeof signals);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = signals[i];
            if (isEndingSignal(signal)) throw ProgramExit{128 + signal, signal, {}};
            if (signal == SIGTSTP) stopped = true;
            if (signal == SIGWINCH) resized = true;
        }
    }
    if (stopped) {
        suspend();
        resized = true;  // the size may have changed while stopped
    }
    if (resized) readSize();
}

// Gives the terminal back to the shell, stops the process, and on resume
// enters raw mode again; the caller repaints.
void TerminalBackend::suspend() {
    if (cursorShapes_ && shownShape_ != SHAPE_DEFAULT) writeAll(cursorShapeSequence(SHAPE_DEFAULT));
    shownShape_ = SHAPE_DEFAULT;
    curs_set(1);
    endwin();
    showCursorAfterLeaving();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
    raise(SIGSTOP);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes_);
    reset_prog_mode();
    shownVisible_ = -1;
    shownValid_ = false;
}

void TerminalBackend::bell() {
    if (!started_) return;
    const auto now = Clock::now();
    if (rang_ && now - lastBell_ < BELL_GAP) {
        const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(lastBell_ + BELL_GAP - now);
        timespec delay{static_cast<time_t>(pause.count() / 1000000000), static_cast<long>(pause.count() % 1000000000)};
        while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    }
    beep();
    lastBell_ = Clock::now();
    rang_ = true;
}
