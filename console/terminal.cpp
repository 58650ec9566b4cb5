// The terminal backend. Output: the renderer compares the model with what the
// terminal shows and collects the difference in the terminal's own terms
// (terminfo strings): a shift of rows 1-24 as a scroll inside a scroll region
// that stays set, changed cells as runs, trailing blanks as one erase, the
// cursor last; the whole update then goes out in one write. Input: bytes read
// from standard input go through the key decoder; the wait is one poll on the
// input and a self-pipe that the signal handlers write to, and the pipe is
// read only when the poll says it holds something.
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

#include <algorithm>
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

// The rows that scroll as the view of the form: 1-24, below them row 25.
constexpr int REGION_ROWS = SCREEN_ROWS - 1;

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

std::string capabilityText(const char* name) {
    const char* value = capability(name);
    return value != nullptr ? value : "";
}

bool hasFlag(const char* name) { return tigetflag(name) > 0; }

std::vector<KeySequence> currentKeySequences() {
    std::vector<KeySequence> sequences;
    for (const TerminfoKey& key : TERMINFO_KEYS) {
        if (const char* bytes = capability(key.name)) sequences.push_back({bytes, key.code});
    }
    return sequences;
}

// A parameterised capability with its parameters filled in.
std::string expanded(const std::string& format, int first, int second = 0) {
    if (format.empty()) return {};
    const char* text = tiparm(format.c_str(), first, second);
    return text != nullptr ? text : "";
}

// State shared with the signal handlers, which may only write to the pipe,
// restore the saved modes and exit.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endingSignals = 0;
termios handlerModes{};
char handlerRestore[256];
volatile sig_atomic_t handlerRestoreLength = 0;

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[std::size(HANDLED_SIGNALS)];
bool handlersInstalled = false;

bool isEndingSignal(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// Wakes the wait. A second ending signal means the program is not waiting
// and may not get there: the terminal is put back at once and the process
// ends. A hangup is the exception: it comes more than once for one event
// (from the shell and from the kernel), and the terminal is gone anyway, so
// it never cuts short the way out that rescues the form.
extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    const bool repeated = isEndingSignal(signal) && endingSignals > 0;
    if (isEndingSignal(signal)) endingSignals = 1;
    if (repeated && signal == SIGHUP) {
        errno = savedErrno;
        return;
    }
    if (repeated) {
        tcsetattr(STDIN_FILENO, TCSANOW, &handlerModes);
        const auto length = static_cast<std::size_t>(handlerRestoreLength);
        if (length > 0) {
            [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, handlerRestore, length);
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

// Makes the character type UTF-8, for the terminfo library's sake and for
// the typed characters the decoder takes back to code page 437.
void ensureUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        throw std::runtime_error("the C.UTF-8 locale is not available");
    }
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

static_assert(sizeof(Cell) == 2, "rows are compared as bytes");

using Row = std::array<Cell, SCREEN_COLUMNS>;

bool sameRow(const Row& a, const Row& b) { return std::memcmp(a.data(), b.data(), sizeof(Row)) == 0; }

// A cheap fingerprint of a row, to find rows that moved; a collision only
// costs a few bytes, since the cells are compared exactly afterwards.
std::uint64_t rowHash(const Row& row) {
    std::uint64_t words[sizeof(Row) / 8];
    std::memcpy(words, row.data(), sizeof words);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint64_t word : words) hash = (hash ^ word) * 0x100000001b3ull;
    return hash;
}

}  // namespace

// What the renderer draws with: fixed strings, parameterised formats, flags,
// the style and glyph bytes of every attribute and code, and the cursor
// moves already expanded, since the same few are needed on every key.
struct TerminalCapabilities {
    std::string clear, eraseLine, scrollForward, scrollBack, resetStyle, bold, reverse, blink;
    std::string hideCursor, showCursor, enterScreen, leaveScreen, ringBell, marginsOff, marginsOn;
    std::string home, carriageReturn, cursorLeft;
    std::string cursorAddress, columnAddress, cursorRight, region, setForeground, setBackground;
    // Writing the last cell of the screen scrolls it (auto margins without
    // the pending wrap).
    bool lastCellScrolls = false;
    bool cursorShapes = false;
    int colours = 0;

