// An editor test whose print jobs go to the test printer: the editor
// fixture's records and keys, and the printer's file to read back.
#pragma once

#include "tests/editor_test_fixture.h"
#include "tests/test_printer.h"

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
