// The fill-in mode on the scripted backend: keys in, the screen's cells and
// the table's bytes out. A delivery note of four names, one of them in two
// spans, one far down the form: typing, the alignment once the cursor
// leaves, the width and the characters refused, the order of the fields,
// F10 appending quoted rows, PgUp and PgDn bringing them back and a
// correction replacing one row alone, F2 printing what --print --set
// prints, the question before values are lost, the refusals before the
// terminal, and the rescue of the record on the screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_runs.h"
#include "console/files.h"
#include "editor/form_model.h"
#include "fill/fill_mode.h"
#include "tests/editor_test_fixture.h"
#include "tests/form_lines.h"
#include "tests/printer_fixture.h"
#include "tests/scratch_directory.h"

namespace {

const std::string TAB = ord(CODE_TAB);
const std::string SHIFT_TAB = ext(EXT_SHIFT_TAB);
const std::string F1 = ext(EXT_F1);
const std::string F2 = ext(EXT_F1 + 1);
const std::string F3 = ext(EXT_F1 + 2);
const std::string F10 = ext(EXT_F10);
const std::string PGUP = ext(EXT_PGUP);
const std::string PGDN = ext(EXT_PGDN);
const std::string CTRL_S = ord(19);
const std::string CTRL_U = ord(21);
// Not a key: where the test steps in between two keys.
const std::string HOOK = ext(254);

// Where the spans stand: customer on line 3 (21 wide) and line 6 (15 wide,
// the narrowest), order right-aligned on line 3, date centred on line 4,
// remarks on line 30, below the first view.
constexpr int FIELD_COLUMN = 13;
constexpr int CUSTOMER_WIDTH = 21;
constexpr int COPY_WIDTH = 15;
constexpr int ORDER_COLUMN = 40;
constexpr int ORDER_WIDTH = 11;
constexpr int DATE_WIDTH = 12;
const std::string CUSTOMER_TEMPLATE = "{customer...........}";
const std::string COPY_TEMPLATE = "{CUSTOMER.....}";
const std::string ORDER_TEMPLATE = "{order>___}";

FormLines noteForm() {
    return formOf({
        {1, "  DELIVERY NOTE"},
        {3, "  Customer: " + CUSTOMER_TEMPLATE + "  No. " + ORDER_TEMPLATE},
        {4, "  Date:     {date^.....}"},
        {6, "  Copy to:  " + COPY_TEMPLATE},
        {30, "  Remarks:  {remarks..........}"},
    });
}

const std::string HEADER = "customer,order,date,remarks\r\n";
const std::string STATUS = " customer (15)  new    Tab next  F2 print  F10 keep  Esc end";

std::string padded(const std::string& text, int width) { return text + std::string(width - text.size(), ' '); }

// The scripted keys, with the test's checks taken where the script holds
// HOOK, in order: the screen as it is while the mode waits for the next
// key, and what another program does meanwhile.
struct HookedBackend : ScriptedBackend {
    std::deque<std::function<void()>> steps;
    std::string readKey(bool wait) override {
        for (;;) {
            std::string k = ScriptedBackend::readKey(wait);
            if (k != HOOK || steps.empty()) return k;
            const std::function<void()> step = steps.front();
            steps.pop_front();
            step();
        }
    }
};

class FillMode : public EditorWithPrinterTest {
protected:
    ScratchDirectory scratch;
    HookedBackend keys;
    FillState state;

    void SetUp() override {
        EditorWithPrinterTest::SetUp();
        setBackend(&keys);
        writeBytes("note.frm", formFileBytes(noteForm()));
    }
    void TearDown() override {
        closeAllFiles();
        EditorWithPrinterTest::TearDown();
    }

