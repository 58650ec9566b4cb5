// Draws printed pages into a PDF through cairo: the characters in DejaVu
// Sans Mono sized to their cells and kept as text line by line, the
// box-drawing and block characters as strokes (one form of them for all the
// pages that share them), bold, superscript, subscript and underline.
#pragma once

#include <cairo.h>

#include <array>
#include <string>
#include <vector>

#include "pdf/box_drawing.h"
#include "pdf/escp_interpreter.h"

// One face of the font with the glyph of every code page 437 code.
struct MonospaceFace {
    cairo_font_face_t* face = nullptr;
    std::array<unsigned long, 256> glyphs{};
    unsigned long hidden = 0;  // a glyph without ink, which carries the text of a shape
    double advance = 0;        // of every glyph, in ems
    double ascent = 0;         // the highest ink of its glyphs above the baseline, in ems
    double descent = 0;        // the lowest ink below it
};

// Where the print head's first column and first line fall on the sheet, in
// points from its left and top edges, and the scale of all that is printed.
struct PageFrame {
    double left;
    double top;
    double scale;
};

// The frame of every page on the paper: the head where the interpreter puts
// it, or with `fit` scaled down by the factor that would fit the head's
// whole printable area 0.25 in inside every edge of the sheet, and placed
// 0.25 in from the top with the form's 80 columns at 10 cpi centred across
// the sheet (so the head's reach past the last column comes nearer the
// right edge).
PageFrame pageFrame(PaperSize paper, bool fit);

// A character drawn as shapes, by all that its drawing depends on: its cell
// in points from the head's first column and line, its code and its weight.
struct ShapeMark {
    Rectangle cell;
    unsigned char code;
    bool bold;

    bool operator==(const ShapeMark&) const = default;
};

// The shapes of a page as a form of the PDF, which later pages with the same
// shapes place again: the pages of a merge all draw the same boxes and
// shades.
struct SharedShapes {
    std::vector<ShapeMark> marks;
    cairo_surface_t* form = nullptr;  // a recording of the shapes on the sheet
};

// How many pages' shapes are kept to be shared: enough for the pages of a
// few forms that take turns.
constexpr std::size_t SHARED_SHAPES_KEPT = 4;

// A PDF being written to a file descriptor. The file stays untouched until
// the first page is drawn.
struct PdfDocument {
    PaperSize paper{};
    PageFrame frame{};
    int descriptor = -1;
    std::string outputName;  // for the messages of failed writes
    std::string creator;
    MonospaceFace regular;
    MonospaceFace bold;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    int pages = 0;
    int writeError = 0;  // errno of the first write that failed
    // Whether pages with the same shapes place one form of them (on), or
    // each makes its own (off, to measure what sharing saves).
    bool shareShapes = true;
    std::vector<SharedShapes> shared;  // the latest pages' shapes first
    // The page being drawn, kept between pages so that their room is taken
    // once: its shapes, the rectangles of the lines and blocks and of each
    // shade, and those of its underlines.
    std::vector<ShapeMark> marks;
    std::vector<Rectangle> solid;
    std::array<std::vector<Rectangle>, SHADE_LEVELS> shades;
    std::vector<Rectangle> underlines;
};

// Finds the font through fontconfig and prepares a document; fails with
// std::runtime_error when DejaVu Sans Mono is not installed. The caller sets
// the descriptor and its name before the first page.
void openPdf(PdfDocument& document, PaperSize paper, bool fit, const std::string& creator);

// Draws the page as the next page of the document; fails with
// std::runtime_error when the PDF cannot be written.
void drawPage(PdfDocument& document, const PrintedPage& page);

// Writes the end of the document and releases it; fails with
// std::runtime_error when the PDF cannot be written.
void closePdf(PdfDocument& document);

// Releases the document without finishing it, after a failure.
void discardPdf(PdfDocument& document);
