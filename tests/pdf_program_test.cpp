// formedit-pdf as a user runs it: print jobs of a form with a box, a line
// joined to it, text and each attribute, read back from the PDF with
// pdfinfo, pdffonts, pdftotext and pdftoppm; the command line, numbered
// outputs, failures, and streams that are not print jobs.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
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

    // The system's paper is Letter unless a test says otherwise.
    void SetUp() override { setenv("PAPERSIZE", "letter", 1); }
    void TearDown() override { unsetenv("PAPERSIZE"); }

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
    // A double box with its corners on those lines and columns.
    void doubleBox(int top, int left, int bottom, int right) {
        const std::string across(static_cast<std::size_t>(right - left - 1), '\xcd');
        put(top, left, "\xc9" + across + "\xbb");
        for (int line = top + 1; line < bottom; ++line) {
            put(line, left, "\xba");
            put(line, right, "\xba");
        }
        put(bottom, left, "\xc8" + across + "\xbc");
    }
};

enum class Pitch { Ten, Twelve, Condensed };

// Turns the form into the bytes of a print job as the editor sends it: the
// character set, line spacing, quality and pitch, the lines with the
// attribute marks as a blank and their printer code and every other code
// below 32 a blank, the attributes off, 10 cpi, draft, and a form feed.
std::string printJob(const Form& form, Pitch pitch, bool final = true) {
    const std::string quality = final ? "\x1bx\x01"s : "\x1bx\x00"s;
    std::string job = "\x1bt\x01\x1b" "6\x1bR\x00\x1b" "2"s + quality +
                      (pitch == Pitch::Ten ? "\x12\x1bP" : pitch == Pitch::Twelve ? "\x12\x1bM" : "\x1bP\x0f") + "\r\n";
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
    return job + "\x1b" "F\x1b-\x00\x1bT\x12\x1bP\x1bx\x00\r\n\x0c"s;
}

// The test form: a double box on lines 2-8, columns 5-40, with a single
// line joined to its sides on line 5; text on line 3; on line 7 a plain and
// a bold word, a superscript and an underlined span; a single box below.
Form testForm() {
    Form form;
    form.doubleBox(2, 5, 8, 40);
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

// A grey image of a page or of a part of it: one byte a pixel, 0 black.
struct Raster {
    int width = 0;
    int height = 0;
    int dpi = 0;
    int left = 0;  // where the part begins on the page, in pixels
    int top = 0;
    std::string grey;
    int value(int x, int y) const { return static_cast<unsigned char>(grey[y * width + x]); }
    bool dark(int x, int y) const { return value(x, y) < 128; }
    // The column and the row of the part at so many inches from the
    // sheet's left and top edges; a length in pixels.
    int px(double inches) const { return static_cast<int>(std::lround(inches * dpi)) - left; }
    int py(double inches) const { return static_cast<int>(std::lround(inches * dpi)) - top; }
    int pixels(double inches) const { return static_cast<int>(std::lround(inches * dpi)); }
};

// The rows, or columns, of a form cell on the raster.
struct Span {
    int first;
    int last;
};

Span lineRows(const Raster& r, int line) { return {r.py(lineInches(line)), r.py(lineInches(line + 1)) - 1}; }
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

// A binary PGM; its header may hold comments, as ghostscript's does.
void readPgm(const std::string& image, Raster& raster) {
    std::istringstream header(image);
    const auto skipComments = [&] {
        header >> std::ws;
        while (header.peek() == '#') {
            header.ignore(image.size(), '\n');
            header >> std::ws;
        }
    };
    std::string magic;
    int maxValue = 0;
    header >> magic;
    skipComments();
    header >> raster.width;
    skipComments();
    header >> raster.height;
    skipComments();
    header >> maxValue;
    EXPECT_EQ(magic, "P5");
    raster.grey = image.substr(static_cast<std::size_t>(header.tellg()) + 1);
}

// An uncompressed 8-bit grey TIFF, as pdftocairo writes it: the size, the
// strips and whether 0 is black from the first directory.
void readTiff(const std::string& image, Raster& raster) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(image.at(at))); };
    const auto u16 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(image.substr(0, 4), "II*"s + '\0');
    const std::size_t directory = u32(4);
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
    std::uint32_t blackIsZero = 1;
    for (std::uint32_t i = 0; i < u16(directory); ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint32_t tag = u16(entry);
        const std::uint32_t size = u16(entry + 2) == 3 ? 2 : 4;
        const std::uint32_t count = u32(entry + 4);
        const std::size_t at = size * count <= 4 ? entry + 8 : u32(entry + 8);
        std::vector<std::uint32_t> values;
        for (std::uint32_t n = 0; n < count; ++n) values.push_back(size == 2 ? u16(at + 2 * n) : u32(at + 4 * n));
        if (tag == 256) raster.width = static_cast<int>(values[0]);
        if (tag == 257) raster.height = static_cast<int>(values[0]);
        if (tag == 258 || tag == 277 || tag == 259) {
            EXPECT_EQ(values[0], tag == 258 ? 8u : 1u) << "8 bits, one sample, no compression: tag " << tag;
        }
        if (tag == 262) blackIsZero = values[0];
        if (tag == 273) offsets = values;
        if (tag == 279) counts = values;
    }
    ASSERT_EQ(offsets.size(), counts.size());
    for (std::size_t n = 0; n < offsets.size(); ++n) raster.grey += image.substr(offsets[n], counts[n]);
    if (blackIsZero == 0) {
        for (char& c : raster.grey) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    }
}

// The program that draws the PDF: poppler's own rasterizer, or cairo, as
// most desktop viewers draw.
enum class Rasterizer { Poppler, Cairo };

