// A printer for the tests: a file in a scratch directory of its own, with
// FORMEDIT_PRINTER pointing at it, a short time-out for printers that take
// nothing, and the stream closed before and after each test. It needs only
// the console, so the printer stream's own tests use it as they are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/printer.h"
#include "console/service_error.h"
#include "tests/scratch_directory.h"

struct TestPrinter {
    ScratchDirectory scratch{CurrentDirectory::Keep};
    std::string file = scratch.file("printer");

    // For SetUp.
    void install() const {
        printTo(file);
        setenv("FORMEDIT_PRINTER_TIMEOUT", "0.3", 1);
        closePrinterStream();
    }
    // For TearDown; the directory goes when the printer does.
    static void remove() {
        closePrinterStream();
        unsetenv("FORMEDIT_PRINTER");
        unsetenv("FORMEDIT_PRINTER_TIMEOUT");
    }
    // The stream closed and the file gone, for the next case of a table.
    void startAgain() const {
        closePrinterStream();
        std::filesystem::remove(file);
    }

    std::string printed() const { return readBytes(file); }

    static void printTo(const std::string& destination) { setenv("FORMEDIT_PRINTER", destination.c_str(), 1); }
};
