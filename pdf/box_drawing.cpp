// Box-drawing characters from a table of their arms: each arm is one or two
// strokes from the cell's edge to the centre, and where double strokes meet
// they stop at, or reach across to, the strokes of the arms beside them.
#include "pdf/box_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <tuple>

namespace {

constexpr int FIRST_SHAPE = 176;
constexpr int LAST_SHAPE = 223;
constexpr int FIRST_BOX = 179;

constexpr Stroke N = Stroke::None;
constexpr Stroke S = Stroke::Single;
constexpr Stroke D = Stroke::Double;

// Codes 179-218, arms left, right, up, down.
constexpr BoxArms BOX_ARMS[] = {
    {N, N, S, S},  // 179 vertical
    {S, N, S, S},  // 180
    {D, N, S, S},  // 181
    {S, N, D, D},  // 182
    {S, N, N, D},  // 183
    {D, N, N, S},  // 184
    {D, N, D, D},  // 185
    {N, N, D, D},  // 186 double vertical
    {D, N, N, D},  // 187
    {D, N, D, N},  // 188
    {S, N, D, N},  // 189
    {D, N, S, N},  // 190
    {S, N, N, S},  // 191
    {N, S, S, N},  // 192
    {S, S, S, N},  // 193
    {S, S, N, S},  // 194
    {N, S, S, S},  // 195
    {S, S, N, N},  // 196 horizontal
    {S, S, S, S},  // 197
    {N, D, S, S},  // 198
    {N, S, D, D},  // 199
    {N, D, D, N},  // 200
    {N, D, N, D},  // 201
    {D, D, D, N},  // 202
    {D, D, N, D},  // 203
    {N, D, D, D},  // 204
    {D, D, N, N},  // 205 double horizontal
    {D, D, D, D},  // 206
    {D, D, S, N},  // 207
    {S, S, D, N},  // 208
    {D, D, N, S},  // 209
    {S, S, N, D},  // 210
    {N, S, D, N},  // 211
    {N, D, S, N},  // 212
    {N, D, N, S},  // 213
    {N, S, N, D},  // 214
    {S, S, D, D},  // 215
    {D, D, S, S},  // 216
    {S, N, S, N},  // 217
    {N, S, N, S},  // 218
};
constexpr int LAST_BOX = FIRST_BOX + static_cast<int>(std::size(BOX_ARMS)) - 1;

// The share of the cell the blocks 219-223 fill: left, top, width, height.
constexpr Rectangle BLOCKS[] = {
    {0.0, 0.0, 1.0, 1.0},  // 219 full
    {0.0, 0.5, 1.0, 0.5},  // 220 lower half
    {0.0, 0.0, 0.5, 1.0},  // 221 left half
    {0.5, 0.0, 0.5, 1.0},  // 222 right half
    {0.0, 0.0, 1.0, 0.5},  // 223 upper half
};

constexpr double SHADE_INK[SHADE_LEVELS] = {0.25, 0.5, 0.75};  // 176-178

// The gap between the strokes of a double line, as a share of the cell, and
// at most this many points either side of the centre, so that lines of one
// row meet across a change of pitch.
constexpr double DOUBLE_SHARE_ACROSS = 0.2;  // of the width, for vertical strokes
constexpr double DOUBLE_SHARE_DOWN = 0.16;   // of the height, for horizontal strokes
constexpr double DOUBLE_OFFSET_LIMIT = 1.44;

// How far past the centre (towards the opposite edge) a single stroke goes,
// between the two arms across it; negative when it stops short. `offset` is
// the distance of a double stroke across it from the centre.
double singleReach(Stroke across1, Stroke across2, Stroke opposite, double offset) {
    if (across1 == D && across2 == D) return opposite == N ? -offset : 0.0;
    if (across1 == D || across2 == D) return offset;
    return 0.0;
}

// The same for one stroke of a double arm: `near` is the arm across it on
// the stroke's side, `far` the one on the other side.
double doubleReach(Stroke near, Stroke far, double offset) {
    if (near == D) return -offset;
    if (near == S) return 0.0;
    if (far == D) return offset;
    return 0.0;
}

struct CellFrame {
    Rectangle cell;
    double centreX;
    double centreY;
    double offsetX;  // of vertical double strokes from the centre
    double offsetY;  // of horizontal double strokes
    double stroke;
};

// A horizontal stroke centred on `y`, from the left or right edge to `reach`
// past the centre.
Rectangle horizontalStroke(const CellFrame& f, bool right, double y, double reach) {
    const double half = f.stroke / 2;
    if (right) {
        const double start = f.centreX - reach - half;
        return {start, y - half, f.cell.left + f.cell.width - start, f.stroke};
    }
    const double end = f.centreX + reach + half;
    return {f.cell.left, y - half, end - f.cell.left, f.stroke};
}

Rectangle verticalStroke(const CellFrame& f, bool down, double x, double reach) {
    const double half = f.stroke / 2;
    if (down) {
        const double start = f.centreY - reach - half;
        return {x - half, start, f.stroke, f.cell.top + f.cell.height - start};
    }
    const double end = f.centreY + reach + half;
    return {x - half, f.cell.top, f.stroke, end - f.cell.top};
}

void addHorizontalArm(std::vector<Rectangle>& out, const CellFrame& f, const BoxArms& arms, bool right) {
    const Stroke arm = right ? arms.right : arms.left;
    const Stroke opposite = right ? arms.left : arms.right;
    if (arm == S) {
        out.push_back(horizontalStroke(f, right, f.centreY, singleReach(arms.up, arms.down, opposite, f.offsetX)));
    } else if (arm == D) {
        out.push_back(horizontalStroke(f, right, f.centreY - f.offsetY, doubleReach(arms.up, arms.down, f.offsetX)));
        out.push_back(horizontalStroke(f, right, f.centreY + f.offsetY, doubleReach(arms.down, arms.up, f.offsetX)));
    }
}

void addVerticalArm(std::vector<Rectangle>& out, const CellFrame& f, const BoxArms& arms, bool down) {
    const Stroke arm = down ? arms.down : arms.up;
    const Stroke opposite = down ? arms.up : arms.down;
    if (arm == S) {
        out.push_back(verticalStroke(f, down, f.centreX, singleReach(arms.left, arms.right, opposite, f.offsetY)));
    } else if (arm == D) {
        out.push_back(verticalStroke(f, down, f.centreX - f.offsetX, doubleReach(arms.left, arms.right, f.offsetY)));
        out.push_back(verticalStroke(f, down, f.centreX + f.offsetX, doubleReach(arms.right, arms.left, f.offsetY)));
    }
}

// Edges closer than this, in points, meet: cells put their shared edges at
// the same place but for rounding.
constexpr double TOUCHING = 1e-4;

// A coordinate rounded to a step well below TOUCHING, so that the same edge
// reached by two sums compares equal.
long long edgeKey(double points) { return static_cast<long long>(std::floor(points * (10 / TOUCHING) + 0.5)); }

// Whether two edges, or two sizes, are the same but for rounding.
bool sameEdge(double a, double b) { return std::abs(a - b) < TOUCHING / 10; }

Rectangle transposed(const Rectangle& r) { return {r.top, r.left, r.height, r.width}; }

// Whether b continues a along its row, touching or overlapping it, and if
// so makes a their union.
bool joinedInRow(Rectangle& a, const Rectangle& b) {
    if (!sameEdge(a.top, b.top) || !sameEdge(a.height, b.height)) return false;
    const double right = a.left + a.width;
    if (b.left > right + TOUCHING || b.left + b.width < a.left - TOUCHING) return false;
    const double left = std::min(a.left, b.left);
    a.width = std::max(right, b.left + b.width) - left;
    a.left = left;
    return true;
}

// Whether b continues a along its row or its column, and if so makes a
// their union.
bool joinedAlong(Rectangle& a, const Rectangle& b) {
    if (joinedInRow(a, b)) return true;
    Rectangle across = transposed(a);
    if (!joinedInRow(across, transposed(b))) return false;
    a = transposed(across);
    return true;
}

// Joins the arms of one cell, from `first` on, that continue one another:
// the left and the right arm of a line across, the upper and the lower of a
// line down. Fewer pieces leave less to merge.
void joinInCell(std::vector<Rectangle>& out, std::size_t first) {
    std::size_t kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        bool joined = false;
        for (std::size_t j = first; j < kept && !joined; ++j) joined = joinedAlong(out[j], out[i]);
        if (!joined) out[kept++] = out[i];
    }
    out.resize(kept);
}

