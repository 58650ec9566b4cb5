// Box-drawing characters as rectangles: their arms are those the font's own
// glyphs show, they meet the cell's edges where every neighbour's arms meet
// them, and the blocks fill the parts of the cell their glyphs fill; the
// merged rectangles as dashed strokes that ink the same and no more.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "pdf/box_drawing.h"

namespace {

constexpr double STROKE = 0.7;
constexpr Rectangle TEN_CPI_CELL{0, 0, 7.2, 12};

struct Image {
    cairo_surface_t* surface;
    cairo_t* context;
};

Image blankImage(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    return {surface, cairo_create(surface)};
}

void release(Image& image) {
    cairo_destroy(image.context);
    cairo_surface_destroy(image.surface);
}

bool inked(const Image& image, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(image.surface);
    return data[y * cairo_image_surface_get_stride(image.surface) + x] > 127;
}

// The number of separate strokes crossing a line of pixels.
int strokesAlong(const Image& image, int x0, int y0, int dx, int dy, int length) {
    int strokes = 0;
    bool previous = false;
    for (int i = 0; i < length; ++i) {
        const bool now = inked(image, x0 + i * dx, y0 + i * dy);
        if (now && !previous) ++strokes;
        previous = now;
    }
    return strokes;
}

// A character drawn large, and where its cell lies in the image.
struct Drawn {
    Image image;
    int left, top, width, height;
};

// The glyph of the code in DejaVu Sans Mono, with the cell that the full
// block's ink fills in that font.
Drawn drawGlyph(int code) {
    Image image = blankImage(300, 400);
    cairo_select_font_face(image.context, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(image.context, 200);
    cairo_text_extents_t block;
    cairo_text_extents(image.context, cp437Utf8(219).c_str(), &block);
    cairo_move_to(image.context, 20 - block.x_bearing, 20 - block.y_bearing);
    cairo_show_text(image.context, cp437Utf8(code).c_str());
    cairo_surface_flush(image.surface);
    return {image, 20, 20, static_cast<int>(block.width), static_cast<int>(block.height)};
}

// The rectangles of the code in a 10 cpi cell, 20 times as large as on the
// page.
Drawn drawRectangles(int code) {
    const double scale = 20;
    const int width = static_cast<int>(TEN_CPI_CELL.width * scale);
    const int height = static_cast<int>(TEN_CPI_CELL.height * scale);
    Image image = blankImage(width, height);
    cairo_scale(image.context, scale, scale);
    std::vector<Rectangle> rectangles;
    addBoxRectangles(rectangles, code, TEN_CPI_CELL, STROKE);
    for (const Rectangle& r : rectangles) cairo_rectangle(image.context, r.left, r.top, r.width, r.height);
    cairo_fill(image.context);
    cairo_surface_flush(image.surface);
    return {image, 0, 0, width, height};
}

// Strokes crossing each edge of the cell, counted just inside it: left,
// right, up, down.
std::string strokesAtEdges(const Drawn& d) {
    const int inset = 2;
    std::string counts;
    counts += std::to_string(strokesAlong(d.image, d.left + inset, d.top, 0, 1, d.height));
    counts += std::to_string(strokesAlong(d.image, d.left + d.width - 1 - inset, d.top, 0, 1, d.height));
    counts += std::to_string(strokesAlong(d.image, d.left, d.top + inset, 1, 0, d.width));
    counts += std::to_string(strokesAlong(d.image, d.left, d.top + d.height - 1 - inset, 1, 0, d.width));
    return counts;
}

// The first stroke met along a line from the cell's edge: where it starts
// and how thick it is, in pixels.
struct StrokeRun {
    int start;
    int thickness;
};

StrokeRun firstStroke(const Drawn& d, int x0, int y0, int dx, int dy) {
    int first = -1;
    for (int i = 0;; ++i) {
        const bool now = inked(d.image, x0 + i * dx, y0 + i * dy);
        if (now && first < 0) first = i;
        if (!now && first >= 0) return {first, i - first};
    }
}

// How far from the centre the strokes of the double lines lie, across and
// down.
std::pair<int, int> doubleOffsets(Drawn (*draw)(int)) {
    Drawn across = draw(186);
    Drawn down = draw(205);
    const StrokeRun left = firstStroke(across, across.left, across.top + across.height / 2, 1, 0);
    const StrokeRun top = firstStroke(down, down.left + down.width / 2, down.top, 0, 1);
    const std::pair<int, int> offsets{across.width / 2 - (left.start + left.thickness / 2),
                                      down.height / 2 - (top.start + top.thickness / 2)};
    release(across.image);
    release(down.image);
    return offsets;
}

// Ink at the centre and where the strokes of double lines pass beside it:
// whether the strokes of a junction stop short of the centre, reach it, or
// cross it.
std::string junctionCentre(int code, Drawn (*draw)(int)) {
    const auto [offsetX, offsetY] = doubleOffsets(draw);
    Drawn d = draw(code);
    const int cx = d.left + d.width / 2;
    const int cy = d.top + d.height / 2;
    std::string ink;
    for (const auto& [x, y] :
         {std::pair{cx, cy}, {cx - offsetX, cy}, {cx + offsetX, cy}, {cx, cy - offsetY}, {cx, cy + offsetY}}) {
        ink += inked(d.image, x, y) ? '#' : '.';
    }
    release(d.image);
    return ink;
}

// The number of separate pieces of ink in the cell: the strokes that meet
// at a junction join into one piece, those a gap keeps apart do not.
int inkPieces(int code, Drawn (*draw)(int)) {
    Drawn d = draw(code);
    std::vector<char> seen(static_cast<std::size_t>(d.width * d.height), 0);
    int pieces = 0;
    for (int start = 0; start < d.width * d.height; ++start) {
        if (seen[start] || !inked(d.image, d.left + start % d.width, d.top + start / d.width)) continue;
        ++pieces;
        std::vector<int> stack{start};
        seen[start] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % d.width;
            const int y = at / d.width;
            for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                if (nx < 0 || ny < 0 || nx >= d.width || ny >= d.height) continue;
                const int next = ny * d.width + nx;
                if (seen[next] || !inked(d.image, d.left + nx, d.top + ny)) continue;
                seen[next] = 1;
                stack.push_back(next);
            }
        }
    }
    release(d.image);
    return pieces;
}

