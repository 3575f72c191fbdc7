// The small text operations every part of the program relies on. All of them step
// through GBK text one character at a time, so a match never starts on a trail byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace moying {

// The number of bytes of the character that starts at text[offset] (1 or 2; 1 for a
// lead byte that ends the text).
size_t CharacterLength(std::string_view text, size_t offset);

// True when needle stands at byte offset of text. With ignoreCase, ASCII letters match
// either case; both bytes of a two-byte character are compared exactly.
bool MatchesAt(std::string_view text, size_t offset, std::string_view needle, bool ignoreCase);

// The left n bytes; n of 0 or less gives empty text.
Text Left(const Text& text, int n);

// n bytes from the 1-based position; a position outside the text gives empty text and
// a count past the end stops at the end.
Text Mid(const Text& text, int position, int n);

// Replaces every occurrence of search, left to right, matching only at character starts.
// ReplaceEvery writes the result to out (which must not be text's own storage) and answers
// true, or answers false (out left empty) when search is empty or absent, which spares the
// copy.
bool ReplaceEvery(std::string_view text, std::string_view search, std::string_view replacement,
                  bool ignoreCase, Text& out);
Text ReplaceAll(const Text& text, const Text& search, const Text& replacement,
                bool ignoreCase = false);

// Splits at separator: empty pieces inside remain, a trailing empty piece is dropped.
std::vector<Text> Split(const Text& text, const Text& separator);

// Decimal text of an integer, and back. Text that is no number gives 0; a value beyond
// the range of int64 saturates.
Text DecimalText(std::int64_t value);
std::int64_t DecimalValue(const Text& text);

// Inside the program's pattern and marker literals "#引号" stands for one double quote.
const Text& QuoteMarker();
Text ExpandQuoteMarker(const Text& text);

}  // namespace moying
