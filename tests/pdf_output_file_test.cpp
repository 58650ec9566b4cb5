// formedit-pdf's output file: each job takes the smallest free number, and a
// PDF takes the place of the file it replaces only when it is finished; a
// discarded one leaves the old file, its links and its directory as they
// were.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "pdf/output_file.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with a scratch directory of its
// own and the numbers of one test do not count in another.
class OutputFileTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{CurrentDirectory::Keep};

    std::string file(const std::string& name) const { return scratch.file(name); }

    static void write(const OutputFile& output, const std::string& bytes) {
        // The leading :: is needed, as this function's own name hides the system call. A short
        // write fails the check, but ASSERT_EQ leaves only this function and the test goes on.
        ASSERT_EQ(::write(output.descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Writes a PDF under the pattern to its end; the name it took.
    std::string finished(const std::string& pattern, const std::string& bytes = "new") {
        OutputFile output = createOutputFile(file(pattern));
        write(output, bytes);
        finishOutputFile(output);
        // Cuts off the directory and the slash after it. The name is the one the job really took,
        // with %n already replaced.
        return output.name.substr(scratch.path().string().size() + 1);
    }
};

TEST_F(OutputFileTest, EachJobTakesTheSmallestFreeNumber) {
    EXPECT_EQ(finished("form-%n.pdf"), "form-1.pdf");
    EXPECT_EQ(finished("form-%n.pdf"), "form-2.pdf");
    // A file that no job made holds its number just the same: the next job fills the gap at 3, and
    // the one after goes past 4 to 5.
    writeBytes(file("form-4.pdf"), "old");
    EXPECT_EQ(finished("form-%n.pdf"), "form-3.pdf");
    EXPECT_EQ(finished("form-%n.pdf"), "form-5.pdf");
    fs::remove(file("form-1.pdf"));
    EXPECT_EQ(finished("form-%n.pdf"), "form-1.pdf") << "a number set free is taken again";
    // A dangling link holds its name: the PDF never goes where it points.
    fs::create_symlink(file("elsewhere.pdf"), file("job-1.pdf"));
    EXPECT_EQ(finished("job-%n.pdf"), "job-2.pdf");
    // exists() follows links, so this looks at the place the link points to, where nothing may
    // have been written.
    EXPECT_FALSE(fs::exists(file("elsewhere.pdf")));
    EXPECT_EQ(readBytes(file("form-4.pdf")), "old");
    EXPECT_EQ(readBytes(file("form-5.pdf")), "new");
    // The full list also shows that finished jobs leave no temporary file behind.
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"form-1.pdf", "form-2.pdf", "form-3.pdf", "form-4.pdf",
                                                               "form-5.pdf", "job-1.pdf", "job-2.pdf"}));
}

TEST_F(OutputFileTest, TheOldFileStaysUntilTheNewOneIsWholeAndADiscardedOneLeavesNothing) {
    writeBytes(file("out.pdf"), "old");
    // Set explicitly, so that the permissions checked after the replacement are known and do not
    // depend on the umask.
    ASSERT_EQ(chmod(file("out.pdf").c_str(), 0640), 0);
    OutputFile output = createOutputFile(file("out.pdf"));
    write(output, "half");
    // The bytes have already gone out through the descriptor, so they must be in some other file
    // than the one that bears the name.
    EXPECT_EQ(readBytes(file("out.pdf")), "old") << "while it is written";
    discardOutputFile(output);
    EXPECT_EQ(readBytes(file("out.pdf")), "old");
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.pdf"});

    // The same name is used again after the discard, which must not have left anything in the way.
    EXPECT_EQ(finished("out.pdf"), "out.pdf");
    EXPECT_EQ(readBytes(file("out.pdf")), "new");
    EXPECT_EQ(fs::status(file("out.pdf")).permissions(), fs::perms(0640)) << "the old file's permissions";
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.pdf"});

    // A discarded numbered job gives its number back.
    OutputFile numbered = createOutputFile(file("form-%n.pdf"));
    EXPECT_TRUE(fs::exists(file("form-1.pdf"))) << "the number is claimed at once";
    // Two things have to go here: what was written so far and the name claimed for it.
    discardOutputFile(numbered);
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.pdf"});
}

