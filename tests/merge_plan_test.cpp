// The merge plan on plain values: a form, rows handed by a source that is
// read once to check and once more to fill, and the pages caught as the
// callback gets them. Each record gives one page filled as by hand; a fault
// gives only its line and no page; a source that changes between its two
// readings gives no page from the change on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/merge_plan.h"
#include "tests/form_lines.h"

namespace {

// Two fields, the number twice (6 wide on the right, then 4 on the left, the
// narrowest), and a bold span that --data-only keeps.
FormLines invoiceForm() {
    // The name field is 12 columns wide, braces included. The number is spelled no and NO, which
    // count as one field, and its narrowest span of 4 sets how long a value may be.
    return formOf({
        {1, "Invoice {no>_}"},
        {2, "\x02{name......}\x01 {NO}"},
        {55, "Thank you"},
    });
}

// Nothing is padded here: the arguments must already be 6, 12 and 4 characters wide, or the rest
// of the line shifts and the comparison fails.
FormLines filled(const std::string& no, const std::string& name, const std::string& shortNo) {
    return formOf({
        {1, "Invoice " + no},
        {2, "\x02" + name + "\x01 " + shortNo},
        {55, "Thank you"},
    });
}

// Rows of cells on the lines 1, 2, ...
std::vector<CsvRow> rowsOf(const std::vector<std::vector<std::string>>& cells) {
    std::vector<CsvRow> rows;
    for (const std::vector<std::string>& row : cells) rows.push_back({static_cast<int>(rows.size()) + 1, row});
    return rows;
}

// A source over the rows, ending with the problem given, that counts how
// often it is read and keeps the limits it was asked to read in.
struct Rows {
    std::vector<CsvRow> rows;
    // Handed over after the last row. An empty value is a plain end of the data; a filled one
    // plays a reader that had to stop there.
    RowsEnd end;
    int readings = 0;
    CsvLimits limits{};

    // The source keeps a pointer to this object, so the object must outlive it, and a change to
    // rows or end shows at the next reading. The tests of a changing source depend on that.
    RowSource source() {
        return [this](const CsvLimits& asked, const RowTaker& take) {
            ++readings;
            // The limits are only noted, not applied: a row longer than asked would still be
            // handed over. Cases about limits set the end instead.
            limits = asked;
            for (const CsvRow& row : rows) {
                // A taker that stops gets an empty end, so a problem set for the end of the data
                // is not reported when the reading never got there.
                if (!take(row)) return RowsEnd{};
            }
            return end;
        };
    }
};

const MergeNames NAMES = {"d.csv", "form.frm"};

// The pages the merge hands over, in order, each with its record number.
struct Merged {
    std::vector<FormLines> pages;
    std::vector<std::size_t> numbers;
    std::vector<std::string> faults;
};

// The count is compared after a page is added and is then at least 1, so a stopAfter of 0 never
// stops the merge. With 2, the taker returns false on the second page.
Merged pagesOf(const MergePlan& plan, const RowSource& rows, std::size_t stopAfter = 0) {
    Merged merged;
    merged.faults = mergePages(plan, rows, [&merged, stopAfter](const FormLines& page, std::size_t record) {
        merged.pages.push_back(page);
        merged.numbers.push_back(record);
        return merged.pages.size() != stopAfter;
    });
    return merged;
}

void expectPages(const std::vector<FormLines>& pages, const std::vector<FormLines>& expected) {
    // Stops here when the counts differ, as the loop would otherwise read past the end of
    // expected. It leaves only this function; the calling test goes on.
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        for (int n = 1; n <= FORM_LINES; ++n) {
            EXPECT_EQ(pages[k][n], expected[k][n]) << "page " << k + 1 << " line " << n;
        }
    }
}

