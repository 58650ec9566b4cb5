// End-to-end: the fill-in mode of the real binary in a pseudo-terminal, on
// the delivery note of the examples: values in their spans and aligned once
// the cursor leaves, the bell for a value too wide, F10 appending a quoted
// row, F2 printing what --print --set prints, PgUp and a correction of one
// row, the question before values are lost, two runs keeping records into
// one table at once, and SIGTERM with values not kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "tests/e2e_session.h"
#include "tests/formedit_run.h"
#include "tests/harness/pty_terminal.h"
#include "tests/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string TAB = "\t";
const std::string SHIFT_TAB = "\x1b[Z";
const std::string F2 = "\x1bOQ";
const std::string F10 = "\x1b[21~";
const std::string PGUP = "\x1b[5~";
const std::string CTRL_U = "\x15";

// The example's fields: the note and the order right-aligned at column 64,
// 13 wide, on lines 3 and 4; the customer on line 8 from column 4, 35 wide.
constexpr int VALUE_COLUMN = 64;
constexpr int NUMBER_WIDTH = 13;
const std::string HEADER = "note,order,date,carrier,customer,street,town,parcels,weight\r\n";
const std::string FIRST_STATUS = " note (13)  new    Tab next  F2 print  F10 keep  Esc end";

class FillIn : public FreshPlaces {
protected:
    void SetUp() override {
        FreshPlaces::SetUp();
        fs::copy_file(fs::path(FORMEDIT_EXAMPLES) / "delivery-note.frm", work / "note.frm");
        setenv("FORMEDIT_PRINTER", (work / "fill.prn").c_str(), 1);
    }
    void TearDown() override { unsetenv("FORMEDIT_PRINTER"); }

    void start(PtyTerminal& term, std::vector<std::string> options) {
        options.insert(options.begin(), "--fill");
        options.push_back("note.frm");
        term.startWithArguments(FORMEDIT_BINARY, options, "xterm-256color", place());
        ASSERT_TRUE(term.waitForText(25, FIRST_STATUS)) << term.rowText(25);
    }

    std::string table() const { return readBytes((work / "t.csv").string()); }

    // The cells from the column across the width as UTF-8, and whether
    // they are all in reverse video.
    static std::string cells(const PtyTerminal& term, int row, int column, int width) {
        std::string text;
        for (int c = column; c < column + width; ++c) {
            const char32_t shown = term.cellChar(row, c);
            text += utf8Bytes(shown == 0 ? U' ' : shown);
        }
        return text;
    }
    static bool reversed(const PtyTerminal& term, int row, int column, int width) {
        for (int c = column; c < column + width; ++c) {
            if (!term.cellReverse(row, c)) return false;
        }
        return true;
    }
    static std::string right(const std::string& value) { return std::string(NUMBER_WIDTH - value.size(), ' ') + value; }
    static std::string left(const std::string& value) { return value + std::string(NUMBER_WIDTH - value.size(), ' '); }
};

// Runs formedit with the arguments in the directory, without a terminal,
// printing to the printer; its exit status.
int runWithoutTerminal(const std::vector<std::string>& arguments, const fs::path& directory, const fs::path& printer) {
    RunSetting setting;
    setting.environment = {{"FORMEDIT_PRINTER", printer.string()}};
    return runFormedit(arguments, directory, setting).status;
}

