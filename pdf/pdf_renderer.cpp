// The PDF renderer. A page is drawn in the frame of the page in two passes:
// the text line by line in cell order, each line in as few calls as its
// faces and sizes allow, the text of a shape carried by a glyph without ink;
// then the shapes, each shade and then the lines and blocks, as strokes of
// merged rectangles (so that neighbouring cells join without seams),
// recorded as a form that pages with the same shapes share; then the
// underlines. The bands of bit images come last, each one 1-bit image mask.
#include "pdf/pdf_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"

namespace {

constexpr double POINTS_PER_INCH = 72.0;
constexpr const char* FONT_FAMILY = "DejaVu Sans Mono";
constexpr double MEASURING_SIZE = 1000.0;
// FIGURE SPACE: a blank a cell wide, which carries the text of a shape.
constexpr const char* HIDDEN_TEXT = "\u2007";

// Text is at most as high as a line at 6 lines per inch: a printer's
// characters do not grow with a wider line spacing.
constexpr double TEXT_HEIGHT_LIMIT = 12.0;
// A line spacing of 0 still prints characters of the usual height.
constexpr double ZERO_SPACING_CELL = 12.0;
// The share of the text height that the type's full height takes, accents
// and descenders included, so that no glyph reaches the line above or
// below; the rest keeps the smoothed edges inside the cell.
constexpr double TYPE_FILL = 0.98;
// Superscript and subscript characters, against the top and the bottom of
// the type.
constexpr double SCRIPT_SCALE = 2.0 / 3.0;
// The underline's middle, below the baseline, in text heights.
constexpr double UNDERLINE_DROP = 0.1;
// Line strokes in points: about two dots of a 180 dpi head, more for bold.
constexpr double STROKE = 0.7;
constexpr double BOLD_STROKE = 1.1;
// What --fit's scale would leave free around all the head can reach, and
// what it leaves above the first line.
constexpr double FIT_MARGIN_INCHES = 0.25;

bool familyIs(FcPattern* pattern, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(value), family) == 0) return true;
    }
    return false;
}

// The font in the weight asked for, as fontconfig finds it.
FcPattern* matchFont(bool bold) {
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(FONT_FAMILY));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    if (match == nullptr || !familyIs(match, FONT_FAMILY)) {
        if (match != nullptr) FcPatternDestroy(match);
        throw std::runtime_error("the font DejaVu Sans Mono is not installed (Debian package fonts-dejavu-core)");
    }
    return match;
}

// The one glyph of the text, or 0 (the font's missing glyph).
unsigned long glyphOf(cairo_scaled_font_t* font, const std::string& text) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    unsigned long glyph = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
        glyph = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
    return glyph;
}

// Finds the glyph of every code and measures the face: the advance, and the
// highest and lowest ink of the glyphs it draws. Measured at a large size
// without hinting, so that the figures are the font's own and not rounded to
// whole pixels.
cairo_status_t measureFace(MonospaceFace& face) {
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, MEASURING_SIZE, MEASURING_SIZE);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face.face, &size, &identity, options);
    cairo_font_options_destroy(options);
    for (int code = 0; code < 256; ++code) face.glyphs[code] = glyphOf(font, cp437Utf8(code));
    face.hidden = glyphOf(font, HIDDEN_TEXT);
    if (face.hidden == 0) face.hidden = face.glyphs[' '];
    cairo_text_extents_t extents;
    for (int code = ' '; code < 256; ++code) {
        if (isDrawnAsShapes(code)) continue;
        const cairo_glyph_t glyph{face.glyphs[code], 0, 0};
        cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
        if (extents.width <= 0 || extents.height <= 0) continue;
        face.ascent = std::max(face.ascent, -extents.y_bearing / MEASURING_SIZE);
        face.descent = std::max(face.descent, (extents.height + extents.y_bearing) / MEASURING_SIZE);
    }
    const cairo_glyph_t wide{face.glyphs['M'], 0, 0};
    cairo_scaled_font_glyph_extents(font, &wide, 1, &extents);
    face.advance = extents.x_advance / MEASURING_SIZE;
    const cairo_status_t status = cairo_scaled_font_status(font);
    cairo_scaled_font_destroy(font);
    return status;
}