std::string armsText(const BoxArms& arms) {
    std::string text;
    for (Stroke s : {arms.left, arms.right, arms.up, arms.down}) text += std::to_string(static_cast<int>(s));
    return text;
}

std::string edgesOf(int code, Drawn (*draw)(int)) {
    Drawn d = draw(code);
    const std::string counts = strokesAtEdges(d);
    release(d.image);
    return counts;
}

TEST(BoxDrawing, ArmsAndJunctionsAreThoseOfTheFontsGlyphs) {
    for (int code = 179; code <= 218; ++code) {
        const std::string font = edgesOf(code, drawGlyph);
        EXPECT_EQ(armsText(boxArms(code)), font) << "code " << code;
        EXPECT_EQ(edgesOf(code, drawRectangles), font) << "code " << code;
        EXPECT_EQ(junctionCentre(code, drawRectangles), junctionCentre(code, drawGlyph)) << "code " << code;
        EXPECT_EQ(inkPieces(code, drawRectangles), inkPieces(code, drawGlyph)) << "code " << code;
    }
    EXPECT_EQ(armsText(boxArms(178)), "0000");
    EXPECT_EQ(armsText(boxArms(219)), "0000");
}

// Ink at the middle of each quarter of the cell.
std::string quarters(int code, Drawn (*draw)(int)) {
    Drawn d = draw(code);
    std::string ink;
    for (const auto& [x, y] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
        ink += inked(d.image, d.left + x * d.width / 4, d.top + y * d.height / 4) ? '#' : '.';
    }
    release(d.image);
    return ink;
}

TEST(BoxDrawing, BlocksFillTheQuartersTheirGlyphsFill) {
    for (int code = 219; code <= 223; ++code) {
        EXPECT_EQ(quarters(code, drawRectangles), quarters(code, drawGlyph)) << "code " << code;
    }
    EXPECT_EQ(quarters(220, drawRectangles), "..##");
}

// The spans, across an edge, of the rectangles that touch it.
using Spans = std::vector<std::pair<double, double>>;

Spans spansAtEdge(int code, const Rectangle& cell, char edge) {
    Spans spans;
    const double eps = 1e-9;
    std::vector<Rectangle> rectangles;
    addBoxRectangles(rectangles, code, cell, STROKE);
    for (const Rectangle& r : rectangles) {
        EXPECT_GE(r.left, cell.left - eps) << code;
        EXPECT_LE(r.left + r.width, cell.left + cell.width + eps) << code;
        EXPECT_GE(r.top, cell.top - eps) << code;
        EXPECT_LE(r.top + r.height, cell.top + cell.height + eps) << code;
        const bool touches = edge == 'L'   ? r.left <= cell.left + eps
                             : edge == 'R' ? r.left + r.width >= cell.left + cell.width - eps
                             : edge == 'U' ? r.top <= cell.top + eps
                                           : r.top + r.height >= cell.top + cell.height - eps;
        if (!touches) continue;
        if (edge == 'L' || edge == 'R') {
            spans.push_back({r.top, r.top + r.height});
        } else {
            spans.push_back({r.left, r.left + r.width});
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

void expectSameSpans(const Spans& a, const Spans& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].first, b[i].first, 1e-9) << what;
        EXPECT_NEAR(a[i].second, b[i].second, 1e-9) << what;
    }
}

