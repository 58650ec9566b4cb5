// The menu bar: shows one menu of the table on the message row after the
// caller's prompt and lets the user pick an item by arrows or first letter.
#pragma once

// Shows menu currentMenu after the prompt already written on row 25 (from
// the console cursor's column, moved left when the last item would pass
// column 80), item 1 highlighted, and waits: Left and Right move the
// highlight round the menu, a letter or digit moves it to the next item
// that begins with it, Up and Down scroll the view unless
// menuScrollDisabled, F1 shows the help, Enter chooses and Esc leaves. On return keyCode is
// 13 or 27, lastKey the key, and menuChoice the highlighted item; the
// caller tests keyCode for Esc before it uses menuChoice.
void selectFromMenu();
