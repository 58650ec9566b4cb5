// The PDF renderer. A page is drawn in four passes: the text of the shapes
// in white (so that copying gives the form's box characters), the shades,
// the text in black, and one path of every line, block and underline, filled
// at once so that neighbouring cells join without seams.
#include "pdf/pdf_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"
#include "pdf/box_drawing.h"

namespace {

constexpr double POINTS_PER_INCH = 72.0;
constexpr const char* FONT_FAMILY = "DejaVu Sans Mono";
constexpr double MEASURING_SIZE = 1000.0;

// Text is at most as high as a line at 6 lines per inch: a printer's
// characters do not grow with a wider line spacing.
constexpr double TEXT_HEIGHT_LIMIT = 12.0;
// A line spacing of 0 still prints characters of the usual height.
constexpr double ZERO_SPACING_CELL = 12.0;
// Where the baseline lies below the top of the cell, in text heights.
constexpr double BASELINE = 0.78;
// Superscript and subscript characters: their size and their baselines.
constexpr double SCRIPT_SCALE = 2.0 / 3.0;
constexpr double SUPERSCRIPT_BASELINE = 0.55;
constexpr double SUBSCRIPT_BASELINE = 0.92;
// The underline's middle, below the baseline, in text heights.
constexpr double UNDERLINE_DROP = 0.1;
// Line strokes in points: about two dots of a 180 dpi head, more for bold.
constexpr double STROKE = 0.7;
constexpr double BOLD_STROKE = 1.1;

bool familyIs(FcPattern* pattern, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(value), family) == 0) return true;
    }
    return false;
}

// The face of the font in the weight asked for; a bold that the system lacks
// is made from the regular face.
MonospaceFace loadFace(bool bold) {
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
    int weight = 0;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);

    MonospaceFace loaded;
    loaded.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (bold && weight < FC_WEIGHT_BOLD) cairo_ft_font_face_set_synthesize(loaded.face, CAIRO_FT_SYNTHESIZE_BOLD);

    // Measured at a large size without hinting, so that the advance is the
    // font's own and not one rounded to whole pixels.
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, MEASURING_SIZE, MEASURING_SIZE);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(loaded.face, &size, &identity, options);
    cairo_font_options_destroy(options);
    for (int code = 0; code < 256; ++code) {
        const std::string text = cp437Utf8(code);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1) {
            loaded.glyphs[code] = glyphs[0].index;
        }
        cairo_glyph_free(glyphs);
    }
    cairo_text_extents_t extents;
    cairo_glyph_t wide{loaded.glyphs['M'], 0, 0};
    cairo_scaled_font_glyph_extents(font, &wide, 1, &extents);
    loaded.advance = extents.x_advance / MEASURING_SIZE;
    const cairo_status_t status = cairo_scaled_font_status(font);
    cairo_scaled_font_destroy(font);
    if (status != CAIRO_STATUS_SUCCESS || loaded.advance <= 0) {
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

void checkStatus(const PdfDocument& document) {
    const cairo_status_t status = cairo_surface_status(document.surface);
    if (status != CAIRO_STATUS_SUCCESS) failWriting(document, status);
}

void startSurface(PdfDocument& document) {
    document.surface = cairo_pdf_surface_create_for_stream(writeToDescriptor, &document, document.paper.width,
                                                           document.paper.height);
    cairo_pdf_surface_set_metadata(document.surface, CAIRO_PDF_METADATA_CREATOR, document.creator.c_str());
    document.context = cairo_create(document.surface);
    checkStatus(document);
}

// A character's cell on the page, in points.
Rectangle cellOf(const PlacedCharacter& character) {
    const double height = character.height > 0 ? character.height * POINTS_PER_INCH : ZERO_SPACING_CELL;
    return {(HEAD_LEFT_INCHES + character.column) * POINTS_PER_INCH, (HEAD_TOP_INCHES + character.line) * POINTS_PER_INCH,
            character.width * POINTS_PER_INCH, height};
}

double textHeight(const Rectangle& cell) { return std::min(cell.height, TEXT_HEIGHT_LIMIT); }

bool hasInk(std::uint8_t code) { return code != 32 && code != 255; }

// The glyphs of one call of cairo_show_text_glyphs: characters of one face
// and one size, each its own cluster so that the text copies out code by
// code.
struct TextRun {
    const MonospaceFace* face = nullptr;
    cairo_matrix_t size{};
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
}

// Adds a character to the run, starting a new run when its face or size
// differs.
void addToRun(cairo_t* context, TextRun& run, const PdfDocument& document, const PlacedCharacter& character) {
    const Rectangle cell = cellOf(character);
    const double height = textHeight(cell);
    const MonospaceFace& face = character.bold ? document.bold : document.regular;
    // Shapes keep their full size in a superscript span, as on paper.
    const bool scripted = character.script != Script::Normal && !isDrawnAsShapes(character.code);
    const double scale = scripted ? SCRIPT_SCALE : 1.0;
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, scale * cell.width / face.advance, scale * height);
    if (run.face != &face || std::memcmp(&size, &run.size, sizeof size) != 0) {
        flushRun(context, run);
        run.face = &face;
        run.size = size;
    }
    double baseline = BASELINE;
    if (scripted) baseline = character.script == Script::Superscript ? SUPERSCRIPT_BASELINE : SUBSCRIPT_BASELINE;
    const double left = cell.left + (1.0 - scale) * cell.width / 2;
    run.glyphs.push_back({face.glyphs[character.code], left, cell.top + baseline * height});
    const std::string text = cp437Utf8(character.code);
    run.clusters.push_back({static_cast<int>(text.size()), 1});
    run.text += text;
}