// How many of the rectangles kept last a rectangle may join before any
// sorting: more than a cell of double lines gives, so that each of its
// strokes meets the same stroke of the cell before.
constexpr std::size_t JOINED_BEHIND = 8;

// Joins each rectangle to one of the few before it where it continues it,
// along a row or a column: cells come in the order of the page, so a line
// drawn across many of them mostly joins here, before any sorting.
void joinNeighbours(std::vector<Rectangle>& rectangles) {
    std::size_t kept = 0;
    for (const Rectangle& r : rectangles) {
        bool joined = false;
        for (std::size_t back = 1; back <= std::min(kept, JOINED_BEHIND) && !joined; ++back) {
            joined = joinedAlong(rectangles[kept - back], r);
        }
        if (!joined) rectangles[kept++] = r;
    }
    rectangles.resize(kept);
}

// The row of a rectangle, its top and its height, as one number. Rows are
// only told apart by it, never ordered, and both edges lie well within the
// 32 bits that each keeps (21,000 points either way); rectangles that
// joinedInRow would not join are never joined whatever their keys.
std::uint64_t rowKey(const Rectangle& r) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(edgeKey(r.top))) << 32 |
           static_cast<std::uint32_t>(edgeKey(r.height));
}

// A rectangle by the key of the row it lies in and where it starts.
struct RowPiece {
    std::uint64_t row;
    double left;
    std::size_t index;
};

