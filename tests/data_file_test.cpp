// Data read more than once: a regular file read again where it lies; a pipe
// copied as it is first read into a file without a name that only its owner
// may read, and a reading that stopped early followed by one that goes on
// from the pipe; a reading that an ending signal ends; and the failures,
// numbered as a file's are.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/data_file.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "tests/scratch_directory.h"

namespace {

// Reads the rest of the reading in pieces of `step` bytes.
std::string readRest(DataFile& data, std::size_t step) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::size_t count = readDataFile(data, buffer, std::min(step, sizeof buffer));
        if (count == 0) return text;
        text.append(buffer, count);
    }
}

// Some bytes of every value, more than one reading's buffer of them.
std::string sampleBytes() {
    std::string bytes;
    for (int k = 0; k < 10000; ++k) bytes += static_cast<char>(k * 7 % 256);
    return bytes;
}

class DataFileTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    ErrorHandlerScope handler;

    void SetUp() override { setenv("TMPDIR", scratch.file("tmp").c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }

    // The number the step fails with, or 0 when it does not fail.
    template <class Step>
    static int failureOf(Step step) {
        try {
            step();
        } catch (const ServiceError& failure) {
            return failure.number;
        }
        return 0;
    }
};

TEST_F(DataFileTest, ARegularFileIsReadAgainWhereItLies) {
    const std::string bytes = sampleBytes();
    writeBytes("data.csv", bytes);
    DataFile data;
    openDataFile(data, "data.csv");
    EXPECT_EQ(data.copy, -1);
    EXPECT_EQ(readRest(data, 3), bytes);
    rewindDataFile(data);
    EXPECT_EQ(readRest(data, 1000), bytes);
}

TEST_F(DataFileTest, APipeIsCopiedAsItIsFirstReadAndEveryLaterReadingGetsAllOfIt) {
    std::filesystem::create_directory("tmp");
    const std::string bytes = sampleBytes();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    DataFile data;
    openDataFile(data, "/dev/fd/" + std::to_string(ends[0]));
    close(ends[0]);

    // The first reading stops after a few bytes; the next gets them from
    // the copy and the rest from the pipe; the last has only the copy.
    char first[5];
    ASSERT_EQ(readDataFile(data, first, sizeof first), sizeof first);
    EXPECT_EQ(std::string(first, sizeof first), bytes.substr(0, 5));
    rewindDataFile(data);
    EXPECT_EQ(readRest(data, 3000), bytes);
    rewindDataFile(data);
    EXPECT_EQ(readRest(data, 7), bytes);

    struct stat copy {};
    ASSERT_EQ(fstat(data.copy, &copy), 0);
    EXPECT_TRUE(S_ISREG(copy.st_mode));
    EXPECT_EQ(copy.st_mode & 0777, 0600u);
    EXPECT_EQ(copy.st_nlink, 0u) << "the copy has no name";
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));
}

TEST_F(DataFileTest, AnEndingSignalEndsAReadingAsTheEndOfTheDataWhereverItReads) {
    std::filesystem::create_directory("tmp");
    writeBytes("data.csv", sampleBytes());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "a,b\n1,2\n", 8), 8);
    DataFile file;
    openDataFile(file, "data.csv");
    DataFile piped;
    openDataFile(piped, "/dev/fd/" + std::to_string(ends[0]));
    close(ends[0]);
    // Four bytes in the copy, four more in the pipe.
    char buffer[4];
    ASSERT_EQ(readDataFile(piped, buffer, sizeof buffer), sizeof buffer);

    startSignalHandlingWithoutTerminal();
    raise(SIGUSR1);
    std::size_t fromFile = 1;
    std::size_t fromPipe = 1;
    std::size_t fromCopy = 1;
    const int failed = failureOf([&] {
        fromFile = readDataFile(file, buffer, sizeof buffer);
        fromPipe = readDataFile(piped, buffer, sizeof buffer);
        rewindDataFile(piped);
        fromCopy = readDataFile(piped, buffer, sizeof buffer);
    });
    stopSignalHandling();
    close(ends[1]);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(piped.copyFailed);
    EXPECT_EQ(fromFile, 0u);
    EXPECT_EQ(fromPipe, 0u);
    EXPECT_EQ(fromCopy, 0u);
}

TEST_F(DataFileTest, FailuresAreNumberedAsAFilesAreAndACopyThatCannotBeMadeSaysSo) {
    DataFile data;
    EXPECT_EQ(failureOf([&] { openDataFile(data, "missing.csv"); }), FILE_NOT_FOUND);
    std::filesystem::create_directory("folder");
    EXPECT_EQ(failureOf([&] { openDataFile(data, "folder"); }), PATH_FILE_ACCESS_ERROR);
    EXPECT_FALSE(data.copyFailed);

    // TMPDIR names a directory that does not exist.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);
    EXPECT_EQ(failureOf([&] { openDataFile(data, "/dev/fd/" + std::to_string(ends[0])); }), PATH_NOT_FOUND);
    close(ends[0]);
    EXPECT_TRUE(data.copyFailed);
    EXPECT_EQ(data.copyDirectory, scratch.file("tmp"));
}

}  // namespace
