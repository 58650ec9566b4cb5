// A printer for the tests: a file in a temporary directory of its own, with
// FORMEDIT_PRINTER pointing at it, a short time-out for printers that take
// nothing, and the stream closed before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/printer.h"
#include "console/service_error.h"
#include "tests/editor_test_fixture.h"

struct TestPrinter {
    std::string directory;
    std::string file;

    // For SetUp.
    void install() {
        std::string pattern = (std::filesystem::temp_directory_path() / "formedit-printer-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        file = directory + "/printer";
        printTo(file);
        setenv("FORMEDIT_PRINTER_TIMEOUT", "0.3", 1);
        closePrinterStream();
    }
    // For TearDown.
    void remove() {
        closePrinterStream();
        unsetenv("FORMEDIT_PRINTER");
        unsetenv("FORMEDIT_PRINTER_TIMEOUT");
        std::filesystem::remove_all(directory);
    }
    // The stream closed and the file gone, for the next case of a table.
    void startAgain() const {
        closePrinterStream();
        std::filesystem::remove(file);
    }

    std::string printed() const { return contentOf(file); }

    static void printTo(const std::string& destination) { setenv("FORMEDIT_PRINTER", destination.c_str(), 1); }

    // The whole content of a file; empty when it does not exist.
    static std::string contentOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

// An editor test whose print jobs go to the test printer.
class EditorWithPrinterTest : public EditorTest {
protected:
    TestPrinter printer;

    void SetUp() override {
        EditorTest::SetUp();
        printer.install();
    }
    void TearDown() override {
        printer.remove();
        EditorTest::TearDown();
    }
};
