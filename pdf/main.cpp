// formedit-pdf: reads the printer streams of print jobs from files or from
// standard input and writes all their pages as one PDF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "pdf/command_line.h"
#include "pdf/escp_interpreter.h"
#include "pdf/output_file.h"
#include "pdf/pdf_renderer.h"
#include "version_notice.h"

#ifndef FORMEDIT_VERSION
#error "FORMEDIT_VERSION must name the version of the program"
#endif

namespace {

constexpr const char* PROGRAM = "formedit-pdf";

constexpr const char* USAGE = R"(Usage: formedit-pdf [OPTION]... [FILE]...
Render the printer streams of print jobs (ESC/P, as formedit sends them) as
one PDF, one page for every page the printer would print. The FILEs are read
in turn; with no FILE, or when FILE is -, standard input is read.

  -o, --output=OUT.pdf  write the PDF to OUT.pdf rather than standard output;
                        %n in the name stands for the smallest number from 1
                        that gives a name no file has yet, %% for a %
      --paper=SIZE      the sheet: letter or a4; by default the system's
                        (PAPERSIZE, or /etc/papersize)
      --fit             scale the page down by what would leave 0.25 in
                        free around all the head can reach, and centre the
                        form's 80 columns across the sheet
      --pins=N          read the stream as a 9-pin ESC/P printer would, or
                        as a 24-pin ESC/P 2 one (24, the default)
  -h, --help            show this help and exit
  -V, --version         show the version and exit

The print head's first column lies 0.25 in from the left edge of the sheet
and its first line 0.25 in from the top, as on a sheet aligned at the
tear-off edge; on a sheet narrower than 8.5 in (A4) the 80 columns at
10 cpi are centred across it. A command that cannot be drawn is skipped,
and the first of each kind is named on standard error with its offset.

Every print job in its own file, then to any printer:
  FORMEDIT_PRINTER='|formedit-pdf -o ~/forms/form-%n.pdf' formedit
  lp ~/forms/form-1.pdf

Exit status: 0 when the PDF is written, 1 on a failure, 2 on a wrong
command line.
)";

constexpr std::size_t READ_SIZE = 1 << 16;

// Writes the text to standard output; 1 with a message when it cannot be
// written (a full disk, a closed pipe), else 0.
int writeOut(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "%s: standard output: %s\n", PROGRAM, std::strerror(errno));
    return 1;
}

int usageFailure(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, shownPath(message).c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM);
    return 2;
}

struct Input {
    std::string name;
    int descriptor;
};

std::string failureOf(const std::string& name, int error) { return name + ": " + std::strerror(error); }

// Opens every input before the output is made, so that a missing file
// leaves no empty PDF behind.
std::vector<Input> openInputs(const std::vector<std::string>& names) {
    std::vector<Input> inputs;
    if (names.empty()) inputs.push_back({"standard input", STDIN_FILENO});
    for (const std::string& name : names) {
        if (name == "-") {
            inputs.push_back({"standard input", STDIN_FILENO});
            continue;
        }
        const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) throw std::runtime_error(failureOf(name, errno));
        inputs.push_back({name, descriptor});
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) throw std::runtime_error(failureOf(name, EISDIR));
    }
    return inputs;
}

void closeInputs(const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        if (input.descriptor != STDIN_FILENO) close(input.descriptor);
    }
}

// One line on standard error; a name in it shows no control character.
void report(const std::string& line) { std::fprintf(stderr, "%s: %s\n", PROGRAM, shownPath(line).c_str()); }

// Ends a failed run: the document and the output file are dropped, so the
// target keeps what it held.
int failRun(PdfDocument& document, bool toFile, OutputFile& output, const std::vector<Input>& inputs,
            const std::string& why) {
    discardPdf(document);
    if (toFile) discardOutputFile(output);
    closeInputs(inputs);
    report(why);
    return 1;
}

// Whether the run has said that a page was too full to hold every character,
// or every band of its images.
bool toldOfDroppedCharacters = false;
bool toldOfDroppedImages = false;