    std::array<TerminalStyle, 256> styles{};
    // An attribute whose blank looks like what erasing leaves: the
    // terminal's own background, not reversed.
    std::array<bool, 256> erasesLikeBlank{};
    std::array<std::string, 256> glyphs;

    std::array<std::string, SCREEN_ROWS * SCREEN_COLUMNS> addresses;
    std::array<std::string, SCREEN_COLUMNS> columnMoves;
    std::array<std::string, SCREEN_COLUMNS> rightMoves;

    const std::string& address(int row, int column) {
        std::string& text = addresses[static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + column - 1)];
        if (text.empty()) text = expanded(cursorAddress, row - 1, column - 1);
        return text;
    }
    const std::string& alongRow(int column) {
        std::string& text = columnMoves[static_cast<std::size_t>(column - 1)];
        if (text.empty() && !columnAddress.empty()) text = expanded(columnAddress, column - 1);
        return text;
    }
    const std::string& right(int count) {
        std::string& text = rightMoves[static_cast<std::size_t>(count - 1)];
        if (text.empty() && !cursorRight.empty()) text = expanded(cursorRight, count);
        return text;
    }
};

namespace {

void readCapabilities(TerminalCapabilities& caps) {
    caps.clear = capabilityText("clear");
    caps.eraseLine = capabilityText("el");
    caps.scrollForward = capabilityText("ind");
    caps.scrollBack = capabilityText("ri");
    caps.resetStyle = capabilityText("sgr0");
    caps.bold = capabilityText("bold");
    caps.reverse = capabilityText("rev");
    caps.blink = capabilityText("blink");
    caps.hideCursor = capabilityText("civis");
    caps.showCursor = capabilityText("cnorm");
    caps.enterScreen = capabilityText("smcup");
    caps.leaveScreen = capabilityText("rmcup");
    caps.ringBell = capabilityText("bel");
    if (caps.ringBell.empty()) caps.ringBell = capabilityText("flash");
    caps.marginsOff = capabilityText("rmam");
    caps.marginsOn = capabilityText("smam");
    caps.home = capabilityText("home");
    caps.carriageReturn = capabilityText("cr");
    caps.cursorLeft = capabilityText("cub1");
    caps.cursorAddress = capabilityText("cup");
    caps.columnAddress = capabilityText("hpa");
    caps.cursorRight = capabilityText("cuf");
    caps.region = capabilityText("csr");
    caps.setForeground = capabilityText("setaf");
    caps.setBackground = capabilityText("setab");
    caps.lastCellScrolls = hasFlag("am") && !hasFlag("xenl");

    const char* type = std::getenv("TERM");
    const std::string_view typeName = type ? type : "";
    caps.cursorShapes = capability("Ss") != nullptr || typeName.rfind("xterm", 0) == 0 || typeName.rfind("tmux", 0) == 0;

    const int colours = tigetnum("colors");
    caps.colours = colours > 0 && !caps.setForeground.empty() && !caps.setBackground.empty() ? colours : 0;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const TerminalStyle style = terminalStyle(attribute, caps.colours);
        caps.styles[static_cast<std::size_t>(attribute)] = style;
        caps.erasesLikeBlank[static_cast<std::size_t>(attribute)] = style.background < 0 && !style.reverse;
    }
    for (int code = 0; code < 256; ++code) caps.glyphs[static_cast<std::size_t>(code)] = utf8Bytes(cp437Glyph(code));
    for (std::string& text : caps.addresses) text.clear();
    for (std::string& text : caps.columnMoves) text.clear();
    for (std::string& text : caps.rightMoves) text.clear();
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

TerminalBackend::TerminalBackend() : caps_(std::make_unique<TerminalCapabilities>()) {}

TerminalBackend::~TerminalBackend() {
    stop();
}

void TerminalBackend::start() {
    if (started_) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    ensureUtf8Locale();
    const char* type = std::getenv("TERM");
    const std::string typeName = type ? type : "(unset)";
    int status = 0;
    if (type == nullptr || setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        throw std::runtime_error("cannot use the terminal type " + typeName);
    }
    if (capability("cup") == nullptr) {
        // A terminal that cannot place its cursor cannot show a full screen.
        del_curterm(cur_term);
        throw std::runtime_error("the terminal type " + typeName + " cannot place the cursor");
    }
    readCapabilities(*caps_);
    decoder_ = KeyDecoder();
    for (const KeySequence& sequence : currentKeySequences()) {
        decoder_.addSequence(sequence.bytes, sequence.extendedCode);
    }
    waitingForMore_ = false;

    if (tcgetattr(STDIN_FILENO, &savedModes_) != 0) {
        del_curterm(cur_term);
        throw std::runtime_error(std::string("cannot read the terminal modes: ") + std::strerror(errno));
    }
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        del_curterm(cur_term);
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    handlerModes = savedModes_;
    handlerRestoreLength = 0;
    endingSignals = 0;
    installHandlers();
    started_ = true;
    enterRawMode();

    shownShape_ = SHAPE_DEFAULT;
    shownValid_ = false;
    updateHeld_ = false;
    regionSet_ = false;
    shownStyle_ = -1;
    cursorRow_ = cursorColumn_ = 0;
    rang_ = false;
    // The alternate screen and the hidden cursor go out with the first
    // screen, in the same write.
    out_ = caps_->enterScreen + caps_->hideCursor;
    shownVisible_ = 0;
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
    TerminalCapabilities& caps = *caps_;
    out_ += caps.resetStyle;
    if (regionSet_) out_ += expanded(caps.region, 0, rows_ - 1);
    if (caps.cursorShapes && shownShape_ != SHAPE_DEFAULT) out_ += cursorShapeSequence(SHAPE_DEFAULT);
    out_ += expanded(caps.cursorAddress, rows_ - 1, 0);
    out_ += caps.showCursor + caps.leaveScreen + caps.showCursor;
    flushOutput();
    regionSet_ = false;
    shownStyle_ = -1;
    shownShape_ = SHAPE_DEFAULT;
    shownVisible_ = -1;
    shownValid_ = false;
    cursorRow_ = cursorColumn_ = 0;
}

// What the handler of a repeated ending signal writes: the terminal's state
// put back as leaveScreen does. Rebuilt when the size changes.
void TerminalBackend::buildHandlerRestore() {
    TerminalCapabilities& caps = *caps_;
    std::string restore = caps.cursorShapes ? cursorShapeSequence(SHAPE_DEFAULT) : "";
    restore += caps.resetStyle + expanded(caps.region, 0, rows_ - 1) + expanded(caps.cursorAddress, rows_ - 1, 0);
    restore += caps.showCursor + caps.leaveScreen + caps.showCursor;
    handlerRestoreLength = 0;
    if (restore.size() <= sizeof handlerRestore) {
        std::memcpy(handlerRestore, restore.data(), restore.size());
        handlerRestoreLength = static_cast<sig_atomic_t>(restore.size());
    }
}

void TerminalBackend::stop() {
    if (started_) {
        if (updateHeld_ && !tooSmall_) update();
        leaveScreen();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
        del_curterm(cur_term);
        started_ = false;
    }
    restoreHandlers();
    closeWakePipe();
}

void TerminalBackend::flushOutput() {
    if (out_.empty()) return;
    writeAll(out_);
    out_.clear();
}

// Takes the terminal's size after a resize (or at start) and shows either
// the whole model (at start, with the first present) or, when the terminal
// is too small for it, the notice.
void TerminalBackend::readSize(bool paint) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else {
        rows_ = std::max(tigetnum("lines"), 1);
        columns_ = std::max(tigetnum("cols"), 1);
    }
    buildHandlerRestore();
    // A resize may or may not reset the scroll region, and the picture is
    // unknown: the region becomes the whole screen until a scroll needs it.
    if (regionSet_) out_ += expanded(caps_->region, 0, rows_ - 1);
    regionSet_ = false;
    shownValid_ = false;
    cursorRow_ = cursorColumn_ = 0;
    tooSmall_ = rows_ < SCREEN_ROWS || columns_ < SCREEN_COLUMNS;
    if (tooSmall_) {
        showNotice();
    } else if (paint) {
        update();
    }
}