    // Prepares the mode for the form with the options, as the program does
    // before the terminal; its status, 0 when it may start.
    int prepare(std::vector<std::string> options, const std::string& form = "note.frm") {
        options.insert(options.begin(), "--fill");
        options.push_back(form);
        const CommandLine line = readCommandLine(options);
        EXPECT_EQ(line.mode, CommandMode::Fill) << line.problem;
        state = FillState{};
        keys.keys.clear();
        keys.steps.clear();
        keys.bells = 0;
        return prepareFillIn(line, state);
    }

    // A step of the test in the script, taken when the mode waits there.
    std::string at(std::function<void()> step) {
        keys.steps.push_back(std::move(step));
        return HOOK;
    }

    // Runs the mode on the keys, each a key or a text typed key by key;
    // true when it still waits for more, false when it has ended.
    bool fill(std::initializer_list<std::string> typed) {
        for (const std::string& k : typed) {
            if (k.size() > 1 && k[0] != '\0') {
                for (const char c : k) keys.keys.emplace_back(1, c);
            } else {
                keys.keys.push_back(k);
            }
        }
        const bool waits = runsOutOfKeys([this] { fillIn(state); });
        EXPECT_TRUE(keys.steps.empty()) << "a check in the script was never reached";
        return waits;
    }

    static std::string bottomRow() { return textAt(MESSAGE_ROW, 1, 63); }
    // Whether the cells hold 0 on 7 from the column across the width, and
    // 7 on 0 on either side.
    static bool highlighted(int r, int column, int width) {
        for (int c = column; c < column + width; ++c) {
            if (attributeAt(r, c) != 0x70) return false;
        }
        return attributeAt(r, column - 1) == 0x07 && attributeAt(r, column + width) == 0x07;
    }
    static bool cursorAt(int r, int column) {
        return Screen.cursorVisible && Screen.cursorRow == r && Screen.cursorColumn == column;
    }
};

TEST_F(FillMode, TypedValuesShowFromTheLeftEdgeAndTakeTheirAlignmentWhenTheCursorLeaves) {
    ASSERT_EQ(prepare({}), 0);
    EXPECT_TRUE(fill({
        at([] {
            // The form as it stands, the field being filled blank and
            // highlighted.
            EXPECT_EQ(row(1), formLine("  DELIVERY NOTE"));
            EXPECT_EQ(row(3), formLine("  Customer: " + std::string(CUSTOMER_WIDTH, ' ') + "  No. " + ORDER_TEMPLATE));
            EXPECT_EQ(textAt(6, FIELD_COLUMN, COPY_WIDTH), COPY_TEMPLATE);
            EXPECT_TRUE(highlighted(3, FIELD_COLUMN, CUSTOMER_WIDTH));
            EXPECT_TRUE(cursorAt(3, FIELD_COLUMN));
            EXPECT_EQ(bottomRow(), padded(STATUS, 63));
        }),
        "Ann",
        at([] {
            // Both spans of the name show the value as it is typed.
            EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), padded("Ann", CUSTOMER_WIDTH));
            EXPECT_EQ(textAt(6, FIELD_COLUMN, COPY_WIDTH), padded("Ann", COPY_WIDTH));
            EXPECT_TRUE(cursorAt(3, FIELD_COLUMN + 3));
        }),
        TAB, "42",
        at([] {
            // The right-aligned order from its left edge while it is typed.
            EXPECT_TRUE(highlighted(3, ORDER_COLUMN, ORDER_WIDTH));
            EXPECT_EQ(attributeAt(3, FIELD_COLUMN), 0x07);
            EXPECT_EQ(textAt(3, ORDER_COLUMN, ORDER_WIDTH), padded("42", ORDER_WIDTH));
            EXPECT_EQ(bottomRow(), padded(" order (11)  new    Tab next  F2 print  F10 keep  Esc end", 63));
        }),
        TAB, "5 May", SHIFT_TAB,
        at([] {
            // The centred date once the cursor has left it; back in the
            // order, the cursor after its value, shown from the left.
            EXPECT_EQ(textAt(4, FIELD_COLUMN, DATE_WIDTH), "   5 May    ");
            EXPECT_TRUE(cursorAt(3, ORDER_COLUMN + 2));
            EXPECT_EQ(textAt(3, ORDER_COLUMN, ORDER_WIDTH), padded("42", ORDER_WIDTH));
        }),
        SHIFT_TAB,
    }));
    EXPECT_EQ(textAt(3, ORDER_COLUMN, ORDER_WIDTH), std::string(ORDER_WIDTH - 2, ' ') + "42");
    EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), padded("Ann", CUSTOMER_WIDTH));
    EXPECT_EQ(keys.bells, 0);
}

