/*
 * Fetches title suggestions for the keyword box on a worker and offers them in the search window.
 * StartFetchSuggestions numbers a request with the window's suggestion counter and hands
 * FetchSuggestions to a worker. FetchSuggestions reads the keyword through the window, queries the
 * service, decodes escapes, keeps only the JSON member "suggestions" and pulls titles out with the
 * pattern. Each write to the window first checks that the request is still the latest, so replies
 * overtaken by newer typing change nothing.
 */
#include "app/title_suggestions.h"

#include "app/search_window.h"
#include "runtime/worker.h"
#include "text/code_page.h"
#include "text/decode_escapes.h"
#include "text/json_object.h"
#include "text/regex_object.h"
#include "text/url_encode.h"
#include "web/web_fetch.h"

namespace moying {

// Converted once, on first use; every later call returns the same text.
const Text& SuggestionPattern() {
    // An entry ends in a comma, or in the bracket that closes the array when it is the last.
    static const Text pattern = Utf8ToGbk(
        ".#引号data#引号:.#引号category#引号:#引号书名#引号.,#引号value#引号:#引号(.*?)#引号}[,\\]"
        "]");
    return pattern;
}

void StartFetchSuggestions(SearchWindow& window) {
    SuggestionRequest request{GuiRef<SearchWindow>(window), window.Sites().suggestService,
                              window.SuggestionRequests().Start()};
    WorkerFailureReport report = [request](const std::string& error) {
        const Text message = Utf8ToGbk("标题提示出错：") + Utf8ToGbk(error);
        // The error always reaches the status bar, but only the latest request may hide the list.
        request.window.Run([&](SearchWindow& w) {
            w.ShowStatus(message);
            if (w.SuggestionRequests().IsLatest(request.number)) {
                w.HideSuggestions();
            }
        });
    };
    StartWorker(
        "fetching title suggestions", [request] { FetchSuggestions(request); }, std::move(report));
}

void FetchSuggestions(const SuggestionRequest& request) {
    Text keyword;
    // Run answering false ends the fetch before any network request is made.
    if (!request.window.Run([&](SearchWindow& w) { keyword = w.KeywordText(); })) {
        return;
    }
    const Text address = request.serviceBase + "/ajax/Search/AutoComplete?query=" +
                         UrlEncode(keyword, /*keepUnreserved=*/false, /*utf8=*/true);
    const Text reply = WebFetch(address);
    // A reply that is no JSON gives empty text, so no titles are found and the list is hidden.
    FillSuggestionList(SuggestionsJson(DecodeEscapes(reply)), request);

    // A list whose only title is what the box already holds offers nothing.
    request.window.Run([&](SearchWindow& w) {
        // E.g. the box holds X: offered {X} is hidden, while {X, Y} stays.
        if (w.SuggestionRequests().IsLatest(request.number) &&
            w.OfferedSuggestions() == std::vector<Text>{w.KeywordText()}) {
            w.HideSuggestions();
        }
    });
}

Text SuggestionsJson(const Text& page) {
    JsonObject json;
    if (!json.Parse(page)) {
        return {};
    }
    const std::unique_ptr<JsonObject> member = json.GetObject("suggestions");
    return member ? member->ToJson() : Text("null");
}

std::vector<Text> SuggestionTitles(const Text& page) {
    RegexObject regex;
    std::vector<Text> titles;
    if (!regex.Search(SuggestionPattern(), page, /*caseSensitive=*/false, /*multiline=*/false,
                      /*global=*/true, /*expandQuoteMarker=*/true)) {
        return titles;
    }
    const int count = regex.MatchCount();
    // Matches are counted from 1; submatch 1 is the captured title.
    for (int i = 1; i <= count; ++i) {
        titles.push_back(regex.SubMatchText(i, 1));
    }
    return titles;
}

int FillSuggestionList(const Text& page, const SuggestionRequest& request) {
    const std::vector<Text> titles = SuggestionTitles(page);
    bool applied = false;
    request.window.Run([&](SearchWindow& w) {
        if (w.SuggestionRequests().IsLatest(request.number)) {
            applied = true;
            w.OfferSuggestions(titles);
        }
    });
    // An overtaken request reports 0 even when titles were found.
    return applied ? static_cast<int>(titles.size()) : 0;
}

}  // namespace moying
