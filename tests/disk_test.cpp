// The DISK command through the keys: SAVE with its questions, LOAD by the
// reading rules, DIRECTORY from the menu and from "?", and every disk error
// message with the way back into the dialogue.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "console/program_exit.h"
#include "console/service_error.h"
#include "disk/disk_errors.h"
#include "disk/form_files.h"
#include "app/main_loop.h"
#include "editor/undo.h"
#include "tests/editor_test_fixture.h"
#include "tests/scratch_directory.h"

namespace {

// The texts that the message row is checked against. The two menus are compared as prefixes only,
// which leaves the rest of the row open.
const std::string PRESS_ANY_KEY = "Press any key to continue.";
const std::string MAIN_MENU = " BOX  LINE  TEXT  DRAW  DISK  OOPS  BLOCK  PRINT  ERASE  QUIT";
const std::string DISK_MENU = " SAVE  LOAD  DIRECTORY  MAIN-MENU";

// Keys in the order the user presses them: texts are typed letter by letter.
struct Script {
    // One entry is one key press, so a key whose code has several characters must go in through
    // key(); text() would split it into single characters.
    std::vector<std::string> keys;
    // Each step changes this script and returns a reference to it, so steps chain. A chain begun
    // on a temporary Script() lives only to the end of its full expression: copy it into a Script
    // to keep it. Copy a kept script too before adding keys when the shorter one is still needed.
    Script& text(std::string_view typed) {
        for (char c : typed) keys.emplace_back(1, c);
        return *this;
    }
    Script& key(const std::string& k) {
        keys.push_back(k);
        return *this;
    }
    // From the main menu into the DISK menu, then an item by its letter.
    Script& disk(std::string_view item) { return text("dd").key(ENTER).text(item).key(ENTER); }
    // A name typed at a prompt, then Enter.
    Script& answer(std::string_view typed) { return text(typed).key(ENTER); }
};

// Notes at every wait for a key whether an error handler is in force.
class HandlerWatchingBackend : public ScriptedBackend {
public:
    // One entry for each call of readKey, in order, so back() tells about the wait at which a run
    // stopped.
    std::vector<bool> handlerAtWait;
    std::string readKey(bool wait) override {
        // Noted before the call is passed on, so that a wait that finds no key left is recorded
        // too: the handler test queues no key and still counts one entry.
        handlerAtWait.push_back(errorHandlerInstalled());
        return ScriptedBackend::readKey(wait);
    }
};

// Keeps the message row of every screen sent to the terminal.
class RecordingBackend : public ScriptedBackend {
public:
    // Grows by one row at each present, so a text that stood on the screen only for a moment can
    // still be found after the run.
    std::vector<std::string> messageRows;
    void present(const ScreenModel& screen) override {
        messageRows.push_back(rowText(screen, MESSAGE_ROW));
        ScriptedBackend::present(screen);
    }
};

// The scripts and checks mostly use relative file names, so they rely on the scratch directory
// being the current one while a test runs.
class DiskTest : public EditorTest {
protected:
    ScratchDirectory scratch;

    // Runs the main loop on the keys until they run out.
    bool run(const Script& script) {
        // The keys go to the fixture's own backend. A test that sets another backend has to fill
        // the queue of that one itself.
        for (const std::string& k : script.keys) backend.keys.push_back(k);
        // True means that the loop stopped for want of a key, so the screen is the one the user
        // would see at that wait. A further run starts again at the main menu but keeps the editor
        // state and the files left by the one before, unless the test starts afresh.
        return runsOutOfKeys([] { mainLoop(); });
    }

    static std::string messageRow() { return row(MESSAGE_ROW); }
    static bool messageRowStartsWith(const std::string& text) { return messageRow().substr(0, text.size()) == text; }