TEST_F(FillMode, AKeyThatWouldOverfillTheNarrowestSpanOrTypeACodeItCannotHoldRingsTheBell) {
    ASSERT_EQ(prepare({}), 0);
    const std::string full = "ABCDEFGHIJKLMNO";  // 15, the copy's width
    EXPECT_TRUE(fill({
        full, "P",
        at([this, full] {
            EXPECT_EQ(keys.bells, 1);
            EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), padded(full, CUSTOMER_WIDTH));
        }),
        // Inserting at the start is refused the same way; so are a code
        // below 32, 127, a character that code page 437 lacks, Ctrl+J and
        // Ctrl+Z.
        HOME, ext(EXT_INS), "X",
        at([this] { EXPECT_EQ(keys.bells, 2); }),
        CTRL_U, ord(1), ord(127), ext(EXT_UNKNOWN_CHARACTER), ord(10), ord(26), "a",
        at([this] {
            EXPECT_EQ(keys.bells, 7);
            EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), padded("a", CUSTOMER_WIDTH));
        }),
        // Right and Ctrl+\ move, and at the end of the value do nothing.
        "b", HOME, RIGHT, "X", RIGHT, RIGHT, ord(28), "c",
        at([this] {
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 4), "aXc ");
            EXPECT_EQ(keys.bells, 7);
        }),
        // The other editing keys act as they do in line input.
        HOME, ext(EXT_DEL), END, ord(8), ord(2), "Z", ext(EXT_CTRL_END),
    }));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 4), "Z   ");
    EXPECT_EQ(keys.bells, 7);
}

TEST_F(FillMode, TabVisitsEachNameOnceAndUpAndDownGoToTheNearestField) {
    ASSERT_EQ(prepare({}), 0);
    // Where the cursor stands after the key, and the bottom row's name. The
    // remarks on line 30 scroll the view down, and the view follows the
    // cursor back up.
    const auto after = [this](int r, int column, std::string name) {
        return at([r, column, name] {
            EXPECT_TRUE(cursorAt(r, column)) << name << " at " << Screen.cursorRow << ", " << Screen.cursorColumn;
            EXPECT_EQ(bottomRow().substr(0, name.size()), name);
        });
    };
    EXPECT_TRUE(fill({
        TAB, after(3, ORDER_COLUMN, " order (11)"),
        TAB, after(4, FIELD_COLUMN, " date (12)"),
        TAB, after(24, FIELD_COLUMN, " remarks (19)"),
        TAB, after(1, FIELD_COLUMN, " customer (15)"),
        SHIFT_TAB, after(24, FIELD_COLUMN, " remarks (19)"),
        UP, after(1, FIELD_COLUMN, " customer (15)"),
        UP, after(1, FIELD_COLUMN, " date (12)"),
        UP, after(1, FIELD_COLUMN, " customer (15)"),
        DOWN, after(2, FIELD_COLUMN, " date (12)"),
        DOWN, after(4, FIELD_COLUMN, " customer (15)"),
        DOWN, after(24, FIELD_COLUMN, " remarks (19)"),
        at([this] {
            EXPECT_EQ(row(24), formLine("  Remarks:  " + std::string(19, ' ')));
            EXPECT_EQ(keys.bells, 0);
        }),
        // Nothing below the last field, nothing above the first line.
        DOWN, TAB, UP,
    }));
    EXPECT_EQ(keys.bells, 2);
    EXPECT_TRUE(cursorAt(1, FIELD_COLUMN));
}