void TerminalBackend::showNotice() {
    TerminalCapabilities& caps = *caps_;
    out_ += caps.resetStyle + caps.clear;
    int row = 0;
    for (const std::string& line : noticeLines(columns_, rows_)) {
        out_ += expanded(caps.cursorAddress, row++, 0) + line;
    }
    out_ += expanded(caps.cursorAddress, 0, 0) + caps.hideCursor;
    flushOutput();
    shownStyle_ = 0x07;
    shownVisible_ = 0;
    shownValid_ = false;
    cursorRow_ = cursorColumn_ = 0;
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

// Collects the difference between the model and the terminal's picture and
// sends it in one write.
void TerminalBackend::update() {
    updateHeld_ = false;
    TerminalCapabilities& caps = *caps_;
    if (!model_.cursorVisible && shownVisible_ != 0) {
        out_ += caps.hideCursor;  // first, so the cursor does not flit over the changes
        shownVisible_ = 0;
    }
    if (!shownValid_) {
        useDefaultStyle();
        if (!caps.clear.empty()) {
            out_ += caps.clear;
            for (Row& row : shown_.cells) row.fill(Cell{32, 7});
            cursorRow_ = cursorColumn_ = 1;
        } else {
            // No way to clear: every cell is taken as different, so all are drawn.
            for (int row = 1; row <= SCREEN_ROWS; ++row) {
                for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                    shown_.at(row, column).code = static_cast<std::uint8_t>(model_.at(row, column).code ^ 1);
                }
            }
        }
        shownValid_ = true;
    } else {
        scrollIfWorthIt();
    }
    for (int row = 1; row <= SCREEN_ROWS; ++row) drawRow(row);
    placeCursor();
    flushOutput();
}