    // Pads with blanks or cuts, so that the result can be compared with a whole form line or
    // screen row; an empty text gives a blank line.
    static std::string formLine(std::string text) {
        text.resize(FORM_COLUMNS, ' ');
        return text;
    }
    // The bytes a save writes for the form as it stands.
    static std::string savedBytes() {
        // Lines count from 1, and each goes out at full width with its trailing blanks. Nothing
        // follows the last CR LF, not even an end-of-file byte.
        std::string bytes;
        for (int n = 1; n <= FORM_LINES; ++n) bytes += FormBuffer[n] + "\r\n";
        return bytes;
    }
    static bool viewShowsTheForm() {
        for (int r = 1; r <= VIEW_ROWS; ++r) {
            if (row(r) != FormBuffer[viewTop() + r - 1]) return false;
        }
        return true;
    }
};

TEST_F(DiskTest, SaveWritesFiftyFiveRecordsOfEightyBytesAndCrLf) {
    showLabelledForm();
    // Commas, quotes and trailing blanks have to reach the file as they stand, neither quoted nor
    // trimmed.
    FormBuffer[2] = formLine("a, \"quoted\" line with trailing blanks   ");
    // Set beforehand so that the check after the run shows that the save clears it.
    EditorState.formEdited = true;
    EXPECT_TRUE(run(Script().disk("s").answer("form.frm")));

    const std::string bytes = readBytes("form.frm");
    // 55 lines of 80 + 2 bytes: 55 * 82 = 4510.
    EXPECT_EQ(bytes.size(), 4510u);
    EXPECT_EQ(bytes, savedBytes());
    EXPECT_EQ(EditorState.formFileName, "form.frm");
    EXPECT_FALSE(EditorState.formEdited);
    EXPECT_FALSE(EditorState.saveInProgress);
    EXPECT_TRUE(viewShowsTheForm());
    EXPECT_EQ(messageRow().substr(0, MAIN_MENU.size()), MAIN_MENU);
    EXPECT_EQ(backend.bells, 0);
}

TEST_F(DiskTest, TheProgressOfASaveAndALoadReachesTheScreenBeforeTheFileWork) {
    RecordingBackend recorder;
    setBackend(&recorder);
    // Its echo fits on the row; after "Saving form to file " it does not.
    // Both texts reach past the prompt area: nothing stands beside them.
    const std::string name = std::string(61, 'n') + ".frm";
    // The name has 61 + 4 = 65 characters. After the 15 of "Save filename: " it fills the 80
    // columns exactly; after the 20 of the progress text it would need 85, so it is shortened to
    // 28 + 3 + 25 + 4 = 60.
    const Script script = Script().disk("s").answer(name).disk("l").answer(name);
    // run() would feed the fixture's backend, which is not the one in use here.
    for (const std::string& k : script.keys) recorder.keys.push_back(k);
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
    // Searches all the recorded rows for an exact match, because later texts have replaced the
    // progress text by the time the keys run out.
    const auto shown = [&recorder](const std::string& text) {
        for (const std::string& r : recorder.messageRows) {
            if (r == text) return true;
        }
        return false;
    };
    EXPECT_TRUE(shown("Saving form to file " + std::string(28, 'n') + "..." + std::string(25, 'n') + ".frm"));
    EXPECT_TRUE(shown(formLine("Loading " + name)));
    EXPECT_EQ(readBytes(name), savedBytes());
}

TEST_F(DiskTest, EveryCodeButLineFeedCarriageReturnAndEndOfFileSurvivesASaveAndALoad) {
    std::string codes;
    // Leaves 252 codes, which fill three lines and 12 columns of a fourth. Byte 26 could not come
    // back, since it ends the form on a load.
    for (int code = 1; code <= 255; ++code) {
        if (code != 10 && code != 13 && code != 26) codes += static_cast<char>(code);
    }
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = formLine(codes.substr(std::min<std::size_t>((n - 1) * 80, codes.size()), 80));
    const FormLines saved = FormBuffer;
    EXPECT_TRUE(run(Script().disk("s").answer("codes.frm")));
    EXPECT_EQ(readBytes("codes.frm"), savedBytes());

    // Blanked so that the codes found afterwards can only come from the file. The save has left
    // the form unedited, so the load asks no question that the script would have to answer.
    for (int n = 1; n <= FORM_LINES; ++n) FormBuffer[n] = formLine("");
    EXPECT_TRUE(run(Script().disk("l").answer("codes.frm")));
    for (int n = 1; n <= FORM_LINES; ++n) EXPECT_EQ(FormBuffer[n], saved[n]) << "line " << n;
}

TEST_F(DiskTest, ARememberedNameIsOfferedAndYesSavesWithoutAskingAboutOverwriting) {
    // The file exists before the save, so an overwrite question would show up as a beep in the
    // bell count.
    writeBytes("form.frm", "old");
    EditorState.formFileName = "form.frm";
    EXPECT_TRUE(run(Script().disk("s")));
    EXPECT_TRUE(messageRowStartsWith("Use form.frm for save ?  YES  NO"));
    // "Use form.frm for save ? " takes 24 columns, so the menu starts at column 25. Item 1 is YES,
    // which is why Enter alone accepts the name.
    EXPECT_EQ(highlightedItem(MENU_YES_NO, 25), 1);

    EXPECT_TRUE(run(Script().disk("s").key(ENTER)));
    EXPECT_EQ(readBytes("form.frm"), savedBytes());
    EXPECT_EQ(backend.bells, 0);

    EXPECT_TRUE(run(Script().disk("s").text("n").key(ENTER)));
    EXPECT_TRUE(messageRowStartsWith("Save filename: "));
}

struct OverwriteCase {
    const char* story;
    std::string answer;  // keys at the question
    // Whether the file holds the form afterwards; if not, it must still hold "old".
    bool written;
};

TEST_F(DiskTest, AnExistingFileIsOverwrittenOnlyOnYes) {
    const std::vector<OverwriteCase> cases = {
        {"Enter (NO is highlighted)", ENTER, false},
        {"Esc", ESC, false},
        {"YES", "y", true},
    };
    for (const OverwriteCase& c : cases) {
        startAfresh();
        writeBytes("form.frm", "old");
        // Differs from the name typed later, so the check of formFileName shows that the typed
        // name is remembered even when the overwriting is declined.
        EditorState.formFileName = "other.frm";
        showLabelledForm();
        Script script = Script().disk("s").text("n").key(ENTER).answer("form.frm");
        EXPECT_TRUE(run(script)) << c.story;
        EXPECT_TRUE(messageRowStartsWith("form.frm exists, overwrite it?  NO  YES")) << c.story;
        EXPECT_EQ(highlightedItem(MENU_NO_YES, 32), 1) << c.story;
        EXPECT_EQ(backend.bells, 1) << c.story;

        // The longer script is replayed from the main menu, not continued at the question. The
        // first run left the question open, so the file still holds "old".
        script.key(c.answer);
        // A letter only moves the highlight and Enter takes the item, while Enter and Esc are
        // complete answers by themselves.
        if (c.answer == "y") script.key(ENTER);
        EXPECT_TRUE(run(script)) << c.story;
        EXPECT_EQ(readBytes("form.frm"), c.written ? savedBytes() : "old") << c.story;
        EXPECT_EQ(EditorState.formFileName, "form.frm") << c.story;
        EXPECT_FALSE(EditorState.saveInProgress) << c.story;
        EXPECT_TRUE(viewShowsTheForm()) << c.story;
        EXPECT_EQ(messageRow().substr(0, MAIN_MENU.size()), MAIN_MENU) << c.story;
    }
}

// A pipe and a device are asked about as any file is; the save never writes
// into one, so YES leads to the report (and never blocks on a pipe that
// nobody reads), while NO and Esc end the save as for any file.
TEST_F(DiskTest, APipeOrADeviceGetsTheOverwriteQuestionAndIsNeverWritten) {
    mkfifo("pipe", 0600);
    for (const std::string name : {"pipe", "/dev/null"}) {
        const Script ask = Script().disk("s").answer(name);
        startAfresh();
        showLabelledForm();
        EXPECT_TRUE(run(ask)) << name;
        EXPECT_TRUE(messageRowStartsWith(name + " exists, overwrite it?  NO  YES")) << name;
        EXPECT_EQ(backend.bells, 1) << name;

        for (const std::string& no : {ENTER, ESC}) {
            startAfresh();
            showLabelledForm();
            EXPECT_TRUE(run(Script(ask).key(no))) << name;
            EXPECT_EQ(messageRow().substr(0, MAIN_MENU.size()), MAIN_MENU) << name;
            EXPECT_TRUE(viewShowsTheForm()) << name;
            EXPECT_FALSE(EditorState.saveInProgress) << name;
        }

        startAfresh();
        showLabelledForm();
        // Built from a copy, because key() and text() would otherwise change the script that the
        // other answers start from.
        const Script yes = Script(ask).text("y").key(ENTER);
        EXPECT_TRUE(run(yes)) << name;
        EXPECT_TRUE(messageRowStartsWith("Error # 75 has occured. " + PRESS_ANY_KEY)) << name << ": " << messageRow();
        // One beep comes from the question and two from the report.
        EXPECT_EQ(backend.bells, 3) << name;
        startAfresh();
        EXPECT_TRUE(run(Script(yes).key("k"))) << name;
        EXPECT_TRUE(messageRowStartsWith("Use " + name + " for save ?  YES  NO")) << name;
    }
    // With a reader on the pipe, a write would have reached it.
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    startAfresh();
    EXPECT_TRUE(run(Script().disk("s").answer("pipe").text("y").key(ENTER)));
    char bytes[16] = {};
    // A read gives 0 when nobody holds the writing end, and -1 when somebody does but has written
    // nothing. A count above 0 would mean that form bytes went into the pipe.
    EXPECT_LE(read(reader, bytes, sizeof bytes), 0);
    close(reader);
    // The refused saves must not leave another file beside the pipe either.
    EXPECT_EQ(namesIn("."), std::set<std::string>{"pipe"});
}

TEST_F(DiskTest, EscAtTheQuestionOrAnEmptyNameLeavesSaveWithoutWriting) {
    EditorState.formFileName = "form.frm";
    EXPECT_TRUE(run(Script().disk("s").key(ESC)));
    // The name must have survived the Esc: without it no question would come, the "n" would be
    // typed as a file name, and a file would turn up in the check below.
    EXPECT_TRUE(run(Script().disk("s").text("n").key(ENTER).key(ENTER)));
    EXPECT_EQ(namesIn("."), std::set<std::string>{});
    EXPECT_FALSE(EditorState.saveInProgress);
    EXPECT_EQ(messageRow().substr(0, MAIN_MENU.size()), MAIN_MENU);
}

struct LoadCase {
    const char* story;
    std::string bytes;
    std::vector<std::string> lines;  // the first lines; the rest are blank
};

TEST_F(DiskTest, ALoadFitsTheFilesLinesIntoTheFormAndShowsItsTop) {
    std::string sixty;
    // Five lines more than the form holds, to show that the surplus is dropped without an error.
    for (int n = 1; n <= 60; ++n) sixty += "line " + std::to_string(n) + "\r\n";
    std::vector<std::string> fiftyFive;
    for (int n = 1; n <= 55; ++n) fiftyFive.push_back("line " + std::to_string(n));
    const std::vector<LoadCase> cases = {
        {"three lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"an empty file", "", {}},
        {"lines of 100 characters keep 80", std::string(100, 'a') + "\r\n" + std::string(100, 'b') + "\r\n",
         {std::string(80, 'a'), std::string(80, 'b')}},
        {"lines after the 55th are not read", sixty, fiftyFive},
        {"LF alone between lines makes one long line", "first\nsecond\nthird\n" + std::string(80, 'x'),
         {"first\nsecond\nthird\n" + std::string(80 - 19, 'x')}},
        {"byte 26 ends the form", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
    };
    for (const LoadCase& c : cases) {
        startAfresh();
        showLabelledForm();
        placeCursor(30, 12, 40);
        writeBytes("form.frm", c.bytes);
        EXPECT_TRUE(run(Script().disk("l").answer("form.frm"))) << c.story;
        for (int n = 1; n <= FORM_LINES; ++n) {
            // Lines beyond those of the file must come out blank and not keep the labels that
            // stood there before the load.
            const std::string expected = n <= static_cast<int>(c.lines.size()) ? c.lines[n - 1] : "";
            // An assertion ends the test at the first wrong line instead of reporting up to 55 of
            // them.
            ASSERT_EQ(FormBuffer[n], formLine(expected)) << c.story << ", line " << n;
        }
        EXPECT_TRUE(viewShowsFrom(1)) << c.story;
        EXPECT_EQ(EditorState.cursorLine, 1) << c.story;
        EXPECT_EQ(EditorState.cursorRow, 1) << c.story;
        EXPECT_EQ(EditorState.cursorColumn, 1) << c.story;
        EXPECT_FALSE(EditorState.formEdited) << c.story;
        EXPECT_FALSE(EditorState.loadInProgress) << c.story;
        EXPECT_EQ(statusText(), "Y= 1 X= 1  ") << c.story;
        EXPECT_EQ(backend.bells, 0) << c.story;
    }
}

TEST_F(DiskTest, LoadOverAnEditedFormAsksFirstAndNoOrEscKeepsTheForm) {
    writeBytes("form.frm", "loaded\r\n");
    for (const std::string& refusal : {ENTER, ESC}) {
        startAfresh();
        showLabelledForm();
        EditorState.formEdited = true;
        EXPECT_TRUE(run(Script().disk("l")));
        EXPECT_EQ(backend.bells, 1);
        EXPECT_TRUE(messageRowStartsWith("Form has been edited.  Continue with load ?   NO  YES"));
        // Even over a listing, the refusal brings the form back.
        clearScreen();
        EXPECT_TRUE(run(Script().disk("l").key(refusal)));
        EXPECT_EQ(FormBuffer[1], labelled(1));
        EXPECT_TRUE(viewShowsTheForm());
        EXPECT_FALSE(EditorState.loadInProgress);
    }
    // No fresh start here: the form is still marked as edited after the last refusal, so the
    // question comes again and "y" answers it. Without the question, "y" would be taken as the
    // file name.
    EXPECT_TRUE(run(Script().disk("l").text("y").key(ENTER).answer("form.frm")));
    EXPECT_EQ(FormBuffer[1], formLine("loaded"));
}

TEST_F(DiskTest, OopsAfterALoadBringsBackTheFormOfTheLastSnapshot) {
    writeBytes("form.frm", "loaded\r\n");
    showLabelledForm();
    takeSnapshot();
    FormBuffer[1] = formLine("edited after the snapshot");
    EXPECT_TRUE(run(Script().disk("l").answer("form.frm").text("o").key(ENTER)));
    EXPECT_EQ(FormBuffer[1], labelled(1));
    EXPECT_EQ(row(1), labelled(1));
}

TEST_F(DiskTest, AQuestionMarkAtTheSavePromptListsTheDirectoryAndAsksAgainOverIt) {
    writeBytes("a.frm", "");
    showLabelledForm();
    EXPECT_TRUE(run(Script().disk("s").answer("?")));
    EXPECT_TRUE(messageRowStartsWith("Dir Mask [*.*] "));
    // Enter alone takes the mask shown in the brackets.
    EXPECT_TRUE(run(Script().disk("s").answer("?").key(ENTER)));
    EXPECT_EQ(row(1).substr(0, 16), "Directory of *.*");
    EXPECT_EQ(row(2).substr(0, 1), "/");
    // The heading and the directory take rows 1 and 2, so the entries begin on row 3. "." and ".."
    // come first with 18 columns each, which puts a.frm at offset 36.
    EXPECT_EQ(row(3).substr(36, 18), "a       .frm      ");
    EXPECT_TRUE(messageRowStartsWith("Save filename: "));
    // The save stays pending while the listing is up, so a name typed now still completes it.
    EXPECT_TRUE(EditorState.saveInProgress);

    EXPECT_TRUE(run(Script().disk("s").answer("?").key(ENTER).answer("b.frm")));
    EXPECT_EQ(readBytes("b.frm"), savedBytes());
    EXPECT_TRUE(viewShowsTheForm());
}

TEST_F(DiskTest, DirectoryFromTheMenuStaysOnTheScreenUnderTheDiskMenu) {
    writeBytes("a.frm", "");
    writeBytes("b.txt", "");
    showLabelledForm();
    const Script listing = Script().disk("d").answer("*.frm");
    EXPECT_TRUE(run(Script(listing).key(DOWN)));
    EXPECT_EQ(row(1).substr(0, 18), "Directory of *.frm");
    // The whole row is compared, so b.txt or a dot entry beside a.frm would fail the check.
    EXPECT_EQ(row(3), formLine("a       .frm"));
    EXPECT_EQ(messageRow().substr(0, DISK_MENU.size()), DISK_MENU);
    EXPECT_EQ(highlightedItem(MENU_DISK), 1);
    EXPECT_EQ(EditorState.cursorLine, 1);  // Down did not scroll the view

    // The mask is kept for the next listing.
    EXPECT_TRUE(run(Script(listing).text("d").key(ENTER)));
    EXPECT_TRUE(messageRowStartsWith("Dir Mask [*.frm] "));

    // The DISK menu is still active under the listing, so "m" picks its MAIN-MENU item, and
    // leaving the menu draws the form again.
    EXPECT_TRUE(run(Script(listing).text("m").key(ENTER)));
    EXPECT_TRUE(viewShowsTheForm());
    EXPECT_EQ(messageRow().substr(0, MAIN_MENU.size()), MAIN_MENU);
}

struct ErrorCase {
    const char* story;
    // The keys up to the failure; the test adds the key that dismisses the report.
    Script keys;
    std::string message;  // before "Press any key to continue."
    std::string backAt;   // the start of the message row after a key
};

TEST_F(DiskTest, EachFailureShowsItsMessageWithTwoBeepsAndLeadsBackIntoTheDialogue) {
    std::filesystem::create_directory("sub");
    mkfifo("pipe", 0600);
    const std::vector<ErrorCase> cases = {
        {"LOAD of a missing file", Script().disk("l").answer("nofile.frm"), "nofile.frm not found. ", "Load filename: "},
        {"SAVE in a missing directory", Script().disk("s").answer("nodir/f.frm"), "nodir/f.frm <- Invalid path. ",
         "Use nodir/f.frm for save ?  YES  NO"},
        {"LOAD of a directory", Script().disk("l").answer("sub"), "Error # 75 has occured. ", "Load filename: "},
        {"LOAD of a pipe", Script().disk("l").answer("pipe"), "Error # 75 has occured. ", "Load filename: "},
        {"LOAD of a wildcard name", Script().disk("l").answer("a*b"), "a*b <- Invalid filespec. ", "Load filename: "},
        {"a listing from the menu before any name", Script().disk("d").answer("*.none"), " not found. ", DISK_MENU},
        {"a listing from the load prompt", Script().disk("l").answer("?").answer("*.none"), "? not found. ",
         "Load filename: "},
        {"a listing from the save prompt", Script().disk("s").answer("?").answer("nodir/"), "? <- Invalid path. ",
         "Save filename: "},
        {"a listing names the last typed name, even after ERASE",
         Script().disk("s").answer("x.frm").text("e").key(ENTER).text("y").key(ENTER).text("y").key(ENTER).disk("d").answer(
             "*.none"),
         "x.frm not found. ", DISK_MENU},
    };
    // A save in the keys must find no file of that name at each run.
    const auto fresh = [this] {
        startAfresh();
        std::filesystem::remove("x.frm");
    };
    for (const ErrorCase& c : cases) {
        fresh();
        EXPECT_TRUE(run(c.keys)) << c.story;
        EXPECT_EQ(messageRow().substr(0, c.message.size() + PRESS_ANY_KEY.size()), c.message + PRESS_ANY_KEY)
            << c.story;
        // Both beeps belong to the report. An overwrite question on the way would add a third.
        EXPECT_EQ(backend.bells, 2) << c.story;
        fresh();
        Script after = c.keys;
        EXPECT_TRUE(run(after.key("k"))) << c.story;
        EXPECT_TRUE(messageRowStartsWith(c.backAt)) << c.story << ": " << messageRow();
    }
}

struct HandlerCase {
    int number;
    std::string message;
};

TEST_F(DiskTest, AListingThatFailsBeforeAnyNameWasTypedNamesNoSubject) {
    // The current directory is deleted under the editor: the listing of an
    // absolute mask cannot name the directory it stands in.
    std::filesystem::create_directory("gone");
    // The directory named by the mask stays in place, so the failure can only come from the
    // current one.
    std::filesystem::create_directory("kept");
    const std::string mask = (scratch.path() / "kept" / "*.frm").string();
    std::filesystem::current_path("gone");
    // Removed by its absolute path while the process still stands in it; from here on the current
    // directory has no name.
    std::filesystem::remove(scratch.path() / "gone");
    // The result is kept and the current directory restored before anything is checked, so that a
    // failed check cannot leave the process in a deleted directory.
    const bool ran = run(Script().disk("d").answer(mask));
    std::filesystem::current_path(scratch.path());
    EXPECT_TRUE(ran);
    // The subject is the name last typed at a file name prompt: none yet.
    EXPECT_TRUE(messageRowStartsWith(" <- Invalid path. " + PRESS_ANY_KEY)) << messageRow();
}

TEST_F(DiskTest, TheHandlerNamesTheFormFileOrShowsTheNumber) {
    // Some messages name the file and some do not; 52 and 64 share one text, and 57 and 24 have
    // none of their own, so they show the number.
    const std::vector<HandlerCase> cases = {
        {53, "form.frm not found. "},          {61, "Disk is full. "},
        {64, "form.frm <- Invalid filespec. "}, {52, "form.frm <- Invalid filespec. "},
        {70, "Disk is write protected. "},      {71, "Disk drive not responding. "},
        {76, "form.frm <- Invalid path. "},     {57, "Error # 57 has occured. "},
        {24, "Error # 24 has occured. "},
    };
    for (const HandlerCase& c : cases) {
        startAfresh();
        HandlerWatchingBackend watcher;
        setBackend(&watcher);
        // The two names differ, so that the message proves which of them the handler uses outside
        // a listing.
        EditorState.formFileName = "form.frm";
        EditorState.lastTypedName = "typed";
        // The failure is raised directly, without any file work. No key is queued, so the run
        // stops where the report waits for one.
        EXPECT_TRUE(runsOutOfKeys([&c] { underDiskHandler([&c] { failService(c.number, "a test"); }); })) << c.number;
        EXPECT_EQ(messageRow(), formLine(c.message + PRESS_ANY_KEY)) << c.number;
        EXPECT_EQ(watcher.bells, 2) << c.number;
        // The report waits with the handler gone: a failure there would end
        // the program.
        ASSERT_EQ(watcher.handlerAtWait.size(), 1u) << c.number;
        EXPECT_FALSE(watcher.handlerAtWait.back()) << c.number;
    }
}

TEST_F(DiskTest, TheEndOfTheDataIsHandedBackToTheLoadWithoutAMessageOrAHandlerLeftBehind) {
    int failed = 0;
    // For this one number the handler shows nothing and returns it, so that the caller can treat
    // the end of the data as a normal end.
    const auto load = [&failed] { failed = underDiskHandler([] { failService(INPUT_PAST_END, "reading a line"); }); };
    // False, because the call came back without ever asking for a key.
    EXPECT_FALSE(runsOutOfKeys(load));
    EXPECT_EQ(failed, INPUT_PAST_END);
    EXPECT_EQ(backend.bells, 0);
    EXPECT_EQ(messageRow(), formLine(""));
    EXPECT_FALSE(errorHandlerInstalled());
    EXPECT_THROW(openForReading("missing.frm"), ProgramExit) << "a later failure ends the program";
}

TEST_F(DiskTest, TheOverwriteQuestionWaitsWithoutTheHandlerOfTheExistenceTest) {
    HandlerWatchingBackend watcher;
    setBackend(&watcher);
    writeBytes("form.frm", "old");
    const Script save = Script().disk("s").answer("form.frm");
    for (const std::string& k : save.keys) watcher.keys.push_back(k);
    EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); }));
    ASSERT_TRUE(messageRowStartsWith("form.frm exists, overwrite it? "));
    // The assertion above has shown that the run stopped at the question, so the last entry is the
    // wait of that question.
    EXPECT_FALSE(watcher.handlerAtWait.back());

    // Asked on its own, the test leaves no handler behind either way.
    watcher.keys.push_back("y");
    watcher.keys.push_back(ENTER);
    // The run has left form.frm as the remembered name, so this asks about the existing file and
    // takes the "y" and Enter just queued.
    checkOverwrite();
    EXPECT_FALSE(EditorState.overwriteDeclined);
    EditorState.formFileName = "missing.frm";
    // No file has this name, so no question may come; no key is queued that could answer one.
    checkOverwrite();
    EXPECT_FALSE(EditorState.overwriteDeclined);
    EXPECT_FALSE(errorHandlerInstalled());
    EXPECT_THROW(openForReading("missing.frm"), ProgramExit) << "a later failure ends the program";
}