// The face of the font in the weight asked for; a bold that the system lacks
// is made from the regular face.
MonospaceFace loadFace(bool bold) {
    FcPattern* match = matchFont(bold);
    int weight = 0;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    MonospaceFace loaded;
    loaded.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (bold && weight < FC_WEIGHT_BOLD) cairo_ft_font_face_set_synthesize(loaded.face, CAIRO_FT_SYNTHESIZE_BOLD);
    const cairo_status_t status = measureFace(loaded);
    if (status != CAIRO_STATUS_SUCCESS || loaded.advance <= 0 || loaded.ascent + loaded.descent <= 0) {
        cairo_font_face_destroy(loaded.face);
        throw std::runtime_error(std::string("the font DejaVu Sans Mono cannot be used: ") +
                                 cairo_status_to_string(status));
    }
    return loaded;
}

cairo_status_t writeToDescriptor(void* closure, const unsigned char* data, unsigned int length) {
    auto& document = *static_cast<PdfDocument*>(closure);
    while (length > 0) {
        const ssize_t written = write(document.descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (document.writeError == 0) document.writeError = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += written;
        length -= static_cast<unsigned int>(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

void failWriting(const PdfDocument& document, cairo_status_t status) {
    const char* reason = document.writeError != 0 ? std::strerror(document.writeError) : cairo_status_to_string(status);
    throw std::runtime_error(document.outputName + ": " + reason);
}

// Cairo does not report every failed write in the surface's status (a
// stream it compresses on the way, say), so a write error of our own counts
// whatever the status says.
void checkStatus(const PdfDocument& document) {
    cairo_status_t status = cairo_surface_status(document.surface);
    if (status == CAIRO_STATUS_SUCCESS && document.context != nullptr) status = cairo_status(document.context);
    if (status != CAIRO_STATUS_SUCCESS || document.writeError != 0) failWriting(document, status);
}

void startSurface(PdfDocument& document) {
    document.surface = cairo_pdf_surface_create_for_stream(writeToDescriptor, &document, document.paper.width,
                                                           document.paper.height);
    cairo_pdf_surface_set_metadata(document.surface, CAIRO_PDF_METADATA_CREATOR, document.creator.c_str());
    document.context = cairo_create(document.surface);
    checkStatus(document);
}

// A character's cell in points from the head's first column and line.
Rectangle cellOf(const PlacedCharacter& character) {
    const double height = character.height > 0 ? character.height * POINTS_PER_INCH : ZERO_SPACING_CELL;
    return {character.column * POINTS_PER_INCH, character.line * POINTS_PER_INCH, character.width * POINTS_PER_INCH,
            height};
}

double textHeight(const Rectangle& cell) { return std::min(cell.height, TEXT_HEIGHT_LIMIT); }

// The text of every code as UTF-8, made once.
const std::array<std::string, 256>& codeTexts() {
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> made;
        for (int code = 0; code < 256; ++code) made[code] = cp437Utf8(code);
        return made;
    }();
    return texts;
}

// The type of a cell, in points: its size, the top and bottom of its full
// height, and how far the ink of its glyphs reaches above and below the
// baseline. Both faces share it, so bold stands on the same baseline.
struct CellType {
    double em;
    double top;
    double bottom;
    double ascent;
    double descent;
};

CellType cellType(const PdfDocument& document, const Rectangle& cell) {
    const double height = textHeight(cell);
    const double ascent = std::max(document.regular.ascent, document.bold.ascent);
    const double descent = std::max(document.regular.descent, document.bold.descent);
    const double em = height * TYPE_FILL / (ascent + descent);
    const double top = cell.top + height * (1 - TYPE_FILL) / 2;
    return {em, top, top + em * (ascent + descent), em * ascent, em * descent};
}

// The glyphs of one call of cairo_show_text_glyphs: characters of one face,
// size and baseline, each its own cluster (a run of shapes one cluster) so
// that the text copies out code by code.
struct TextRun {
    const MonospaceFace* face = nullptr;
    cairo_matrix_t size{};
    double baseline = 0;
    bool endsInShapes = false;  // the last cluster holds shapes, which a next one joins
    // The shapes of the last cluster fill cells of the width of its glyph's
    // advance side by side, so that a glyph on the first and one on the last
    // carry the text of them all; where their cells end.
    bool shapesSideBySide = false;
    double shapesEnd = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string text;
};

void flushRun(cairo_t* context, TextRun& run) {
    if (run.glyphs.empty()) return;
    cairo_set_font_face(context, run.face->face);
    cairo_set_font_matrix(context, &run.size);
    cairo_show_text_glyphs(context, run.text.data(), static_cast<int>(run.text.size()), run.glyphs.data(),
                           static_cast<int>(run.glyphs.size()), run.clusters.data(),
                           static_cast<int>(run.clusters.size()), cairo_text_cluster_flags_t{});
    run.glyphs.clear();
    run.clusters.clear();
    run.text.clear();
    run.endsInShapes = false;
}

// Makes the run take characters of the face at the size and baseline,
// drawing what it holds first when they differ.
void useType(cairo_t* context, TextRun& run, const MonospaceFace& face, const cairo_matrix_t& size, double baseline) {
    if (run.face == &face && run.baseline == baseline && std::memcmp(&size, &run.size, sizeof size) == 0) return;
    flushRun(context, run);
    run.face = &face;
    run.size = size;
    run.baseline = baseline;
}

// Positions closer than this, in points, are the same.
constexpr double SAME_PLACE = 1e-6;

// Adds a character to the run. A shape's text goes along in an inkless
// glyph in the run's own type, so that shapes never break a line's run; a
// run of shapes side by side is one cluster of their text with a glyph in
// its first and its last cell, which viewers give the text evenly (a rule
// across the form costs two glyphs, not eighty). Superscript and subscript
// characters are smaller, against the top or the bottom of the type, and
// centred in their cells.
void addToRun(cairo_t* context, TextRun& run, const PdfDocument& document, const PlacedCharacter& character) {
    const Rectangle cell = cellOf(character);
    const bool shape = isDrawnAsShapes(character.code);
    double left = cell.left;
    if (!shape || run.face == nullptr) {
        const MonospaceFace& face = character.bold ? document.bold : document.regular;
        const CellType type = cellType(document, cell);
        const bool scripted = character.script != Script::Normal && !shape;
        const double scale = scripted ? SCRIPT_SCALE : 1.0;
        double baseline = type.top + type.ascent;
        if (scripted && character.script == Script::Superscript) baseline = type.top + scale * type.ascent;
        if (scripted && character.script == Script::Subscript) baseline = type.bottom - scale * type.descent;
        cairo_matrix_t size;
        cairo_matrix_init_scale(&size, scale * cell.width / face.advance, scale * type.em);
        useType(context, run, face, size, baseline);
        left += (1.0 - scale) * cell.width / 2;
    }
    const std::string& text = codeTexts()[character.code];
    const cairo_glyph_t glyph{shape ? run.face->hidden : run.face->glyphs[character.code], left, run.baseline};
    if (shape && run.endsInShapes) {
        cairo_text_cluster_t& cluster = run.clusters.back();
        run.shapesSideBySide = run.shapesSideBySide && std::abs(left - run.shapesEnd) < SAME_PLACE;
        if (run.shapesSideBySide && cluster.num_glyphs == 2) {
            run.glyphs.back() = glyph;
        } else {
            run.glyphs.push_back(glyph);
            ++cluster.num_glyphs;
        }
        cluster.num_bytes += static_cast<int>(text.size());
    } else {
        run.glyphs.push_back(glyph);
        run.clusters.push_back({static_cast<int>(text.size()), 1});
        run.shapesSideBySide = shape && std::abs(run.size.xx * run.face->advance - cell.width) < SAME_PLACE;
    }
    run.shapesEnd = left + cell.width;
    run.text += text;
    run.endsInShapes = shape;
}

// Every character of the page into the text, a line at a time in the order
// the head printed them, blanks included, so that a copied line keeps its
// words in order and its columns; but the blanks after a line's last
// character with ink or text are left out, as they show nothing and copy
// out as nothing, and a form's empty lines cost nothing.
void drawText(PdfDocument& document, const PrintedPage& page) {
    cairo_t* context = document.context;
    cairo_set_source_rgb(context, 0, 0, 0);
    TextRun run;
    const std::vector<PlacedCharacter>& characters = page.characters;
    for (std::size_t first = 0; first < characters.size();) {
        std::size_t end = first + 1;
        std::size_t shown = characters[first].code == ' ' ? first : end;
        for (; end < characters.size() && characters[end].line == characters[first].line; ++end) {
            if (characters[end].code != ' ') shown = end + 1;
        }
        for (std::size_t i = first; i < shown; ++i) addToRun(context, run, document, characters[i]);
        flushRun(context, run);
        run.face = nullptr;
        first = end;
    }
}

// The page's shapes and the rectangles of its underlines.
void collectMarks(PdfDocument& document, const PrintedPage& page) {
    document.marks.clear();
    document.underlines.clear();
    for (const PlacedCharacter& character : page.characters) {
        if (!isDrawnAsShapes(character.code) && !character.underline) continue;
        const Rectangle cell = cellOf(character);
        if (isDrawnAsShapes(character.code)) document.marks.push_back({cell, character.code, character.bold});
        if (character.underline) {
            const double stroke = character.bold ? BOLD_STROKE : STROKE;
            const CellType type = cellType(document, cell);
            const double y = type.top + type.ascent + UNDERLINE_DROP * textHeight(cell);
            document.underlines.push_back({cell.left, y - stroke / 2, cell.width, stroke});
        }
    }
}

// Inks the rectangles, merged, as strokes: a set of strokes of one width and
// dash pattern is one path.
void strokeRectangles(cairo_t* context, std::vector<Rectangle>& rectangles) {
    if (rectangles.empty()) return;
    mergeRectangles(rectangles);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
    for (const StrokeSet& set : strokesOf(rectangles)) {
        cairo_new_path(context);
        for (const BoxStroke& stroke : set.strokes) {
            cairo_move_to(context, stroke.startX, stroke.startY);
            cairo_line_to(context, stroke.endX, stroke.endY);
        }
        cairo_set_line_width(context, set.width);
        cairo_set_dash(context, set.dashes.data(), static_cast<int>(set.dashes.size()), 0);
        cairo_stroke(context);
    }
    cairo_set_dash(context, nullptr, 0, 0);
}

// Draws the shapes of the marks, in the head's points: each shade, then the
// lines and blocks.
void inkShapes(cairo_t* context, PdfDocument& document) {
    document.solid.clear();
    for (std::vector<Rectangle>& shade : document.shades) shade.clear();
    for (const ShapeMark& mark : document.marks) {
        const int level = shadeLevel(mark.code);
        addBoxRectangles(level >= 0 ? document.shades[level] : document.solid, mark.code, mark.cell,
                         mark.bold ? BOLD_STROKE : STROKE);
    }
    for (int level = 0; level < SHADE_LEVELS; ++level) {
        cairo_set_source_rgba(context, 0, 0, 0, shadeInk(level));
        strokeRectangles(context, document.shades[level]);
    }
    cairo_set_source_rgb(context, 0, 0, 0);
    strokeRectangles(context, document.solid);
}

// The page's shapes recorded over the whole sheet, in the head's points,
// to be placed as one form in the page's frame.
cairo_surface_t* recordShapes(PdfDocument& document) {
    const PageFrame& frame = document.frame;
    const cairo_rectangle_t sheet{-frame.left / frame.scale, -frame.top / frame.scale,
                                  document.paper.width / frame.scale, document.paper.height / frame.scale};
    cairo_surface_t* form = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &sheet);
    cairo_t* context = cairo_create(form);
    inkShapes(context, document);
    cairo_destroy(context);
    return form;
}

// The form of the page's shapes: the one an earlier page among the last few
// made of the same shapes, or a new one, kept as the latest.
cairo_surface_t* formOfShapes(PdfDocument& document) {
    std::vector<SharedShapes>& shared = document.shared;
    auto found = std::find_if(shared.begin(), shared.end(),
                              [&](const SharedShapes& kept) { return kept.marks == document.marks; });
    if (found != shared.end()) {
        std::rotate(shared.begin(), found, found + 1);
        return shared.front().form;
    }
    if (shared.size() == SHARED_SHAPES_KEPT) {
        cairo_surface_destroy(shared.back().form);
        shared.pop_back();
    }
    shared.insert(shared.begin(), SharedShapes{document.marks, recordShapes(document)});
    return shared.front().form;
}

void releaseShared(PdfDocument& document) {
    for (SharedShapes& kept : document.shared) cairo_surface_destroy(kept.form);
    document.shared.clear();
}

// The shapes and the underlines of the page, in the page's frame. The
// shapes are always placed as a form, so that every page of a merge is
// drawn alike, the first as the rest: viewers adjust the edges of strokes
// to their pixels on a page but not inside a form.
void drawShapes(PdfDocument& document, const PrintedPage& page) {
    cairo_t* context = document.context;
    collectMarks(document, page);
    if (!document.marks.empty()) {
        if (!document.shareShapes) releaseShared(document);
        cairo_set_source_surface(context, formOfShapes(document), 0, 0);
        cairo_paint(context);
    }
    cairo_set_source_rgb(context, 0, 0, 0);
    strokeRectangles(context, document.underlines);
}

// The dots of a band as cairo's 1-bit image keeps them: each row padded to
// its stride, and within each 32-bit word the first dot in the low bit on a
// little-endian machine.
cairo_surface_t* bandSurface(const ImageBand& band) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, band.columns, band.rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::size_t rowBytes = static_cast<std::size_t>(band.columns + 7) / 8;
    static const std::array<unsigned char, 256> reversed = [] {
        std::array<unsigned char, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            int flipped = 0;
            for (int bit = 0; bit < 8; ++bit) flipped |= (byte >> bit & 1) << (7 - bit);
            table[byte] = static_cast<unsigned char>(flipped);
        }
        return table;
    }();
    for (int row = 0; row < band.rows; ++row) {
        const std::uint8_t* from = band.dots.data() + static_cast<std::size_t>(row) * rowBytes;
        unsigned char* to = data + static_cast<std::ptrdiff_t>(row) * stride;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            to[i] = std::endian::native == std::endian::little ? reversed[from[i]] : from[i];
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Every image band of the page, each as one 1-bit image mask in black that
// covers the band's dots, each dot its whole pitch, without smoothing
// between them.
void drawImages(PdfDocument& document, const PrintedPage& page) {
    cairo_t* context = document.context;
    cairo_set_source_rgb(context, 0, 0, 0);
    for (const ImageBand& band : page.images) {
        cairo_surface_t* surface = bandSurface(band);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
        cairo_save(context);
        cairo_translate(context, band.column * POINTS_PER_INCH, band.line * POINTS_PER_INCH);
        cairo_scale(context, band.dotWidth * POINTS_PER_INCH, band.dotHeight * POINTS_PER_INCH);
        cairo_mask(context, mask);
        cairo_restore(context);
        cairo_pattern_destroy(mask);
        cairo_surface_destroy(surface);
    }
}

void releaseFaces(PdfDocument& document) {
    for (MonospaceFace* face : {&document.regular, &document.bold}) {
        if (face->face != nullptr) cairo_font_face_destroy(face->face);
        face->face = nullptr;
    }
}

}  // namespace

PageFrame pageFrame(PaperSize paper, bool fit) {
    const double left = headLeftInches(paper) * POINTS_PER_INCH;
    const double top = HEAD_TOP_INCHES * POINTS_PER_INCH;
    if (!fit) return {left, top, 1.0};
    const double margin = FIT_MARGIN_INCHES * POINTS_PER_INCH;
    const double room = paper.width - 2 * margin;
    const double scale =
        std::min({1.0, room / (paper.width - left), (paper.height - 2 * margin) / (paper.height - top)});
    // The form, not the head's reach past its last column, sits in the
    // middle of the sheet.
    return {(paper.width - scale * FORM_WIDTH_INCHES * POINTS_PER_INCH) / 2, margin, scale};
}

void openPdf(PdfDocument& document, PaperSize paper, bool fit, const std::string& creator) {
    document.paper = paper;
    document.frame = pageFrame(paper, fit);
    document.creator = creator;
    document.regular = loadFace(false);
    try {
        document.bold = loadFace(true);
    } catch (...) {
        releaseFaces(document);
        throw;
    }
}

void drawPage(PdfDocument& document, const PrintedPage& page) {
    if (document.surface == nullptr) startSurface(document);
    cairo_t* context = document.context;
    cairo_save(context);
    cairo_translate(context, document.frame.left, document.frame.top);
    cairo_scale(context, document.frame.scale, document.frame.scale);
    drawText(document, page);
    drawShapes(document, page);
    drawImages(document, page);
    cairo_restore(context);
    cairo_show_page(context);
    ++document.pages;
    checkStatus(document);
}

void closePdf(PdfDocument& document) {
    if (document.surface != nullptr) {
        cairo_destroy(document.context);
        document.context = nullptr;
        cairo_surface_finish(document.surface);
        const cairo_status_t status = cairo_surface_status(document.surface);
        cairo_surface_destroy(document.surface);
        document.surface = nullptr;
        if (status != CAIRO_STATUS_SUCCESS || document.writeError != 0) {
            releaseShared(document);
            releaseFaces(document);
            failWriting(document, status);
        }
    }
    releaseShared(document);
    releaseFaces(document);
}

void discardPdf(PdfDocument& document) {
    // Cairo writes out the rest of an unfinished document when it is
    // released; with no descriptor nothing more reaches the output.
    document.descriptor = -1;
    if (document.context != nullptr) cairo_destroy(document.context);
    if (document.surface != nullptr) cairo_surface_destroy(document.surface);
    document.context = nullptr;
    document.surface = nullptr;
    releaseShared(document);
    releaseFaces(document);
}
