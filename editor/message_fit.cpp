// Names shortened in their middle and messages fitted around them.
#include "editor/message_fit.h"

#include <algorithm>

namespace {

// Fits text into a number of columns, counting one byte as one column, so the text must be in a
// single-byte code page. withSubject and fitByName work out the room left for a name and
// shortenedName cuts its middle; cutToFit drops the end instead.
constexpr std::string_view SHORTENED = "...";

}  // namespace

std::string shortenedName(std::string_view name, int width) {
    // withSubject passes a negative width when the words around the name exceed the row; cast
    // unclamped, it would become a huge length and keep the whole name.
    width = std::max(width, 0);
    if (static_cast<int>(name.size()) <= width) return std::string(name);
    const int shortened = static_cast<int>(SHORTENED.size());
    if (width <= shortened) return std::string(name.substr(0, static_cast<std::size_t>(width)));
    const int room = width - shortened;
    // The end keeps the file's own name, with its "/", when that leaves at
    // least one character of the start; otherwise start and end share the
    // room.
    const std::size_t slash = name.rfind('/');
    const int ownName = slash == std::string_view::npos ? 0 : static_cast<int>(name.size() - slash);
    // With width 20, "/home/user/forms/form-1.pdf" has room 17 and keeps the 11 of "/form-1.pdf"
    // after 6 of the start; without a slash the end gets 9 and the start 8.
    const int kept = ownName > 0 && ownName < room ? ownName : room - room / 2;
    return std::string(name.substr(0, static_cast<std::size_t>(room - kept))) + std::string(SHORTENED) +
           std::string(name.substr(name.size() - static_cast<std::size_t>(kept)));
}

std::string withSubject(std::string_view before, std::string_view subject, std::string_view after, int width) {
    const int room = width - static_cast<int>(before.size() + after.size());
    return std::string(before) + shortenedName(subject, room) + std::string(after);
}

bool fitByName(std::string& text, int width) {
    const int excess = static_cast<int>(text.size()) - width;
    if (excess <= 0) return true;
    // The longest word that holds a "/", without the quotes and the
    // punctuation around it.
    constexpr std::string_view AROUND = "\"'`()[]<>,;:.";
    std::size_t nameStart = 0;
    std::size_t nameLength = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last word has no blank after it, so its end is the text's size and the next start
        // ends the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && AROUND.find(text[first]) != std::string_view::npos) ++first;
        while (last > first && AROUND.find(text[last - 1]) != std::string_view::npos) --last;
        const std::string_view word(text.data() + first, last - first);
        if (word.find('/') != std::string_view::npos && word.size() > nameLength) {
            nameStart = first;
            nameLength = word.size();
        }
        start = end + 1;
    }
    // An excess of 10 cuts a 30-column name to 20, but a 21-column one would fall to 11 and is
    // refused.
    const int shortWidth = static_cast<int>(nameLength) - excess;
    if (nameLength == 0 || shortWidth < SHORTEST_NAME) return false;
    text.replace(nameStart, nameLength, shortenedName(std::string_view(text).substr(nameStart, nameLength), shortWidth));
    return true;
}

std::string cutToFit(std::string_view text, int width) {
    width = std::max(width, 0);
    if (static_cast<int>(text.size()) <= width) return std::string(text);
    // Below width 3 nothing is kept and the dots themselves are cut: width 2 gives "..".
    const int kept = std::max(width - static_cast<int>(SHORTENED.size()), 0);
    return std::string(text.substr(0, static_cast<std::size_t>(kept))) + std::string(SHORTENED.substr(0, static_cast<std::size_t>(width - kept)));
}
