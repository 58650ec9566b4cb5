// The building of the MenuTable from its definition lines.
#include "editor/menu_table.h"

#include <cassert>
#include <string>

#include "console/conversions.h"

namespace {

// Takes the next comma-separated field off the front of the text.
std::string_view nextField(std::string_view& rest) {
    const auto comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    // With no comma left, the field is all the remaining text and the rest becomes empty, so a
    // further call yields an empty field.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    return field;
}

}  // namespace

void buildMenuTable() {
    for (int m = 1; m <= MENU_COUNT; ++m) {
        std::string_view rest = MENU_DEFINITIONS[m - 1];
        Menu& menu = menuOf(m);
        menu.count = nearestInteger(textValue(nextField(rest)));
        assert(menu.count >= 1 && menu.count <= MENU_ITEMS_MAX);
        int column = 1;
        for (int k = 1; k <= menu.count; ++k) {
            menu.items[k - 1] = std::string(nextField(rest));
            menu.offsets[k - 1] = column;
            // For "2,YES,NO", YES gets offset 1 and NO gets 1 + 3 + 2 = 6.
            column += static_cast<int>(menu.items[k - 1].size()) + 2;
        }
    }
}

int menuEnd(const Menu& menu, int base) {
    // The count must be at least 1, or the index falls before the first item. With YES,NO and base
    // 10, NO starts at column 16 and ends at 10 + 6 + 2 - 1 = 17.
    const int last = menu.count - 1;
    return base + menu.offsets[last] + static_cast<int>(menu.items[last].size()) - 1;
}