void drawFinishedPage(const PrintedPage& page, PdfDocument& document) {
    drawPage(document, page);
    if (page.charactersDropped && !toldOfDroppedCharacters) {
        std::fprintf(stderr, "%s: warning: page %d has more than %zu characters struck on it; the rest were left out\n",
                     PROGRAM, document.pages, page.characters.size());
        toldOfDroppedCharacters = true;
    }
    if (page.imagesDropped && !toldOfDroppedImages) {
        std::fprintf(stderr, "%s: warning: page %d has more image bands than it may hold; the rest were left out\n",
                     PROGRAM, document.pages);
        toldOfDroppedImages = true;
    }
}

// Tells of the commands the stream holds that cannot be drawn, the first of
// each kind, with where it stands.
void reportSkipped(EscpPrinter& printer, const Input& input) {
    for (const SkippedCommand& skipped : printer.skipped) {
        report(input.name + ": offset " + std::to_string(skipped.offset) + ": " + skipped.command +
               " not supported, skipped");
    }
    printer.skipped.clear();
}

// Reads one stream from its start with the printer just switched on; each
// page is drawn as soon as it ends, so the printer holds no more than the
// page it prints, whatever the length of the job.
void renderStream(const Input& input, const Invocation& invocation, PdfDocument& document) {
    EscpPrinter printer;
    startPrinter(printer, *invocation.paper, invocation.head);
    std::vector<char> buffer(READ_SIZE);
    for (;;) {
        const ssize_t count = read(input.descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::runtime_error(failureOf(input.name, errno));
        if (count == 0) break;
        // The commands skipped on a page are told before the page is drawn.
        feedPages(printer, std::string_view(buffer.data(), static_cast<std::size_t>(count)), [&](PrintedPage& page) {
            reportSkipped(printer, input);
            drawFinishedPage(page, document);
        });
        reportSkipped(printer, input);
    }
    if (endOfStream(printer)) drawFinishedPage(printer.finishedPage, document);
}

// Writes the PDF of every stream. Written to a file, it takes that file's
// place only once it is whole; after a failure nothing new is left.
int render(const Invocation& invocation) {
    std::vector<Input> inputs;
    const bool toFile = !invocation.output.empty();
    OutputFile output{STDOUT_FILENO, "standard output", {}, {}, false};
    PdfDocument document;
    try {
        inputs = openInputs(invocation.inputs);
        openPdf(document, *invocation.paper, invocation.fit, std::string(PROGRAM) + " " + FORMEDIT_VERSION);
        if (toFile) output = createOutputFile(invocation.output);
        document.descriptor = output.descriptor;
        document.outputName = output.name;
        for (const Input& input : inputs) renderStream(input, invocation, document);
        if (document.pages == 0) throw std::runtime_error("the input holds no page to print");
        closePdf(document);
        if (toFile) finishOutputFile(output);
        closeInputs(inputs);
        return 0;
    } catch (const std::bad_alloc&) {
        return failRun(document, toFile, output, inputs, "out of memory");
    } catch (const std::exception& failure) {
        return failRun(document, toFile, output, inputs, failure.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Invocation invocation = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!invocation.usageError.empty()) return usageFailure(invocation.usageError);
    if (invocation.mode == RunMode::Help) return writeOut(USAGE);
    if (invocation.mode == RunMode::Version) {
        return writeOut(std::string(PROGRAM) + " " + FORMEDIT_VERSION + "\n" + FORMEDIT_VERSION_NOTICE);
    }
    if (invocation.output.empty() && isatty(STDOUT_FILENO)) {
        return usageFailure("standard output is a terminal: name a file with -o, or send the PDF to a pipe");
    }
    if (!invocation.paper) {
        std::string warning;
        invocation.paper = systemPaper(warning);
        if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", PROGRAM, warning.c_str());
    }
    if (invocation.fit) {
        std::fprintf(stderr, "%s: --fit scales the page by %.3f\n", PROGRAM, pageFrame(*invocation.paper, true).scale);
    }
    guardOutputAgainstSignals();
    return render(invocation);
}
