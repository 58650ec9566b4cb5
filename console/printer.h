// The printer stream: bytes for the printer, each sent at once, text with a
// line feed after every carriage return and a job's own bytes as they are.
// FORMEDIT_PRINTER says where they go: a device or a file, which stays open
// from the first byte until it is closed, or "|" and a shell command, which
// takes each job on its standard input.
#pragma once

#include <string>
#include <string_view>

// The printer line width. With 255 the stream adds no line end of its own;
// with another width a line end follows the printable byte that reaches that
// column. The width stays when the stream is closed.
void setPrinterWidth(int width);

// Sends the bytes in order, a line feed after every carriage return; the
// stream opens at the first byte. Fails with 68 when there is no printer
// there (a path under /dev is never created), 27 when it is out of paper,
// 24 when it takes no byte for the time allowed, 25 for any other fault; a
// printer file fails as a file does (61 for a full disk). An ending signal
// while the printer keeps the program waiting stops the job and ends the
// program (ProgramExit).
void printerWrite(std::string_view text);
// printerWrite of the text, then a carriage return and one line feed.
void printerWriteLine(std::string_view text);
// Sends the bytes exactly as they are, adding nothing: a job that holds its
// own line ends and printer commands whose parameters may be any byte, 13
// among them (ESC J 13 feeds 13/180 inch). Opens and fails as printerWrite
// does. A command takes no room on the line, so only a carriage return
// among the bytes changes the column: it starts again.
void printerSend(std::string_view bytes);

// Where print jobs go: FORMEDIT_PRINTER's value (a path, or "|" and a
// command) when it is set and not empty; otherwise the first printer device
// there is, or /dev/lp0 when there is none.
struct PrinterDestination {
    std::string name;
    bool chosen = false;  // named by FORMEDIT_PRINTER
};
PrinterDestination printerDestination();

// What becomes of a printer command's standard error: collected, for the
// editor, whose terminal it must never reach; or passed on to the program's
// own standard error, where a run without the screen shows it. Collected
// until set; the setting holds for every later command.
enum class CommandErrors { Collected, PassedOn };
void setPrinterCommandErrors(CommandErrors where);

// The first line that the command of the last job wrote on its standard
// error while it was collected, control characters as blanks; empty when it
// wrote none or the job went to a device or a file.
std::string printerCommandMessage();

// Ends a print job. A command's pipe is closed and the command waited for,
// so that a spooler prints the job: 25 when it ends with a non-zero status
// or without having read the whole job, 24 when it does not end in the time
// allowed (it is then stopped). A device or a file stays open for the next
// job.
void endPrinterJob();

// Closes the stream and forgets its column. A command still taking a job is
// stopped first (asked to end, then killed, with everything it started), so
// that a broken job never reaches the spooler.
void closePrinterStream();