// Any two characters whose arms of one kind face each other join on their
// shared edge: side by side across a change of pitch, and one above the
// other across a change of line spacing.
TEST(BoxDrawing, FacingArmsMeetOnTheSharedEdge) {
    const Rectangle twelveCpi{TEN_CPI_CELL.width, 0, 6.0, 12};
    const Rectangle eighthInchBelow{0, 12, 7.2, 9};
    for (int a = 179; a <= 218; ++a) {
        for (int b = 179; b <= 218; ++b) {
            const std::string pair = std::to_string(a) + " and " + std::to_string(b);
            if (boxArms(a).right != Stroke::None && boxArms(a).right == boxArms(b).left) {
                expectSameSpans(spansAtEdge(a, TEN_CPI_CELL, 'R'), spansAtEdge(b, twelveCpi, 'L'), pair + " side by side");
            }
            if (boxArms(a).down != Stroke::None && boxArms(a).down == boxArms(b).up) {
                expectSameSpans(spansAtEdge(a, TEN_CPI_CELL, 'D'), spansAtEdge(b, eighthInchBelow, 'U'),
                                pair + " one above the other");
            }
        }
    }
}

// The rectangles of a small form at 10 cpi: one string a line.
std::vector<Rectangle> formRectangles(const std::vector<std::string>& lines) {
    std::vector<Rectangle> rectangles;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (std::size_t column = 0; column < lines[line].size(); ++column) {
            const Rectangle cell{column * TEN_CPI_CELL.width, line * TEN_CPI_CELL.height, TEN_CPI_CELL.width,
                                 TEN_CPI_CELL.height};
            addBoxRectangles(rectangles, static_cast<unsigned char>(lines[line][column]), cell, STROKE);
        }
    }
    return rectangles;
}

bool covered(const std::vector<Rectangle>& rectangles, double x, double y) {
    for (const Rectangle& r : rectangles) {
        if (x > r.left && x < r.left + r.width && y > r.top && y < r.top + r.height) return true;
    }
    return false;
}

struct MergeCase {
    const char* story;
    std::vector<std::string> lines;
    std::size_t merged;  // rectangles after merging
};

TEST(BoxDrawing, MergedRectanglesCoverWhatTheCellsCoverInFewPieces) {
    const std::vector<MergeCase> cases = {
        {"a single line across ten cells", {std::string(10, '\xc4')}, 1},
        {"a double line across ten cells", {std::string(10, '\xcd')}, 2},
        {"a vertical line down five lines", {"\xb3", "\xb3", "\xb3", "\xb3", "\xb3"}, 1},
        {"a single box", {"\xda\xc4\xc4\xbf", "\xb3  \xb3", "\xc0\xc4\xc4\xd9"}, 4},
        {"a box with a line joined to its sides and a cross",
         {"\xda\xc4\xc2\xc4\xbf", "\xc3\xc4\xc5\xc4\xb4", "\xc0\xc4\xc1\xc4\xd9"}, 6},
        {"a double box with a single line joined to it",
         {"\xc9\xcd\xcd\xbb", "\xc7\xc4\xc4\xb6", "\xc8\xcd\xcd\xbc"}, 9},
        {"full blocks three by two", {"\xdb\xdb\xdb", "\xdb\xdb\xdb"}, 1},
        {"half blocks beside full ones", {"\xdb\xdd\xde\xdb", "\xdc\xdc\xdf\xdf"}, 4},
    };
    for (const MergeCase& c : cases) {
        const std::vector<Rectangle> cells = formRectangles(c.lines);
        std::vector<Rectangle> merged = cells;
        mergeRectangles(merged);
        EXPECT_EQ(merged.size(), c.merged) << c.story;
        // Points on a grid that no edge falls on: each is covered by the
        // merged rectangles exactly when it is by the cells' own.
        const double width = c.lines[0].size() * TEN_CPI_CELL.width;
        const double height = c.lines.size() * TEN_CPI_CELL.height;
        int differences = 0;
        for (double y = 0.013; y < height; y += 0.071) {
            for (double x = 0.017; x < width; x += 0.071) differences += covered(cells, x, y) != covered(merged, x, y);
        }
        EXPECT_EQ(differences, 0) << c.story;
    }
}