// Joins the rectangles of the same top and height that touch or overlap
// from left to right.
void mergeRows(std::vector<Rectangle>& rectangles) {
    std::vector<RowPiece> pieces;
    pieces.reserve(rectangles.size());
    for (std::size_t i = 0; i < rectangles.size(); ++i) pieces.push_back({rowKey(rectangles[i]), rectangles[i].left, i});
    std::sort(pieces.begin(), pieces.end(), [](const RowPiece& a, const RowPiece& b) {
        return a.row != b.row ? a.row < b.row : a.left < b.left;
    });
    std::vector<Rectangle> merged;
    merged.reserve(rectangles.size());
    for (const RowPiece& piece : pieces) {
        const Rectangle& r = rectangles[piece.index];
        if (merged.empty() || !joinedInRow(merged.back(), r)) merged.push_back(r);
    }
    rectangles = std::move(merged);
}

// A rectangle's place among the pieces of one size that line up along a row
// (or a column, transposed): the row, the size and where it starts.
struct BandPiece {
    long long across;  // the top of a row, the left of a column
    long long thickness;
    long long length;
    double start;
    std::size_t index;
};

using BandKey = std::tuple<long long, long long, long long>;

BandKey bandOf(const BandPiece& piece) { return {piece.across, piece.thickness, piece.length}; }

// The pieces of every rectangle along rows (or, transposed, along columns),
// sorted by band and by start.
std::vector<BandPiece> bandPieces(const std::vector<Rectangle>& rectangles, bool columns) {
    std::vector<BandPiece> pieces;
    pieces.reserve(rectangles.size());
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        const Rectangle r = columns ? transposed(rectangles[i]) : rectangles[i];
        pieces.push_back({edgeKey(r.top), edgeKey(r.height), edgeKey(r.width), r.left, i});
    }
    std::sort(pieces.begin(), pieces.end(), [](const BandPiece& a, const BandPiece& b) {
        return std::tie(a.across, a.thickness, a.length, a.start) < std::tie(b.across, b.thickness, b.length, b.start);
    });
    return pieces;
}

// How many pieces share each piece's band, by the index of its rectangle.
std::vector<std::size_t> bandSizes(const std::vector<BandPiece>& pieces) {
    std::vector<std::size_t> sizes(pieces.size(), 0);
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t end = first + 1;
        while (end < pieces.size() && bandOf(pieces[end]) == bandOf(pieces[first])) ++end;
        for (std::size_t i = first; i < end; ++i) sizes[pieces[i].index] = end - first;
        first = end;
    }
    return sizes;
}

// Collects the strokes by their width and dashes, each set in the order it
// first came. A page has few sets, and strokes of one set mostly come one
// after another, so the last set used is tried first and the rest in turn.
struct StrokeSets {
    std::vector<StrokeSet> sets;
    std::size_t last = 0;

    static bool sameDashes(const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameEdge(a[i], b[i])) return false;
        }
        return true;
    }

    bool fits(std::size_t at, double width, const std::vector<double>& dashes) const {
        return at < sets.size() && sameEdge(sets[at].width, width) && sameDashes(sets[at].dashes, dashes);
    }

    void add(double width, const std::vector<double>& dashes, const BoxStroke& stroke) {
        if (!fits(last, width, dashes)) {
            last = 0;
            while (last < sets.size() && !fits(last, width, dashes)) ++last;
            if (last == sets.size()) sets.push_back({width, dashes, {}});
        }
        sets[last].strokes.push_back(stroke);
    }
};

// A rectangle as a stroke along its length.
void addSingle(StrokeSets& out, const Rectangle& r) {
    if (r.width >= r.height) {
        const double y = r.top + r.height / 2;
        out.add(r.height, {}, {r.left, y, r.left + r.width, y});
    } else {
        const double x = r.left + r.width / 2;
        out.add(r.width, {}, {x, r.top, x, r.top + r.height});
    }
}

