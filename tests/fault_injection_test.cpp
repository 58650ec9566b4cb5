// Faults caused for real under the running editor: a disk that fills during
// a save, names with control characters, a directory where a file should
// be, a printer that is a directory. Each is reported, the editor goes on,
// and the form is exactly as it was, still marked as edited.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"
#include "app/main_loop.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string PRESS_ANY_KEY = "Press any key to continue.";
const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";

class FaultTest : public EditorTest {
protected:
    ScratchDirectory scratch;

    void SetUp() override {
        EditorTest::SetUp();
        markForm();
    }
    void TearDown() override {
        unsetenv("FORMEDIT_PRINTER");
        unsetenv("FORMEDIT_PRINTER_TIMEOUT");
        closePrinterStream();
        EditorTest::TearDown();
    }

    // An edited form of labelled lines, on the screen.
    static void markForm() {
        showLabelledForm();
        EditorState.formEdited = true;
    }

    void typeKeys(std::string_view text) {
        for (char c : text) backend.key(static_cast<unsigned char>(c));
    }

    // From the main menu: DISK, then SAVE or LOAD (YES to loading over the
    // edited form), then the name and Enter.
    void diskWithName(std::string_view item, std::string_view name) {
        typeKeys("dd\r");
        typeKeys(item);
        typeKeys("\r");
        if (item == "l") typeKeys("y\r");
        typeKeys(name);
        typeKeys("\r");
    }

    static bool messageRowStartsWith(const std::string& text) {
        return row(MESSAGE_ROW).substr(0, text.size()) == text;
    }

    // The form as it was, still to be saved, and shown on rows 1-24.
    static bool formIntact() {
        for (int n = 1; n <= FORM_LINES; ++n) {
            if (FormBuffer[n] != labelled(n)) return false;
        }
        return EditorState.formEdited && viewShowsFrom(viewTop());
    }
};

struct FaultCase {
    const char* story;
    std::string item;     // DISK menu item by its letter, or "" to print
    std::string name;     // typed at the file name prompt
    std::string message;  // the report on the message row
    std::string backAt;   // the start of the message row after a key
};

TEST_F(FaultTest, NamesWithControlCodesAndDirectoriesInPlaceOfFilesAreReportedAndTheFormStays) {
    fs::create_directory("sub");
    const std::string printerDirectory = (scratch.path() / "sub").string();
    const std::vector<FaultCase> cases = {
        {"a save under a name with control codes", "s", "x\x01\x19.frm",
         "x\x01\x19.frm <- Invalid filespec. " + PRESS_ANY_KEY, "Use x\x01\x19.frm for save ? "},
        {"a load of a name with control codes", "l", "\x0f\x10\x11", "\x0f\x10\x11 <- Invalid filespec. " + PRESS_ANY_KEY,
         "Load filename: "},
        {"a save over a directory", "s", "sub", "Error # 75 has occured. " + PRESS_ANY_KEY, "Use sub for save ? "},
        {"a save into a directory named as a file", "s", "sub/", "Error # 75 has occured. " + PRESS_ANY_KEY,
         "Use sub/ for save ? "},
        {"a printer that is a directory", "", "", "Printer error: Device unavailable.  Press <ANY KEY> ", MAIN_MENU},
    };
    // Each case runs twice from the start: up to the report, then with a
    // key after it.
    const auto run = [this, &printerDirectory](const FaultCase& c, bool keyAfterReport) {
        startAfresh();
        markForm();
        setenv("FORMEDIT_PRINTER", printerDirectory.c_str(), 1);
        if (c.item.empty()) {
            typeKeys("p\r\r\r\r");  // PRINT, PRINT, DRAFT, START PRINTING
        } else {
            diskWithName(c.item, c.name);
        }
        if (keyAfterReport) typeKeys("k");
        return runsOutOfKeys([] { mainLoop(); });
    };
    for (const FaultCase& c : cases) {
        EXPECT_TRUE(run(c, false)) << c.story;
        EXPECT_TRUE(messageRowStartsWith(c.message)) << c.story << ": " << row(MESSAGE_ROW);
        EXPECT_TRUE(formIntact()) << c.story;

        EXPECT_TRUE(run(c, true)) << c.story;
        EXPECT_TRUE(messageRowStartsWith(c.backAt)) << c.story << ": " << row(MESSAGE_ROW);
        EXPECT_TRUE(formIntact()) << c.story;
        EXPECT_EQ(namesIn("."), std::set<std::string>{"sub"}) << c.story;
        EXPECT_TRUE(fs::is_empty("sub")) << c.story;
    }
}

