// The form as UTF-8 text: what the text of a form looks like, the round
// trip of every code a form can hold, the texts that become forms, and each
// refusal with its line and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/form_model.h"
#include "editor/form_text.h"

namespace {

// Every line gets its full width here, because the tests compare whole strings and a shorter line
// would count as different. Lines are numbered from 1, so index 0 is never filled or compared.
FormLines blankForm() {
    FormLines form;
    for (int n = 1; n <= FORM_LINES; ++n) form[n] = std::string(FORM_COLUMNS, ' ');
    return form;
}

// Pads with blanks to the full width: "Name:" gets 75 after its 5 characters. The text must not be
// longer than FORM_COLUMNS, since the subtraction is unsigned and would wrap to a huge count.
std::string formLine(const std::string& text) { return text + std::string(FORM_COLUMNS - text.size(), ' '); }

std::string lines(int count, const std::string& line = "") {
    std::string text;
    for (int n = 0; n < count; ++n) text += line + "\n";
    return text;
}

TEST(FormText, EachCharacterIsItsGlyphAndTrailingBlanksGo) {
    FormLines form = blankForm();
    form[1] = formLine("Name:");
    // A box corner, a bold start mark, a double line and the no-break space
    // of code 255, which is not a blank and stays.
    form[2] = formLine(std::string{'\xda', '\x02', ' ', '\xcd', '\xff'});
    // A last line without any blank shows that a full line keeps all its 80 glyphs.
    form[55] = std::string(FORM_COLUMNS, '\xb0');
    const std::string text = formAsText(form);

    std::string expected = "Name:\n\u250C\u263B \u2550\u00A0\n" + lines(52);
    for (int k = 0; k < FORM_COLUMNS; ++k) expected += "\u2591";
    expected += "\n";
    EXPECT_EQ(text, expected);
    // A blank form is not empty text: it still has one line feed for each of its 55 lines.
    EXPECT_EQ(formAsText(blankForm()), lines(55));
}

TEST(FormText, EveryCodeAFormHoldsComesBackButLineEndsAndTheEndOfDataMark) {
    // Codes 1-255 but 10, 13 and 26, 80 to a line, then trailing blanks
    // and inner blanks, which must come back exactly.
    FormLines form = blankForm();
    int line = 1;
    std::string current;
    for (int code = 1; code <= 255; ++code) {
        if (code == 10 || code == 13 || code == 26) continue;
        current += static_cast<char>(code);
        if (current.size() == FORM_COLUMNS) {
            form[line++] = current;
            current.clear();
        }
    }
    form[line++] = formLine(current);
    form[line++] = formLine("  two blanks first, three after   ");
    form[FORM_LINES] = formLine("the last line");

    FormLines back;
    const TextProblem problem = formFromText(formAsText(form), back);
    ASSERT_EQ(problem.line, 0) << problem.line << ":" << problem.column << ": " << problem.reason;
    for (int n = 1; n <= FORM_LINES; ++n) EXPECT_EQ(back[n], form[n]) << "line " << n;
}

TEST(FormText, ShortAndMissingLinesAreBlankAndACarriageReturnBeforeALineFeedIsDropped) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, std::string>> expected;  // other lines blank
    };
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"one line without its line end", "Total", {{1, "Total"}}},
        {"CR LF line ends", "a\r\nb\r\n\r\nd\r\n", {{1, "a"}, {2, "b"}, {4, "d"}}},
        {"80 characters and CR LF", std::string(80, 'x') + "\r\n", {{1, std::string(80, 'x')}}},
        {"55 lines, the last without a line end", lines(54) + "z", {{55, "z"}}},
        {"UTF-8 glyphs", "\u2554\u2550\u2557 caf\u00E9 \u263A", {{1, "\xc9\xcd\xbb caf\x82 \x01"}}},
        {"a byte order mark at the start", "\xEF\xBB\xBF" "bom\nx", {{1, "bom"}, {2, "x"}}},
    };
    for (const Case& c : cases) {
        FormLines form;
        const TextProblem problem = formFromText(c.text, form);
        EXPECT_EQ(problem.line, 0) << c.name << ": " << problem.reason;
        // Starting from a blank form makes the comparison cover the lines a case does not list, so
        // stray text on any of them fails too.
        FormLines expected = blankForm();
        for (const auto& [n, text] : c.expected) expected[n] = formLine(text);
        for (int n = 1; n <= FORM_LINES; ++n) EXPECT_EQ(form[n], expected[n]) << c.name << ", line " << n;
    }
}

TEST(FormText, EachRefusalNamesItsLineAndColumnInCharacters) {
    struct Case {
        std::string text;
        int line;
        int column;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a\tb", 1, 2, "tab character"},
        {"ok\nx\x01", 2, 2, "control character U+0001"},
        {"lone\rcr", 1, 5, "control character U+000D"},
        {"end\r", 1, 4, "control character U+000D"},
        {"del\x7f", 1, 4, "control character U+007F"},
        {"c1\u0085", 1, 3, "control character U+0085"},
        {"\u00E9\u00E9\u20AC", 1, 3, "'\u20AC' (U+20AC) has no code page 437 form"},
        {"Total \u2192 12", 1, 7, "'\u2192' (U+2192) is code 26, which a form file cannot hold"},
        {"\n\n \u266A", 3, 2, "'\u266A' (U+266A) is code 13, which a form file cannot hold"},
        {"\u25D9", 1, 1, "'\u25D9' (U+25D9) is code 10, which a form file cannot hold"},
        {"bom\xEF\xBB\xBF", 1, 4, "'\uFEFF' (U+FEFF) has no code page 437 form"},
        {"ab\xff", 1, 3, "invalid UTF-8"},
        {"\u00E9\xc3", 1, 2, "invalid UTF-8"},
        {"\xc0\xaf", 1, 1, "invalid UTF-8"},
        {"\xed\xa0\x80", 1, 1, "invalid UTF-8"},
        {"\n\n" + std::string(81, 'x'), 3, 81, "line longer than 80 characters"},
        {std::string(80, 'x') + "\u2550", 1, 81, "line longer than 80 characters"},
        {lines(55, "a") + "\n", 56, 1, "more than 55 lines"},
        {lines(55) + "extra", 56, 1, "more than 55 lines"},
    };
    for (const Case& c : cases) {
        FormLines form;
        const TextProblem problem = formFromText(c.text, form);
        EXPECT_EQ(problem.line, c.line) << c.reason;
        EXPECT_EQ(problem.column, c.column) << c.reason;
        EXPECT_EQ(problem.reason, c.reason);
    }
}

}  // namespace
