/*
 * Adapts the program's own page-cutting routines to the shapes the demo tests compare. Result rows
 * pass through as they are. Suggestion replies have their escapes decoded before the JSON member
 * and its titles are taken. Chapter links are cut from the index and moved into Link pairs.
 */
#include "program_parsing.h"

#include "app/book_search.h"
#include "app/title_suggestions.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"
#include "text/decode_escapes.h"

namespace moying::demo_test {

std::vector<ResultCells> ResultRowsOf(const Text& page) {
    return ResultRows(page);
}

std::vector<Text> SuggestionTitlesOf(const Text& reply) {
    return SuggestionTitles(SuggestionsJson(DecodeEscapes(reply)));
}

std::vector<Link> ChapterLinksOf(const Text& indexPage) {
    std::vector<Link> links;
    // The fields are moved out of the temporary list, which is dropped after the loop.
    for (ChapterLink& link : ChapterLinks(CutChapterIndex(indexPage))) {
        links.push_back({std::move(link.address), std::move(link.name)});
    }
    return links;
}

Text ChapterTextOf(const Text& chapterPage) {
    return moying::ChapterTextOf(chapterPage);
}

}  // namespace moying::demo_test
