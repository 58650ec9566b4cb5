// A pseudo-terminal of a given size: starts a program on its far side, or
// lends it to this process as standard input and output, types into it and
// reads back every byte the program writes. Shared by the end-to-end tests
// and the benchmarks; what the bytes show is the emulator's business.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a program starts: its working directory and its HOME; an empty
// field keeps this process's own.
struct StartPlace {
    std::string directory;
    std::string home;
};

class Pty {
public:
    // Opens the pair with the slave in cooked modes, as a shell leaves them.
    Pty(int rows, int columns);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Starts the program (argv[0] is its path) with the slave as its
    // controlling terminal and standard streams, TERM and LANG set and any
    // other locale or multiplexer variable cleared, in the given place.
    void start(const std::vector<std::string>& argv, const std::string& term, const std::string& lang = "C.UTF-8",
               const StartPlace& place = {});
    // Sets a variable in the environment of the programs started from now
    // on (ESCDELAY or LOCPATH, say, which are otherwise cleared).
    void setEnvironment(const std::string& name, const std::string& value) { environment_.emplace_back(name, value); }
    // Called with every piece of output as it is read.
    void onOutput(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

    void send(std::string_view bytes);
    // Writes on the slave side, as the program there does.
    void writeAsProgram(std::string_view bytes);
    // Waits up to the time-out for output and reads what is there; false
    // when nothing came.
    bool readOnce(int timeoutMs);
    // Reads until nothing has come for quietMs; the number of bytes read.
    std::size_t drain(int quietMs);

    // Makes the slave this process's standard input and output (for a
    // backend run in the test or benchmark itself) until detach.
    void attach(const std::string& term);
    void detach();

    void sendSignal(int signal);
    // Closes this side, as a terminal window that is closed or a connection
    // that drops: the program's terminal is gone.
    void hangUp();
    // Changes the size, as a window resize does, and tells the program.
    void resize(int rows, int columns);
    // Waits until the program has stopped itself (after a stop signal);
    // true if it did within the time-out.
    bool waitStopped(std::chrono::milliseconds timeout);
    // Waits for the program to end, reading its output meanwhile; its exit
    // status, 128 + n for a signal, or -1 on a time-out (the program is then
    // killed). The program's resource usage goes to usage when given.
    int waitExit(std::chrono::milliseconds timeout, rusage* usage = nullptr);
    // The signal that ended the program the last waitExit saw end, 0 when it
    // exited (with whatever status).
    int endingSignal() const { return endingSignal_; }

    pid_t pid() const { return child_; }
    termios slaveModes() const;
    // Sets the modes as a shell does when it takes the terminal back.
    void setSlaveModes(const termios& modes);

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    int endingSignal_ = 0;
    int savedInput_ = -1;
    int savedOutput_ = -1;
    std::function<void(std::string_view)> sink_;
    std::vector<std::pair<std::string, std::string>> environment_;
};
