// The print job: its two menus, the byte stream of one job, and the report
// of a printer that fails on the way.
#include "print/print_job.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/file_names.h"
#include "console/printer.h"
#include "console/service_error.h"
#include "console/signals.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "editor/message_fit.h"
#include "editor/message_line.h"
#include "print/printer_codes.h"

namespace {

// Code 127, which 9-pin printers take as DEL.
constexpr int DELETE_CODE = 127;

// Whether the form character goes to the printer as itself: codes 32-255
// but 127. The others print as a blank, with a printer code for a mark.
constexpr bool printsAsItself(unsigned char code) { return code >= 32 && code != DELETE_CODE; }

// What each form character prints as at the pitch of this job: codes 32-255
// themselves, an attribute mark a blank and its code (bold a blank alone in
// condensed), every other code below 32 and code 127 a blank. Each character
// takes one position on the paper, so the columns stay where the screen
// shows them. The printer codes must have been built: without them a mark
// would print as a blank alone.
std::array<std::string, 256> characterTranslation(int pitchCode) {
    assert(!printerCodes[CODE_10_CPI].empty());
    std::array<std::string, 256> printed;
    for (int code = 0; code < 256; ++code) {
        printed[code] = printsAsItself(static_cast<unsigned char>(code)) ? std::string(1, static_cast<char>(code))
                                                                         : " " + printerCodes[CODE_NOTHING];
    }
    for (const PrintAttribute& attribute : PRINT_ATTRIBUTES) {
        const bool sendsCodes = attribute.printedInCondensed || pitchCode != CODE_CONDENSED;
        printed[attribute.startMark] = " " + printerCodes[sendsCodes ? attribute.onCode : CODE_NOTHING];
        printed[attribute.endMark] = " " + printerCodes[sendsCodes ? attribute.offCode : CODE_NOTHING];
    }
    return printed;
}

// Whether none of the eight characters at `at` is below 32 or 127, the
// codes that printsAsItself refuses: a byte below 32, or one that is 0 once
// 127 is taken from it, sets its high bit in the test.
bool eightPrintAsThemselves(const char* at) {
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t deletes = word ^ (ONES * DELETE_CODE);
    const std::uint64_t below32 = (word - ONES * 32) & ~word;
    const std::uint64_t zeros = (deletes - ONES) & ~deletes;
    return ((below32 | zeros) & HIGH_BITS) == 0;
}

// The end of the run of characters from `next` on that print as
// themselves: eight at a time where it can, one at a time where it must.
const char* endOfRun(const char* next, const char* end) {
    for (;;) {
        while (end - next >= 8 && eightPrintAsThemselves(next)) next += 8;
        if (next == end || !printsAsItself(static_cast<unsigned char>(*next))) return next;
        ++next;
    }
}

// The columns of an 8-inch line at 10 cpi, 12 cpi and condensed (17.1 cpi).
constexpr std::array<int, 3> CARRIAGE_COLUMNS = {80, 96, 137};

constexpr std::string_view PRINTER_ERROR = "Printer error: ";
constexpr std::string_view PRESS_ANY_KEY = "  Press <ANY KEY>";
// The most columns the reason and its full stop may take, so that the
// report fits the row; a blank follows the request for a key where there
// is room.
constexpr int REASON_WIDTH = static_cast<int>(SCREEN_COLUMNS - PRINTER_ERROR.size() - PRESS_ANY_KEY.size());

// With no printer named and no printer device, the way out.
constexpr std::string_view NO_PRINTER = "Device unavailable, set FORMEDIT_PRINTER (F1)";

// A printer command's line in the room of the reason. The name in it is
// shortened first; when that is not enough, the command's own name before
// it goes ("formedit-pdf: /a/long/name: No such file or directory"), and
// only a line that still does not fit loses its end.
std::string fittedReason(std::string reason) {
    if (fitByName(reason, REASON_WIDTH)) return reason;
    const std::size_t colon = reason.find(": ");
    if (colon != std::string::npos && reason.find(' ') > colon) {
        std::string withoutCommand = reason.substr(colon + 2);
        if (fitByName(withoutCommand, REASON_WIDTH)) return withoutCommand;
    }
    return cutToFit(reason, REASON_WIDTH);
}

// The printer's failure and a wait for a key. What a printer command said
// on its standard error tells more than the number's message ("lp: The
// printer or class does not exist"), so its first line stands in its place,
// in code page 437 and fitted to the row with its reason whole. A printer
// file on a full disk says so in the words of the disk dialogues, and no
// printer at all says how to choose one.
void reportPrinterError(int number) {
    std::string reason = shownName(printerCommandMessage());
    if (reason.ends_with('.')) reason.pop_back();
    if (reason.empty()) {
        if (number == DISK_FULL) {
            reason = "Disk is full";
        } else if (number == DEVICE_UNAVAILABLE && !printerDestination().chosen) {
            reason = NO_PRINTER;
        } else {
            reason = serviceErrorMessage(number);
        }
    }
    std::string message = std::string(PRINTER_ERROR) + fittedReason(reason + ".") + std::string(PRESS_ANY_KEY);
    if (message.size() < SCREEN_COLUMNS) message += ' ';
    showMessageAndWait(message);
}

// The pitch is one of the three that printerCodes holds.
constexpr bool isPitchCode(int pitchCode) { return pitchCode >= CODE_10_CPI && pitchCode <= CODE_CONDENSED; }

}  // namespace