// When rows 1-24 of the model are the terminal's rows moved up or down by a
// few rows, the terminal moves them itself inside the scroll region and only
// the rows that came in are drawn.
void TerminalBackend::scrollIfWorthIt() {
    TerminalCapabilities& caps = *caps_;
    if (caps.region.empty()) return;
    int differing = 0;
    for (int row = 0; row < REGION_ROWS && differing < 2; ++row) {
        if (!sameRow(model_.cells[row], shown_.cells[row])) ++differing;
    }
    if (differing < 2) return;

    std::uint64_t wanted[REGION_ROWS];
    std::uint64_t shown[REGION_ROWS];
    for (int row = 0; row < REGION_ROWS; ++row) {
        wanted[row] = rowHash(model_.cells[row]);
        shown[row] = rowHash(shown_.cells[row]);
    }
    int unmoved = 0;
    for (int row = 0; row < REGION_ROWS; ++row) unmoved += wanted[row] == shown[row];
    // A positive shift moves the rows up (the view goes forward).
    int bestShift = 0;
    int bestMatches = unmoved + 1;  // a shift must save at least two rows
    for (int distance = 1; distance < REGION_ROWS; ++distance) {
        if ((caps.scrollForward.empty() && caps.scrollBack.empty()) || REGION_ROWS - distance <= bestMatches) break;
        for (int shift : {distance, -distance}) {
            if ((shift > 0 ? caps.scrollForward : caps.scrollBack).empty()) continue;
            int matches = 0;
            for (int row = 0; row < REGION_ROWS; ++row) {
                const int from = row + shift;
                if (from >= 0 && from < REGION_ROWS && wanted[row] == shown[from]) ++matches;
            }
            if (matches > bestMatches) {
                bestMatches = matches;
                bestShift = shift;
            }
        }
    }
    if (bestShift == 0) return;

    // The rows that come in are blank in the terminal's own colours.
    useDefaultStyle();
    if (!regionSet_) {
        out_ += expanded(caps.region, 0, REGION_ROWS - 1);
        regionSet_ = true;
        cursorRow_ = cursorColumn_ = 0;
    }
    const int count = std::abs(bestShift);
    if (bestShift > 0) {
        moveTo(REGION_ROWS, 1);
        for (int i = 0; i < count; ++i) out_ += caps.scrollForward;
        for (int row = 0; row < REGION_ROWS; ++row) {
            if (row + count < REGION_ROWS) {
                shown_.cells[row] = shown_.cells[row + count];
            } else {
                shown_.cells[row].fill(Cell{32, 7});
            }
        }
    } else {
        moveTo(1, 1);
        for (int i = 0; i < count; ++i) out_ += caps.scrollBack;
        for (int row = REGION_ROWS - 1; row >= 0; --row) {
            if (row - count >= 0) {
                shown_.cells[row] = shown_.cells[row - count];
            } else {
                shown_.cells[row].fill(Cell{32, 7});
            }
        }
    }
}

