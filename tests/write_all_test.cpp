// Writing a whole buffer: every byte in order through writes that a signal
// cuts short, and, for the terminal, giving up at an ending signal, so that
// a reader that has stalled cannot hold up the way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "console/signals.h"
#include "console/write_all.h"

namespace {

using namespace std::literals;

// A megabyte, far more than a pipe holds, of bytes that differ from their
// neighbours, so that a byte lost or written twice shows.
std::string numberedBytes() {
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

// Everything in the pipe now, without waiting for more.
std::string pipeContents(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string contents;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) contents.append(buffer, static_cast<std::size_t>(n));
    return contents;
}

// A pipe, the ending signals handled as the program handles them, and a
// thread that sends SIGALRM (an ending signal) to the writing thread every
// 50 ms from 100 ms on, until the test is done: the writer is then waiting
// on a full pipe, and a write that had not begun at the first signal is cut
// short by a later one.
class WriteAllTest : public ::testing::Test {
protected:
    int ends[2] = {-1, -1};

    void SetUp() override {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        startSignalHandlingWithoutTerminal();
        signaller = std::thread([this, writer = pthread_self()] {
            std::this_thread::sleep_for(100ms);
            while (!done) {
                pthread_kill(writer, SIGALRM);
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    void TearDown() override {
        done = true;
        signaller.join();
        stopSignalHandling();
        for (const int fd : ends) {
            if (fd >= 0) close(fd);
        }
    }

    std::atomic<bool> done = false;
    std::thread signaller;
};

TEST_F(WriteAllTest, EveryByteArrivesInOrderThroughWritesThatASignalCutShort) {
    const std::string sent = numberedBytes();
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(300ms);  // the writer waits on a full pipe meanwhile
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(ends[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    std::string_view rest = sent;
    const int error = writeAll(ends[1], rest);
    done = true;
    close(ends[1]);
    ends[1] = -1;
    reader.join();
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(endingSignal(), SIGALRM) << "no signal came while the bytes were written";
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes, or not in order";
}

TEST_F(WriteAllTest, AtAnEndingSignalTheTerminalsWriteGivesUpAndKeepsTheRest) {
    // Nobody reads: without the signal the write would wait for ever. Should
    // it go on all the same, a reader comes after 3 s and lets it end, so
    // that the test fails instead.
    std::atomic<bool> written = false;
    std::thread lateReader([&] {
        for (int step = 0; step < 60 && !written; ++step) std::this_thread::sleep_for(50ms);
        char buffer[65536];
        while (!written) {
            pollfd readable{ends[0], POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0) continue;
            if (read(ends[0], buffer, sizeof buffer) < 0 && errno != EINTR) break;
        }
    });
    const std::string sent = numberedBytes();
    std::string_view rest = sent;
    const int error = writeAll(ends[1], rest, OnInterrupt::StopWhenEnding);
    written = true;
    lateReader.join();
    EXPECT_EQ(error, EINTR);
    ASSERT_GT(rest.size(), 0u);
    ASSERT_LT(rest.size(), sent.size()) << "the pipe took nothing";
    EXPECT_TRUE(pipeContents(ends[0]) == sent.substr(0, sent.size() - rest.size()))
        << "the pipe holds other bytes than the first " << sent.size() - rest.size();
}

}  // namespace
