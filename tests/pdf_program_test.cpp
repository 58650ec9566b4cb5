// formedit-pdf as a user runs it: print jobs of a form with a box, a line
// joined to it, text and each attribute, read back from the PDF with
// pdfinfo, pdffonts, pdftotext and pdftoppm; the command line, numbered
// outputs, failures, and streams that are not print jobs.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scratch_directory.h"

namespace {

using namespace std::string_literals;

struct Result {
    int status = -1;  // the exit status, or -1 when a signal ended the program
    std::string out;
    std::string err;
};

class PdfProgramTest : public ::testing::Test {
protected:
    ScratchDirectory scratch{CurrentDirectory::Keep};

    // Runs the program, or a tool, with the bytes on standard input and
    // standard output and error in files (or standard output on `terminal`).
    Result run(const std::vector<std::string>& command, const std::string& input = "", int terminal = -1) const {
        writeBytes(scratch.file("stdin"), input);
        const pid_t child = fork();
        if (child == 0) {
            const int in = open(scratch.file("stdin").c_str(), O_RDONLY);
            const int out =
                terminal >= 0 ? terminal : open(scratch.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(scratch.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        Result result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = terminal >= 0 ? "" : readBytes(scratch.file("stdout"));
        result.err = readBytes(scratch.file("stderr"));
        return result;
    }

    Result render(std::vector<std::string> arguments, const std::string& input = "") const {
        arguments.insert(arguments.begin(), FORMEDIT_PDF_BINARY);
        return run(arguments, input);
    }
};

// A form of 55 lines of 80 columns, and the stream its print job sends.
struct Form {
    std::array<std::string, 55> lines;
    Form() { lines.fill(std::string(80, ' ')); }
    void put(int line, int column, const std::string& text) { lines[line - 1].replace(column - 1, text.size(), text); }
};

enum class Pitch { Ten, Twelve, Condensed };

// Turns the form into the bytes of a print job: the attribute marks become
// a blank and their printer code, every other code below 32 a blank.
std::string printJob(const Form& form, Pitch pitch, bool final = true) {
    const std::string quality = final ? "\x1bx\x01"s : "\x1bx\x00"s;
    std::string job = quality + (pitch == Pitch::Ten ? "\x12\x1bP" : pitch == Pitch::Twelve ? "\x12\x1bM" : "\x1bP\x0f") + "\r\n";
    for (const std::string& line : form.lines) {
        for (const char c : line) {
            switch (c) {
            case 2: job += pitch == Pitch::Condensed ? " " : " \x1b" "E"; break;
            case 1: job += pitch == Pitch::Condensed ? " " : " \x1b" "F"; break;
            case 16: job += " \x1bS\x00"s; break;
            case 17: job += " \x1bT"; break;
            case 23: job += " \x1b-\x01"s; break;
            case 18: job += " \x1b-\x00"s; break;
            default: job += static_cast<unsigned char>(c) < 32 ? ' ' : c;
            }
        }
        job += "\r\n";
    }
    return job + "\x1bx\x00\r\n\x0c\r\n"s;
}

// The test form: a double box on lines 2-8, columns 5-40, with a single
// line joined to its sides on line 5; text on line 3; on line 7 a plain and
// a bold word, a superscript and an underlined span; a single box below.
Form testForm() {
    Form form;
    form.put(2, 5, "\xc9" + std::string(34, '\xcd') + "\xbb");
    for (int line = 3; line <= 7; ++line) {
        form.put(line, 5, "\xba");
        form.put(line, 40, "\xba");
    }
    form.put(8, 5, "\xc8" + std::string(34, '\xcd') + "\xbc");
    form.put(5, 5, "\xc7" + std::string(34, '\xc4') + "\xb6");
    form.put(3, 7, "Name of the applicant");
    form.put(7, 7, "Word \x02Word\x01 \x10Sup\x11 \x17Under line\x12");
    form.put(10, 5, "\xda" + std::string(20, '\xc4') + "\xbf");
    form.put(11, 5, "\xb3 single box text    \xb3");
    form.put(12, 5, "\xc0" + std::string(20, '\xc4') + "\xd9");
    return form;
}

double cellWidth(Pitch pitch) { return pitch == Pitch::Ten ? 0.1 : pitch == Pitch::Twelve ? 1.0 / 12 : 21.0 / 360; }

// Inches from the sheet's edges to a form cell: the head starts 0.25 inch
// in, and form line 1 is the job's second line.
double columnInches(int column, Pitch pitch) { return 0.25 + (column - 1) * cellWidth(pitch); }
double lineInches(int line) { return 0.25 + line / 6.0; }

// A grey image from pdftoppm: one byte a pixel.
struct Raster {
    int width = 0;
    int height = 0;
    int dpi = 0;
    std::string pixels;
    bool dark(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]) < 128; }
    int px(double inches) const { return static_cast<int>(std::lround(inches * dpi)); }
};

// The rows, or columns, of a form cell on the raster.
struct Span {
    int first;
    int last;
};

Span lineRows(const Raster& r, int line) { return {r.px(lineInches(line)), r.px(lineInches(line + 1)) - 1}; }
Span cellColumns(const Raster& r, int column, Pitch pitch) {
    return {r.px(columnInches(column, pitch)), r.px(columnInches(column + 1, pitch)) - 1};
}

// The strokes that run unbroken through the whole of `along`: runs of
// neighbouring columns (or rows, when `vertical` is false) within `across`
// whose every pixel is dark.
std::vector<Span> unbrokenStrokes(const Raster& r, bool vertical, Span across, Span along) {
    std::vector<Span> strokes;
    for (int a = across.first; a <= across.last; ++a) {
        bool full = true;
        for (int b = along.first; b <= along.last && full; ++b) full = vertical ? r.dark(a, b) : r.dark(b, a);
        if (!full) continue;
        if (!strokes.empty() && strokes.back().last == a - 1) {
            strokes.back().last = a;
        } else {
            strokes.push_back({a, a});
        }
    }
    return strokes;
}

class PdfPageTest : public PdfProgramTest {
protected:
    Raster rasterize(const std::string& pdf, int dpi) const {
        const Result result =
            run({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-singlefile", pdf, scratch.file("page")});
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string image = readBytes(scratch.file("page.pgm"));
        std::istringstream header(image);
        std::string magic;
        int maxValue = 0;
        Raster raster;
        raster.dpi = dpi;
        header >> magic >> raster.width >> raster.height >> maxValue;
        EXPECT_EQ(magic, "P5");
        raster.pixels = image.substr(static_cast<std::size_t>(header.tellg()) + 1);
        EXPECT_EQ(raster.pixels.size(), static_cast<std::size_t>(raster.width * raster.height));
        return raster;
    }

    std::string renderForm(Pitch pitch, const std::string& name) const {
        const Result result = render({"-o", scratch.file(name)}, printJob(testForm(), pitch));
        EXPECT_EQ(result.status, 0) << result.err;
        return scratch.file(name);
    }
};

int inkIn(const Raster& r, Span columns, Span rows) {
    int count = 0;
    for (int y = rows.first; y <= rows.last; ++y) {
        for (int x = columns.first; x <= columns.last; ++x) count += r.dark(x, y);
    }
    return count;
}

// The first and last rows with ink in the columns.
Span inkRows(const Raster& r, Span columns, Span rows) {
    Span found{-1, -1};
    for (int y = rows.first; y <= rows.last; ++y) {
        if (inkIn(r, columns, {y, y}) == 0) continue;
        if (found.first < 0) found.first = y;
        found.last = y;
    }
    return found;
}

TEST_F(PdfPageTest, OneLetterPageWithEmbeddedFonts) {
    const std::string pdf = renderForm(Pitch::Ten, "form.pdf");
    const Result info = run({"pdfinfo", pdf});
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Creator:         formedit-pdf " FORMEDIT_VERSION), std::string::npos) << info.out;

    const Result a4 = render({"--paper=a4", "-o", scratch.file("a4.pdf")}, printJob(testForm(), Pitch::Ten));
    ASSERT_EQ(a4.status, 0) << a4.err;
    EXPECT_NE(run({"pdfinfo", scratch.file("a4.pdf")}).out.find("Page size:       595.276 x 841.89 pts (A4)"),
              std::string::npos);

    // Every font is embedded: the second table row on is one font each.
    const Result fonts = run({"pdffonts", pdf});
    std::istringstream rows(fonts.out);
    std::string row;
    int embedded = 0;
    for (int n = 0; std::getline(rows, row); ++n) {
        if (n < 2) continue;
        EXPECT_NE(row.find("DejaVuSansMono"), std::string::npos) << row;
        EXPECT_NE(row.find(" yes yes yes "), std::string::npos) << "not embedded: " << row;
        ++embedded;
    }
    EXPECT_GE(embedded, 2) << fonts.out;  // the regular face and the bold one
}

TEST_F(PdfPageTest, TheTextCopiesOutAsTheFormsCharacters) {
    const std::string text = run({"pdftotext", "-layout", renderForm(Pitch::Ten, "form.pdf"), "-"}).out;
    std::istringstream lines(text);
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    ASSERT_GE(rows.size(), 11u) << text;
    EXPECT_EQ(rows[0], "╔" + [] { std::string s; for (int i = 0; i < 34; ++i) s += "═"; return s; }() + "╗");
    EXPECT_EQ(rows[1], "║ Name of the applicant            ║");
    EXPECT_EQ(rows[3].rfind("╟──", 0), 0u) << rows[3];
    EXPECT_EQ(rows[3].substr(rows[3].size() - std::string("─╢").size()), "─╢") << rows[3];
    EXPECT_TRUE(std::regex_search(rows[5], std::regex("^║ +Word +Word +Sup +Under line +║$"))) << rows[5];
    EXPECT_EQ(rows[9], "│ single box text    │");
}

// Where each word lands on the page, in points, from pdftotext's boxes.
struct WordBox {
    std::string word;
    double left;
    double top;
};

std::vector<WordBox> wordBoxes(const std::string& html) {
    std::vector<WordBox> boxes;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        boxes.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return boxes;
}

TEST_F(PdfPageTest, TheTextStandsWhereTheFormPutItAtEveryPitch) {
    struct Placed {
        const char* word;
        int line;
        int column;
    };
    const Placed words[] = {{"Name", 3, 7}, {"Under", 7, 26}, {"single", 11, 7}};
    for (const Pitch pitch : {Pitch::Ten, Pitch::Twelve, Pitch::Condensed}) {
        const std::vector<WordBox> boxes = wordBoxes(run({"pdftotext", "-bbox", renderForm(pitch, "form.pdf"), "-"}).out);
        for (const Placed& placed : words) {
            const std::string at = std::string(placed.word) + " at pitch " + std::to_string(static_cast<int>(pitch));
            int found = 0;
            for (const WordBox& box : boxes) {
                if (box.word != placed.word) continue;
                ++found;
                // The word starts at its first cell, and stands on the
                // cell's line rather than on the one above or below.
                EXPECT_NEAR(box.left / 72, columnInches(placed.column, pitch), cellWidth(pitch) / 2) << at;
                EXPECT_NEAR(box.top / 72, lineInches(placed.line), 1.0 / 24) << at;
            }
            EXPECT_EQ(found, 1) << at;
        }
    }
}

TEST_F(PdfPageTest, BoxesAndTheirJunctionsCloseAtEveryPitch) {
    for (const Pitch pitch : {Pitch::Ten, Pitch::Twelve, Pitch::Condensed}) {
        const Raster r = rasterize(renderForm(pitch, "form.pdf"), 200);
        const std::string at = " at pitch " + std::to_string(static_cast<int>(pitch));
        const auto middle = [&](int line) { return (lineRows(r, line).first + lineRows(r, line).last) / 2; };
        // The double box's sides: two strokes each through lines 3-7, the
        // outer one alone from the middle of the top line to the middle of
        // the bottom line.
        const Span sides{lineRows(r, 3).first, lineRows(r, 7).last};
        const std::vector<Span> left = unbrokenStrokes(r, true, cellColumns(r, 5, pitch), sides);
        const std::vector<Span> right = unbrokenStrokes(r, true, cellColumns(r, 40, pitch), sides);
        ASSERT_EQ(left.size(), 2u) << at;
        ASSERT_EQ(right.size(), 2u) << at;
        const Span corners{middle(2), middle(8)};
        EXPECT_EQ(unbrokenStrokes(r, true, cellColumns(r, 5, pitch), corners).size(), 1u) << at;
        EXPECT_EQ(unbrokenStrokes(r, true, cellColumns(r, 40, pitch), corners).size(), 1u) << at;
        // The top and bottom: the outer stroke reaches the outer sides, the
        // inner one the inner sides.
        for (const int line : {2, 8}) {
            EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, line), {left[0].first, right[1].last}).size(), 1u)
                << line << at;
            EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, line), {left[1].first, right[0].last}).size(), 2u)
                << line << at;
        }
        // The line joined to the box runs from one inner side to the other.
        EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, 5), {left[1].first, right[0].last}).size(), 1u) << at;
        // The single box: one stroke a side over its three lines, and its
        // bottom from side to side.
        const Span singleSides{middle(10), middle(12)};
        const std::vector<Span> singleLeft = unbrokenStrokes(r, true, cellColumns(r, 5, pitch), singleSides);
        const std::vector<Span> singleRight = unbrokenStrokes(r, true, cellColumns(r, 26, pitch), singleSides);
        ASSERT_EQ(singleLeft.size(), 1u) << at;
        ASSERT_EQ(singleRight.size(), 1u) << at;
        EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, 12), {singleLeft[0].first, singleRight[0].last}).size(), 1u)
            << at;
    }
}