void sendFormToPrinter(const FormLines& form, const PrintSettings& settings, std::size_t& sent) {
    const JobCodes codes = jobCodes(settings);
    for (int copy = 0; copy < settings.copies && endingSignal() == 0; ++copy) {
        sendFormPage(form, codes);
        ++sent;
    }
    endPrinterJob();
}

JobCodes jobCodes(const PrintSettings& settings) {
    assert(isPitchCode(settings.pitchCode));
    JobCodes codes;
    codes.printed = characterTranslation(settings.pitchCode);
    const int margin = settings.leftMargin;
    codes.trimmed = margin > 0;
    // The job writes its own line ends: CR LF after each line, and nothing
    // after the parameter of a command, whatever its value.
    codes.head = characterSetCode + lineSpacingCode;
    codes.head += settings.printQuality == QUALITY_FINAL ? finalQualityCode : draftQualityCode;
    codes.head += printerCodes[settings.pitchCode];
    if (margin > 0) codes.head += leftMarginCode(margin);
    codes.head += "\r\n";
    if (settings.paperFeed > 0) codes.head += paperFeedCode(settings.paperFeed);
    // The attributes off, and 10 cpi, so that the next job of any program
    // starts plain; the next job starts at the edge again.
    codes.tail = attributesOffCode + printerCodes[CODE_10_CPI];
    if (margin > 0) codes.tail += leftMarginCode(0);
    // The form feed alone ends the job: it also returns the head to the
    // margin, and a line feed after it would start the next job one line
    // down the next sheet.
    codes.tail += draftQualityCode + "\r\n\f";
    return codes;
}

void sendFormPage(const FormLines& form, const JobCodes& codes) {
    // The page goes to the stream in one piece, since a merge sends
    // thousands of them.
    std::string page;
    page.reserve(codes.head.size() + FORM_LINES * (FORM_COLUMNS + 2) + codes.tail.size() + 64);
    page += codes.head;
    for (int n = 1; n <= FORM_LINES; ++n) {
        const std::string& line = form[n];
        assert(line.size() == FORM_COLUMNS);
        const std::size_t start = page.size();
        // Runs of characters that print as themselves are copied whole: most
        // lines are one run.
        const char* next = line.data();
        const char* const end = next + line.size();
        while (next < end) {
            const char* const run = next;
            next = endOfRun(next, end);
            page.append(run, static_cast<std::size_t>(next - run));
            if (next < end) page += codes.printed[static_cast<unsigned char>(*next++)];
        }
        // A line that runs past the carriage starts a new line on the
        // paper, so a form moved right sends no blanks at its end; never
        // cutting into the codes before the line, as a feed of 32 ends in
        // the byte of a blank.
        if (codes.trimmed) page.erase(std::max(page.find_last_not_of(' ') + 1, start));
        page += "\r\n";
    }
    page += codes.tail;
    printerSend(page);
}

void sendFormPage(const FormLines& form, const PrintSettings& settings) { sendFormPage(form, jobCodes(settings)); }

int lastPrintedColumn(const FormLines& form, int pitchCode) {
    assert(isPitchCode(pitchCode));
    const std::array<std::string, 256> printed = characterTranslation(pitchCode);
    int last = 0;
    for (int n = 1; n <= FORM_LINES; ++n) {
        for (int column = FORM_COLUMNS; column > last; --column) {
            if (printed[static_cast<unsigned char>(form[n][column - 1])] != " ") {
                last = column;
                break;
            }
        }
    }
    return last;
}

int carriageColumns(int pitchCode) {
    assert(isPitchCode(pitchCode));
    return CARRIAGE_COLUMNS[pitchCode - CODE_10_CPI];
}

void printJob() {
    const int printQuality = askForChoice("", MENU_QUALITY);
    if (printQuality == 0 || printQuality == QUALITY_MAIN_MENU) return;
    const int confirmation = askForChoice("", MENU_PRINT_CONFIRM);
    if (confirmation == 0 || confirmation == PRINT_CONFIRM_CANCEL) return;
    PrintSettings settings;
    settings.printQuality = printQuality;
    settings.pitchCode = EditorState.pitchCode;
    runPrintJob(FormBuffer, settings);
}

void runPrintJob(const FormLines& form, const PrintSettings& settings) {
    clearMessageLine();
    printText("Now printing...");
    // The user sees this before the printer may keep the program waiting.
    flushScreen();

    // The job runs in a handler scope of its own, so that a failing printer
    // stops the job instead of ending the program with the form unsaved.
    try {
        const ErrorHandlerScope handler;
        std::size_t sent = 0;
        sendFormToPrinter(form, settings, sent);
    } catch (const ServiceError& failure) {
        closePrinterStream();
        reportPrinterError(failure.number);
    }
}