TEST_F(DiskTest, ALongNameIsShortenedInItsMiddleSoThatNothingScrolls) {
    showLabelledForm();
    // Short enough for its echo to stay on the row, too long for the texts.
    const std::string name = std::string(56, 'n') + ".frm";
    // The name has 60 characters and the prompt 15, so the echo ends at column 75.
    const Script load = Script().disk("l").answer(name);
    EXPECT_TRUE(run(load));
    EXPECT_EQ(row(1), labelled(1));
    // The name is cut to 19 + 3 + 16 + 4 = 42 columns, which with 12 for " not found. " and 26 for
    // the request for a key fills the 80 exactly.
    EXPECT_EQ(messageRow(), std::string(19, 'n') + "..." + std::string(16, 'n') + ".frm not found. " + PRESS_ANY_KEY);

    // The save question keeps its whole menu inside the row, over a blank.
    startAfresh();
    showLabelledForm();
    // "k" dismisses the report, and Enter at the prompt gives an empty name, which ends the load.
    // The name that failed stays remembered, so the save offers it.
    const Script save = Script(load).key("k").key(ENTER).disk("s");
    EXPECT_TRUE(run(save));
    EXPECT_EQ(row(1), labelled(1));
    const std::string question = "Use " + std::string(26, 'n') + "..." + std::string(23, 'n') + ".frm for save ? ";
    EXPECT_EQ(messageRow(), question + " YES  NO");
    // The question takes 4 + 56 + 12 = 72 columns, so the menu starts at 73 and its 8 columns end
    // at the edge of the row.
    EXPECT_EQ(highlightedItem(MENU_YES_NO, 73), 1);
    startAfresh();
    EXPECT_TRUE(run(Script(save).text("n").key(ENTER)));
    EXPECT_TRUE(messageRowStartsWith("Save filename: "));

    // The mask prompt leaves room to type a new mask after it; the mask
    // keeps its own last part whole.
    startAfresh();
    showLabelledForm();
    // The mask has 74 characters. Shortened to 44 + 3 + 4 and set in its brackets, the prompt
    // takes 63 columns and leaves 17 for typing.
    EditorState.dirMask = std::string(70, 'm') + "/*.*";
    EXPECT_TRUE(run(Script().disk("d")));
    EXPECT_EQ(row(1), labelled(1));
    EXPECT_EQ(messageRow().substr(0, 63), "Dir Mask [" + std::string(44, 'm') + ".../*.*] ");
}

TEST_F(DiskTest, AReadThatFailsLeavesTheFormAndTheScreenAsTheyWere) {
    // Reading a process's own memory from address 0 fails after the open.
    struct stat status {};
    // Only a regular file will do here: directories and pipes are refused with 75, so the failing
    // read would not be reached.
    if (stat("/proc/self/mem", &status) != 0 || !S_ISREG(status.st_mode)) GTEST_SKIP() << "no /proc here";
    placeCursor(30, 12, 40);
    showLabelledForm();
    // Makes the load ask first, hence the "y" in the script, and shows afterwards that a failed
    // load does not clear the mark.
    EditorState.formEdited = true;
    EXPECT_TRUE(run(Script().disk("l").text("y").key(ENTER).answer("/proc/self/mem")));
    EXPECT_TRUE(messageRowStartsWith("Error # 57 has occured. " + PRESS_ANY_KEY));
    for (int n = 1; n <= FORM_LINES; ++n) ASSERT_EQ(FormBuffer[n], labelled(n)) << n;
    EXPECT_TRUE(viewShowsFrom(19));
    EXPECT_TRUE(EditorState.formEdited);
    EXPECT_EQ(EditorState.cursorLine, 30);
}

}  // namespace
