// The shade, box-drawing and block characters of code page 437 (codes
// 176-223) as rectangles that meet the edges of their cell, so that boxes and
// the junctions of lines close on the page at every pitch (a font's own box
// glyphs leave gaps between lines set 1/6 inch apart), and those rectangles
// as a few dashed strokes, a run of cells to a stroke.
#pragma once

#include <vector>

// A rectangle in points, from its top left corner.
struct Rectangle {
    double left;
    double top;
    double width;
    double height;

    bool operator==(const Rectangle&) const = default;
};

enum class Stroke : unsigned char { None, Single, Double };

// The four arms of a box-drawing character, as its glyph shows them.
struct BoxArms {
    Stroke left;
    Stroke right;
    Stroke up;
    Stroke down;
};

// Whether the code is drawn as rectangles rather than as a glyph of the font.
bool isDrawnAsShapes(int code);

// The arms of codes 179-218; none for every other code.
BoxArms boxArms(int code);

// The number of shades: 176-178, light to dark.
constexpr int SHADE_LEVELS = 3;

// Which shade the code is, 0 to SHADE_LEVELS - 1, or -1 for a code that is
// not a shade; the lines and blocks are solid.
int shadeLevel(int code);

// How dark a shade is: 1/4, 1/2 and 3/4 for the levels of 176-178.
double shadeInk(int level);

// Adds the rectangles that draw the code in its cell, with lines `stroke`
// points thick. Neighbouring cells of the same line, or of the same pitch,
// put the strokes of an arm at the same place on their shared edge.
void addBoxRectangles(std::vector<Rectangle>& out, int code, const Rectangle& cell, double stroke);

// Joins rectangles that continue one another along a row (the same top and
// height, touching or overlapping), then along a column, so that a line
// drawn across many cells becomes one rectangle. The area covered stays the
// same; the order does not.
void mergeRectangles(std::vector<Rectangle>& rectangles);

// A straight stroke along its middle line, from (startX, startY) to (endX,
// endY), one of a set drawn with the same width and dashes.
struct BoxStroke {
    double startX;
    double startY;
    double endX;
    double endY;
};

// Strokes of one width and one dash pattern: `dashes` holds the lengths of
// the inked and the blank parts in turn from each stroke's start (butt
// ends), and is empty for strokes inked all along.
struct StrokeSet {
    double width;
    std::vector<double> dashes;
    std::vector<BoxStroke> strokes;
};

// The strokes that ink exactly the rectangles, which mergeRectangles has
// joined: the rectangles of a row (or a column) that line up, the same
// height (or width), become one stroke dashed over the blanks between them,
// the rest each a stroke of its own along its length, and strokes of the
// same width and dashes one set. Rows of the same pattern, a table's rows of
// junctions or a line of every other shade, thus cost one stroke each and
// one dash pattern between them.
std::vector<StrokeSet> strokesOf(const std::vector<Rectangle>& rectangles);