// What went wrong with a save onto a disk that fills: 0 when nothing did.
enum SaveProblem { SAVE_REPORTED = 0, WRONG_MESSAGE, NOT_BACK_IN_THE_DIALOGUE, FORM_CHANGED, FILE_LEFT };

TEST_F(FaultTest, ASaveOntoADiskThatFillsIsReportedAndTheFormStaysUnsaved) {
    // Saves the form under the name and checks the report, the way back
    // into the dialogue, the form and the directory the file was to go to.
    const auto saveOntoFullDisk = [this](const std::string& name, const std::set<std::string>& namesAfter) {
        startAfresh();
        markForm();
        diskWithName("s", name);
        if (!runsOutOfKeys([] { mainLoop(); })) return NOT_BACK_IN_THE_DIALOGUE;
        if (!messageRowStartsWith("Disk is full. " + PRESS_ANY_KEY)) return WRONG_MESSAGE;
        startAfresh();
        markForm();
        diskWithName("s", name);
        typeKeys("k");
        if (!runsOutOfKeys([] { mainLoop(); })) return NOT_BACK_IN_THE_DIALOGUE;
        if (!messageRowStartsWith("Use " + name + " for save ? ")) return NOT_BACK_IN_THE_DIALOGUE;
        if (!formIntact()) return FORM_CHANGED;
        const fs::path directory = fs::path(name).parent_path();
        if (namesIn(directory.empty() ? "." : directory) != namesAfter) return FILE_LEFT;
        return SAVE_REPORTED;
    };

    // A file system of two pages, one of them taken, where this process may
    // mount one; otherwise a file size limit in a child process.
    const SmallFileSystem small("small", "8k");
    if (small.mounted()) {
        writeBytes("small/filler", "x");
        EXPECT_EQ(saveOntoFullDisk("small/form.frm", {"filler"}), SAVE_REPORTED);
        return;
    }
    const int problem = exitStatusUnderFileSizeLimit(1000, [&] {
        return static_cast<int>(saveOntoFullDisk("form.frm", {"small"}));
    });
    EXPECT_EQ(problem, SAVE_REPORTED);
}

TEST_F(FaultTest, APrinterFileOnAFullDiskSaysTheDiskIsFullNotThePaper) {
    const auto printOntoFullDisk = [this](const std::string& printer) {
        setenv("FORMEDIT_PRINTER", printer.c_str(), 1);
        typeKeys("p\r\r\r\r");  // PRINT, PRINT, DRAFT, START PRINTING
        if (!runsOutOfKeys([] { mainLoop(); })) return 1;
        if (!messageRowStartsWith("Printer error: Disk is full.  Press <ANY KEY> ")) return 2;
        return formIntact() ? 0 : 3;
    };
    // A file system of two pages, one of them taken, where this process may
    // mount one; otherwise a file size limit in a child process.
    const SmallFileSystem small("small", "8k");
    if (small.mounted()) {
        writeBytes("small/filler", "x");
        EXPECT_EQ(printOntoFullDisk("small/jobs.prn"), 0) << row(MESSAGE_ROW);
        return;
    }
    const int problem = exitStatusUnderFileSizeLimit(1000, [&] { return printOntoFullDisk("jobs.prn"); });
    EXPECT_EQ(problem, 0);
}

}  // namespace
