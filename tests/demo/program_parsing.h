// How the program cuts the pages it fetches, for checking the demo site against it: the
// program's own routines, in the shape the tests compare.
#pragma once

#include <array>
#include <vector>

#include "text/text.h"

namespace moying::demo_test {

// Columns 1 to 8 of a result row as the search window lists them: title, index address,
// author, latest chapter, its address, update time, word count, status.
using ResultCells = std::array<Text, 8>;

std::vector<ResultCells> ResultRowsOf(const Text& page);

// The titles the suggestion list offers for a reply of the title-autocomplete service (escapes
// decoded, the member "suggestions" taken, its titles matched).
std::vector<Text> SuggestionTitlesOf(const Text& reply);

struct Link {
    Text address;
    Text name;
};

// The chapter links of an index page, in page order (cut after the first "正文").
std::vector<Link> ChapterLinksOf(const Text& indexPage);

// The chapter's text as the reader shows and packs it: the content division cut out and
// cleaned.
Text ChapterTextOf(const Text& chapterPage);

}  // namespace moying::demo_test
