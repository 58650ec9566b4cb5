// The locked file: rows appended whole under the lock, a file replaced
// while another program held it found again, and writes that fail for real
// (a file size limit, a full disk) taken back to the byte.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/locked_file.h"
#include "console/service_error.h"
#include "tests/scratch_directory.h"

namespace {

class LockedFileTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    const ErrorHandlerScope handler;

    // Waits until some program waits for a flock lock, as /proc/locks shows
    // a waiter ("->"); false when none comes within seconds.
    static bool someoneWaitsForALock() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream locks("/proc/locks");
            for (std::string line; std::getline(locks, line);) {
                if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos) return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // The number the append fails with, or 0.
    static int appendFailure(const std::string& path, const std::string& bytes) {
        try {
            LockedFile file;
            openLocked(file, path, LockKind::Exclusive, true);
            appendLocked(file, bytes);
        } catch (const ServiceError& failure) {
            return failure.number;
        }
        return 0;
    }
};

TEST_F(LockedFileTest, AppendsToTheEndAndCreatesOnlyWhenAsked) {
    LockedFile file;
    EXPECT_FALSE(openLocked(file, "t.csv", LockKind::Shared, false));
    EXPECT_EQ(file.fd, -1);
    EXPECT_FALSE(std::filesystem::exists("t.csv"));

    ASSERT_TRUE(openLocked(file, "t.csv", LockKind::Exclusive, true));
    EXPECT_EQ(lockedSize(file), 0);
    appendLocked(file, "a,b\r\n");
    appendLocked(file, "1,2\r\n");
    closeLocked(file);
    EXPECT_EQ(readBytes("t.csv"), "a,b\r\n1,2\r\n");

    ASSERT_TRUE(openLocked(file, "t.csv", LockKind::Shared, false));
    char bytes[8] = {};
    EXPECT_EQ(readLocked(file, 5, bytes, sizeof bytes), 5u);
    EXPECT_EQ(std::string(bytes, 5), "1,2\r\n");
    EXPECT_EQ(readLocked(file, 10, bytes, sizeof bytes), 0u);
}

TEST_F(LockedFileTest, AFileReplacedWhileAnotherHeldTheLockIsOpenedAgain) {
    writeBytes("t.csv", "old\r\n");
    LockedFile holder;
    ASSERT_TRUE(openLocked(holder, "t.csv", LockKind::Exclusive, false));
    // The second opening waits for the lock on the old file...
    std::promise<void> opened;
    std::future<std::string> appended = std::async(std::launch::async, [&opened] {
        const ErrorHandlerScope scope;
        LockedFile file;
        opened.set_value();
        openLocked(file, "t.csv", LockKind::Exclusive, false);
        appendLocked(file, "row\r\n");
        return std::string("done");
    });
    opened.get_future().wait();
    ASSERT_TRUE(someoneWaitsForALock());
    // ...while a correction puts a new file in its place.
    writeBytes("t.new", "new\r\n");
    ASSERT_EQ(std::rename("t.new", "t.csv"), 0);
    closeLocked(holder);
    EXPECT_EQ(appended.get(), "done");
    EXPECT_EQ(readBytes("t.csv"), "new\r\nrow\r\n");
}

TEST_F(LockedFileTest, AWriteCutShortByAFileSizeLimitLeavesNoPartOfIt) {
    writeBytes("t.csv", "a,b\r\n");
    // The limit lets 3 of the 10 bytes in: the write is short.
    const int number = exitStatusUnderFileSizeLimit(8, [] { return appendFailure("t.csv", "1234,5678\n"); });
    EXPECT_EQ(number, DISK_FULL);
    EXPECT_EQ(readBytes("t.csv"), "a,b\r\n");
    // At the limit itself the write fails at once.
    const int atLimit = exitStatusUnderFileSizeLimit(5, [] { return appendFailure("t.csv", "1,2\r\n"); });
    EXPECT_EQ(atLimit, DISK_FULL);
    EXPECT_EQ(readBytes("t.csv"), "a,b\r\n");
}

TEST_F(LockedFileTest, AFullDiskLeavesNoPartOfTheRow) {
    const SmallFileSystem small("small", "8k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    writeBytes("small/t.csv", std::string(4000, 'x') + "\r\n");
    EXPECT_EQ(appendFailure("small/t.csv", std::string(9000, 'y')), DISK_FULL);
    EXPECT_EQ(readBytes("small/t.csv"), std::string(4000, 'x') + "\r\n");
}

TEST_F(LockedFileTest, OnlyARegularFileIsOpened) {
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    LockedFile file;
    for (const char* name : {"folder", "pipe"}) {
        try {
            openLocked(file, name, LockKind::Shared, false);
            ADD_FAILURE() << name << " was opened";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.number, PATH_FILE_ACCESS_ERROR) << name;
        }
    }
}

}  // namespace
