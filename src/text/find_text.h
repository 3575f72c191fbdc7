// Searching GBK text, and cutting a text between two markers. Every text taken ends at its
// first zero byte.
#pragma once

#include "text/text.h"

namespace moying {

// The 1-based position of the first occurrence of needle at or after startPosition (a
// start below 1 means 1), stepping one character at a time so that an occurrence can
// begin only where a character begins; -1 when absent. An empty needle yields 1 when
// any text remains from the start position on, and -1 otherwise.
int FindText(const Text& text, const Text& needle, int startPosition = 1, bool ignoreCase = false);

// The text after the first occurrence of leftMarker (searched from startPosition) up to
// the next occurrence of rightMarker; empty when either is missing. "#引号" in a marker
// stands for a double quote.
Text TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker,
                 int startPosition = 0, bool ignoreCase = false);

}  // namespace moying
