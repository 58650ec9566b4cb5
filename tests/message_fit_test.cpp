// Fitting messages into the row: names shortened in their middle, the
// reason around them kept whole, and a text without a name cut at its end.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/message_fit.h"

namespace {

struct NameCase {
    const char* story;
    std::string name;
    // May be negative, as when the text around a name already takes more than the row; nothing is
    // shown then.
    int width;
    std::string shown;
};

TEST(MessageFit, ANameIsShortenedInItsMiddleKeepingTheFilesOwnName) {
    // In 22 columns the last part "/form-1.pdf" takes 11 and the dots 3, which leaves 8 for the
    // start, "/home/us". When the last part leaves no start, the room without the dots is halved:
    // 12 - 3 = 9 gives 4 and 5.
    const std::vector<NameCase> cases = {
        {"a name that fits", "/home/user/form.frm", 19, "/home/user/form.frm"},
        {"a path, its last part whole", "/home/user/forms/form-1.pdf", 22, "/home/us.../form-1.pdf"},
        {"a last part that leaves no start", "/a/very-long-file-name.frm", 12, "/a/v...e.frm"},
        {"no directory: start and end share the room", "abcdefghijklmnopqrstuvwxyz", 11, "abcd...wxyz"},
        {"an odd room gives the end the more", "abcdefghijklmnopqrstuvwxyz", 10, "abc...wxyz"},
        {"no room for more than the dots", "abcdefghij", 3, "abc"},
        {"no room at all", "abcdefghij", -4, ""},
    };
    for (const NameCase& c : cases) {
        const std::string shown = shortenedName(c.name, c.width);
        EXPECT_EQ(shown, c.shown) << c.story;
        EXPECT_LE(static_cast<int>(shown.size()), std::max(c.width, 0)) << c.story;
    }
    // The words around the name take 4 + 12 columns, so 38 leaves it 22, as in the second case
    // above.
    EXPECT_EQ(withSubject("Use ", "/home/user/forms/form-1.pdf", " for save ? ", 38), "Use /home/us.../form-1.pdf for save ? ");
}

struct TextCase {
    const char* story;
    std::string text;
    int width;
    bool fits;
    std::string shown;  // the text afterwards
};

TEST(MessageFit, TheNameInsideATextGivesWayAndTheReasonStaysWhole) {
    // In the second case the words around the name take 22 of 42 columns. The remaining 20 hold
    // "/home/", the dots and "/form-1.pdf". In the last case only 10 would be left for the name,
    // so the text stays as it was.
    const std::vector<TextCase> cases = {
        {"a text that fits", "lp: No default destination.", 30, true, "lp: No default destination."},
        {"the longest word with a slash, without its colon", "cat: /home/user/forms/form-1.pdf: Is a directory.", 42,
         true, "cat: /home/.../form-1.pdf: Is a directory."},
        {"quotes stay around the name", "lp: Unable to access \"/var/spool/forms/job-12.prn\" - gone", 49, true,
         "lp: Unable to access \"/var/.../job-12.prn\" - gone"},
        {"no name to shorten", "lp: Error - The printer or class does not exist.", 40, false,
         "lp: Error - The printer or class does not exist."},
        {"a name that would have to go below its shortest", "x: /a/b/c/d/e/f.pdf: No such file or directory", 40,
         false, "x: /a/b/c/d/e/f.pdf: No such file or directory"},
    };
    for (const TextCase& c : cases) {
        // fitByName changes the text in place, and the case is const.
        std::string text = c.text;
        EXPECT_EQ(fitByName(text, c.width), c.fits) << c.story;
        EXPECT_EQ(text, c.shown) << c.story;
        if (c.fits) {
            EXPECT_LE(static_cast<int>(text.size()), c.width) << c.story;
        }
    }
}

TEST(MessageFit, ATextCutAtItsEndEndsInDots) {
    EXPECT_EQ(cutToFit("Device unavailable", 20), "Device unavailable");
    // The dots count towards the width: 7 characters, the blank included, and 3 dots. Below 3
    // columns only dots are left.
    EXPECT_EQ(cutToFit("Device unavailable", 10), "Device ...");
    EXPECT_EQ(cutToFit("Device unavailable", 2), "..");
}

}  // namespace