// The part of a page to draw, in inches from the sheet's edges; a width of
// 0 draws the whole page.
struct Area {
    int page = 1;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

class PdfPageTest : public PdfProgramTest {
protected:
    Raster rasterize(const std::string& pdf, int dpi, const Area& area = {},
                     Rasterizer rasterizer = Rasterizer::Poppler) const {
        const bool cairo = rasterizer == Rasterizer::Cairo;
        Raster raster;
        raster.dpi = dpi;
        std::vector<std::string> command = {cairo ? "pdftocairo" : "pdftoppm", "-gray", "-r", std::to_string(dpi),
                                            "-f", std::to_string(area.page), "-l", std::to_string(area.page),
                                            "-singlefile"};
        if (cairo) command.insert(command.end(), {"-tiff", "-tiffcompression", "none"});
        if (area.width > 0) {
            raster.left = raster.pixels(area.left);
            raster.top = raster.pixels(area.top);
            command.insert(command.end(), {"-x", std::to_string(raster.left), "-y", std::to_string(raster.top), "-W",
                                           std::to_string(raster.pixels(area.width)), "-H",
                                           std::to_string(raster.pixels(area.height))});
        }
        command.insert(command.end(), {pdf, scratch.file("page")});
        const Result result = run(command);
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string image = readBytes(scratch.file(cairo ? "page.tif" : "page.pgm"));
        if (cairo) {
            readTiff(image, raster);
        } else {
            readPgm(image, raster);
        }
        EXPECT_EQ(raster.grey.size(), static_cast<std::size_t>(raster.width * raster.height));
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
    EXPECT_LT(superS.last, plainW.last - r.pixels(1.0 / 48));
    // The underline runs unbroken under "Under line", the blank between its
    // words and the blank of its end mark (columns 26-36), and nowhere else.
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(26, 36)).size(), 1u);
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(25, 36)).size(), 0u);
    EXPECT_EQ(unbrokenStrokes(r, false, line, columns(26, 37)).size(), 0u);
    EXPECT_EQ(unbrokenStrokes(r, false, lineRows(r, 3), columns(7, 10)).size(), 0u) << "no line under plain text";
}

TEST_F(PdfProgramTest, VersionAndHelp) {
    for (const char* option : {"--version", "-V"}) {
        const Result version = render({option});
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "formedit-pdf " FORMEDIT_VERSION) << option;
        // The copyright and the licence follow, as GNU programs give them.
        EXPECT_NE(version.out.find("\nCopyright (C) 2026 the formedit developers.\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>.\n"),
                  std::string::npos)
            << version.out;
        EXPECT_TRUE(version.out.ends_with("\nThere is NO WARRANTY, to the extent permitted by law.\n")) << version.out;
    }
    for (const char* option : {"--help", "-h"}) {
        const Result help = render({option});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.out.rfind("Usage: formedit-pdf [OPTION]... [FILE]...\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("  -h, --help "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "") << option;
    }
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

// A link the user made for the PDF to come: the PDF is made where it points
// and the link stays; a link into a directory that does not exist fails,
// and stays as it was.
TEST_F(PdfProgramTest, ALinkToAFileNotYetMadeGetsThePdfWhereItPointsAndOneIntoNoDirectoryFails) {
    writeBytes(scratch.file("job.prn"), printJob(testForm(), Pitch::Ten));
    std::filesystem::create_symlink("made.pdf", scratch.file("out.pdf"));
    const Result made = render({"-o", scratch.file("out.pdf"), scratch.file("job.prn")});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(std::filesystem::read_symlink(scratch.file("out.pdf")), "made.pdf");
    EXPECT_TRUE(readBytes(scratch.file("made.pdf")).starts_with("%PDF-"));

    std::filesystem::create_symlink("nodir/x.pdf", scratch.file("bad.pdf"));
    const Result refused = render({"-o", scratch.file("bad.pdf"), scratch.file("job.prn")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "formedit-pdf: " + scratch.file("bad.pdf") + ": No such file or directory\n");
    EXPECT_EQ(std::filesystem::read_symlink(scratch.file("bad.pdf")), "nodir/x.pdf");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("nodir")));
}

// Every ending signal, the real-time ones at both ends of their range and
// one inside it.
const std::vector<int> ENDING_SIGNALS = {SIGTERM,   SIGINT,  SIGHUP,  SIGQUIT,   SIGUSR1,      SIGUSR2,
                                         SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,   SIGPWR,
                                         SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};

// The signal's name for a message: its abbreviation, or RT and its number.
std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? abbreviation : "RT" + std::to_string(signal);
}

