// The print job: its two menus, the byte stream of one job, and the report
// of a printer that fails on the way.
#include "print/print_job.h"

#include <array>
#include <cassert>
#include <string>

#include "console/console.h"
#include "console/printer.h"
#include "console/service_error.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/message_line.h"
#include "print/printer_codes.h"

namespace {

// What each form character prints as at the pitch of this job: codes 32-255
// themselves, an attribute mark a blank and its code (bold a blank alone in
// condensed), every other code below 32 a blank. Each character takes one
// position on the paper, so the columns stay where the screen shows them.
std::array<std::string, 256> characterTranslation() {
    std::array<std::string, 256> printed;
    for (int code = 0; code < 256; ++code) {
        printed[code] = code >= 32 ? std::string(1, static_cast<char>(code)) : " " + printerCodes[CODE_NOTHING];
    }
    for (const PrintAttribute& attribute : PRINT_ATTRIBUTES) {
        const bool sendsCodes = attribute.printedInCondensed || EditorState.pitchCode != CODE_CONDENSED;
        printed[attribute.startMark] = " " + printerCodes[sendsCodes ? attribute.onCode : CODE_NOTHING];
        printed[attribute.endMark] = " " + printerCodes[sendsCodes ? attribute.offCode : CODE_NOTHING];
    }
    return printed;
}

// The printer's failure and a wait for a key. A printer file on a full disk
// says so in the words of the disk dialogues.
void reportPrinterError(int number) {
    const std::string reason = number == DISK_FULL ? "Disk is full" : std::string(serviceErrorMessage(number));
    showMessageAndWait("Printer error: " + reason + ".  Press <ANY KEY> ");
}

}  // namespace

void sendFormToPrinter(int printQuality) {
    assert(EditorState.pitchCode >= CODE_10_CPI && EditorState.pitchCode <= CODE_CONDENSED);
    const std::array<std::string, 256> printed = characterTranslation();
    printerWrite(printQuality == QUALITY_FINAL ? finalQualityCode : draftQualityCode);
    printerWriteLine(printerCodes[EditorState.pitchCode]);
    for (int n = 1; n <= FORM_LINES; ++n) {
        assert(FormBuffer[n].size() == FORM_COLUMNS);
        std::string line;
        for (const char c : FormBuffer[n]) line += printed[static_cast<unsigned char>(c)];
        printerWrite(line);
        printerWriteLine("");
    }
    printerWriteLine(draftQualityCode);
    printerWriteLine("\f");
    endPrinterJob();
}

void printJob() {
    const int printQuality = askForChoice("", MENU_QUALITY);
    if (printQuality == 0 || printQuality == QUALITY_MAIN_MENU) return;
    const int confirmation = askForChoice("", MENU_PRINT_CONFIRM);
    if (confirmation == 0 || confirmation == PRINT_CONFIRM_CANCEL) return;

    clearMessageLine();
    printText("Now printing...");
    // The user sees this before the printer may keep the program waiting.
    flushScreen();

    // The job runs in a handler scope of its own, so that a failing printer
    // stops the job instead of ending the program with the form unsaved.
    try {
        const ErrorHandlerScope handler;
        sendFormToPrinter(printQuality);
    } catch (const ServiceError& failure) {
        closePrinterStream();
        reportPrinterError(failure.number);
    }
}