// Draws the cells of the row that differ from the terminal's. Blanks at the
// end of the row, where the terminal shows something else, go as one erase
// to the end of the line when that is shorter.
void TerminalBackend::drawRow(int row) {
    const Row& want = model_.cells[row - 1];
    Row& have = shown_.cells[row - 1];
    if (sameRow(want, have)) return;
    TerminalCapabilities& caps = *caps_;

    int lastFilled = SCREEN_COLUMNS;
    while (lastFilled > 0 && (want[lastFilled - 1].code == 32 || want[lastFilled - 1].code == 0) &&
           caps.erasesLikeBlank[want[lastFilled - 1].attribute]) {
        --lastFilled;
    }
    int eraseFrom = 0;
    int erased = 0;
    for (int column = lastFilled + 1; column <= SCREEN_COLUMNS; ++column) {
        if (want[column - 1] == have[column - 1]) continue;
        if (eraseFrom == 0) eraseFrom = column;
        ++erased;
    }
    // An erase here leaves the cursor where a pending wrap would confuse it.
    const bool erase = eraseFrom != 0 && !caps.eraseLine.empty() && erased > static_cast<int>(caps.eraseLine.size());
    const int end = erase ? lastFilled : SCREEN_COLUMNS;

    for (int column = 1; column <= end; ++column) {
        if (want[column - 1] == have[column - 1]) continue;
        moveTo(row, column);
        writeCell(row, column);
    }
    if (erase) {
        moveTo(row, eraseFrom);
        useDefaultStyle();
        out_ += caps.eraseLine;
        for (int column = eraseFrom; column <= SCREEN_COLUMNS; ++column) have[column - 1] = want[column - 1];
    }
}

// Writes one cell at the cursor, which stands on it, in its style. The
// terminal's last cell is written with the margins off where writing it
// would scroll, and left as it is where they cannot be turned off.
void TerminalBackend::writeCell(int row, int column) {
    TerminalCapabilities& caps = *caps_;
    const Cell& cell = model_.at(row, column);
    shown_.at(row, column) = cell;
    const bool lastCell = row == rows_ && column == columns_;
    if (lastCell && caps.lastCellScrolls && (caps.marginsOff.empty() || caps.marginsOn.empty())) return;
    useStyle(cell.attribute);
    if (lastCell && caps.lastCellScrolls) out_ += caps.marginsOff;
    out_ += caps.glyphs[cell.code];
    if (lastCell && caps.lastCellScrolls) out_ += caps.marginsOn;
    // After column 80 a wrap may be pending: the next move must be absolute.
    cursorColumn_ = column < SCREEN_COLUMNS ? column + 1 : 0;
    if (cursorColumn_ == 0) cursorRow_ = 0;
}