TEST_F(PdfPageTest, BoldSuperscriptAndUnderlineShow) {
    const Raster r = rasterize(renderForm(Pitch::Ten, "form.pdf"), 200);
    const Span line = lineRows(r, 7);
    const auto columns = [&](int first, int last) {
        return Span{cellColumns(r, first, Pitch::Ten).first, cellColumns(r, last, Pitch::Ten).last};
    };
    // "Word" in columns 7-10 is plain, in columns 13-16 bold.
    const int plain = inkIn(r, columns(7, 10), line);
    const int bold = inkIn(r, columns(13, 16), line);
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain * 5 / 4) << "plain " << plain << ", bold " << bold;
    // The superscript S of column 20 is smaller than the plain W of column
    // 7, and stands higher, within its own line (the line above is blank).
    const Span twoLines{lineRows(r, 6).first, line.last};
    const Span plainW = inkRows(r, columns(7, 7), twoLines);
    const Span superS = inkRows(r, columns(20, 20), twoLines);
    ASSERT_GE(plainW.first, line.first);
    ASSERT_GE(superS.first, line.first);
    EXPECT_LT(superS.last - superS.first, (plainW.last - plainW.first) * 4 / 5);
    EXPECT_LT(superS.last, plainW.last - r.px(1.0 / 48));
    // The underline runs unbroken under "Under line", the blank between its
    // words and the blank of its end mark (columns 26-36), and nowhere else.
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(26, 36)).size(), 1u);
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(25, 36)).size(), 0u);
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(26, 37)).size(), 0u);
    EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, 3), columns(7, 10)).size(), 0u) << "no line under plain text";
}