TEST_F(OutputFileTest, ThroughASymbolicLinkTheFileItNamesIsReplacedAndTheLinkStays) {
    // The real file lies in another directory than the link, so replacing the link and replacing
    // its target give different results.
    fs::create_directory(file("kept"));
    writeBytes(file("kept/real.pdf"), "old");
    fs::create_symlink(file("kept/real.pdf"), file("link.pdf"));
    OutputFile output = createOutputFile(file("link.pdf"));
    write(output, "half");
    discardOutputFile(output);
    EXPECT_TRUE(fs::is_symlink(file("link.pdf")));
    EXPECT_EQ(readBytes(file("kept/real.pdf")), "old");

    finished("link.pdf");
    // Renaming the new file onto the link itself would leave a regular file here and the old bytes
    // in kept/real.pdf.
    EXPECT_TRUE(fs::is_symlink(file("link.pdf")));
    EXPECT_EQ(readBytes(file("kept/real.pdf")), "new");
    // Nothing but the PDF may remain beside the real file either.
    EXPECT_EQ(namesIn(file("kept")), std::set<std::string>{"real.pdf"});
}

// A link that names no file yet, as a link the user made for the PDF to
// come: the PDF is made where it points, and the link stays.
TEST_F(OutputFileTest, ThroughALinkToAFileNotYetMadeThePdfIsMadeWhereItPointsAndTheLinkStays) {
    fs::create_directory(file("kept"));
    // A link relative to its own directory, and a link to that link.
    fs::create_symlink("kept/new.pdf", file("link.pdf"));
    fs::create_symlink("link.pdf", file("second.pdf"));
    OutputFile half = createOutputFile(file("second.pdf"));
    write(half, "half");
    discardOutputFile(half);
    EXPECT_TRUE(fs::is_empty(file("kept")));

    finished("second.pdf");
    EXPECT_TRUE(fs::is_symlink(file("link.pdf")));
    EXPECT_TRUE(fs::is_symlink(file("second.pdf")));
    EXPECT_EQ(fs::read_symlink(file("link.pdf")), "kept/new.pdf");
    EXPECT_EQ(readBytes(file("kept/new.pdf")), "new");
    EXPECT_EQ(namesIn(file("kept")), std::set<std::string>{"new.pdf"});
}

TEST_F(OutputFileTest, ALinkIntoAMissingDirectoryFailsWithItsReasonAndStays) {
    fs::create_symlink("nodir/x.pdf", file("out.pdf"));
    try {
        createOutputFile(file("out.pdf"));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), file("out.pdf") + ": No such file or directory");
    }
    EXPECT_EQ(fs::read_symlink(file("out.pdf")), "nodir/x.pdf");
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.pdf"});
}

TEST_F(OutputFileTest, AMissingDirectoryFailsWithItsReasonAndADeviceIsWrittenInPlace) {
    for (const std::string pattern : {"missing/form-%n.pdf", "missing/out.pdf"}) {
        try {
            createOutputFile(file(pattern));
            // Reached only when createOutputFile() returned instead of throwing.
            ADD_FAILURE() << pattern << ": no failure";
        } catch (const std::runtime_error& failure) {
            // The message names the file that was tried, not the pattern. It is number 1 because a
            // missing directory ends the search at once; only a name already taken leads on to the
            // next number.
            const std::string name = pattern == "missing/out.pdf" ? "missing/out.pdf" : "missing/form-1.pdf";
            EXPECT_EQ(std::string(failure.what()), file(name) + ": No such file or directory");
        }
    }
    // Neither attempt may create the missing directory or leave a file beside it.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    OutputFile device = createOutputFile("/dev/null");
    // An empty temporary name means that the bytes go straight to the target and that finishing
    // has nothing to move into place.
    EXPECT_TRUE(device.temporary.empty());
    write(device, "into the device");
    finishOutputFile(device);
    // A rename over the device would have left a regular file under its name.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
