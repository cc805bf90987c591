// Outside text (a file's bytes, a file name) made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

// Text with every byte a terminal would act on written out: control characters (C0 but the tab,
// DEL, and C1 as UTF-8) and bytes that are not valid UTF-8 become "\xNN", one for each byte.
// Valid UTF-8 otherwise stays as it is, so names in any script stay readable; the result holds no
// byte that starts an escape sequence. Printing a result again gives it unchanged.
std::string PrintableText(std::string_view Text);

// The same for a message of several lines: its line breaks stay line breaks.
std::string PrintableLines(std::string_view Text);