// Starts formedit-pdf on a pipe, writing to the output, with no core dump
// (some ending signals dump core) and the soft CPU limit when one is given;
// the pipe's writing end.
pid_t startOnPipe(const std::string& output, int& input, rlim_t cpuSeconds = RLIM_INFINITY) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[0], 0);
        close(ends[1]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (cpuSeconds != RLIM_INFINITY) {
            const rlimit cpu{cpuSeconds, RLIM_INFINITY};
            setrlimit(RLIMIT_CPU, &cpu);
        }
        execl(FORMEDIT_PDF_BINARY, FORMEDIT_PDF_BINARY, "-o", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    input = ends[1];
    return child;
}

TEST_F(KeptPdfTest, ARunEndedByASignalWhileItReadsLeavesNothingNew) {
    // As a spooler's command, when the editor's job is stopped: part of a
    // job has come, the rest never does.
    const std::string part = printJob(testForm(), Pitch::Ten).substr(0, 3000);
    for (const int signal : ENDING_SIGNALS) {
        for (const char* name : {"keep.pdf", "link.pdf", "form-%n.pdf"}) {
            int input = -1;
            const pid_t child = startOnPipe(scratch.file(name), input);
            ASSERT_GT(child, 0);
            ASSERT_EQ(write(input, part.data(), part.size()), static_cast<ssize_t>(part.size()));
            // Until the program has made its new file, the signal would
            // find nothing to remove.
            for (int k = 0; k < 500 && names().size() == before.size(); ++k) usleep(10'000);
            EXPECT_GT(names().size(), before.size()) << name << ": no file was started";
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            close(input);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << ": " << status;
            expectKept(std::string(name) + ", " + signalName(signal));
        }
    }
}

// A long stream, drawn while it comes: a signal from outside, or a soft
// limit of a second of CPU time (SIGXCPU), ends the run in the middle of
// the drawing, and the old PDF and the directory stay as they were. The
// stream never ends, so the run ends only by the signal.
TEST_F(KeptPdfTest, ARunEndedByASignalOrACpuLimitWhileItDrawsLeavesNothingNew) {
    struct Case {
        int signal;
        rlim_t cpuSeconds;
    };
    const std::string job = printJob(testForm(), Pitch::Ten);
    const sighandler_t pipeAction = std::signal(SIGPIPE, SIG_IGN);
    for (const Case c : {Case{SIGUSR1, RLIM_INFINITY}, Case{SIGALRM, RLIM_INFINITY}, Case{SIGVTALRM, RLIM_INFINITY},
                         Case{SIGRTMIN + 1, RLIM_INFINITY}, Case{SIGTERM, RLIM_INFINITY}, Case{SIGXCPU, 1}}) {
        const std::string story = signalName(c.signal) + (c.cpuSeconds == 1 ? " of a CPU limit" : "");
        int input = -1;
        const pid_t child = startOnPipe(scratch.file("link.pdf"), input, c.cpuSeconds);
        ASSERT_GT(child, 0);
        // Pages until the program ends; the signal from outside after 100
        // of them, which it has read by the time the pipe takes more. A
        // generous bound of pages ends a run that never stops.
        int status = 0;
        bool ended = false;
        for (int page = 1; page <= 200'000 && !ended; ++page) {
            if (write(input, job.data(), job.size()) != static_cast<ssize_t>(job.size())) break;
            if (page == 100 && c.cpuSeconds == RLIM_INFINITY) kill(child, c.signal);
            ended = waitpid(child, &status, WNOHANG) == child;
        }
        close(input);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << story << ": " << status;
        expectKept(story);
    }
    std::signal(SIGPIPE, pipeAction);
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

    // Images of one dot, a dot apart, 100 a row on 500 rows: past the
    // page's bound the rest are left out, with one warning.
    std::string dots;
    for (int row = 0; row < 500; ++row) {
        for (int n = 0; n < 100; ++n) dots += "\x1bK\x01\x00\x80\x1b\\\x03\x00"s;
        dots += "\r\x1bJ\x01";
    }
    writeBytes(scratch.file("dots.prn"), dots);
    const LimitedRun images = renderLimited(scratch, scratch.file("dots.pdf"), scratch.file("dots.prn"), 256);
    EXPECT_EQ(images.status, 0) << images.err;
    EXPECT_EQ(images.err, "formedit-pdf: warning: page 1 has more image bands than it may hold; the rest were left "
                          "out\n");
    // The sanitizer's own bookkeeping of the freed images counts too.
    if (!ADDRESS_SANITIZER) {
        EXPECT_LT(images.peakMegabytes, 100);
    }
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

// A line of a form written as UTF-8: each character as its code page 437
// code.
std::string cp437Line(const std::string& utf8) {
    std::string codes;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < utf8.size()) {
        EXPECT_TRUE(decodeUtf8(utf8, i, c)) << utf8;
        const int code = c < 128 ? static_cast<int>(c) : cp437Code(c);
        EXPECT_GE(code, 0) << utf8;
        codes += static_cast<char>(code);
    }
    return codes;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string rightTrimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The first row with ink anywhere in the raster, or -1.
int firstInkRow(const Raster& r) {
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (r.dark(x, y)) return y;
        }
    }
    return -1;
}

TEST_F(PdfPageTest, EveryJobOfAStreamPrintsFromTheHeightOfTheFirst) {
    std::string stream;
    for (const Pitch pitch : {Pitch::Ten, Pitch::Twelve, Pitch::Condensed, Pitch::Ten}) {
        Form form;
        form.put(1, 1, "Top line of the form");
        stream += printJob(form, pitch);
    }
    const Result result = render({"-o", scratch.file("jobs.pdf")}, stream);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(run({"pdfinfo", scratch.file("jobs.pdf")}).out.find("Pages:           4\n"), std::string::npos);
    std::vector<int> inkRows;
    for (int page = 1; page <= 4; ++page) {
        const Raster r = rasterize(scratch.file("jobs.pdf"), 300, {page, 0, 0, 8.5, 1.0});
        const Span line = lineRows(r, 1);
        inkRows.push_back(firstInkRow(r));
        EXPECT_GT(inkRows.back(), line.first) << "page " << page;
        EXPECT_LT(inkRows.back(), line.first + r.pixels(1.0 / 12)) << "page " << page << ": on form line 1, not lower";
    }
    EXPECT_EQ(inkRows, std::vector<int>(4, inkRows[0]));
}

// The faintest pixel that still counts as ink: the smoothed edge of a glyph
// that reaches into a neighbouring cell shows at this level already.
constexpr int INK = 250;

int inkPixels(const Raster& r, Span columns, Span rows) {
    int count = 0;
    for (int y = std::max(rows.first, 0); y <= std::min(rows.last, r.height - 1); ++y) {
        for (int x = std::max(columns.first, 0); x <= std::min(columns.last, r.width - 1); ++x) {
            count += r.value(x, y) < INK;
        }
    }
    return count;
}

// The first and last columns with ink in the rows and columns.
Span inkColumns(const Raster& r, Span columns, Span rows) {
    Span found{-1, -1};
    for (int x = columns.first; x <= columns.last; ++x) {
        if (inkPixels(r, {x, x}, rows) == 0) continue;
        if (found.first < 0) found.first = x;
        found.last = x;
    }
    return found;
}

TEST_F(PdfPageTest, AccentedCapitalsAndDescendersStayInTheirCellsAtEveryPitch) {
    // In every other cell, the tallest capitals and the lowest descenders
    // (and "_", which fills its cell's width): on line 10 plain, on line 20
    // in superscript after its mark; on line 31 capitals right under the
    // descenders of line 30.
    const std::string capitals = cp437Line("Ä Å É Ñ Ö Ü");
    const std::string tall = capitals + cp437Line(" g j p y ⌠ ⌡ Q _");
    Form form;
    form.put(10, 1, tall);
    form.put(20, 1, "\x10" + tall + "\x11");
    form.put(30, 1, "_ g j p _");
    form.put(31, 1, cp437Line("Ñ Å É Ä Ñ"));
    for (const Pitch pitch : {Pitch::Ten, Pitch::Twelve, Pitch::Condensed}) {
        const std::string at = " at pitch " + std::to_string(static_cast<int>(pitch));
        ASSERT_EQ(render({"-o", scratch.file("tall.pdf")}, printJob(form, pitch)).status, 0);
        const Raster r = rasterize(scratch.file("tall.pdf"), 600,
                                   {1, 0.25, lineInches(8), 30 * cellWidth(pitch), lineInches(33) - lineInches(8)});
        const auto cell = [&](int column) { return cellColumns(r, column, pitch); };
        for (const auto& [line, first] : {std::pair{10, 1}, std::pair{20, 2}}) {
            const Span width{cell(first).first, cell(first + static_cast<int>(tall.size()) - 1).last};
            EXPECT_EQ(inkPixels(r, width, lineRows(r, line - 1)), 0) << "above line " << line << at;
            EXPECT_EQ(inkPixels(r, width, lineRows(r, line + 1)), 0) << "below line " << line << at;
            for (std::size_t i = 0; i + 1 < tall.size(); ++i) {
                const int c = first + static_cast<int>(i);
                const std::string where = "column " + std::to_string(c) + " line " + std::to_string(line) + at;
                if (tall[i] == ' ' && tall[i + 1] != '_') {
                    EXPECT_EQ(inkPixels(r, cell(c), lineRows(r, line)), 0) << where;
                } else if (i < capitals.size()) {
                    // The capitals are about symmetric: their ink is centred.
                    const Span ink = inkColumns(r, cell(c), lineRows(r, line));
                    EXPECT_NEAR(ink.first + ink.last, cell(c).first + cell(c).last, 4) << where;
                }
            }
        }
        for (std::size_t column = 1; column <= 9; column += 2) {
            const Span below = inkRows(r, cell(static_cast<int>(column)), lineRows(r, 31));
            const Span above = inkRows(r, cell(static_cast<int>(column)), lineRows(r, 30));
            EXPECT_GE(below.first, lineRows(r, 31).first) << column << at;
            EXPECT_LE(above.last, lineRows(r, 30).last) << column << at;
            EXPECT_GT(below.first, above.last + 1) << "a gap between the lines in column " << column << at;
        }
    }
}

TEST_F(PdfPageTest, EachShadeIsEvenWithoutSeamsInPopplerAndInCairo) {
    // Blocks of 10 x 5 cells of each shade, side by side at 10 cpi.
    Form form;
    for (int line = 10; line <= 14; ++line) {
        for (int shade = 0; shade < 3; ++shade) form.put(line, 5 + 15 * shade, std::string(10, static_cast<char>(176 + shade)));
    }
    ASSERT_EQ(render({"-o", scratch.file("shades.pdf")}, printJob(form, Pitch::Ten)).status, 0);
    for (const Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Cairo}) {
        for (const int dpi : {110, 150, 600}) {
            const Raster r = rasterize(scratch.file("shades.pdf"), dpi, {1, 0.25, lineInches(9), 5.0, 1.0}, rasterizer);
            for (int shade = 0; shade < 3; ++shade) {
                const std::string at = "shade " + std::to_string(shade) + " at " + std::to_string(dpi) + " dpi by " +
                                       (rasterizer == Rasterizer::Cairo ? "cairo" : "poppler");
                const int expected = static_cast<int>(std::lround(255 * (1 - (shade + 1) * 0.25)));
                const int first = cellColumns(r, 5 + 15 * shade, Pitch::Ten).first + 2;
                const int last = cellColumns(r, 14 + 15 * shade, Pitch::Ten).last - 2;
                int lightest = 0;
                int darkest = 255;
                for (int y = lineRows(r, 10).first + 2; y <= lineRows(r, 14).last - 2; ++y) {
                    for (int x = first; x <= last; ++x) {
                        lightest = std::max(lightest, r.value(x, y));
                        darkest = std::min(darkest, r.value(x, y));
                    }
                }
                EXPECT_LE(lightest, expected + 3) << at;
                EXPECT_GE(darkest, expected - 3) << at;
            }
        }
    }
}

