// The CSV reader: the cells of each row and the line it starts on, for the
// quoting rules, line ends, the byte order mark, empty lines and other
// separators, and where malformed data stops the reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv/csv_table.h"

namespace {

// Each row as "LINE: cell|cell|...".
std::vector<std::string> rowsOf(const CsvTable& table) {
    std::vector<std::string> rows;
    for (const CsvRow& row : table.rows) {
        std::string shown = std::to_string(row.line) + ":";
        for (std::size_t k = 0; k < row.cells.size(); ++k) shown += (k == 0 ? " " : "|") + row.cells[k];
        rows.push_back(shown);
    }
    return rows;
}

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
        EXPECT_EQ(table.problemLine, 0) << c.story << ": " << table.problem;
    }
}

struct MalformedCase {
    const char* story;
    std::string text;
    std::vector<std::string> rowsBefore;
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
        EXPECT_EQ(rowsOf(table), c.rowsBefore) << c.story;
        EXPECT_EQ(table.problemLine, c.line) << c.story;
        EXPECT_EQ(table.problem, c.problem) << c.story;
    }
}

}  // namespace