TEST(MergePlan, EachRecordGivesOnePageFilledAsByHandAfterOneReadingToCheck) {
    const FormLines form = invoiceForm();
    // The header has its columns in another order and case than the form, so cells must be matched
    // by name. The accented letter is two bytes in UTF-8 but one character, \x82, on the page.
    Rows data{rowsOf({{"Name", "no"}, {"Ann", "12"}, {"Jos\u00e9", "7"}, {"", "1234"}}), {}};
    const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
    EXPECT_EQ(plan.faults, std::vector<std::string>{});
    EXPECT_EQ(plan.records, 3u);
    EXPECT_EQ(data.readings, 1);

    const Merged merged = pagesOf(plan, data.source());
    EXPECT_EQ(merged.faults, std::vector<std::string>{});
    // The merge reads the source a second time instead of keeping the rows from the check.
    EXPECT_EQ(data.readings, 2);
    // The empty name of the last record leaves its field blank: nothing of
    // an earlier record stays on a page.
    expectPages(merged.pages, {filled("    12", "Ann         ", "12  "), filled("     7", "Jos\x82        ", "7   "),
                               filled("  1234", "            ", "1234")});
    EXPECT_EQ(merged.numbers, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(MergePlan, DataOnlyPagesKeepTheFieldsAndTheMarksAndATakerCanStop) {
    const FormLines form = invoiceForm();
    Rows data{rowsOf({{"no", "name"}, {"5", "Bo"}, {"6", "Cy"}, {"7", "Di"}}), {}};
    PrintSettings settings;
    settings.dataOnly = true;
    const MergePlan plan = planMerge(form, findFields(form), data.source(), settings, NAMES);
    ASSERT_EQ(plan.faults, std::vector<std::string>{});
    const Merged merged = pagesOf(plan, data.source(), 2);
    EXPECT_EQ(merged.faults, std::vector<std::string>{});
    expectPages(merged.pages, {formOf({{1, "             5"}, {2, "\x02" "Bo          \x01 5   "}}),
                               formOf({{1, "             6"}, {2, "\x02" "Cy          \x01 6   "}})});
}

struct FaultCase {
    const char* story;
    std::vector<std::vector<std::string>> rows;
    RowsEnd end;
    std::vector<std::string> faults;
    // Records with faults count too; a record the reader could not finish does not.
    std::size_t records;
};

TEST(MergePlan, EveryFaultIsOneLineInTheOrderFoundAndEachOnlyOnce) {
    // "12345" would fit the span of 6 but not the one of 4, and gives one line although the field
    // stands twice. The last number of an end is a cell counted from 1: cell 2 falls in the name
    // column and is reported by that name, while cell 3, past a header of two, is reported by its
    // number. The limit of 103 is 3 spans plus 100, so the 104th cell is the first too many.
    const std::vector<FaultCase> cases = {
        {"a value too long and one without a code page 437 form",
         {{"no", "name"}, {"12345", "Ann"}, {"1", "\u20ac"}},
         {},
         {"d.csv:2: field no: 5 characters, the field holds 4",
          "d.csv:3: field name: '\u20ac' (U+20AC) has no code page 437 form"},
         2},
        {"records of another length",
         {{"no", "name"}, {"1"}, {"1", "a", "b"}},
         {},
         {"d.csv:2: 1 cell, the header has 2", "d.csv:3: 3 cells, the header has 2"},
         2},
        {"a name twice, a name no field has twice, a field no column fills",
         {{"no", "NO", "total", "total"}},
         {},
         {"d.csv:1: field NO: a second column of this name", "d.csv:1: field total: no such field in form.frm",
          "d.csv:1: field name: no column of the data has this name"},
         0},
        {"malformed data after the records, named after their faults",
         {{"no", "name"}, {"12345", "x"}},
         {3, CsvStop::Malformed, "malformed CSV: a quote out of place"},
         {"d.csv:2: field no: 5 characters, the field holds 4", "d.csv:3: malformed CSV: a quote out of place"},
         1},
        {"no rows at all", {}, {}, {"d.csv: no header row naming the fields"}, 0},
        {"malformed data in the header", {}, {1, CsvStop::Malformed, "malformed CSV: a quote out of place"},
         {"d.csv:1: malformed CSV: a quote out of place"}, 0},
        {"a cell longer than a line in a field's column",
         {{"no", "name"}, {"1", "a"}},
         {3, CsvStop::LongCell, "", 2},
         {"d.csv:3: field name: more than 80 characters, the field holds 12"},
         1},
        {"a cell longer than a line past the header's columns",
         {{"no", "name"}},
         {2, CsvStop::LongCell, "", 3},
         {"d.csv:2: cell 3: more than 80 characters, more than any field holds"},
         0},
        {"a header cell longer than a line", {}, {1, CsvStop::LongCell, "", 1},
         {"d.csv:1: cell 1: more than 80 characters, more than any field holds"}, 0},
        {"a header of more columns than the form has fields and 100", {}, {1, CsvStop::ManyCells, "", 104},
         {"d.csv:1: more than 103 columns, the form has 3 fields"}, 0},
        {"a record of as many cells",
         {{"no", "name"}},
         {2, CsvStop::ManyCells, "", 104},
         {"d.csv:2: more than 103 cells, the header has 2"},
         0},
    };
    const FormLines form = invoiceForm();
    for (const FaultCase& c : cases) {
        Rows data{rowsOf(c.rows), c.end};
        const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
        EXPECT_EQ(plan.faults, c.faults) << c.story;
        EXPECT_EQ(plan.records, c.records) << c.story;
        // A fault does not make the check read the data again.
        EXPECT_EQ(data.readings, 1) << c.story;
        EXPECT_EQ(plan.faultsNotKept, 0u) << c.story;
    }
}

TEST(MergePlan, TheRowsAreReadInLimitsOfALineACellAndOfTheFieldsAndAHundredARow) {
    const FormLines form = invoiceForm();
    Rows data{rowsOf({{"no", "name"}, {"1", "a"}}), {}};
    const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
    EXPECT_EQ(data.limits.cellCharacters, 80u);
    EXPECT_EQ(data.limits.cells, 3u + 100u) << "three spans";
    // Clears what the check asked for, so that the next comparison can only pass if the merge asks
    // for the limits itself.
    data.limits = {};
    pagesOf(plan, data.source());
    EXPECT_EQ(data.limits.cells, 103u);
}

TEST(MergePlan, TheFirstTwentyFaultsAreKeptInWordsAndTheRestCounted) {
    std::vector<std::vector<std::string>> rows = {{"no", "name"}};
    for (int k = 0; k < 1000; ++k) rows.push_back({"12345", "a"});
    Rows data{rowsOf(rows), {}};
    const FormLines form = invoiceForm();
    const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
    ASSERT_EQ(plan.faults.size(), 20u);
    EXPECT_EQ(plan.faults[19], "d.csv:21: field no: 5 characters, the field holds 4");
    EXPECT_EQ(plan.faultsNotKept, 980u);
}

TEST(MergePlan, ASourceThatChangesAfterTheCheckGivesNoPageFromTheChangeOn) {
    const FormLines form = invoiceForm();
    Rows data{rowsOf({{"no", "name"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}), {}};
    const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
    ASSERT_EQ(plan.faults, std::vector<std::string>{});

    data.rows[2].cells[0] = "20000";
    Merged merged = pagesOf(plan, data.source());
    EXPECT_EQ(merged.faults, std::vector<std::string>{"d.csv:3: field no: 5 characters, the field holds 4"});
    expectPages(merged.pages, {filled("     1", "a           ", "1   ")});

    // A header that lost a column fills nothing at all.
    data.rows = rowsOf({{"no"}, {"1"}});
    merged = pagesOf(plan, data.source());
    EXPECT_EQ(merged.faults, std::vector<std::string>{"d.csv:1: field name: no column of the data has this name"});
    EXPECT_TRUE(merged.pages.empty());

    // With no rows, the end takes the place of the header itself, so the merge reports its problem
    // and makes no page.
    data.rows.clear();
    data.end = {1, CsvStop::Malformed, "malformed CSV: a quote out of place"};
    merged = pagesOf(plan, data.source());
    EXPECT_EQ(merged.faults, std::vector<std::string>{"d.csv:1: malformed CSV: a quote out of place"});
    EXPECT_TRUE(merged.pages.empty());
}

// As when an ending signal comes: the source is asked to stop after so many
// rows, header included.
TEST(MergePlan, ASourceAskedToStopEndsTheCheckAndTheMergeBetweenTwoRecords) {
    const FormLines form = invoiceForm();
    Rows data{rowsOf({{"no", "name"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}), {}};
    std::size_t rowsLeft = 2;
    // The question is asked before each row, and 2 lets the header and one record through. After
    // the answer that stops the reading the unsigned count wraps round to its largest value, so
    // rowsLeft must be set again before the source is used again.
    const RowSource stopping = untilStopped(data.source(), [&rowsLeft] { return rowsLeft-- == 0; });
    const MergePlan checked = planMerge(form, findFields(form), stopping, PrintSettings{}, NAMES);
    EXPECT_EQ(checked.faults, std::vector<std::string>{});
    EXPECT_EQ(checked.records, 1u);

    // Planned from the plain source, so that all three records are checked and only the merge is
    // cut short.
    const MergePlan plan = planMerge(form, findFields(form), data.source(), PrintSettings{}, NAMES);
    ASSERT_EQ(plan.records, 3u);
    // Three rows are the header and two records, hence two pages.
    rowsLeft = 3;
    const Merged merged = pagesOf(plan, stopping);
    EXPECT_EQ(merged.faults, std::vector<std::string>{});
    expectPages(merged.pages, {filled("     1", "a           ", "1   "), filled("     2", "b           ", "2   ")});
    // Two checks and one merge; a reading that was stopped counts as well.
    EXPECT_EQ(data.readings, 3);
}

TEST(MergePlan, OutputNamesNumberEachRecord) {
    // %n gives the bare record number, without padding, wherever it stands, and %% gives one
    // percent sign.
    EXPECT_EQ(outputName("out/%n.frm", 1), "out/1.frm");
    EXPECT_EQ(outputName("100%%-%n-%n", 12), "100%-12-12");
    EXPECT_EQ(outputName("%n", 10000), "10000");
}

}  // namespace