// A frame round the whole form: its 80 columns and 55 lines.
Form frameForm() {
    Form form;
    form.doubleBox(1, 1, 55, 80);
    return form;
}

// The densest drawing a form has: a junction in every cell of every other
// line, a line down every third column between them, and the four shades in
// turn on every fifth line. Each variant takes another junction and moves
// the columns and the shades, so that no page draws what another does.
Form denseForm(int variant) {
    const std::string junctions = "\xc5\xce\xd8\xd7\xc2\xc1\xcb\xca\xc3\xb4\xcc\xb9\xcf\xd1";
    const std::string shades = "\xb0\xb1\xb2\xdb";
    Form form;
    for (int line = 1; line <= 55; ++line) {
        std::string text(80, ' ');
        for (int column = 0; column < 80; ++column) {
            if (line % 5 == 0) {
                text[column] = shades[static_cast<std::size_t>(column + variant) % shades.size()];
            } else if (line % 2 == 1) {
                text[column] = junctions[static_cast<std::size_t>(variant) % junctions.size()];
            } else if ((column + variant) % 3 == 0) {
                text[column] = '\xb3';
            }
        }
        form.put(line, 1, text);
    }
    return form;
}

// How often the text stands in the bytes.
std::size_t occurrences(const std::string& bytes, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

TEST_F(PdfPageTest, ADensePageAddsLittleToAPdfOfPagesThatAllDrawOtherwise) {
    std::string ten;
    for (int variant = 0; variant < 10; ++variant) ten += printJob(denseForm(variant), Pitch::Ten);
    const std::string eleven = ten + printJob(denseForm(10), Pitch::Ten);
    const auto pdfBytes = [&](const std::string& stream, const std::string& pdf) {
        EXPECT_EQ(render({"-o", pdf}, stream).status, 0);
        return readBytes(pdf).size();
    };
    const std::size_t tenBytes = pdfBytes(ten, scratch.file("ten.pdf"));
    const std::size_t elevenBytes = pdfBytes(eleven, scratch.file("eleven.pdf"));
    EXPECT_NE(run({"pdfinfo", scratch.file("eleven.pdf")}).out.find("Pages:           11\n"), std::string::npos);
    EXPECT_LE(elevenBytes - tenBytes, 8000u) << tenBytes << " bytes for ten pages, " << elevenBytes << " for eleven";
    // Every page of the ten draws its shapes in a form of its own.
    EXPECT_EQ(occurrences(readBytes(scratch.file("ten.pdf")), "/Subtype /Form"), 10u);
}

TEST_F(PdfPageTest, PagesThatShareTheirBoxesStoreThemOnceAndDrawThemAlike) {
    // A merge: the test form with another record on each page, below the
    // boxes; then the same pages alone, one to a PDF.
    std::string merge;
    for (int record = 1; record <= 3; ++record) {
        Form form = testForm();
        form.put(20, 5, "Record " + std::to_string(record));
        merge += printJob(form, Pitch::Ten);
    }
    ASSERT_EQ(render({"-o", scratch.file("merge.pdf")}, merge).status, 0);
    const std::string bytes = readBytes(scratch.file("merge.pdf"));
    EXPECT_EQ(occurrences(bytes, "/Subtype /Form"), 1u) << "the boxes are stored once";
    EXPECT_NE(run({"pdftotext", "-f", "3", "-l", "3", scratch.file("merge.pdf"), "-"}).out.find("Record 3"),
              std::string::npos);
    // The boxes of every page look alike, to the pixel as cairo draws them.
    const Area boxes{1, 0, lineInches(1), 8.5, lineInches(13) - lineInches(1)};
    const Raster first = rasterize(scratch.file("merge.pdf"), 150, boxes, Rasterizer::Cairo);
    for (int page = 2; page <= 3; ++page) {
        Area area = boxes;
        area.page = page;
        EXPECT_EQ(rasterize(scratch.file("merge.pdf"), 150, area, Rasterizer::Cairo).grey, first.grey) << page;
    }
    // Two forms printed in turn, as a merge of two-page records does: one
    // form of the PDF each.
    std::string turns;
    for (int record = 0; record < 3; ++record) turns += printJob(testForm(), Pitch::Ten) + printJob(frameForm(), Pitch::Ten);
    ASSERT_EQ(render({"-o", scratch.file("turns.pdf")}, turns).status, 0);
    EXPECT_EQ(occurrences(readBytes(scratch.file("turns.pdf")), "/Subtype /Form"), 2u);
}

// The ink's extent on the raster: its first and last columns and rows.
struct InkBox {
    Span columns;
    Span rows;
};

InkBox inkBox(const Raster& r) {
    const Span all{0, r.width - 1};
    const Span rows = inkRows(r, all, {0, r.height - 1});
    return {inkColumns(r, all, {0, r.height - 1}), rows};
}

TEST_F(PdfPageTest, OnA4TheColumnsAreCentredAndFitCentresTheFormAQuarterInchInside) {
    const std::string job = printJob(frameForm(), Pitch::Ten);
    // A4 at 10 cpi: the frame's sides alike, at least 0.1 in from the edges.
    ASSERT_EQ(render({"--paper=a4", "-o", scratch.file("a4.pdf")}, job).status, 0);
    const double a4Width = 210 / 25.4;
    const Raster top = rasterize(scratch.file("a4.pdf"), 600, {1, 0, 0, a4Width, lineInches(3)});
    const InkBox a4 = inkBox(top);
    EXPECT_GE(a4.columns.first, top.pixels(0.1));
    EXPECT_LE(a4.columns.last, top.width - 1 - top.pixels(0.1));
    EXPECT_NEAR(a4.columns.first, top.width - 1 - a4.columns.last, 2) << "centred";

    struct FitCase {
        const char* paper;
        double width;
        double height;
        const char* scale;
    };
    for (const FitCase& c : {FitCase{"a4", a4Width, 297 / 25.4, "0.955"}, FitCase{"letter", 8.5, 11, "0.970"}}) {
        const Result fitted = render({"--fit", "--paper", c.paper, "-o", scratch.file("fit.pdf")}, job);
        ASSERT_EQ(fitted.status, 0) << fitted.err;
        EXPECT_EQ(fitted.err, "formedit-pdf: --fit scales the page by " + std::string(c.scale) + "\n");
        const Raster page = rasterize(scratch.file("fit.pdf"), 100);
        const InkBox box = inkBox(page);
        EXPECT_GE(box.columns.first, page.pixels(0.25)) << c.paper;
        EXPECT_LE(box.columns.last, page.pixels(c.width - 0.25)) << c.paper;
        EXPECT_GE(box.rows.first, page.pixels(0.25)) << c.paper;
        EXPECT_LE(box.rows.last, page.pixels(c.height - 0.25)) << c.paper;
        // The form's sides lie as far from the sheet's edges, within 0.01 in.
        const Raster strip = rasterize(scratch.file("fit.pdf"), 600, {1, 0, 0, c.width, 1.0});
        const InkBox sides = inkBox(strip);
        EXPECT_NEAR(sides.columns.first, strip.width - 1 - sides.columns.last, strip.pixels(0.01)) << c.paper;
    }
}

// An invoice with mixed junctions, shading, accented text and a bold word.
const std::vector<std::string> INVOICE = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║ INVOICE                                            No. 2024-0117             ║",
    "║ Müller & Söhne GmbH                                Date: 12.03.2024          ║",
    "║ Bahnhofstraße 12, 50667 Köln                       Customer: 4711            ║",
    "╠══════╤═════════════════════════════════╤══════╤═══════════╤══════════════════╣",
    "║ Pos. │ Description                     │ Qty. │ Unit price│ Amount           ║",
    "╟──────┼─────────────────────────────────┼──────┼───────────┼──────────────────╢",
    "║ 1    │ Café crème, 250 g               │   12 │      4.50 │            54.00 ║",
    "║ 2    │ Crêpes, Größe L                 │    3 │     12.00 │            36.00 ║",
    "║ 3    │ Naïve tea [green] {loose} \\ |   │    1 │      7.25 │             7.25 ║",
    "║ 4    │ Ñandú feathers, ½ kg            │    2 │     19.90 │            39.80 ║",
    "║ 5    │ Smörgåsbord platter             │    4 │      8.75 │            35.00 ║",
    "╟──────┴─────────────────────────────────┴──────┼───────────┼──────────────────╢",
    "║ ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░ │ Net       │           172.05 ║",
    "║ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ │ VAT 19 %  │            32.69 ║",
    "║ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓ │ Total     │ £         204.74 ║",
    "╚═══════════════════════════════════════════════╧═══════════╧══════════════════╝",
    "  Payable within 14 days to IBAN DE89 3704 0044 0532 0130 00 - Thank you!",
    "┌─┬─┐ ╓─╥─╖ ╒═╤═╕ ╔═╦═╗ █▀▄▌▐ ≤ ≥ ± ÷ ° √ ∞ α ß Γ π Σ σ µ τ Φ Θ Ω δ φ ε ∩ ≡ ⌐ ¬",
    "├─┼─┤ ╟─╫─╢ ╞═╪═╡ ╠═╬═╣",
    "└─┴─┘ ╙─╨─╜ ╘═╧═╛ ╚═╩═╝",
};