TEST_F(PdfProgramTest, VersionAndHelp) {
    const Result version = render({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "formedit-pdf " FORMEDIT_VERSION);
    const Result help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: formedit-pdf [OPTION]... [FILE]...\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST_F(PdfProgramTest, UsageErrorsEndWithStatusTwo) {
    const Result wrong = render({"--paper", "legal"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "formedit-pdf: unknown paper 'legal' (letter or a4)\n"
                         "Try 'formedit-pdf --help' for more information.\n");
    EXPECT_EQ(wrong.out, "");

    // A PDF is not sent to a terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const Result refused = run({FORMEDIT_PDF_BINARY}, printJob(Form{}, Pitch::Ten), terminal);
    close(terminal);
    close(master);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("standard output is a terminal"), std::string::npos) << refused.err;
}

TEST_F(PdfProgramTest, EveryJobKeepsAPdfOfItsOwn) {
    const std::string job = printJob(testForm(), Pitch::Ten, false);
    for (int n = 0; n < 3; ++n) {
        const Result result = render({"-o", scratch.file("form-%n.pdf")}, job);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
    }
    for (const char* name : {"form-1.pdf", "form-2.pdf", "form-3.pdf"}) {
        EXPECT_NE(run({"pdfinfo", scratch.file(name)}).out.find("Pages:           1\n"), std::string::npos) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.file("form-4.pdf")));
}

TEST_F(PdfProgramTest, FilesAndStandardInputMakeOnePdfOfAllTheirPages) {
    writeBytes(scratch.file("a.prn"), printJob(testForm(), Pitch::Ten));
    writeBytes(scratch.file("b.prn"), printJob(Form{}, Pitch::Twelve) + "last page without a form feed");
    const Result files = render({"-o", scratch.file("both.pdf"), scratch.file("a.prn"), scratch.file("b.prn")});
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_NE(run({"pdfinfo", scratch.file("both.pdf")}).out.find("Pages:           3\n"), std::string::npos);
    const std::string lastPage = run({"pdftotext", "-f", "3", "-l", "3", scratch.file("both.pdf"), "-"}).out;
    EXPECT_NE(lastPage.find("last page without a form feed"), std::string::npos) << lastPage;

    // "-" stands for standard input among the files; without -o the PDF
    // goes to standard output.
    const Result piped = render({scratch.file("a.prn"), "-"}, printJob(testForm(), Pitch::Condensed));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("%PDF-", 0), 0u);
    writeBytes(scratch.file("piped.pdf"), piped.out);
    EXPECT_NE(run({"pdfinfo", scratch.file("piped.pdf")}).out.find("Pages:           2\n"), std::string::npos);
}