// The rectangles a set of strokes inks: each inked part of each stroke.
std::vector<Rectangle> inkedRectangles(const std::vector<StrokeSet>& sets) {
    std::vector<Rectangle> inked;
    for (const StrokeSet& set : sets) {
        for (const BoxStroke& stroke : set.strokes) {
            const bool across = stroke.startY == stroke.endY;
            EXPECT_TRUE(across || stroke.startX == stroke.endX) << "a stroke runs along a row or a column";
            const double length = across ? stroke.endX - stroke.startX : stroke.endY - stroke.startY;
            std::vector<double> dashes = set.dashes;
            if (dashes.empty()) dashes = {length, 0};
            double at = 0;
            for (std::size_t i = 0; at < length - 1e-9; i = (i + 1) % dashes.size()) {
                const double end = std::min(length, at + dashes[i]);
                if (i % 2 == 0) {
                    const double half = set.width / 2;
                    inked.push_back(across ? Rectangle{stroke.startX + at, stroke.startY - half, end - at, set.width}
                                           : Rectangle{stroke.startX - half, stroke.startY + at, set.width, end - at});
                }
                at = end;
            }
        }
    }
    return inked;
}

bool sameRectangles(std::vector<Rectangle> a, std::vector<Rectangle> b) {
    const auto key = [](const Rectangle& r) {
        return std::tuple{std::lround(r.top * 1000), std::lround(r.left * 1000), std::lround(r.width * 1000),
                          std::lround(r.height * 1000)};
    };
    const auto order = [&](const Rectangle& x, const Rectangle& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& [p, q] : {std::pair{a[i].left, b[i].left}, std::pair{a[i].top, b[i].top},
                                   std::pair{a[i].width, b[i].width}, std::pair{a[i].height, b[i].height}}) {
            if (std::abs(p - q) > 1e-6) return false;
        }
    }
    return true;
}

struct StrokeCase {
    const char* story;
    std::vector<std::string> lines;
    std::size_t sets;     // of one width and dash pattern, each one path
    std::size_t strokes;  // in all the sets
};

TEST(BoxDrawing, StrokesInkTheMergedRectanglesARunOfCellsToAStroke) {
    const std::string crosses(20, '\xc5');
    const std::string posts = "\xb3  \xb3  \xb3  \xb3  \xb3  \xb3  \xb3";
    const std::vector<StrokeCase> cases = {
        // The line across; the arms up and down of the crosses that no post
        // continues, one stroke dashed over the posts; the posts, which run
        // through all three lines, one stroke dashed between them.
        {"a line of crosses between lines of posts", {posts, crosses, posts}, 3, 3},
        // The arms of both lines of crosses in one path of one pattern, and
        // the two lines across one stroke.
        {"two lines of crosses share the dashes of their arms", {posts, crosses, posts, crosses, posts}, 3, 4},
        {"a lone line", {std::string(10, '\xc4')}, 1, 1},
        // The outer sides one stroke, the inner ones another, and so the
        // outer and the inner top and bottom.
        {"a double box", {"\xc9\xcd\xcd\xbb", "\xba  \xba", "\xc8\xcd\xcd\xbc"}, 4, 4},
        {"a full block in every other cell", {"\xdb \xdb \xdb \xdb \xdb"}, 1, 1},
        {"a double cross in every cell of two lines", {std::string(12, '\xce'), std::string(12, '\xce')}, 4, 9},
    };
    for (const StrokeCase& c : cases) {
        std::vector<Rectangle> merged = formRectangles(c.lines);
        mergeRectangles(merged);
        const std::vector<StrokeSet> sets = strokesOf(merged);
        EXPECT_TRUE(sameRectangles(inkedRectangles(sets), merged)) << c.story;
        std::size_t strokes = 0;
        for (const StrokeSet& set : sets) strokes += set.strokes.size();
        EXPECT_EQ(sets.size(), c.sets) << c.story;
        EXPECT_EQ(strokes, c.strokes) << c.story;
    }
}

TEST(BoxDrawing, OnlyTheShadesHaveALevel) {
    EXPECT_EQ(shadeLevel(176), 0);
    EXPECT_EQ(shadeLevel(177), 1);
    EXPECT_EQ(shadeLevel(178), 2);
    for (const int code : {32, 175, 179, 219, 223, 255}) EXPECT_EQ(shadeLevel(code), -1) << code;
}

}  // namespace
