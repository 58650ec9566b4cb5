// The directory listing on real directories: masks against names, the
// layout of the entries, names shown in the character set as glyphs, and
// the failures of a listing.
#include <regex>
#include <string>
#include <vector>

#include "console/directory.h"
#include "console/service_error.h"
#include "tests/console_fixture.h"
#include "tests/scratch_directory.h"

namespace {

// A failure of a listing comes back as its number.
class DirectoryTest : public ConsoleFixture {
protected:
    ScratchDirectory scratch;
    const ErrorHandlerScope handler;

    // Lists the mask from row 1; the number it fails with, or 0.
    static int listingFailure(const std::string& mask) {
        locate(1, 1);
        try {
            listFiles(mask);
        } catch (const ServiceError& failure) {
            return failure.number;
        }
        return 0;
    }

    static std::string rowOf(std::string text) {
        text.resize(80, ' ');
        return text;
    }

    std::string currentDirectoryRow() const { return rowOf(std::filesystem::canonical(scratch.path()).string()); }

    static bool isFreeSpaceRow(const std::string& text) {
        return std::regex_match(text, std::regex(" [0-9]+ Bytes free *"));
    }
};

struct MaskCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Masks, MatchNamesByStarQuestionMarkAndEitherCase) {
    const std::vector<MaskCase> cases = {
        {"*.*", "abc", true},          {"*.*", "a.b", true},         {"*.*", ".", true},
        {"*.*", "..", true},           {"*.frm", "a.frm", true},     {"*.frm", "B.FRM", true},
        {"*.FRM", "b.frm", true},      {"*.frm", "a.frm.bak", false}, {"*.frm", "afrm", false},
        {"*.frm", ".", false},         {"a?c", "abc", true},         {"a?c", "ac", false},
        {"a?c", "abcd", false},        {"a*", "a", true},            {"*b*", "abc", true},
        {"*x", "axbx", true},          {"a*b*c", "aXbYbZc", true},   {"a*b*c", "aXbYbZ", false},
        {"x*.*", "xyz", true},         {"x*.*", "abc", false},       {"abc.*", "abc", true},
        {"abc.*", "abcd", false},      {"?", "\x82", true},          {"form", "FORM", true},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(maskMatches(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
    }
}

TEST_F(DirectoryTest, FourEntriesFillARowAndLeaveAnEmptyRowBeforeTheFreeSpace) {
    for (const char* name : {"a.frm", "b.frm", "c.frm", "D.FRM", "x.txt", ".hidden.frm"}) writeBytes(name, "");
    EXPECT_EQ(listingFailure("*.frm"), 0);
    EXPECT_EQ(row(1), currentDirectoryRow());
    EXPECT_EQ(row(2), rowOf("a       .frm      b       .frm      c       .frm      D       .FRM      "));
    EXPECT_EQ(row(3), rowOf(""));
    EXPECT_TRUE(isFreeSpaceRow(row(4))) << row(4);
    EXPECT_EQ(row(5), rowOf(""));
}

TEST_F(DirectoryTest, EveryNameListsDotEntriesAndDirectoriesButNoHiddenName) {
    std::filesystem::create_directory("sub");
    for (const char* name : {"abc", "x.", ".profile"}) writeBytes(name, "");
    EXPECT_EQ(listingFailure("*.*"), 0);
    EXPECT_EQ(row(2), rowOf("        .   <DIR>         ..  <DIR> abc               "
                            "sub         <DIR> "));
    EXPECT_EQ(row(3), rowOf("x       .         "));
    EXPECT_TRUE(isFreeSpaceRow(row(4))) << row(4);
}

// Every entry takes 18 columns, whatever its name, so that four stand in a
// row at columns 1, 19, 37 and 55. A name of the 8 + 3 layout keeps it; a
// longer one is left-aligned, whole in 17 columns (12 before a directory's
// mark), else cut and ended with "~".
TEST_F(DirectoryTest, LongNamesKeepEveryEntryInItsColumns) {
    const std::string hundred = "e" + std::string(99, 'x');
    for (const std::string& name : {std::string("a.frm"), std::string("b123456789"), std::string("c1234567890123456"),
                                    std::string("d12345678901234567"), hundred, std::string("f.frm.save")}) {
        writeBytes(name, "");
    }
    std::filesystem::create_directory("g23456789012");
    std::filesystem::create_directory("h234567890123");
    EXPECT_EQ(listingFailure("*.*"), 0);
    EXPECT_EQ(row(2), rowOf("        .   <DIR>         ..  <DIR> a       .frm      b123456789        "));
    EXPECT_EQ(row(3), rowOf("c1234567890123456 d123456789012345~ exxxxxxxxxxxxxxx~ f.frm.save        "));
    EXPECT_EQ(row(4), rowOf("g23456789012<DIR> h2345678901~<DIR> "));
    EXPECT_TRUE(isFreeSpaceRow(row(5))) << row(5);
}

TEST_F(DirectoryTest, NamesShowInTheCharacterSetWithTheirControlCodesAsGlyphs) {
    // A line feed, a letter with a code page 437 form, one without, and a
    // byte that is not UTF-8.
    for (const char* name : {"n\nl.frm", "\xC3\xA9.frm", "\xE2\x82\xAC.frm", "\xFF.frm"}) writeBytes(name, "");
    EXPECT_EQ(listingFailure("*.frm"), 0);
    EXPECT_EQ(row(2), rowOf("n\nl     .frm      \x82       .frm      ?       .frm      ?       .frm      "));
    EXPECT_TRUE(isFreeSpaceRow(row(4))) << row(4);
}

TEST_F(DirectoryTest, AMaskThatEndsInASlashListsEveryNameOfThatDirectory) {
    std::filesystem::create_directory("sub");
    writeBytes("sub/inner.frm", "");
    writeBytes("outer.frm", "");
    EXPECT_EQ(listingFailure("sub/"), 0);
    EXPECT_EQ(row(1), currentDirectoryRow());
    EXPECT_EQ(row(2), rowOf("        .   <DIR>         ..  <DIR> inner   .frm      "));
    EXPECT_EQ(listingFailure("SUB/*.FRM"), 76);  // the directory part keeps its case
}

struct ListingFailureCase {
    const char* mask;
    int number;
};

TEST_F(DirectoryTest, FailingListingsLeaveTheDirectoryLineOnTheScreen) {
    writeBytes("a.frm", "");
    const std::vector<ListingFailureCase> cases = {
        {"*.txt", 53},
        {"nodir/*.*", 76},
        {"a.frm/*.*", 76},
    };
    for (const ListingFailureCase& c : cases) {
        clearScreen();
        EXPECT_EQ(listingFailure(c.mask), c.number) << c.mask;
        EXPECT_EQ(row(1), currentDirectoryRow()) << c.mask;
        EXPECT_EQ(row(2), rowOf("")) << c.mask;
    }
    clearScreen();
    EXPECT_EQ(listingFailure(""), 52);
    EXPECT_EQ(listingFailure("a\x01"), 64);
    EXPECT_EQ(row(1), rowOf(""));
}

TEST_F(DirectoryTest, TheFreeSpaceIsThatOfTheListedDirectorysFileSystem) {
    const SmallFileSystem small("small", "64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    EXPECT_EQ(listingFailure("small/"), 0);
    EXPECT_EQ(row(3), rowOf(" 65536 Bytes free"));
}

}  // namespace
