// SPDX-License-Identifier: MIT
#pragma once
// Names and bytes taken from outside (a file's name, a file's own bytes) made
// safe to print on a terminal, as `ls -b` shows a name: what a terminal
// would act on instead of showing it, and what is not UTF-8, is written as a
// C escape, so a name can neither move the cursor, set the title or colours,
// nor break the one line a message takes. The escapes: \a \b \t \n \v \f \r
// for those controls, \\ for a backslash, and three octal digits for every
// other byte of a control character (C0, DEL, and C1 such as U+009B) and for
// every byte that is not part of valid UTF-8 (\033 for ESC, \377 for a
// stray 0xFF). Unlike `ls -b`, a space stays a space: the text is read, not
// pasted into a shell. Everything else, printable UTF-8 included, is kept.
#include <string>
#include <string_view>

std::string safeText(std::string_view text);