// The pieces of one band, those that strokesOf puts in it rather than in
// their other band, as one stroke dashed over the blanks between them;
// pieces that touch or overlap ink as one.
void addBand(StrokeSets& out, const std::vector<Rectangle>& rectangles, const std::vector<const BandPiece*>& band,
             bool columns) {
    if (band.size() == 1) {
        addSingle(out, rectangles[band[0]->index]);
        return;
    }
    const Rectangle first = columns ? transposed(rectangles[band[0]->index]) : rectangles[band[0]->index];
    std::vector<double> dashes;
    double inkedTo = first.left + first.width;
    dashes.push_back(first.width);
    for (std::size_t i = 1; i < band.size(); ++i) {
        const Rectangle r = columns ? transposed(rectangles[band[i]->index]) : rectangles[band[i]->index];
        if (r.left <= inkedTo + TOUCHING) {
            dashes.back() += std::max(0.0, r.left + r.width - inkedTo);
        } else {
            dashes.push_back(r.left - inkedTo);
            dashes.push_back(r.width);
        }
        inkedTo = std::max(inkedTo, r.left + r.width);
    }
    // A blank after the last inked part, so that the stroke never begins the
    // pattern again at its end.
    dashes.push_back(first.width);
    const double middle = first.top + first.height / 2;
    if (dashes.size() == 2) dashes.clear();
    if (columns) {
        out.add(first.height, dashes, {middle, first.left, middle, inkedTo});
    } else {
        out.add(first.height, dashes, {first.left, middle, inkedTo, middle});
    }
}

}  // namespace

bool isDrawnAsShapes(int code) { return code >= FIRST_SHAPE && code <= LAST_SHAPE; }

int shadeLevel(int code) { return code >= FIRST_SHAPE && code < FIRST_BOX ? code - FIRST_SHAPE : -1; }

BoxArms boxArms(int code) {
    if (code < FIRST_BOX || code > LAST_BOX) return {N, N, N, N};
    return BOX_ARMS[code - FIRST_BOX];
}

double shadeInk(int level) { return SHADE_INK[level]; }

void addBoxRectangles(std::vector<Rectangle>& out, int code, const Rectangle& cell, double stroke) {
    if (!isDrawnAsShapes(code)) return;
    if (code < FIRST_BOX) {
        out.push_back(cell);
    } else if (code > LAST_BOX) {
        const Rectangle& share = BLOCKS[code - LAST_BOX - 1];
        out.push_back({cell.left + share.left * cell.width, cell.top + share.top * cell.height,
                       share.width * cell.width, share.height * cell.height});
    } else {
        const CellFrame frame{
            cell,
            cell.left + cell.width / 2,
            cell.top + cell.height / 2,
            std::min(cell.width * DOUBLE_SHARE_ACROSS, DOUBLE_OFFSET_LIMIT),
            std::min(cell.height * DOUBLE_SHARE_DOWN, DOUBLE_OFFSET_LIMIT),
            stroke,
        };
        const BoxArms& arms = BOX_ARMS[code - FIRST_BOX];
        const std::size_t first = out.size();
        addHorizontalArm(out, frame, arms, false);
        addHorizontalArm(out, frame, arms, true);
        addVerticalArm(out, frame, arms, false);
        addVerticalArm(out, frame, arms, true);
        joinInCell(out, first);
    }
}

void mergeRectangles(std::vector<Rectangle>& rectangles) {
    joinNeighbours(rectangles);
    mergeRows(rectangles);
    for (Rectangle& r : rectangles) r = transposed(r);
    mergeRows(rectangles);
    for (Rectangle& r : rectangles) r = transposed(r);
}

std::vector<StrokeSet> strokesOf(const std::vector<Rectangle>& rectangles) {
    const std::vector<BandPiece> rows = bandPieces(rectangles, false);
    const std::vector<BandPiece> columns = bandPieces(rectangles, true);
    const std::vector<std::size_t> rowSizes = bandSizes(rows);
    const std::vector<std::size_t> columnSizes = bandSizes(columns);
    // Each rectangle goes into the larger of its row and its column; one
    // alone in both is a stroke of its own.
    const auto inRow = [&](std::size_t index) { return rowSizes[index] >= columnSizes[index]; };
    StrokeSets out;
    for (const bool alongColumns : {false, true}) {
        const std::vector<BandPiece>& pieces = alongColumns ? columns : rows;
        std::vector<const BandPiece*> band;
        const auto flush = [&] {
            if (!band.empty()) addBand(out, rectangles, band, alongColumns);
            band.clear();
        };
        for (const BandPiece& piece : pieces) {
            const bool mine = inRow(piece.index) != alongColumns;
            if (!mine) continue;
            if (!band.empty() && bandOf(*band.back()) != bandOf(piece)) flush();
            band.push_back(&piece);
        }
        flush();
    }
    return std::move(out.sets);
}