TEST_F(PdfProgramTest, FailuresSayWhyAndLeaveNoPdf) {
    const Result missing = render({"-o", scratch.file("out.pdf"), scratch.file("missing.prn")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "formedit-pdf: " + scratch.file("missing.prn") + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("out.pdf")));

    const Result directoryInput = render({"-o", scratch.file("out.pdf"), scratch.path().string()});
    EXPECT_EQ(directoryInput.status, 1);
    EXPECT_EQ(directoryInput.err, "formedit-pdf: " + scratch.path().string() + ": Is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("out.pdf")));

    const Result empty = render({"-o", scratch.file("form-%n.pdf")}, "\r\n\x1b@");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "formedit-pdf: the input holds no page to print\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("form-1.pdf")));

    const Result noDirectory = render({"-o", scratch.file("none/form-%n.pdf")}, printJob(Form{}, Pitch::Ten));
    EXPECT_EQ(noDirectory.status, 1);
    EXPECT_EQ(noDirectory.err, "formedit-pdf: " + scratch.file("none/form-1.pdf") + ": No such file or directory\n");

    // A name that would set the terminal's title reaches it masked.
    const Result evil = render({"-o", scratch.file("evil\x1b]0;OWNED\x07/out.pdf")}, printJob(Form{}, Pitch::Ten));
    EXPECT_EQ(evil.status, 1);
    EXPECT_EQ(evil.err, "formedit-pdf: " + scratch.file("evil?]0;OWNED?/out.pdf") + ": No such file or directory\n");
    const Result evilPaper = render({"--paper", "a4\x1b]0;OWNED\x07"});
    EXPECT_EQ(evilPaper.status, 2);
    EXPECT_EQ(evilPaper.err.substr(0, evilPaper.err.find('\n')), "formedit-pdf: unknown paper 'a4?]0;OWNED?' (letter or a4)");

    // Without the font nothing is drawn, and the job's name stays free.
    writeBytes(scratch.file("no-fonts.conf"), "<?xml version=\"1.0\"?><fontconfig><dir>" + scratch.file("none") +
                                                  "</dir><cachedir>" + scratch.file("cache") + "</cachedir></fontconfig>");
    setenv("FONTCONFIG_FILE", scratch.file("no-fonts.conf").c_str(), 1);
    const Result noFont = render({"-o", scratch.file("form-%n.pdf")}, printJob(Form{}, Pitch::Ten));
    unsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(noFont.status, 1);
    EXPECT_EQ(noFont.err, "formedit-pdf: the font DejaVu Sans Mono is not installed (Debian package fonts-dejavu-core)\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("form-1.pdf")));

    // A full disk: the write fails with its reason, and the device stays.
    if (std::filesystem::exists("/dev/full")) {
        const Result full = render({"-o", "/dev/full"}, printJob(testForm(), Pitch::Ten));
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "formedit-pdf: /dev/full: No space left on device\n");
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

// The old PDF, reached by its name or through a link, and what else is in
// the directory: a run that fails or is killed changes neither.
class KeptPdfTest : public PdfProgramTest {
protected:
    void SetUp() override {
        writeBytes(scratch.file("keep.pdf"), "the old PDF");
        std::filesystem::create_symlink(scratch.file("keep.pdf"), scratch.file("link.pdf"));
        writeBytes(scratch.file("empty.prn"), "");
        writeBytes(scratch.file("job.prn"), printJob(testForm(), Pitch::Ten));
        before = namesIn(scratch.path());
    }
    // The files run() keeps its streams in are left out.
    std::set<std::string> names() const {
        std::set<std::string> found = namesIn(scratch.path());
        for (const char* stream : {"stdin", "stdout", "stderr"}) found.erase(stream);
        return found;
    }
    void expectKept(const std::string& story) const {
        EXPECT_EQ(readBytes(scratch.file("keep.pdf")), "the old PDF") << story;
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("link.pdf"))) << story;
        EXPECT_EQ(names(), before) << story;
    }
    std::set<std::string> before;
};

TEST_F(KeptPdfTest, AFailedRunLeavesTheOldPdfAsItWas) {
    for (const char* name : {"keep.pdf", "link.pdf"}) {
        const Result empty = render({"-o", scratch.file(name), scratch.file("empty.prn")});
        EXPECT_EQ(empty.status, 1) << name;
        EXPECT_EQ(empty.err, "formedit-pdf: the input holds no page to print\n");
        expectKept(name);
    }
    // A file size limit: the write fails, it does not end the program.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int err = open(scratch.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(FORMEDIT_PDF_BINARY, FORMEDIT_PDF_BINARY, "-o", scratch.file("keep.pdf").c_str(),
              scratch.file("job.prn").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readBytes(scratch.file("stderr")), "formedit-pdf: " + scratch.file("keep.pdf") + ": File too large\n");
    expectKept("a file size limit");
}

