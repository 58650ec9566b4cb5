// Fill-in fields: which brace texts are fields and how wide, how a value
// fills a span, the page that lines paper up, the fields alone, and the
// values that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "tests/form_lines.h"

namespace {

// A field as --fields lists it: "name line column width alignment".
std::string described(const FormField& field) {
    // The width counts both braces and everything between them: "{amount>_____}" is 1 + 6 + 1 + 5
    // + 1 = 14.
    return field.name + " " + std::to_string(field.line) + " " + std::to_string(field.column) + " " +
           std::to_string(field.width) + " " + std::string(alignmentName(field.alignment));
}

std::vector<std::string> fieldsOfLine(const std::string& text) {
    std::vector<std::string> found;
    for (const FormField& field : findFields(formOf({{3, text}}))) found.push_back(described(field));
    return found;
}

struct SpanCase {
    const char* story;
    std::string text;  // form line 3
    // What described() gives for each field, in reading order; empty when the text holds no field.
    std::vector<std::string> fields;
};

TEST(FormFields, WhichBraceTextsAreFieldsAndHowWide) {
    // A brace that opens no field does not end the search: in "{{name}" the field starts at column
    // 2, and in "{a{b}}" at column 3. Underscores belong to the name only when a letter or digit
    // follows, so "{a_b__}" is a_b with two fill characters, while in "{x_>}" the underscore is
    // already fill and the mark comes too late.
    const std::vector<SpanCase> cases = {
        {"dots, left by default", "{name..............}", {"name 3 1 20 left"}},
        {"a right mark and underscores", "{amount>_____}", {"amount 3 1 14 right"}},
        {"a centre mark and blanks", "{title^      }", {"title 3 1 14 centre"}},
        {"a left mark", "{a<..}", {"a 3 1 6 left"}},
        {"the shortest field", "{x}", {"x 3 1 3 left"}},
        {"a mark without fill", "{x>}", {"x 3 1 4 right"}},
        {"trailing underscores are fill", "{total____}", {"total 3 1 11 left"}},
        {"inner underscores are name", "{a_b__}", {"a_b 3 1 7 left"}},
        {"digits after the first letter", "{line2_total.}", {"line2_total 3 1 14 left"}},
        {"fill characters mixed", "{Mixed. _ ._}", {"Mixed 3 1 13 left"}},
        {"case kept as written", "{CustName>..}", {"CustName 3 1 13 right"}},
        {"two on a line, in reading order", "No. {no>___}  Date {date.....}",
         {"no 3 5 8 right", "date 3 20 11 left"}},
        {"one right after another", "{a}{b}", {"a 3 1 3 left", "b 3 4 3 left"}},
        {"a field at the end of the line", std::string(77, '-') + "{z}", {"z 3 78 3 left"}},
        {"a stray brace before a field", "{{name}", {"name 3 2 6 left"}},
        {"a field inside broken braces", "{a{b}}", {"b 3 3 3 left"}},
        {"blanks around the name", "{ note }", {}},
        {"empty braces", "{}", {}},
        {"a hyphen in the name", "{a-b}", {}},
        {"a name starting with a digit", "{2nd}", {}},
        {"a name starting with an underscore", "{_x}", {}},
        {"a mark after fill", "{x_>}", {}},
        {"two marks", "{x<>}", {}},
        {"text after the fill", "{x..y}", {}},
        {"a non-ASCII letter", "{caf\x82}", {}},
        {"no closing brace on the line", "{name....", {}},
        {"a closing brace alone", "name}", {}},
        {"a brace that the line cuts off", std::string(79, '-') + "{", {}},
    };
    for (const SpanCase& c : cases) EXPECT_EQ(fieldsOfLine(c.text), c.fields) << c.story;
}

TEST(FormFields, FieldsAreFoundLineByLineAndANameMayRepeat) {
    // The field y covers columns 78 to 80, the end of the line.
    const FormLines form = formOf({{1, "{Name...}"}, {9, "Dear {name.}, {x}"}, {55, std::string(77, ' ') + "{y}"}});
    std::vector<std::string> found;
    for (const FormField& field : findFields(form)) found.push_back(described(field));
    EXPECT_EQ(found, (std::vector<std::string>{"Name 1 1 9 left", "name 9 6 7 left", "x 9 15 3 left", "y 55 78 3 left"}));
    // The key lowers the letters and leaves digits and underscores alone; field.name itself keeps
    // the spelling of the form.
    EXPECT_EQ(fieldKey("Name"), "name");
    EXPECT_EQ(fieldKey("A_b2Z"), "a_b2z");
    const std::vector<FormField> fields = findFields(form);
    EXPECT_EQ(fieldWidth(fields, "name"), 7) << "the narrowest span of the name";
    EXPECT_EQ(fieldWidth(fields, "y"), 3);
    // A name without a span gives width 0.
    EXPECT_EQ(fieldWidth(fields, "nobody"), 0);
}

struct FillCase {
    const char* story;
    std::string span;
    // In the form's own codes, not UTF-8; fieldValue does that conversion.
    std::string value;
    std::string filled;
};

TEST(FormFields, AValueIsAlignedInTheWholeSpanAndTheRestIsBlank) {
    // When centring leaves an odd number of blanks, the extra one goes right: "Dr" in 13 columns
    // leaves 11, 5 before and 6 after.
    const std::vector<FillCase> cases = {
        {"left", "{name......}", "Ann", "Ann         "},
        {"right", "{amount>___}", "12.50", "       12.50"},
        {"centred, the odd blank on the right", "{title^     }", "Dr", "     Dr      "},
        {"centred, even", "{title^    }", "Dr", "     Dr     "},
        {"the braces hold value too", "{x}", "abc", "abc"},
        {"a value as wide as the span", "{amount>_}", "1234567890", "1234567890"},
        {"an empty value blanks the span", "{name..}", "", "        "},
        {"codes of the form stay as they are", "{name...}", "\x82t\xe9", "\x82t\xe9      "},
    };
    for (const FillCase& c : cases) {
        // The angle brackets touch the span on both sides, so a fill that is one column too wide
        // or misplaced shows up in the comparison of the line.
        FormLines form = formOf({{4, "<" + c.span + ">"}});
        const std::vector<FormField> fields = findFields(form);
        // Stops the test here, since fields[0] below must exist.
        ASSERT_EQ(fields.size(), 1u) << c.story;
        fillField(form, fields[0], c.value);
        EXPECT_EQ(form[4], formLine("<" + c.filled + ">")) << c.story;
    }
}

TEST(FormFields, TheAlignmentPageHasXAcrossEveryField) {
    FormLines form = formOf({{2, "Name {name....} {x}"}, {3, "{ note } {a>}"}});
    // The marks replace the braces as well, so "{name....}" becomes ten X. "{ note }" is no field
    // and stays as text.
    fillWithMarks(form, findFields(form));
    EXPECT_EQ(form[2], formLine("Name XXXXXXXXXX XXX"));
    EXPECT_EQ(form[3], formLine("{ note } XXXX"));
}

TEST(FormFields, OnlyFieldsAndCodesBelow32AreLeftForTheDataOnlyPage) {
    // A bold span around a field, a box around it, and text beside it.
    FormLines form = formOf({{1, "\xda\xc4\xc4\xbf"}, {2, "\xb3 \x02{total>_}\x01 EUR \xff\x05"}});
    const std::vector<FormField> fields = findFields(form);
    keepOnlyFields(form, fields);
    // The box characters are codes above 31, so the whole line goes blank.
    EXPECT_EQ(form[1], formLine(""));
    // Whatever is removed leaves blanks, so the field and the codes keep their columns: " EUR "
    // and \xff become six blanks before \x05.
    EXPECT_EQ(form[2], formLine("  \x02{total>_}\x01      \x05"));
}

struct ValueCase {
    const char* story;
    std::string text;  // UTF-8
    int width;
    std::string codes;
    // The whole text that fieldValue returns; empty when the value is accepted.
    std::string reason;
};

TEST(FormFields, AValueIsConvertedToTheFormsCodesOrRefused) {
    const std::vector<ValueCase> cases = {
        {"ASCII", "Ann Smith", 20, "Ann Smith", ""},
        {"accents and box characters", "Jos\u00e9 \u00fc\u00f1\u2550", 20, "Jos\x82 \x81\xa4\xcd", ""},
        {"as wide as the field", "abc", 3, "abc", ""},
        {"empty", "", 3, "", ""},
        {"one character too many", "abcd", 3, "", "4 characters, the field holds 3"},
        {"characters are counted, not bytes", "\u00e9\u00e9\u00e9\u00e9", 3, "", "4 characters, the field holds 3"},
        {"a character code page 437 lacks", "5 \u20ac", 20, "", "'\u20ac' (U+20AC) has no code page 437 form"},
        {"a line break", "two\nlines", 20, "", "control character U+000A"},
        {"an escape", "\x1b[2J", 20, "", "control character U+001B"},
        {"a tab", "a\tb", 20, "", "tab character"},
        {"bytes that are not UTF-8", "caf\xe9", 20, "", "invalid UTF-8"},
        // The glyphs of codes 1-31 and 127 would reach the printer as the
        // codes: attribute marks start and end spans, the others print blank.
        {"an underline start mark", "\u21a8Evil", 20, "", "'\u21a8' (U+21A8) is code 23, an attribute mark"},
        {"a bold end mark", "ok \u263a", 20, "", "'\u263a' (U+263A) is code 1, an attribute mark"},
        {"a superscript start mark", "\u25baSmith", 20, "", "'\u25ba' (U+25BA) is code 16, an attribute mark"},
        {"a heart", "I \u2665 NY", 20, "", "'\u2665' (U+2665) is code 3, a control code"},
        {"a bullet", "\u2022 item", 20, "", "'\u2022' (U+2022) is code 7, a control code"},
        {"the house of code 127", "\u2302", 20, "", "'\u2302' (U+2302) is code 127, a control code"},
        {"the glyph of a line feed", "a\u25d9", 20, "", "'\u25d9' (U+25D9) is code 10, a control code"},
        {"the first of two is named", "\u2665\u21a8", 20, "", "'\u2665' (U+2665) is code 3, a control code"},
    };
    for (const ValueCase& c : cases) {
        // A fresh string for each case, so that codes from an earlier case cannot pass for this
        // one's.
        std::string codes;
        EXPECT_EQ(fieldValue(c.text, c.width, codes), c.reason) << c.story;
        // For a refused value only the reason is checked; the test sets no rule for what codes
        // then holds.
        if (c.reason.empty()) {
            EXPECT_EQ(codes, c.codes) << c.story;
        }
    }
}

}  // namespace