TEST_F(PdfPageTest, CopiedTextKeepsEachLinesWordsInOrderAndInTheirColumns) {
    Form form;
    for (std::size_t n = 0; n < INVOICE.size(); ++n) form.put(static_cast<int>(n) + 1, 1, cp437Line(INVOICE[n]));
    // "INVOICE" bold, its marks in place of the blanks either side.
    form.lines[1][1] = '\x02';
    form.lines[1][9] = '\x01';
    ASSERT_EQ(render({"-o", scratch.file("invoice.pdf")}, printJob(form, Pitch::Ten)).status, 0);

    // At 7.2 points a column, every line comes back as it is on the form,
    // behind the same margin.
    const std::vector<std::string> layout =
        linesOf(run({"pdftotext", "-layout", "-fixed", "7.2", scratch.file("invoice.pdf"), "-"}).out);
    ASSERT_GE(layout.size(), INVOICE.size());
    const std::string margin = layout[0].substr(0, layout[0].find_first_not_of(' '));
    EXPECT_GE(margin.size(), 2u);
    EXPECT_LE(margin.size(), 3u);
    for (std::size_t n = 0; n < INVOICE.size(); ++n) EXPECT_EQ(layout[n], margin + rightTrimmed(INVOICE[n])) << n;

    // In the order of the page's content each line's words come in order.
    const std::vector<std::string> raw = linesOf(run({"pdftotext", "-raw", scratch.file("invoice.pdf"), "-"}).out);
    ASSERT_GE(raw.size(), INVOICE.size());
    for (std::size_t n = 0; n < INVOICE.size(); ++n) EXPECT_EQ(wordsOf(raw[n]), wordsOf(INVOICE[n])) << n;
}