TEST_F(FillIn, ValuesTakeTheirSpansAlignedOnceTheCursorLeavesAndOneTooWideRingsTheBell) {
    PtyTerminal term(25, 80);
    start(term, {"--data", "t.csv"});
    EXPECT_TRUE(reversed(term, 3, VALUE_COLUMN, NUMBER_WIDTH));
    term.send("1041");
    ASSERT_TRUE(term.waitUntil([&] { return cells(term, 3, VALUE_COLUMN, NUMBER_WIDTH) == left("1041"); }));
    EXPECT_EQ(term.cursorRow(), 3);
    EXPECT_EQ(term.cursorColumn(), VALUE_COLUMN + 4);
    term.send(TAB + "A-7" + SHIFT_TAB);
    ASSERT_TRUE(term.waitUntil([&] { return cells(term, 4, VALUE_COLUMN, NUMBER_WIDTH) == right("A-7"); }))
        << cells(term, 4, VALUE_COLUMN, NUMBER_WIDTH);
    EXPECT_FALSE(reversed(term, 4, VALUE_COLUMN, NUMBER_WIDTH));
    EXPECT_TRUE(reversed(term, 3, VALUE_COLUMN, NUMBER_WIDTH));
    EXPECT_EQ(cells(term, 3, VALUE_COLUMN, NUMBER_WIDTH), left("1041"));
    term.send(TAB);
    ASSERT_TRUE(term.waitUntil([&] { return cells(term, 3, VALUE_COLUMN, NUMBER_WIDTH) == right("1041"); }));

    // The order is full at 13 characters; a 14th rings the bell.
    term.send("BCDEFGHIJK");
    ASSERT_TRUE(term.waitUntil([&] { return cells(term, 4, VALUE_COLUMN, NUMBER_WIDTH) == "A-7BCDEFGHIJK"; }));
    term.clearOutput();
    term.send("L");
    ASSERT_TRUE(term.waitUntil([&] { return term.output().find('\a') != std::string::npos; }));
    term.pump(100ms);
    EXPECT_EQ(cells(term, 4, VALUE_COLUMN, NUMBER_WIDTH), "A-7BCDEFGHIJK");
    EXPECT_EQ(term.rowText(25).substr(0, 11), " order (13)");
}

TEST_F(FillIn, KeepsAQuotedRowPrintsWhatPrintSetPrintsAndReplacesACorrectedRowAlone) {
    writeBytes((work / "t.csv").string(), HEADER + "1,,,,Old,,,,\r\n");
    PtyTerminal term(25, 80);
    start(term, {"--data", "t.csv", "--pitch", "12"});
    term.send("1042" + TAB + "7" + TAB + "5 May" + TAB + "Say \"Hi\"" + TAB + "Smith, Ann" + F2);
    ASSERT_TRUE(term.waitForText(25, " customer (35)  new")) << term.rowText(25);
    ASSERT_TRUE(term.waitUntil([&] { return fs::exists(work / "fill.prn") && fs::file_size(work / "fill.prn") > 0; }));
    term.send(F10);
    const std::string kept = "1042,7,5 May,\"Say \"\"Hi\"\"\",\"Smith, Ann\",,,,\r\n";
    ASSERT_TRUE(term.waitUntil([&] { return table() == HEADER + "1,,,,Old,,,,\r\n" + kept; })) << table();
    ASSERT_TRUE(term.waitForText(25, " Kept in t.csv."));

    // The same values through --print --set give the same bytes.
    EXPECT_EQ(runWithoutTerminal({"--print", "--pitch=12", "--set", "note=1042", "--set", "order=7", "--set",
                                  "date=5 May", "--set", "carrier=Say \"Hi\"", "--set", "customer=Smith, Ann",
                                  "note.frm"},
                                 work, work / "print.prn"),
              0);
    EXPECT_EQ(readBytes((work / "fill.prn").string()), readBytes((work / "print.prn").string()));

    // PgUp brings the row back; a correction replaces it and nothing else.
    term.send(PGUP);
    ASSERT_TRUE(term.waitForText(25, " note (13)  2 of 2")) << term.rowText(25);
    EXPECT_EQ(cells(term, 3, VALUE_COLUMN, NUMBER_WIDTH), left("1042"));
    EXPECT_EQ(cells(term, 8, 4, 10), "Smith, Ann");
    term.send(CTRL_U + "1043" + F10);
    const std::string corrected = "1043,7,5 May,\"Say \"\"Hi\"\"\",\"Smith, Ann\",,,,\r\n";
    ASSERT_TRUE(term.waitUntil([&] { return table() == HEADER + "1,,,,Old,,,,\r\n" + corrected; })) << table();
    ASSERT_TRUE(term.waitForText(25, " Record 2 of 2 replaced in t.csv."));

    // Esc with a value not kept asks first; NO ends without it.
    term.send("x\x1b");
    ASSERT_TRUE(term.waitForText(25, "Keep this record ? YES  NO")) << term.rowText(25);
    EXPECT_TRUE(term.cellReverse(25, 20)) << "YES first";
    term.send("N\r");
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_EQ(table(), HEADER + "1,,,,Old,,,,\r\n" + corrected);
    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
}

