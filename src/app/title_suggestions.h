// Title suggestions: while the user types, titles from the title-autocomplete service are
// offered in the suggestion list under the keyword box.
#pragma once

#include <vector>

#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class SearchWindow;

struct SuggestionRequest {
    GuiRef<SearchWindow> window;
    Text serviceBase;  // the title-autocomplete service
    int number = 0;    // from SearchWindow::SuggestionRequests
};

// GUI thread: numbers a new request and starts FetchSuggestions for it on a worker. A worker
// that throws says so in the status bar and hides the list, if it is the latest.
void StartFetchSuggestions(SearchWindow& window);

// Worker: asks the service for the keyword box text and fills the suggestion list with the
// answer, unless a newer request has started meanwhile.
void FetchSuggestions(const SuggestionRequest& request);

// The compact JSON text of the page's member "suggestions"; "null" when it has none; empty
// when the page is no JSON.
Text SuggestionsJson(const Text& page);

// Replaces the suggestion list with the titles found in page and shows it, or hides it when
// there are none. Answers the number of titles put into the list (0 when the request was
// overtaken by a newer one).
int FillSuggestionList(const Text& page, const SuggestionRequest& request);

// The titles that the suggestion pattern finds in page, in match order.
std::vector<Text> SuggestionTitles(const Text& page);

// The suggestion pattern, "#引号" standing for a double quote.
const Text& SuggestionPattern();

}  // namespace moying