struct PaperCase {
    const char* papersize;  // PAPERSIZE, or null for none
    std::vector<std::string> options;
    const char* pageSize;
    std::string warning;
};

TEST_F(PdfProgramTest, ThePaperIsTheSystemsUnlessOneIsGiven) {
    const std::vector<PaperCase> cases = {
        {"a4", {}, "595.276 x 841.89 pts (A4)", ""},
        {"letter", {}, "612 x 792 pts (letter)", ""},
        {"a4", {"--paper=letter"}, "612 x 792 pts (letter)", ""},
        {"letter", {"--paper", "A4"}, "595.276 x 841.89 pts (A4)", ""},
        {"legal", {}, "612 x 792 pts (letter)",
         "formedit-pdf: the system's paper 'legal' is not known (letter or a4): letter is used\n"},
        {"legal", {"--paper=a4"}, "595.276 x 841.89 pts (A4)", ""},
    };
    for (const PaperCase& c : cases) {
        setenv("PAPERSIZE", c.papersize, 1);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", scratch.file("paper.pdf")});
        const Result result = render(arguments, printJob(testForm(), Pitch::Ten));
        const std::string story = std::string(c.papersize) + (c.options.empty() ? "" : " " + c.options[0]);
        EXPECT_EQ(result.status, 0) << story;
        EXPECT_EQ(result.err, c.warning) << story;
        EXPECT_NE(run({"pdfinfo", scratch.file("paper.pdf")}).out.find(c.pageSize), std::string::npos) << story;
    }
}