TEST_F(FillMode, F10AppendsOneQuotedRowAndTheFieldsClearForTheNext) {
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(std::filesystem::exists("t.csv")) << "made at the first keep";
    EXPECT_TRUE(fill({
        "Smith, Ann", TAB, "7", TAB, "say \"hi\"", F10,
        at([] {
            EXPECT_EQ(readBytes("t.csv"), HEADER + "\"Smith, Ann\",7,\"say \"\"hi\"\"\",\r\n");
            EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), std::string(CUSTOMER_WIDTH, ' '));
            EXPECT_EQ(textAt(3, ORDER_COLUMN, ORDER_WIDTH), ORDER_TEMPLATE);
            EXPECT_TRUE(cursorAt(3, FIELD_COLUMN));
            EXPECT_EQ(bottomRow(), padded(" Kept in t.csv.", 63));
        }),
        // Ctrl+S keeps too; the message goes at the next key.
        "Bob", CTRL_S, TAB,
        at([] {
            EXPECT_EQ(readBytes("t.csv"), HEADER + "\"Smith, Ann\",7,\"say \"\"hi\"\"\",\r\nBob,,,\r\n");
            EXPECT_EQ(bottomRow(), padded(" order (11)  new    Tab next  F2 print  F10 keep  Esc end", 63));
        }),
        // An empty record is not kept.
        F10,
    }));
    EXPECT_EQ(keys.bells, 1);
    EXPECT_EQ(bottomRow(), padded(" Nothing to keep: every field is empty.", 63));
    EXPECT_EQ(readBytes("t.csv"), HEADER + "\"Smith, Ann\",7,\"say \"\"hi\"\"\",\r\nBob,,,\r\n");
}

TEST_F(FillMode, ARowFollowsTheHeadersOrderAndALastRowWithoutItsLineEndGetsOne) {
    writeBytes("t.csv", "DATE,Remarks,ORDER,customer\r\n5 May,x,1,Ann");
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_TRUE(fill({"Bob", TAB, "2", F10}));
    EXPECT_EQ(readBytes("t.csv"), "DATE,Remarks,ORDER,customer\r\n5 May,x,1,Ann\r\n,,2,Bob\r\n");
}

TEST_F(FillMode, WithoutATableF10SaysHowToKeepRecords) {
    ASSERT_EQ(prepare({}), 0);
    EXPECT_TRUE(fill({"Ann", F10, at([this] { EXPECT_EQ(keys.bells, 1); }), PGUP}));
    EXPECT_EQ(bottomRow(), padded(" Start with --data TABLE to keep records.", 63));
    EXPECT_EQ(keys.bells, 2);
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Ann");
}

// A table of three records with LF and CR LF line ends, a quoted comma and
// a last row without its line end.
const std::string THREE = "customer,order,date,remarks\nAnn,1,,first\n\"Bob, Jr\",2,,\r\nCy,3,,last";

TEST_F(FillMode, PgUpBringsRecordsBackAndF10ReplacesThatRowAlone) {
    writeBytes("t.csv", THREE);
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_TRUE(fill({
        PGUP,
        at([] {
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 2), "Cy");
            EXPECT_EQ(bottomRow().substr(0, 23), " customer (15)  3 of 3 ");
        }),
        PGUP,
        at([] {
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 7), "Bob, Jr");
            EXPECT_EQ(textAt(3, ORDER_COLUMN, ORDER_WIDTH), std::string(ORDER_WIDTH - 1, ' ') + "2");
        }),
        // A correction: the other rows stay byte for byte, and the row's own
        // line end too; the cursor goes to the first field.
        TAB, CTRL_U, "22", F10,
        at([] {
            EXPECT_EQ(readBytes("t.csv"), "customer,order,date,remarks\nAnn,1,,first\n\"Bob, Jr\",22,,\r\nCy,3,,last");
            EXPECT_EQ(bottomRow(), padded(" Record 2 of 3 replaced in t.csv.", 63));
            EXPECT_TRUE(cursorAt(3, FIELD_COLUMN + 7));
        }),
        // A second correction of the same record replaces the corrected row.
        "!", F10,
        at([] {
            EXPECT_EQ(readBytes("t.csv"), "customer,order,date,remarks\nAnn,1,,first\n\"Bob, Jr!\",22,,\r\nCy,3,,last");
        }),
        PGUP, PGUP,
        at([this] {
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Ann");
            EXPECT_EQ(bottomRow(), padded(" This is the first record.", 63));
            EXPECT_EQ(keys.bells, 1);
        }),
        PGDN, PGDN,
        at([] { EXPECT_EQ(textAt(3, FIELD_COLUMN, 2), "Cy"); }),
        PGDN,
    }));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, CUSTOMER_WIDTH), std::string(CUSTOMER_WIDTH, ' '));
    EXPECT_EQ(bottomRow(), padded(STATUS, 63));
}