void drawText(PdfDocument& document, const PrintedPage& page, bool shapes) {
    TextRun run;
    for (const PlacedCharacter& character : page.characters) {
        if (hasInk(character.code) && isDrawnAsShapes(character.code) == shapes) {
            addToRun(document.context, run, document, character);
        }
    }
    flushRun(document.context, run);
}

void addRectangle(cairo_t* context, const Rectangle& r) { cairo_rectangle(context, r.left, r.top, r.width, r.height); }

void drawShapes(PdfDocument& document, const PrintedPage& page) {
    cairo_t* context = document.context;
    cairo_new_path(context);
    for (const PlacedCharacter& character : page.characters) {
        const Rectangle cell = cellOf(character);
        const double stroke = character.bold ? BOLD_STROKE : STROKE;
        if (shapeInk(character.code) == 1.0) {
            for (const Rectangle& r : boxRectangles(character.code, cell, stroke)) addRectangle(context, r);
        }
        if (character.underline) {
            const double y = cell.top + (BASELINE + UNDERLINE_DROP) * textHeight(cell);
            addRectangle(context, {cell.left, y - stroke / 2, cell.width, stroke});
        }
    }
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_fill(context);
}

void drawShades(PdfDocument& document, const PrintedPage& page) {
    cairo_t* context = document.context;
    for (const PlacedCharacter& character : page.characters) {
        const double ink = shapeInk(character.code);
        if (!isDrawnAsShapes(character.code) || ink == 1.0) continue;
        cairo_set_source_rgba(context, 0, 0, 0, ink);
        for (const Rectangle& r : boxRectangles(character.code, cellOf(character), STROKE)) addRectangle(context, r);
        cairo_fill(context);
    }
}

void releaseFaces(PdfDocument& document) {
    for (MonospaceFace* face : {&document.regular, &document.bold}) {
        if (face->face != nullptr) cairo_font_face_destroy(face->face);
        face->face = nullptr;
    }
}

}  // namespace

void openPdf(PdfDocument& document, PaperSize paper, const std::string& creator) {
    document.paper = paper;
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
    cairo_set_source_rgb(context, 1, 1, 1);
    drawText(document, page, true);
    drawShades(document, page);
    cairo_set_source_rgb(context, 0, 0, 0);
    drawText(document, page, false);
    drawShapes(document, page);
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
        if (status != CAIRO_STATUS_SUCCESS) {
            releaseFaces(document);
            failWriting(document, status);
        }
    }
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
    releaseFaces(document);
}