TEST_F(PdfProgramTest, WritesToAFullDiskFailWithTheirReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {FORMEDIT_PDF_BINARY, "--help"}, {FORMEDIT_PDF_BINARY, "-V"}, {FORMEDIT_PDF_BINARY}}) {
        const Result result = run(arguments, printJob(testForm(), Pitch::Ten), full);
        EXPECT_EQ(result.status, 1) << arguments.back();
        EXPECT_EQ(result.err, "formedit-pdf: standard output: No space left on device\n") << arguments.back();
    }
    close(full);
}

// A page that a program prints through ghostscript's dot-matrix drivers:
// text, a rectangle and a filled disc.
constexpr const char* POSTSCRIPT_PAGE = R"(%!PS
/Helvetica findfont 24 scalefont setfont
72 700 moveto (Hello formedit) show
4 setlinewidth
72 400 200 150 rectstroke
newpath 400 300 60 0 360 arc closepath fill
showpage
)";

// The cells of a grid of 1/10 inch that two drawings of a page at 72 dpi
// ink, compared after the best shift of one against the other by up to
// half an inch: the share of the cells either inks that both do.
double bestCellAgreement(const Raster& drawn, const Raster& reference) {
    constexpr double CELL = 7.2;  // pixels at 72 dpi
    constexpr int SHIFT = 36;
    // The grid reaches half an inch (5 cells) past the reference on every
    // side, so that a shifted drawing's cells all fall in it.
    constexpr int BORDER = 5;
    const int columns = static_cast<int>(std::max(reference.width, drawn.width) / CELL) + 2 * BORDER + 1;
    const int rows = static_cast<int>(std::max(reference.height, drawn.height) / CELL) + 2 * BORDER + 1;
    const auto cellAt = [&](int x, int y) {
        return static_cast<std::size_t>(static_cast<int>(y / CELL) * columns + static_cast<int>(x / CELL));
    };
    const int border = static_cast<int>(BORDER * CELL);
    std::vector<char> referenceCells(static_cast<std::size_t>(columns * rows), 0);
    int referenceCount = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            if (!reference.dark(x, y)) continue;
            char& cell = referenceCells[cellAt(x + border, y + border)];
            referenceCount += cell == 0;
            cell = 1;
        }
    }
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            if (drawn.dark(x, y)) ink.emplace_back(x + border, y + border);
        }
    }
    std::vector<int> stamp(referenceCells.size(), -1);
    double best = 0;
    for (int dy = -SHIFT; dy <= SHIFT; ++dy) {
        for (int dx = -SHIFT; dx <= SHIFT; ++dx) {
            const int shift = (dy + SHIFT) * (2 * SHIFT + 1) + dx + SHIFT;
            int both = 0;
            int drawnOnly = 0;
            for (const auto& [x, y] : ink) {
                const std::size_t at = cellAt(x + dx, y + dy);
                if (stamp[at] == shift) continue;
                stamp[at] = shift;
                ++(referenceCells[at] ? both : drawnOnly);
            }
            const int either = referenceCount + drawnOnly;
            if (either > 0) best = std::max(best, static_cast<double>(both) / either);
        }
    }
    return best;
}

class GhostscriptTest : public PdfPageTest {
protected:
    void SetUp() override {
        PdfPageTest::SetUp();
        if (run({"gs", "--version"}).status != 0) {
            GTEST_SKIP() << "ghostscript (gs) is not installed: the drivers' jobs cannot be made";
        }
        writeBytes(scratch.file("page.ps"), POSTSCRIPT_PAGE);
    }

    // Prints the page through ghostscript's device into a file of that name.
    void ghostscript(const std::string& device, const std::string& output, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sPAPERSIZE=letter",
                                            "-dFIXEDMEDIA", "-sDEVICE=" + device, "-sOutputFile=" + output};
        command.insert(command.end(), extra.begin(), extra.end());
        command.push_back(scratch.file("page.ps"));
        const Result result = run(command);
        ASSERT_EQ(result.status, 0) << device << ": " << result.err;
    }
};

TEST_F(GhostscriptTest, TheDotMatrixDriversJobsAreDrawnWhereGhostscriptDrawsThePage) {
    ghostscript("pgmraw", scratch.file("reference.pgm"), {"-r72"});
    Raster reference;
    reference.dpi = 72;
    readPgm(readBytes(scratch.file("reference.pgm")), reference);
    ASSERT_EQ(reference.width, 612);
    struct Driver {
        const char* device;
        const char* pins;
    };
    for (const Driver& driver : {Driver{"epson", "9"}, Driver{"eps9high", "9"}, Driver{"lq850", "24"}}) {
        const std::string job = scratch.file(std::string(driver.device) + ".prn");
        ghostscript(driver.device, job);
        const std::string pdf = scratch.file(std::string(driver.device) + ".pdf");
        const Result result = render({"--paper=letter", "--pins", driver.pins, "-o", pdf, job});
        ASSERT_EQ(result.status, 0) << driver.device << ": " << result.err;
        EXPECT_EQ(result.err, "") << driver.device;
        EXPECT_NE(run({"pdfinfo", pdf}).out.find("Pages:           1\n"), std::string::npos) << driver.device;
        const Raster drawn = rasterize(pdf, 72);
        EXPECT_GE(bestCellAgreement(drawn, reference), 0.95) << driver.device;
    }
    // Read as a 24-pin printer, the 9-pin jobs' feeds are a fifth longer:
    // the page no longer matches.
    const Result wrongHead = render({"--paper=letter", "-o", scratch.file("wrong.pdf"), scratch.file("eps9high.prn")});
    ASSERT_EQ(wrongHead.status, 0) << wrongHead.err;
    EXPECT_LT(bestCellAgreement(rasterize(scratch.file("wrong.pdf"), 72), reference), 0.9);
}