TEST_F(FillMode, ACorrectionOfARowThatChangedOnTheDiskIsRefused) {
    writeBytes("t.csv", THREE);
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    const std::string changed = "customer,order,date,remarks\nAnn,1,,first\n\"Bob, Jr\",2,,\r\nCy,4,,last\r\n";
    EXPECT_TRUE(fill({PGUP, at([&changed] { writeBytes("t.csv", changed); }), "z", F10}));
    EXPECT_EQ(readBytes("t.csv"), changed);
    EXPECT_EQ(bottomRow(), padded(" Record 3 was changed in the table meanwhile; not replaced.", 63));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Cyz") << "the correction stays on the screen";
    EXPECT_EQ(keys.bells, 1);
}

TEST_F(FillMode, ARecordThatDoesNotFitTheFormIsSkipped) {
    writeBytes("t.csv", HEADER + "Ann,1,,\r\n" + std::string(30, 'x') + ",2,,\r\nCy,3,,\r\n");
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_TRUE(fill({PGUP, PGUP}));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Ann");
    EXPECT_EQ(bottomRow(), padded(" Record 2 skipped: customer: 30 characters, the field holds 15.", 63));
}

TEST_F(FillMode, EscAsksBeforeValuesThatAreNotKeptAreLost) {
    // Nothing typed: Esc, or Ctrl+C, ends at once.
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(fill({ESC}));
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(fill({ord(3)}));
    // Esc at the question goes back to filling; NO ends without keeping.
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(fill({
        "Ann", ESC,
        at([] {
            EXPECT_EQ(textAt(MESSAGE_ROW, 1, 18), "Keep this record ?");
            EXPECT_EQ(highlightedItem(MENU_YES_NO, 19), 1) << "YES first";
        }),
        ESC, "n", at([] { EXPECT_EQ(textAt(3, FIELD_COLUMN, 4), "Annn"); }),
        ESC, RIGHT, ENTER,
    }));
    EXPECT_FALSE(std::filesystem::exists("t.csv"));
    // YES keeps and ends.
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(fill({"Ann", ord(3), ENTER}));
    EXPECT_EQ(readBytes("t.csv"), HEADER + "Ann,,,\r\n");
    // A record brought back and left as it was needs no question.
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_FALSE(fill({PGUP, ESC}));
}

TEST_F(FillMode, PgUpAsksTooAndYesKeepsTheRecordBeforeItGoesOn) {
    writeBytes("t.csv", HEADER + "Ann,1,,\r\n");
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_TRUE(fill({
        "Bob", PGUP,
        at([] { EXPECT_EQ(textAt(MESSAGE_ROW, 1, 18), "Keep this record ?"); }),
        ENTER,
        at([] {
            EXPECT_EQ(readBytes("t.csv"), HEADER + "Ann,1,,\r\nBob,,,\r\n");
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Bob");
            EXPECT_EQ(bottomRow().substr(0, 23), " customer (15)  2 of 2 ");
        }),
        // A change asks again before PgUp goes on; NO drops it.
        "!", PGUP, RIGHT, ENTER,
    }));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 4), "Ann ");
    EXPECT_EQ(readBytes("t.csv"), HEADER + "Ann,1,,\r\nBob,,,\r\n");
}

