// Draws printed pages into a PDF through cairo: the characters in DejaVu
// Sans Mono scaled to their cells and kept as text, the box-drawing and block
// characters as rectangles, bold, superscript, subscript and underline.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

#include "pdf/escp_interpreter.h"

// One face of the font with the glyph of every code page 437 code.
struct MonospaceFace {
    cairo_font_face_t* face = nullptr;
    std::array<unsigned long, 256> glyphs{};
    double advance = 0;  // of every glyph, in ems
};

// A PDF being written to a file descriptor. The file stays untouched until
// the first page is drawn.
struct PdfDocument {
    PaperSize paper{};
    int descriptor = -1;
    std::string outputName;  // for the messages of failed writes
    std::string creator;
    MonospaceFace regular;
    MonospaceFace bold;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    int pages = 0;
    int writeError = 0;  // errno of the first write that failed
};

// Finds the font through fontconfig and prepares a document; fails with
// std::runtime_error when DejaVu Sans Mono is not installed. The caller sets
// the descriptor and its name before the first page.
void openPdf(PdfDocument& document, PaperSize paper, const std::string& creator);

// Draws the page as the next page of the document; fails with
// std::runtime_error when the PDF cannot be written.
void drawPage(PdfDocument& document, const PrintedPage& page);

// Writes the end of the document and releases it; fails with
// std::runtime_error when the PDF cannot be written.
void closePdf(PdfDocument& document);

// Releases the document without finishing it, after a failure.
void discardPdf(PdfDocument& document);