TEST_F(KeptPdfTest, ARunEndedByASignalWhileItReadsLeavesNothingNew) {
    // As a spooler's command, when the editor's job is stopped: part of a
    // job has come, the rest never does.
    const std::string part = printJob(testForm(), Pitch::Ten).substr(0, 3000);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const char* name : {"keep.pdf", "link.pdf", "form-%n.pdf"}) {
            int input[2];
            ASSERT_EQ(pipe(input), 0);
            const pid_t child = fork();
            if (child == 0) {
                dup2(input[0], 0);
                close(input[1]);
                execl(FORMEDIT_PDF_BINARY, FORMEDIT_PDF_BINARY, "-o", scratch.file(name).c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            close(input[0]);
            ASSERT_EQ(write(input[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
            // Until the program has made its new file, the signal would
            // find nothing to remove.
            for (int k = 0; k < 500 && names().size() == before.size(); ++k) usleep(10'000);
            EXPECT_GT(names().size(), before.size()) << name << ": no file was started";
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            close(input[1]);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << ": " << status;
            expectKept(std::string(name) + ", signal " + std::to_string(signal));
        }
    }
}

// Whether the programs here run under AddressSanitizer, which cannot start
// under a limit of the address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// Runs formedit-pdf on the input file with the address space limited to
// the given megabytes (none under the sanitizer); its status (-1 for a
// signal), its standard error and the most memory it held, in megabytes.
struct LimitedRun {
    int status = -1;
    std::string err;
    long peakMegabytes = 0;
};

LimitedRun renderLimited(const ScratchDirectory& scratch, const std::string& output, const std::string& input,
                         rlim_t megabytes) {
    const pid_t child = fork();
    if (child == 0) {
        if (!ADDRESS_SANITIZER) {
            const rlimit limit{megabytes << 20, megabytes << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        const int err = open(scratch.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(FORMEDIT_PDF_BINARY, FORMEDIT_PDF_BINARY, "-o", output.c_str(), input.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    LimitedRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readBytes(scratch.file("stderr"));
    std::filesystem::remove(scratch.file("stderr"));
    run.peakMegabytes = usage.ru_maxrss / 1024;
    return run;
}

// Every code from 33 on, 80 times on one line, in each of four styles: 71360
// characters on the same line.
std::string everyCodeInFourStyles() {
    std::string stream;
    for (const std::string& style : {"\x1b" "E\x1b-\x01"s, "\x1b" "F\x1b-\x01"s, "\x1b" "E\x1b-\x00"s, "\x1b" "F\x1b-\x00"s}) {
        stream += style;
        for (int code = 33; code < 256; ++code) stream += std::string(80, static_cast<char>(code)) + "\r";
    }
    return stream;
}

TEST_F(PdfProgramTest, OverprintingOnePageTakesNoMoreMemoryThanThePageHasCells) {
    // 20 MB of the same 80 characters and a carriage return, over and over.
    std::string line = std::string(80, 'A') + "\r";
    std::string overprinted;
    while (overprinted.size() < (20u << 20)) overprinted += line;
    writeBytes(scratch.file("over.prn"), overprinted);
    const LimitedRun same = renderLimited(scratch, scratch.file("over.pdf"), scratch.file("over.prn"), 256);
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_LT(same.peakMegabytes, 200);
    EXPECT_NE(run({"pdfinfo", scratch.file("over.pdf")}).out.find("Pages:           1\n"), std::string::npos);
    EXPECT_EQ(run({"pdftotext", scratch.file("over.pdf"), "-"}).out.substr(0, 80), std::string(80, 'A'));

    // More characters than a page holds, so the rest are left out, with
    // one warning.
    writeBytes(scratch.file("styles.prn"), everyCodeInFourStyles() + everyCodeInFourStyles() + "\f" +
                                               everyCodeInFourStyles());
    const LimitedRun many = renderLimited(scratch, scratch.file("many.pdf"), scratch.file("styles.prn"), 256);
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.err, "formedit-pdf: warning: page 1 has more than 56760 characters struck on it; the rest were "
                        "left out\n");
    EXPECT_LT(many.peakMegabytes, 200);
    EXPECT_NE(run({"pdfinfo", scratch.file("many.pdf")}).out.find("Pages:           2\n"), std::string::npos);
}

TEST_F(PdfProgramTest, MemoryThatRunsOutEndsTheRunWithAMessageAndNoFile) {
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer cannot start under a limit of the address space";
    writeBytes(scratch.file("keep.pdf"), "the old PDF");
    writeBytes(scratch.file("job.prn"), everyCodeInFourStyles());
    const std::set<std::string> before = namesIn(scratch.path());
    // From too little to load the program at all to enough for a page that
    // holds all it may: every run in between fails as a run, never as a
    // crash.
    int failedRuns = 0;
    for (rlim_t megabytes = 8; megabytes <= 96; ++megabytes) {
        const LimitedRun limited = renderLimited(scratch, scratch.file("keep.pdf"), scratch.file("job.prn"), megabytes);
        if (limited.status == 0) break;
        if (limited.status == 127) continue;  // the libraries did not fit
        ASSERT_EQ(limited.status, 1) << megabytes << " MB: " << limited.err;
        EXPECT_EQ(limited.err.rfind("formedit-pdf: ", 0), 0u) << limited.err;
        EXPECT_EQ(std::count(limited.err.begin(), limited.err.end(), '\n'), 1) << limited.err;
        EXPECT_EQ(readBytes(scratch.file("keep.pdf")), "the old PDF") << megabytes << " MB";
        EXPECT_EQ(namesIn(scratch.path()), before) << megabytes << " MB";
        ++failedRuns;
    }
    EXPECT_GT(failedRuns, 0) << "no limit made the run itself fail";
}

TEST_F(PdfProgramTest, HostileStreamsAreSurvived) {
    std::mt19937 random(20240611);
    std::string noise(1 << 20, '\0');
    for (char& byte : noise) byte = static_cast<char>(random() & 0xff);
    // Noise, then noise full of ESC and line ends, then a command that
    // announces more data than the stream holds.
    std::string escapes = noise.substr(0, 200000);
    for (std::size_t i = 0; i < escapes.size(); i += 3) escapes[i] = i % 2 ? '\x1b' : '\n';
    const std::string cut = "text\x1b*\x48\xff\xff" + std::string(100, 'x');
    for (const std::string& stream : {noise, escapes, cut}) {
        const Result result = render({"-o", scratch.file("noise.pdf")}, stream);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(run({"pdfinfo", scratch.file("noise.pdf")}).status, 0);
    }
    EXPECT_NE(run({"pdftotext", scratch.file("noise.pdf"), "-"}).out.find("text"), std::string::npos);
}

}  // namespace