TEST_F(FillMode, F3CopiesTheValueTheFieldHadInTheRecordKeptLast) {
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_TRUE(fill({
        F3, at([this] { EXPECT_EQ(keys.bells, 1) << "nothing kept yet"; }),
        "Ann", TAB, "7", F10, TAB, F3,
        at([] {
            EXPECT_EQ(textAt(3, ORDER_COLUMN, 2), "7 ");
            EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "{cu") << "the customer is not copied";
        }),
        SHIFT_TAB, F3,
    }));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 3), "Ann");
    EXPECT_TRUE(cursorAt(3, FIELD_COLUMN + 3));
}

TEST_F(FillMode, F2PrintsWhatPrintWithSetPrintsForTheSameValues) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--pitch", "12", "--quality", "final", "--copies", "2"},
        {"--data-only", "--down", "20", "--right", "3", "--pitch", "condensed"},
    };
    for (const std::vector<std::string>& options : cases) {
        ASSERT_EQ(prepare(options), 0);
        EXPECT_TRUE(fill({"Smith, Ann", TAB, "7", TAB, TAB, "fragile", F2}));
        EXPECT_EQ(bottomRow().substr(0, 13), " remarks (19)") << "the bottom row comes back";
        const std::string filled = printer.printed();
        printer.startAgain();
        std::vector<std::string> arguments = {"--print", "--set", "customer=Smith, Ann", "--set", "order=7",
                                              "--set", "remarks=fragile"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("note.frm");
        EXPECT_EQ(runWithoutScreen(readCommandLine(arguments)), 0);
        EXPECT_FALSE(filled.empty());
        EXPECT_EQ(filled, printer.printed());
        printer.startAgain();
    }
}

TEST_F(FillMode, AFullDiskKeepsNoPartOfTheRowAndTheRecordStays) {
    const SmallFileSystem small("small", "8k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string table = HEADER;
    while (table.size() + 6 <= 8177) table += "x,,,\r\n";
    writeBytes("small/t.csv", table);
    ASSERT_EQ(prepare({"--data", "small/t.csv"}), 0);
    EXPECT_TRUE(fill({"ABCDEFGHIJKLMNO", F10}));
    EXPECT_EQ(readBytes("small/t.csv"), table);
    EXPECT_EQ(bottomRow(), padded(" Disk is full.", 63));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 15), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(keys.bells, 1);
}

TEST_F(FillMode, OnAShortTerminalTheWindowFollowsTheField) {
    ASSERT_EQ(prepare({}), 0);
    keys.setTerminalRows(12);
    EXPECT_TRUE(fill({SHIFT_TAB}));
    EXPECT_EQ(keys.terminalRowText(11), formLine("  Remarks:  " + std::string(19, ' ')));
    EXPECT_EQ(keys.terminalRowText(12).substr(0, 13), " remarks (19)");
}

TEST_F(FillMode, F1ShowsTheHelpOfTheModeAndAnyKeyPutsTheScreenBack) {
    ASSERT_EQ(prepare({}), 0);
    ScreenModel before;
    EXPECT_TRUE(fill({
        "Ann", at([&before] { before = Screen; }),
        F1, at([] { EXPECT_EQ(textAt(1, 1, 22), " formedit fill-in help"); }),
        "x", at([&before] { EXPECT_TRUE(Screen == before); }),
        "b",
    }));
    EXPECT_EQ(textAt(3, FIELD_COLUMN, 4), "Annb");
}

// What prepareFillIn writes on standard error.
struct Refusal {
    int status = 0;
    std::string err;
};

class FillModeRefusals : public FillMode {
protected:
    ScratchDirectory streams{CurrentDirectory::Keep};