TEST_F(FillIn, TwoRunsKeepingRecordsIntoOneTableAtOnceLeaveEveryRowWhole) {
    constexpr int RECORDS = 100;
    PtyTerminal a(25, 80);
    PtyTerminal b(25, 80);
    start(a, {"--data", "t.csv"});
    start(b, {"--data", "t.csv"});
    // Each run gets its records in pieces as fast as it takes them, in turn,
    // so that their keeps meet; the table is made by whichever comes first.
    const auto keys = [](const std::string& run, int from, int to) {
        std::string typed;
        for (int k = from; k < to; ++k) typed += run + "-" + std::to_string(k) + F10;
        return typed;
    };
    for (int from = 0; from < RECORDS; from += 10) {
        a.send(keys("A", from, from + 10));
        b.send(keys("B", from, from + 10));
        a.pump(2ms);
        b.pump(2ms);
    }
    const auto rows = [this] {
        std::vector<std::string> lines;
        std::istringstream in(table());
        for (std::string line; std::getline(in, line, '\n');) lines.push_back(line);
        return lines;
    };
    ASSERT_TRUE(a.waitUntil(
        [&] {
            b.pump(1ms);
            return rows().size() == 1 + 2 * RECORDS;
        },
        30s))
        << rows().size();
    std::set<std::string> expected;
    for (int k = 0; k < RECORDS; ++k) {
        for (const char* run : {"A", "B"}) expected.insert(std::string(run) + "-" + std::to_string(k) + ",,,,,,,,\r");
    }
    const std::vector<std::string> lines = rows();
    EXPECT_EQ(lines.front() + "\n", HEADER);
    const std::set<std::string> kept(lines.begin() + 1, lines.end());
    EXPECT_EQ(kept, expected) << "every row whole, each once";
    EXPECT_TRUE(table().ends_with("\r\n"));
    a.send("\x1b");
    b.send("\x1b");
    EXPECT_EQ(a.waitExit(), 0);
    EXPECT_EQ(b.waitExit(), 0);
}

TEST_F(FillIn, SigtermWithValuesNotKeptRescuesThemAsACsvOfOneRow) {
    writeBytes((work / "t.csv.save").string(), "an older rescue");
    PtyTerminal term(25, 80);
    start(term, {"--data", "t.csv"});
    term.send("1041" + TAB + "Smith, Ann");
    ASSERT_TRUE(term.waitUntil([&] { return cells(term, 4, VALUE_COLUMN, 10) == "Smith, Ann"; }));
    term.sendSignal(SIGTERM);
    EXPECT_EQ(term.waitExit(), 128 + SIGTERM);
    const fs::path rescued = work / "t.csv.save.1";
    EXPECT_EQ(readBytes(rescued.string()), HEADER + "1041,\"Smith, Ann\",,,,,,,\r\n");
    EXPECT_EQ(modeOf(rescued), 0600u);
    EXPECT_EQ(readBytes((work / "t.csv.save").string()), "an older rescue");
    EXPECT_FALSE(fs::exists(work / "t.csv")) << "nothing was kept";
    EXPECT_TRUE(term.modesAsBefore());
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cursorVisible());
    const std::string said = "formedit: the record that was not kept was saved in " + rescued.string();
    EXPECT_NE(screenText(term).find(said), std::string::npos) << screenText(term);
}

}  // namespace
