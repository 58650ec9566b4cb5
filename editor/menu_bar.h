// The menu bar: shows one menu of the table on the message row after the
// caller's prompt and lets the user pick an item by arrows or first letter.
#pragma once

void selectFromMenu();
