// The rescue file of an edited form, at the end of the program and after a
// crash alike: where it goes, that it holds exactly the form in the form
// file format with mode 0600, that no existing name or symbolic link is ever
// written through, and where it goes when its first place takes no file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "app/rescue.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// The rescue on the way out of the program, and the one in the handler of a
// deadly signal, from the places worked out before it.
enum class Rescue { OnTheWayOut, AfterACrash };

class RescueTest : public EditorTest, public ::testing::WithParamInterface<Rescue> {
protected:
    ScratchDirectory scratch;
    std::optional<std::string> savedHome;
    mode_t savedUmask = 0;

    void SetUp() override {
        EditorTest::SetUp();
        if (const char* home = std::getenv("HOME")) savedHome = home;
        fs::create_directory("home");
        setenv("HOME", (scratch.path() / "home").c_str(), 1);
        // No bit is taken away: the rescue itself must make the mode 0600.
        savedUmask = umask(0);
        fillForm();
        EditorState.formEdited = true;
    }
    void TearDown() override {
        umask(savedUmask);
        if (savedHome) {
            setenv("HOME", savedHome->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        EditorTest::TearDown();
    }

    // Labelled lines, and a line of box-drawing and other high codes.
    static void fillForm() {
        for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = labelled(n);
        std::string high;
        for (int code = 176; code < 256; ++code) high += static_cast<char>(code);
        FormBuffer[30] = high;
    }

    static std::string formBytes() {
        std::string bytes;
        for (int n = 1; n <= FORM_LINES; ++n) bytes += FormBuffer[n] + "\r\n";
        return bytes;
    }

    // The rescue of the test's kind; its line without "formedit: " and the
    // line end that the crash's line carries.
    static std::string rescue() {
        if (GetParam() == Rescue::OnTheWayOut) return rescueForm();
        prepareCrashRescue();
        char line[CRASH_LINE_ROOM];
        const std::string said(line, rescueAfterCrash(line, sizeof line));
        if (said.empty()) return said;
        EXPECT_TRUE(said.starts_with("formedit: ") && said.ends_with("\n")) << said;
        return said.substr(10, said.size() - 11);
    }

    std::string savedLine(const fs::path& file) const {
        return "the edited form was saved in " + (scratch.path() / file).string();
    }

    // The rescue file holds the form, and nobody but its owner may read it.
    static void expectRescued(const fs::path& file) {
        EXPECT_EQ(readBytes(file.string()), formBytes()) << file;
        EXPECT_EQ(readBytes(file.string()).size(), 4510u) << file;
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }
};

struct PlaceCase {
    const char* story;
    std::string formFileName;
    fs::path rescueFile;
};

TEST_P(RescueTest, TheFormGoesBesideItsFileOrIntoTheCurrentDirectory) {
    fs::create_directory("forms");
    const std::vector<PlaceCase> cases = {
        {"a form with a name", "forms/invoice.frm", "forms/invoice.frm.save"},
        {"a form without a name", "", "formedit.save"},
        {"a name the file services refuse", "bad\x01name", "formedit.save"},
        {"a name in code page 437", "forms/\x80t\x82.frm", "forms/\u00c7t\u00e9.frm.save"},
    };
    for (const PlaceCase& c : cases) {
        EditorState.formFileName = c.formFileName;
        EXPECT_EQ(rescue(), savedLine(c.rescueFile)) << c.story;
        expectRescued(c.rescueFile);
        EXPECT_TRUE(fs::is_empty("home")) << c.story;
        fs::remove(c.rescueFile);
    }
}

TEST_P(RescueTest, AnUneditedFormLeavesNoFile) {
    EditorState.formEdited = false;
    EditorState.formFileName = "form.frm";
    EXPECT_EQ(rescue(), "");
    EXPECT_EQ(namesIn("."), std::set<std::string>{"home"});
    EXPECT_TRUE(fs::is_empty("home"));
}

TEST_P(RescueTest, TakenNamesAndSymbolicLinksArePassedOverAndLeftAsTheyWere) {
    writeBytes("form.frm.save", "an older rescue");
    writeBytes("form.frm.save.1", "another");
    // A link to a file, and one to a name that does not exist yet: writing
    // through either would put the form somewhere the user did not choose.
    writeBytes("target", "kept");
    fs::create_symlink("target", "form.frm.save.2");
    fs::create_symlink("elsewhere", "form.frm.save.3");
    fs::create_directory("form.frm.save.4");
    EditorState.formFileName = "form.frm";

    EXPECT_EQ(rescue(), savedLine("form.frm.save.5"));
    expectRescued("form.frm.save.5");
    EXPECT_EQ(readBytes("form.frm.save"), "an older rescue");
    EXPECT_EQ(readBytes("form.frm.save.1"), "another");
    EXPECT_EQ(readBytes("target"), "kept");
    EXPECT_FALSE(fs::exists("elsewhere"));
    EXPECT_TRUE(fs::is_symlink("form.frm.save.2"));
    EXPECT_TRUE(fs::is_empty("form.frm.save.4"));

    // The next rescue takes the next free name.
    EXPECT_EQ(rescue(), savedLine("form.frm.save.6"));
    expectRescued("form.frm.save.6");
}

TEST_P(RescueTest, WhereTheFirstPlaceTakesNoFileTheFormGoesHome) {
    EditorState.formFileName = "missing/invoice.frm";
    EXPECT_EQ(rescue(), savedLine("home/invoice.frm.save"));
    expectRescued("home/invoice.frm.save");
    EXPECT_FALSE(fs::exists("missing"));

    // Taken names at home are passed over as well.
    EXPECT_EQ(rescue(), savedLine("home/invoice.frm.save.1"));
    expectRescued("home/invoice.frm.save.1");
}

TEST_P(RescueTest, AFullDiskLeavesNoPartFile) {
    EditorState.formFileName = "small/invoice.frm";
    // A file system of two pages, one of them taken, where this process may
    // mount one: the form's 4510 bytes fill it before they are all written,
    // and the form goes home.
    const SmallFileSystem small("small", "8k");
    if (small.mounted()) {
        writeBytes("small/filler", "x");
        EXPECT_EQ(rescue(), savedLine("home/invoice.frm.save"));
        expectRescued("home/invoice.frm.save");
        EXPECT_EQ(namesIn("small"), std::set<std::string>{"filler"});
        return;
    }
    // Otherwise a file size limit, which holds at home as well.
    const int status = exitStatusUnderFileSizeLimit(1000, [] {
        return rescue() == "the edited form could not be saved: Disk full" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_empty("small"));
    EXPECT_TRUE(fs::is_empty("home"));
}

TEST_P(RescueTest, WhenNoPlaceTakesAFileTheLineSaysSoAndNothingIsLeftOpen) {
    EditorState.formFileName = "missing/invoice.frm";
    setenv("HOME", (scratch.path() / "no-home").c_str(), 1);
    EXPECT_EQ(rescue(), "the edited form could not be saved: Path not found");
    EXPECT_EQ(namesIn("."), std::set<std::string>{"home"});
    EXPECT_FALSE(errorHandlerInstalled());
    // The file channel is free: a save works as before.
    openForWriting("after.frm");
    writeLine("x");
    closeAllFiles();
    EXPECT_EQ(readBytes("after.frm"), "x\r\n");
}

TEST_P(RescueTest, ANameTooLongForTheFileSystemIsABadFileNameEitherWay) {
    // 260 characters and ".save" are more than a name may have, beside the
    // form and at home alike.
    EditorState.formFileName = std::string(260, 'a');
    EXPECT_EQ(rescue(), "the edited form could not be saved: Bad file name");
    EXPECT_TRUE(fs::is_empty("home"));
}

INSTANTIATE_TEST_SUITE_P(Rescues, RescueTest, ::testing::Values(Rescue::OnTheWayOut, Rescue::AfterACrash),
                         [](const auto& info) {
                             return std::string(info.param == Rescue::OnTheWayOut ? "OnTheWayOut" : "AfterACrash");
                         });

}  // namespace