// Moves the terminal's cursor by the shortest of: rewriting the few cells
// between (when the terminal already shows them as the model has them, in
// the style in effect), a move along the row, the home position, or a full
// address.
void TerminalBackend::moveTo(int row, int column) {
    if (cursorRow_ == row && cursorColumn_ == column) return;
    TerminalCapabilities& caps = *caps_;
    const std::string* best = &caps.address(row, column);
    auto consider = [&best](const std::string& move) {
        if (!move.empty() && move.size() < best->size()) best = &move;
    };
    if (row == 1 && column == 1) consider(caps.home);
    if (cursorRow_ == row && cursorColumn_ > 0) {
        consider(caps.alongRow(column));
        if (column == 1) consider(caps.carriageReturn);
        if (column == cursorColumn_ - 1) consider(caps.cursorLeft);
        if (column > cursorColumn_) {
            consider(caps.right(column - cursorColumn_));
            std::size_t rewrite = 0;
            for (int c = cursorColumn_; c < column && rewrite < best->size(); ++c) {
                const Cell& cell = model_.at(row, c);
                if (!(cell == shown_.at(row, c)) || cell.attribute != shownStyle_) {
                    rewrite = best->size();
                    break;
                }
                rewrite += caps.glyphs[cell.code].size();
            }
            if (rewrite < best->size()) {
                for (int c = cursorColumn_; c < column; ++c) out_ += caps.glyphs[model_.at(row, c).code];
                cursorColumn_ = column;
                return;
            }
        }
    }
    out_ += *best;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Makes the attribute's style the one in effect: attributes that must go off
// are reset first, the others are added.
void TerminalBackend::useStyle(int attribute) {
    if (attribute == shownStyle_) return;
    TerminalCapabilities& caps = *caps_;
    const TerminalStyle& want = caps.styles[static_cast<std::size_t>(attribute)];
    TerminalStyle have = shownStyle_ >= 0 ? caps.styles[static_cast<std::size_t>(shownStyle_)] : TerminalStyle{};
    if (shownStyle_ < 0 || (have.bold && !want.bold) || (have.reverse && !want.reverse) ||
        (have.blink && !want.blink) || (have.foreground >= 0 && want.foreground < 0) ||
        (have.background >= 0 && want.background < 0)) {
        out_ += caps.resetStyle;
        have = TerminalStyle{};
    }
    if (want.bold && !have.bold) out_ += caps.bold;
    if (want.reverse && !have.reverse) out_ += caps.reverse;
    if (want.blink && !have.blink) out_ += caps.blink;
    if (want.foreground >= 0 && want.foreground != have.foreground) {
        out_ += expanded(caps.setForeground, want.foreground);
    }
    if (want.background >= 0 && want.background != have.background) {
        out_ += expanded(caps.setBackground, want.background);
    }
    shownStyle_ = attribute;
}

// The terminal's own colours and no attributes, as erasing and scrolling
// fill with.
void TerminalBackend::useDefaultStyle() {
    if (shownStyle_ >= 0 && caps_->styles[static_cast<std::size_t>(shownStyle_)] == TerminalStyle{}) return;
    out_ += caps_->resetStyle;
    shownStyle_ = 0x07;
}

// Places a visible cursor as the model says (a pending wrap stands on column
// 80) in the shape it asks for; a hidden cursor is left where it is.
void TerminalBackend::placeCursor() {
    if (!model_.cursorVisible) return;
    TerminalCapabilities& caps = *caps_;
    const int row = std::clamp(model_.cursorRow, 1, SCREEN_ROWS);
    const int column = std::clamp(model_.cursorColumn, 1, SCREEN_COLUMNS);
    moveTo(row, column);
    if (shownVisible_ != 1) {
        out_ += caps.showCursor;
        shownVisible_ = 1;
    }
    if (caps.cursorShapes) {
        const bool block = model_.cursorLastLine - model_.cursorFirstLine >= 3;
        const int shape = model_.insertCursor || !block ? SHAPE_UNDERLINE : SHAPE_BLOCK;
        if (shape != shownShape_) {
            out_ += cursorShapeSequence(shape);
            shownShape_ = shape;
        }
    }
}

std::string TerminalBackend::readKey(bool wait) {
    if (!started_) {
        if (wait) throw std::runtime_error("the terminal is not started");
        return {};
    }
    for (;;) {
        if (!tooSmall_ && decoder_.hasKey()) return decoder_.takeKey();
        // A held update goes out before the process sleeps.
        if (wait && updateHeld_ && !tooSmall_) update();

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
        if (fds[1].revents & POLLIN) handleSignals();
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

void TerminalBackend::takeSignals(SignalsNoted& noted) {
    unsigned char signals[64];
    for (;;) {
        const ssize_t count = read(wakePipe[0], signals, sizeof signals);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = signals[i];
            if (isEndingSignal(signal)) throw ProgramExit{128 + signal, signal, {}};
            if (signal == SIGTSTP) noted.stopped = true;
            if (signal == SIGCONT) noted.continued = true;
            if (signal == SIGWINCH) noted.resized = true;
        }
        if (count < static_cast<ssize_t>(sizeof signals)) break;
    }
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
    out_ += caps_->enterScreen + caps_->hideCursor;
    shownVisible_ = 0;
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
    out_ += caps_->ringBell;
    flushOutput();
    lastBell_ = Clock::now();
    rang_ = true;
}
