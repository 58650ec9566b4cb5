// The CSV reader: the cells of each row and the line it starts on, for the
// quoting rules, line ends, the byte order mark, empty lines and other
// separators, and where malformed data stops the reading; the same rows
// when the data comes in pieces of any size, and the limits that stop a
// reading at a cell or a row too long, without reading on; where each
// row's bytes stand, and rows written as text that read back as they were.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "csv/csv_table.h"

namespace {

// Each row as "LINE: cell|cell|...".
std::vector<std::string> rowsOf(const CsvTable& table) {
    std::vector<std::string> rows;
    for (const CsvRow& row : table.rows) {
        // The number comes before the cells, so a row without cells would show as "1:", a single
        // empty cell as "1: " and two empty cells as "1: |". Line breaks inside a cell go in
        // unescaped.
        std::string shown = std::to_string(row.line) + ":";
        for (std::size_t k = 0; k < row.cells.size(); ++k) shown += (k == 0 ? " " : "|") + row.cells[k];
        rows.push_back(shown);
    }
    return rows;
}

// The expected rows are written in the form rowsOf gives, with lines counted from 1.
struct TableCase {
    const char* story;
    std::string text;
    char separator;
    std::vector<std::string> rows;
};

TEST(CsvTable, CellsAndTheLineEachRowStartsOn) {
    const std::vector<TableCase> cases = {
        {"LF line ends", "name,total\nAnn,12\n", ',', {"1: name|total", "2: Ann|12"}},
        {"CR LF line ends", "name,total\r\nAnn,12\r\n", ',', {"1: name|total", "2: Ann|12"}},
        {"no line end at the end", "name\nAnn", ',', {"1: name", "2: Ann"}},
        {"a quoted comma", "a,b\n\"Smith, Ann\",1\n", ',', {"1: a|b", "2: Smith, Ann|1"}},
        {"doubled quotes", "a\n\"say \"\"hi\"\"\"\n", ',', {"1: a", "2: say \"hi\""}},
        {"a quoted line break spans lines", "a,b\n\"two\r\nlines\",x\nnext,y\n", ',',
         {"1: a|b", "2: two\r\nlines|x", "4: next|y"}},
        {"a quoted empty line", "a\n\"\n\n\"\nb\n", ',', {"1: a", "2: \n\n", "5: b"}},
        {"a lone carriage return ends a row within its line", "a\rb\nc\n", ',', {"1: a", "1: b", "2: c"}},
        {"empty lines are skipped but counted", "a\n\n\r\nb\n\n", ',', {"1: a", "4: b"}},
        {"a byte order mark is not data", "\xEF\xBB\xBFname\nAnn\n", ',', {"1: name", "2: Ann"}},
        {"blanks are kept", " a , b \n", ',', {"1:  a | b "}},
        {"empty cells", ",\n,,x\n", ',', {"1: |", "2: ||x"}},
        {"UTF-8 as it stands", "Jos\u00e9,M\u00fcller\n", ',', {"1: Jos\u00e9|M\u00fcller"}},
        {"semicolons", "a;b,c\n1;2\n", ';', {"1: a|b,c", "2: 1|2"}},
        {"tabs, and a blank cell is no tab", "a\tb\n \t\"x\ty\"\n", '\t', {"1: a|b", "2:  |x\ty"}},
        {"nothing at all", "", ',', {}},
    };
    for (const TableCase& c : cases) {
        const CsvTable table = readCsv(c.text, c.separator);
        EXPECT_EQ(rowsOf(table), c.rows) << c.story;
        // Rows alone would not show that the reading came to its proper end, so the stop is
        // checked too; the reader's problem text goes into the failure message.
        EXPECT_EQ(table.end.stop, CsvStop::None) << c.story << ": " << table.end.problem;
    }
}

struct MalformedCase {
    const char* story;
    std::string text;
    std::vector<std::string> rowsBefore;
    // The line where the broken row starts, not where the fault is met: in "a\n\"b\nc\"d\n" the
    // misplaced quote is on the third line, but the row began on the second, so 2 is expected.
    int line;
    std::string problem;
};

TEST(CsvTable, MalformedDataStopsAtTheLineOfItsRowAndKeepsTheRowsBefore) {
    const std::vector<MalformedCase> cases = {
        {"an unclosed quote", "a,b\n1,2\n3,\"four\n5,6\n", {"1: a|b", "2: 1|2"}, 3,
         "malformed CSV: a quoted cell without its closing quote"},
        {"a quote inside a plain cell", "a\nb\"c\nd\n", {"1: a"}, 2, "malformed CSV: a quote out of place"},
        {"text after a closing quote", "a\n\"b\"c\n", {"1: a"}, 2, "malformed CSV: a quote out of place"},
        {"on a later line of a quoted cell", "a\n\"b\nc\"d\n", {"1: a"}, 2, "malformed CSV: a quote out of place"},
    };
    for (const MalformedCase& c : cases) {
        const CsvTable table = readCsv(c.text, ',');
        // The broken row must not appear in part: for "3,\"four\n5,6\n" the cell "3" is already
        // complete when the data ends, yet only the two rows before it are expected.
        EXPECT_EQ(rowsOf(table), c.rowsBefore) << c.story;
        EXPECT_EQ(table.end.stop, CsvStop::Malformed) << c.story;
        EXPECT_EQ(table.end.line, c.line) << c.story;
        EXPECT_EQ(table.end.problem, c.problem) << c.story;
    }
}

// A source that gives the text `step` bytes at a time and counts what it
// gave.
struct Pieces {
    std::string text;
    std::size_t step;
    // Both the position of the next byte and the total handed out so far, which later tests use to
    // see how far a reader went.
    std::size_t given = 0;
    CsvBytes bytes() {
        // The function holds a pointer to this object, so the Pieces must outlive the reading and
        // stay where it is. The count goes on from call to call, so a second reading needs a new
        // Pieces.
        return [this](char* buffer, std::size_t size) {
            // The smallest of the buffer, the step and what is left: eight bytes at a step of 3 go
            // out as 3, 3, 2 and then 0. That 0 is the only sign of the end the source gives.
            const std::size_t count = std::min({size, step, text.size() - given});
            text.copy(buffer, count, given);
            given += count;
            return count;
        };
    }
};

// Reads the pieces within the limits; the rows as rowsOf shows them.
std::vector<std::string> rowsRead(Pieces& pieces, const CsvLimits& limits, CsvEnd& end) {
    CsvTable table;
    // The table is only a holder for rowsOf. How the reading ended goes to the caller through the
    // reference, not into table.end.
    end = readCsvRows(pieces.bytes(), ',', limits, [&table](const CsvRow& row) {
        table.rows.push_back(row);
        return true;
    });
    return rowsOf(table);
}

TEST(CsvTable, DataInPiecesOfAnySizeGivesTheRowsOfTheWholeText) {
    // Every case above that a piece boundary could split: the byte order
    // mark, CR LF, a lone CR, quotes doubled and across lines, empty lines.
    const std::string text = "\xEF\xBB\xBFname,note\r\n\"Smith, Ann\",\"say \"\"hi\"\"\"\r\n\r\na\rb,\"two\r\nlines\"\nlast,x";
    const CsvTable whole = readCsv(text, ',');
    ASSERT_EQ(rowsOf(whole), (std::vector<std::string>{"1: name|note", "2: Smith, Ann|say \"hi\"", "4: a",
                                                        "4: b|two\r\nlines", "6: last|x"}));
    // A step of 1 cuts between all bytes, and a step of the text's full size gives it in one
    // piece.
    for (std::size_t step = 1; step <= text.size(); ++step) {
        Pieces pieces{text, step};
        CsvEnd end;
        EXPECT_EQ(rowsRead(pieces, CsvLimits{}, end), rowsOf(whole)) << step;
        EXPECT_EQ(end.stop, CsvStop::None) << step;
    }
}

// Each row's bytes as they stand in the text, its line end left out.
std::vector<std::string> spansOf(const std::string& text, const std::vector<CsvRow>& rows) {
    std::vector<std::string> spans;
    // Offsets count from the first byte of the text, byte order mark included: "name,note" stands
    // at offset 3 with length 9, and after its CR LF the next row stands at 14.
    for (const CsvRow& row : rows) spans.push_back(text.substr(row.offset, row.length));
    return spans;
}

TEST(CsvTable, EachRowKnowsWhereItsBytesStandWhateverThePieces) {
    const std::string text = "\xEF\xBB\xBFname,note\r\n\"Smith, Ann\",\"say \"\"hi\"\"\"\r\n\r\na\rb,\"two\r\nlines\"\nlast,x";
    const std::vector<std::string> spans = {"name,note", "\"Smith, Ann\",\"say \"\"hi\"\"\"", "a",
                                            "b,\"two\r\nlines\"", "last,x"};
    EXPECT_EQ(spansOf(text, readCsv(text, ',').rows), spans);
    for (std::size_t step : {1u, 2u, 7u, 4096u}) {
        Pieces pieces{text, step};
        std::vector<CsvRow> rows;
        readCsvRows(pieces.bytes(), ',', CsvLimits{}, [&rows](const CsvRow& row) {
            rows.push_back(row);
            return true;
        });
        EXPECT_EQ(spansOf(text, rows), spans) << step;
    }
    // Past the pieces the reader feeds libcsv (4096 bytes) and the chunks it
    // asks for (65536), with LF alone and with nothing at the end.
    const std::string longCell(70000, 'x');
    // The long cell starts at offset 2 and crosses the 65536 mark, so the last row stands at
    // 70003. An offset counted from the start of a chunk would give 4467 instead.
    const std::string big = "a\n" + longCell + "\nb,\"c\nd\"";
    EXPECT_EQ(spansOf(big, readCsv(big, ',').rows), (std::vector<std::string>{"a", longCell, "b,\"c\nd\""}));
}

TEST(CsvTable, RowsWrittenAsTextReadBackAsTheyWere) {
    struct WriteCase {
        std::vector<std::string> cells;
        char separator;
        std::string text;
    };
    // Quotes are expected around a cell holding the separator in use, a quote, a CR or an LF;
    // blanks and other separators need none. A row of one empty cell is written as a pair of
    // quotes, since a bare empty line would be skipped on reading.
    const std::vector<WriteCase> cases = {
        {{"Ann", "12", ""}, ',', "Ann,12,"},
        {{"Smith, Ann", "say \"hi\""}, ',', "\"Smith, Ann\",\"say \"\"hi\"\"\""},
        {{"two\r\nlines", "cr\r", "lf\n"}, ',', "\"two\r\nlines\",\"cr\r\",\"lf\n\""},
        {{" blanks ", "Jos\u00e9", "a;b"}, ',', " blanks ,Jos\u00e9,a;b"},
        {{"a;b", "a,b"}, ';', "\"a;b\";a,b"},
        {{""}, ',', "\"\""},
        {{"", ""}, ',', ","},
    };
    for (const WriteCase& c : cases) {
        const std::string text = csvRowText(c.cells, c.separator);
        EXPECT_EQ(text, c.text);
        // The row is read twice over, once ended by CR LF and once by the end of the data.
        const CsvTable table = readCsv(text + "\r\n" + text, c.separator);
        // A fatal check, because the lines below index both rows.
        ASSERT_EQ(table.rows.size(), 2u) << c.text;
        EXPECT_EQ(table.rows[0].cells, c.cells) << c.text;
        EXPECT_EQ(table.rows[1].cells, c.cells) << c.text;
    }
}

struct LimitCase {
    const char* story;
    std::string text;
    std::vector<std::string> rowsBefore;
    CsvStop stop;
    int line;
    // Line and cell count from 1 and are both 0 when no limit is passed. For a row too long, the
    // cell is the first one over: 4 with a limit of 3, even if that cell is empty.
    std::size_t cell;
};

TEST(CsvTable, ACellOrARowPastTheLimitsStopsTheReadingThere) {
    // The limits are inclusive and count characters: five two-byte letters, ten bytes, still pass,
    // and a sixth stops the reading.
    const CsvLimits limits = {.cellCharacters = 5, .cells = 3};
    const std::string e = "\u00e9";  // two bytes, one character
    const std::vector<LimitCase> cases = {
        {"five characters of two bytes each", "a\n" + e + e + e + e + e + "\n", {"1: a", "2: " + e + e + e + e + e},
         CsvStop::None, 0, 0},
        {"six characters", "a,b\nx,\"abcdef\"\ny\n", {"1: a|b"}, CsvStop::LongCell, 2, 2},
        {"six characters of two bytes each", "a\n" + e + e + e + e + e + e + "\n", {"1: a"}, CsvStop::LongCell, 2, 1},
        {"a long cell still being read at the end", "a\nb,\"" + std::string(100, 'x'), {"1: a"}, CsvStop::LongCell,
         2, 2},
        {"three cells", "a,b,c\n", {"1: a|b|c"}, CsvStop::None, 0, 0},
        {"a header of four", "a,b,c,d\n1,2,3\n", {}, CsvStop::ManyCells, 1, 4},
        {"a record of four", "a,b\n1,2\n\n1,2,3,\n", {"1: a|b", "2: 1|2"}, CsvStop::ManyCells, 4, 4},
    };
    for (const LimitCase& c : cases) {
        // At one byte a time the two bytes of a letter come in separate calls; at 65536 the whole
        // text comes at once. Rows before the stop must be delivered either way.
        for (const std::size_t step : {std::size_t{1}, std::size_t{65536}}) {
            Pieces pieces{c.text, step};
            CsvEnd end;
            EXPECT_EQ(rowsRead(pieces, limits, end), c.rowsBefore) << c.story << " " << step;
            EXPECT_EQ(end.stop, c.stop) << c.story << " " << step;
            EXPECT_EQ(end.line, c.line) << c.story << " " << step;
            EXPECT_EQ(end.cell, c.cell) << c.story << " " << step;
        }
    }
}

TEST(CsvTable, AHugeCellOrRowStopsTheReadingSoonAfterItsStart) {
    const CsvLimits limits = {.cellCharacters = 80, .cells = 110};
    const std::vector<std::string> texts = {
        "name\n\"" + std::string(20'000'000, 'x') + "\"\nnext\n",
        std::string(20'000'000, ',') + "\n",
    };
    for (const std::string& text : texts) {
        Pieces pieces{text, 65536};
        CsvEnd end;
        rowsRead(pieces, limits, end);
        // The two texts pass different limits, one the length of a cell and the other the number
        // of cells, so only the fact of a stop is checked.
        EXPECT_NE(end.stop, CsvStop::None);
        // Both limits are passed within the first hundred or so bytes, so at most two pieces,
        // 131072 bytes of some 20 million, may be asked for.
        EXPECT_LE(pieces.given, 2u * 65536) << "the reading goes no further than the piece that passed the limit";
    }
}

TEST(CsvTable, TheTakerStopsTheReadingAndWhatItThrowsPassesThrough) {
    Pieces pieces{"a\nb\nc\n", 1};
    std::vector<std::string> taken;
    const CsvEnd end = readCsvRows(pieces.bytes(), ',', CsvLimits{}, [&taken](const CsvRow& row) {
        taken.push_back(row.cells[0]);
        // The row is stored before the answer is given, so "b" is kept although its answer, 2 < 2,
        // ends the reading.
        return taken.size() < 2;
    });
    EXPECT_EQ(taken, (std::vector<std::string>{"a", "b"}));
    // A stop asked for by the taker is reported like a normal end; a caller who must tell them
    // apart has to remember its own answer.
    EXPECT_EQ(end.stop, CsvStop::None);
    EXPECT_LT(pieces.given, pieces.text.size());

    // A step of 3 splits the quoted cell over three pieces, so the exception comes from the second
    // row, after "a" has been accepted and several pieces have been read.
    Pieces again{"a\n\"b\nc\"\n", 3};
    EXPECT_THROW(readCsvRows(again.bytes(), ',', CsvLimits{}, [](const CsvRow& row) -> bool {
                     if (row.cells[0] != "a") throw std::runtime_error("printer failed");
                     return true;
                 }),
                 std::runtime_error);
}

}  // namespace