TEST_F(GhostscriptTest, EachBandIsOneCompressedImageMask) {
    ghostscript("lq850", scratch.file("lq850.prn"));
    const Result result = render({"--paper=letter", "-o", scratch.file("lq850.pdf"), scratch.file("lq850.prn")});
    ASSERT_EQ(result.status, 0) << result.err;
    const Result images = run({"pdfimages", "-list", scratch.file("lq850.pdf")});
    ASSERT_EQ(images.status, 0) << images.err;
    const std::vector<std::string> rows = linesOf(images.out);
    ASSERT_GT(rows.size(), 2u);
    int bands = 0;
    for (std::size_t n = 2; n < rows.size(); ++n) {
        const std::vector<std::string> fields = wordsOf(rows[n]);
        ASSERT_GE(fields.size(), 10u) << rows[n];
        EXPECT_EQ(fields[2], "stencil") << rows[n];  // a 1-bit mask painted in black
        EXPECT_EQ(fields[7], "1") << rows[n];         // bits per component
        EXPECT_EQ(fields[8], "image") << rows[n];     // Flate-compressed, not JPEG or raw
        ++bands;
    }
    // Far fewer images than the page has dots: one a pass of the head.
    EXPECT_GT(bands, 50);
    EXPECT_LT(bands, 1000);
}

TEST_F(PdfProgramTest, ACommandItCannotDrawIsToldOnceWithItsOffsetAndTheTextStays) {
    const std::string raster = "\x1b(G\x01\x00\x01"s;
    writeBytes(scratch.file("job.prn"), "Before the graphics\r\n" + raster + "Between them\r\n" + raster + "After\f");
    const Result result = render({"-o", scratch.file("job.pdf"), scratch.file("job.prn")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "formedit-pdf: " + scratch.file("job.prn") + ": offset 21: ESC ( G not supported, skipped\n");
    const std::string text = run({"pdftotext", "-layout", scratch.file("job.pdf"), "-"}).out;
    for (const char* words : {"Before the graphics", "Between them", "After"}) {
        EXPECT_NE(text.find(words), std::string::npos) << text;
    }
    // Read from standard input, the stream is named so.
    const Result piped = render({"-o", scratch.file("piped.pdf")}, "\x1br\x01" "A");
    EXPECT_EQ(piped.err, "formedit-pdf: standard input: offset 0: ESC r not supported, skipped\n");
}

TEST_F(PdfProgramTest, TheNumberOfPinsIsNineOrTwentyFour) {
    const Result wrong = render({"--pins", "12"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "formedit-pdf: unknown number of pins '12' (9 or 24)\n"
                         "Try 'formedit-pdf --help' for more information.\n");
    // An inch of ESC J 216 on 9 pins, 1.2 inch on 24.
    const std::string stream = "Top\x1bJ\xd8\rBottom";
    for (const auto& [pins, inches] : {std::pair{"9", 1.0}, std::pair{"24", 1.2}}) {
        ASSERT_EQ(render({"--pins", pins, "-o", scratch.file("pins.pdf")}, stream).status, 0) << pins;
        const std::vector<WordBox> boxes = wordBoxes(run({"pdftotext", "-bbox", scratch.file("pins.pdf"), "-"}).out);
        ASSERT_EQ(boxes.size(), 2u) << pins;
        EXPECT_NEAR((boxes[1].top - boxes[0].top) / 72, inches, 0.01) << pins;
    }
}

TEST_F(PdfProgramTest, AMergeFedFarDownIsOnePageARecord) {
    writeBytes(scratch.file("note.txt"), "Name: {name}\n");
    ASSERT_EQ(run({FORMEDIT_BINARY, "--import", scratch.file("note.txt"), scratch.file("note.frm")}).status, 0);
    writeBytes(scratch.file("people.csv"), "name\nAnn\nBob\nCid\nDee\nEve\n");
    for (const char* down : {"196", "200", "255"}) {
        std::filesystem::remove(scratch.file("merge.prn"));
        setenv("FORMEDIT_PRINTER", scratch.file("merge.prn").c_str(), 1);
        const Result merged =
            run({FORMEDIT_BINARY, "--merge", scratch.file("people.csv"), "--down", down, scratch.file("note.frm")});
        unsetenv("FORMEDIT_PRINTER");
        ASSERT_EQ(merged.status, 0) << merged.err;
        const Result drawn = render({"--paper=letter", "-o", scratch.file("merge.pdf"), scratch.file("merge.prn")});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_NE(run({"pdfinfo", scratch.file("merge.pdf")}).out.find("Pages:           5\n"), std::string::npos)
            << "--down " << down;
        const std::string fifth = run({"pdftotext", "-f", "5", "-l", "5", scratch.file("merge.pdf"), "-"}).out;
        EXPECT_NE(fifth.find("Name: Eve"), std::string::npos) << "--down " << down << ": " << fifth;
    }
}

}  // namespace