    Refusal refused(const std::vector<std::string>& options, const std::string& form = "note.frm") {
        std::fflush(stderr);
        const int saved = dup(2);
        const int err = open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        Refusal result;
        result.status = prepare(options, form);
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(err);
        result.err = readBytes(streams.file("err"));
        return result;
    }
};

TEST_F(FillModeRefusals, TheFormAndTheTableAreCheckedBeforeTheTerminalIsNeeded) {
    writeBytes("plain.frm", formFileBytes(formOf({{1, "no fields { here }"}})));
    writeBytes("phone.csv", "customer,order,phone,date,remarks\r\n");
    writeBytes("short.csv", "Customer,ORDER,date\r\nAnn,1,x\r\n");
    writeBytes("twice.csv", "customer,order,Order,date,remarks\r\n");
    writeBytes("open.csv", "\"customer,order\r\n");
    std::filesystem::create_directory("folder.csv");
    struct Case {
        std::vector<std::string> options;
        std::string form;
        std::string err;
    };
    const Case cases[] = {
        {{}, "plain.frm", "formedit: plain.frm: no fields to fill (see FIELDS in formedit(1))\n"},
        {{}, "none.frm", "formedit: none.frm: File not found\n"},
        {{"--data", "phone.csv"}, "note.frm", "formedit: phone.csv: column 'phone' is no field of note.frm\n"},
        {{"--data", "short.csv"}, "note.frm", "formedit: short.csv: field 'remarks' of note.frm has no column\n"},
        {{"--data", "twice.csv"}, "note.frm", "formedit: twice.csv: column 'Order' names its field a second time\n"},
        {{"--data", "open.csv"}, "note.frm",
         "formedit: open.csv:1: malformed CSV: a quoted cell without its closing quote\n"},
        {{"--data", "folder.csv"}, "note.frm", "formedit: folder.csv: Is a directory\n"},
        {{"--data", "no/t.csv"}, "note.frm", "formedit: no/t.csv: Path not found\n"},
        {{"--right", "31"}, "note.frm",
         "formedit: note.frm: its column 50, moved 31 columns right, passes the 80 columns of a line at 10 cpi\n"},
    };
    for (const Case& c : cases) {
        const Refusal result = refused(c.options, c.form);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(refused({"--right", "30", "--data", "short.csv"}).err,
              "formedit: short.csv: field 'remarks' of note.frm has no column\n");
    EXPECT_EQ(refused({"--right", "30"}).status, 0);
}

TEST_F(FillMode, TheRescueWritesTheRecordNotKeptAsACsvOfOneRowBesideTheTable) {
    writeBytes("t.csv", "DATE,Remarks,ORDER,customer\r\n");
    writeBytes("t.csv.save", "an older rescue");
    ASSERT_EQ(prepare({"--data", "t.csv"}), 0);
    EXPECT_EQ(rescueRecord(state), "") << "nothing to rescue";
    EXPECT_TRUE(fill({"Smith, Ann", TAB, "7"}));
    const std::string line = rescueRecord(state);
    const std::string path = (std::filesystem::current_path() / "t.csv.save.1").string();
    EXPECT_EQ(line, "the record that was not kept was saved in " + path);
    EXPECT_EQ(readBytes("t.csv.save.1"), "date,remarks,order,customer\r\n,,7,\"Smith, Ann\"\r\n");
    struct stat status {};
    ASSERT_EQ(stat("t.csv.save.1", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(readBytes("t.csv.save"), "an older rescue");
    EXPECT_EQ(readBytes("t.csv"), "DATE,Remarks,ORDER,customer\r\n");
    // Without a table, beside the form.
    ASSERT_EQ(prepare({}), 0);
    EXPECT_TRUE(fill({"Bo"}));
    EXPECT_NE(rescueRecord(state).find("note.frm.fill.save"), std::string::npos);
    EXPECT_EQ(readBytes("note.frm.fill.save"), HEADER + "Bo,,,\r\n");
}

}  // namespace
