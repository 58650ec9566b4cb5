/*
 * Runs a program on a pseudo-terminal and lets a test look at the screen it draws. The constructor
 * opens the pty and a libvterm emulator of the same size; then either a child process is started
 * on the slave side, or the test's own standard input and output are switched to it. Output moves
 * only when a method calls readOnce, which feeds the emulator, so the screen is as fresh as the
 * last pump or wait. Keys, and the emulator's answers to queries, go the other way through the
 * master.
 */
#include "tests/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <vterm.h>

#include "console/utf8.h"

namespace {

// The value is a union, so its boolean is read only for these two properties, which are booleans.
int onTermProp(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_ALTSCREEN) {
        static_cast<PtyTerminal*>(self)->noteProperty(prop, value->boolean != 0);
    }
    return 1;
}

// The emulator's answers to the program's queries go back into the pty.
void answerProgram(const char* bytes, size_t length, void* user) {
    // The pointer leads to master_ itself. A write may take only part of the bytes, so the loop
    // goes on with the rest and gives up on an error.
    int fd = *static_cast<int*>(user);
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

VTermScreenCallbacks screenCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = onTermProp;
    return callbacks;
}

// libvterm keeps the pointer it is given, so the table must outlive every terminal. Callbacks left
// null are skipped.
const VTermScreenCallbacks SCREEN_CALLBACKS = screenCallbacks();

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Cooked modes as a shell leaves them, so the test can see they return.
    termios modes{};
    tcgetattr(slave_, &modes);
    modes.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    modes.c_iflag |= ICRNL | IXON;
    modes.c_oflag |= OPOST | ONLCR;
    tcsetattr(slave_, TCSANOW, &modes);
    // Read back rather than copied, so that a later comparison is with what the terminal really
    // holds.
    tcgetattr(slave_, &initialModes_);

    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, answerProgram, &master_);
    screen_ = vterm_obtain_screen(vt_);
    // Gives the emulator a second buffer, so the main screen's text survives while a program uses
    // the alternate one.
    vterm_screen_enable_altscreen(screen_, 1);
    // Set before the reset, so that properties the reset sets reach noteProperty too.
    vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, this);
    vterm_screen_reset(screen_, 1);
}

// Standard input and output are put back first; a child still running is killed and reaped, so no
// process outlives the object.
PtyTerminal::~PtyTerminal() {
    detach();
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (vt_) vterm_free(vt_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyTerminal::noteProperty(int prop, bool value) {
    if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value;
    if (prop == VTERM_PROP_ALTSCREEN) altScreen_ = value;
}

// Goes straight to the emulator: the pty never carries this text and output_ does not record it.
void PtyTerminal::showShellText(std::string_view text) {
    vterm_input_write(vt_, text.data(), text.size());
}

void PtyTerminal::start(const std::string& binary, const std::string& term, const std::string& lang) {
    launch(binary, {}, {}, term, lang);
}

void PtyTerminal::startWithArguments(const std::string& binary, const std::vector<std::string>& arguments,
                                     const std::string& directory, const std::string& term) {
    launch(binary, arguments, directory, term, "C.UTF-8");
}

void PtyTerminal::launch(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& directory, const std::string& term, const std::string& lang) {
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal, so
        // setsid must come before the ioctl.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        // A slave numbered 0 to 2 is itself one of the standard streams now and must stay open.
        if (slave_ > 2) close(slave_);
        // The directory changes before execv, so a relative binary path is looked up from the new
        // one.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        setenv("TERM", term.c_str(), 1);
        setenv("LANG", lang.c_str(), 1);
        // Both would override LANG for the character set.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("TMUX");
        unsetenv("STY");
        // The pointers lead into the caller's strings, which live until execv replaces the
        // process; the list must end in a null.
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
}

void PtyTerminal::send(std::string_view bytes) {
    answerProgram(bytes.data(), bytes.size(), &master_);
}

void PtyTerminal::attach(const std::string& term) {
    // Text still buffered belongs to the old output; detach flushes likewise, so that the rest
    // reaches the pty.
    std::fflush(stdout);
    savedInput_ = dup(STDIN_FILENO);
    savedOutput_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    setenv("TERM", term.c_str(), 1);
}

void PtyTerminal::detach() {
    // A negative savedOutput_ means nothing is attached, so a second call does nothing.
    if (savedOutput_ < 0) return;
    std::fflush(stdout);
    dup2(savedInput_, STDIN_FILENO);
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedInput_);
    close(savedOutput_);
    savedInput_ = savedOutput_ = -1;
}

void PtyTerminal::sendSignal(int signal) {
    if (child_ > 0) kill(child_, signal);
}

// Waits for output and takes at most 4096 bytes, both raw into output_ and into the emulator,
// which may write answers to the program meanwhile. False means nothing was read in the time
// given.
bool PtyTerminal::readOnce(int timeoutMs) {
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    vterm_screen_flush_damage(screen_);
    return true;
}

void PtyTerminal::pump(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        readOnce(static_cast<int>(left.count()));
    }
}

bool PtyTerminal::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
    // Matches only at the start of the row; a text longer than the row never matches.
    return waitUntil([&] { return rowText(row).compare(0, text.size(), text) == 0; }, timeout);
}

bool PtyTerminal::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before the clock, so even a zero timeout gives the condition one try.
        if (condition()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Slices of at most 50 ms let a condition that depends on something other than output be
        // noticed soon: with 120 ms left and no output, it is tested again after 50.
        readOnce(static_cast<int>(std::min<long>(left.count(), 50)));
    }
}

void PtyTerminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes first, so what the program redraws lands on a screen of the new size.
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    // The kernel sends no signal when the size is unchanged; this one reaches the child
    // regardless.
    if (child_ > 0) kill(child_, SIGWINCH);
}

bool PtyTerminal::waitStopped(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (child_ > 0) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG | WUNTRACED) == child_ && WIFSTOPPED(status)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Reading while waiting keeps the child from blocking on a full pty before it can stop.
        readOnce(20);
    }
    return false;
}

int PtyTerminal::waitExit(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t done = waitpid(child_, &status, WNOHANG);
        if (done == child_) {
            // The number may be reused once reaped, so later signals and the destructor must not
            // use it.
            child_ = -1;
            // Output written just before the end may still be in the pty; reading goes on until 20
            // ms pass without any.
            while (readOnce(20)) {
            }
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // The shell's convention: an end by SIGTERM, 15, gives 143.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
            return -1;
        }
        readOnce(20);
    }
}

std::string PtyTerminal::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        char32_t c = cellChar(row, column);
        // An empty cell becomes a blank, so columns keep their places and trailing ones are not
        // lost.
        appendUtf8(text, c == 0 ? U' ' : c);
    }
    return text;
}

char32_t PtyTerminal::cellChar(int row, int column) const {
    VTermScreenCell cell{};
    // Rows and columns count from 1 here and from 0 in libvterm: row 1, column 1 is cell 0, 0.
    // Combining marks after the first code point are left out.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0];
}

bool PtyTerminal::cellReverse(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.attrs.reverse != 0;
}

int PtyTerminal::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int PtyTerminal::cursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

termios PtyTerminal::currentModes() const {
    termios modes{};
    // The slave stays open on this side, so the modes can still be read after the child has ended.
    tcgetattr(slave_, &modes);
    return modes;
}
